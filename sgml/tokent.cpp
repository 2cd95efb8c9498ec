// Entity manager of the tokenizer: entity definitions and their tables, the
// stack of open entities with one input buffer each, the character-input
// primitives every scanner uses, and the resolution of entity and character
// references. Not responsible for recognising markup.
#include <cstring>

#include "core/assert.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "sgml/tokint.h"

// Feeds scanners one stream of characters out of nested entity texts. Definitions sit in two hash
// tables, and opening one pushes a record whose window at first holds at most an opening bracket;
// its text arrives through the reload step once a read finds too few characters. Peeking reports
// the end of an entity without leaving it, while advancing pops it, so that reading goes on in the
// entity below. The entity opened at depth zero counts as the document: it is exempt from the
// depth and expansion limits, and its end reads as end of file. References are looked up first,
// then opened as input or turned into a result code for the caller.
static const char *_bracketOpen(int kind)
{
    switch (kind) {
    case TOKR_ENDTAG: return "</";
    case TOKR_MD: return "<!";
    case TOKR_MS: return "<![";
    case TOKR_STARTTAG: return "<";
    default: return nullptr;
    }
}

// Must stay paired with _bracketOpen: an internal text of kind TOKR_MS holding "x" is read by the
// scanners as "<![x]]>". None of the external kinds has brackets.
static const char *_bracketClose(int kind)
{
    switch (kind) {
    case TOKR_ENDTAG:
    case TOKR_STARTTAG:
    case TOKR_MD: return ">";
    case TOKR_MS: return "]]>";
    default: return nullptr;
    }
}

static bool _isExternal(int kind)
{
    return kind == TOKR_SYSTEM || kind == TOKR_PUBLIC || kind == TOKR_NDATA || kind == TOKR_SUBDOC;
}

// Class 'G' goes to the general table, any other class to the parameter table, so 'P' and 'S'
// names share one name space. A repeated declaration returns true without changing anything,
// except for class 'S', where the new definition replaces the old one.
bool _TOK_ENTdefine(Tokenizer *tok, const char *name, const char *notation, const char *publicId,
                    const char *text, int kind, char cls)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return false;
    }
    HashTable *table = cls == 'G' ? tok->general : tok->params;
    if (!table) {
        ERRreport(tok->err, TOK_ERR_NO_ENTITY_TABLE);
        return false;
    }
    if (!name || !text) {
        ERRreport(tok->err, TOK_ERR_ARGUMENT_MISSING);
        return false;
    }
    TokEntityDef *old = (TokEntityDef *)HASHget(table, name);
    // The value 1 marks a name that is in the table without a definition. It is not a pointer, so
    // it must be told apart before any dereference or release, and the put below simply overwrites
    // it.
    if (old && (intptr_t)old != 1) {
        if (cls != 'S') return true; // the first declaration wins
        HASHput(table, name, 0);
        OSrelease(old);
    }
    TokEntityDef *def = (TokEntityDef *)OScalloc(sizeof(TokEntityDef));
    if (!def) {
        OSfree(def); // balances the failed allocation (core/os.h)
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOK_ENTdefine");
        return false;
    }
    const char *key = HASHput(table, name, (intptr_t)def);
    if (!key) {
        OSrelease(def);
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOK_ENTdefine");
        return false;
    }
    // The name points at the key held by the table, or at the interned folded form, so the record
    // owns neither and releasing the record alone is enough.
    def->name = key;
    if (_TOKoption(tok, TOK_OPT_FOLD_ENTITY)) {
        char *folded = STRmapDup(tok->classes + TOKC_CASE, name);
        if (folded) {
            const char *f = _TOKintern(tok, folded);
            if (f) def->name = f;
            OSrelease(folded);
        }
    }
    def->text = _TOKintern(tok, text);
    def->notation = notation ? _TOKintern(tok, notation) : nullptr;
    // Putting the value just fetched back under the same key yields a lasting copy of the public
    // identifier without disturbing what the names table already stores for it.
    def->publicId = publicId ? HASHput(tok->names, publicId, HASHget(tok->names, publicId)) : nullptr;
    // Later code takes strlen of the text without a test, so it must never stay null.
    if (!def->text) def->text = "";
    def->kind = (int16_t)kind;
    def->cls = cls;
    return true;
}

// Releases the definitions before the table, because the table holds only their addresses as
// integers. A name still carrying the placeholder 1 has nothing to release and is reported
// instead, while its key is still valid.
void _TOKfreeEntityTable(Tokenizer *tok, HashTable *table)
{
    if (!table) return;
    const char *key;
    intptr_t value;
    if (HASHfirst(table)) {
        while (HASHnext(table, &key, &value)) {
            if (value == 1) ERRreport(tok->err, TOK_ERR_PLACEHOLDER_NAME, key);
            else OSrelease((void *)value);
        }
    }
    HASHdestroy(table);
}

// Falls back to the "#DEFAULT" entry of the same table when the name is absent or only a
// placeholder. The result can therefore carry a different name from the one asked for, and is null
// only when there is no default either.
static TokEntityDef *_lookup(Tokenizer *tok, const char *name, char cls)
{
    HashTable *table = cls == 'G' ? tok->general : tok->params;
    intptr_t v = HASHget(table, name);
    if (v == 1) v = 0;
    if (!v) v = HASHget(table, "#DEFAULT");
    if (v == 1) v = 0;
    return (TokEntityDef *)v;
}

// Gives an input record back: one with a window of the smallest size is kept
// as the spare when there is none yet.
static void _freeInput(Tokenizer *tok, TokEntityInput *e)
{
    if (!tok->spareInput && e->buffer && e->cap == TOK_INPUT_MIN) {
        tok->spareInput = e;
        return;
    }
    OSrelease(e->buffer);
    OSrelease(e);
}

// Pushes a definition on the stack of open entities; a null def is looked up by name and class.
// The stack is left as it was whenever false is returned. The report flag silences the refusals a
// caller may want to handle itself, but running out of memory is reported regardless.
bool _TOK_ENTopen(Tokenizer *tok, const char *name, char cls, TokEntityDef *def, bool report)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return false;
    }
    if (!def) def = _lookup(tok, name, cls);
    if (!def) {
        if (report) ERRreport(tok->err, TOK_ERR_ENTITY_UNDEFINED, name ? name : "");
        return false;
    }
    // Comparing definitions as well as names matters for the default entity: two different
    // undefined names both resolve to the "#DEFAULT" record, so a default text that refers to
    // another undefined name is refused as recursive rather than opened without end.
    for (TokEntityInput *e = tok->entity; e; e = e->below) {
        if (e->def == def || (e->def->cls == def->cls && _TOKsame(e->def->name, def->name))) {
            if (report) _TOKreportClause(tok, "9.4", TOK_ERR_ENTITY_RECURSIVE, def->name);
            return false;
        }
    }
    bool isDocument = tok->depth == 0;
    if (!isDocument && tok->depth >= tok->maxDepth) {
        if (report) ERRreport(tok->err, TOK_ERR_DEPTH, def->name, tok->maxDepth);
        return false;
    }
    // A small internal text takes the record and window the last one left.
    TokEntityInput *e = nullptr;
    // The sum is the same as the one for the window size further down, so a text accepted here
    // also fits a window of TOK_INPUT_MIN bytes whole.
    if (tok->spareInput && !_isExternal(def->kind) &&
        (int64_t)strlen(def->text) + TOK_INPUT_KEEP + 16 <= TOK_INPUT_MIN) {
        e = tok->spareInput;
        tok->spareInput = nullptr;
        unsigned char *window = e->buffer;
        // The whole record is cleared except for its window, since positions, end flags and counts
        // of the previous entity would otherwise carry over. The NUL at the front stands for an
        // empty window.
        OSmemset(e, 0, sizeof *e);
        e->buffer = window;
        e->buffer[0] = '\0';
        e->cap = TOK_INPUT_MIN;
    } else {
        e = (TokEntityInput *)OScalloc(sizeof(TokEntityInput));
        if (!e) {
            OSfree(e); // balances the failed allocation (core/os.h)
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOK_ENTopen.1");
            return false;
        }
    }
    e->def = def;
    if (_isExternal(def->kind)) {
        char path[256];
        const char *found = PATHfindFile(tok->searchData, tok->searchDb, tok->searchBook, def->text,
                                         def->publicId, path, false);
        if (found) e->file = OSfopen(found, "rb");
        if (!e->file) {
            if (report) {
                ERRreport(tok->err, TOK_ERR_FILE_NOT_FOUND, def->text);
                PATHfindFile(tok->searchData, tok->searchDb, tok->searchBook, def->text, def->publicId,
                             path, true);
            }
            OSrelease(e);
            return false;
        }
        e->size = OSfileSize(found);
    } else {
        e->size = (int64_t)strlen(def->text);
    }
    if (!isDocument) {
        // The budget adds up the sizes of all entities opened below the document and is not given
        // back on closing, which bounds many small repeated expansions as well as one large one.
        // With a limit of 1000 and 990 used, a text of 20 is refused because 20 exceeds the 10
        // left. Subtracting on the limit side keeps a huge size from overflowing a sum.
        if (e->size > tok->maxExpansion - tok->expansion) {
            if (report) ERRreport(tok->err, TOK_ERR_EXPANSION, def->name, tok->maxExpansion);
            if (e->file) OSfclose(e->file);
            _freeInput(tok, e);
            return false;
        }
        tok->expansion += e->size;
    }
    // A file is read in blocks, a small one whole; an internal text fits its
    // window whole. Only what is read into the window is ever looked at (the
    // text ends at a NUL), so it is not cleared.
    int64_t want = e->size + TOK_INPUT_KEEP + 16;
    if (want < TOK_INPUT_MIN) want = TOK_INPUT_MIN;
    // A text longer than a block gets a window of one block and arrives in several reloads.
    if (want > TOK_INPUT_BLOCK) want = TOK_INPUT_BLOCK;
    if (!e->buffer) {
        e->cap = (int32_t)want;
        e->buffer = (unsigned char *)OSmalloc((size_t)e->cap);
        if (e->buffer) e->buffer[0] = '\0';
    }
    if (!e->buffer) {
        OSfree(e->buffer); // balances the failed allocation (core/os.h)
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOK_ENTopen.2");
        if (e->file) OSfclose(e->file);
        OSrelease(e);
        return false;
    }
    e->below = tok->entity;
    tok->entity = e;
    tok->depth++;
    const char *opener = _bracketOpen(def->kind);
    // Only the opener is placed now. The text follows on the first reload, behind whatever is
    // still unread, so without an opener the window starts empty and the first read triggers that
    // reload.
    if (opener) strcpy((char *)e->buffer, opener);
    e->line = 1;
    e->read = e->buffer;
    e->left = (int32_t)strlen((char *)e->buffer);
    // Paired with the mode pop in _TOK_ENTpop, which tests the same name; changing one without the
    // other would unbalance the mode stack.
    if (_TOKsame(def->name, "#DTD")) _TOKpushMode(tok, TOKM_DS);
    return true;
}

// Unlinks the record before handing it back, because _freeInput may release it at once or keep it
// for the next small text. Returns false when no entity is open.
bool _TOK_ENTpop(Tokenizer *tok)
{
    if (!tok || !tok->entity) return false;
    TokEntityInput *e = tok->entity;
    if (_TOKsame(e->def->name, "#DTD")) _TOKpopMode(tok);
    tok->entity = e->below;
    if (e->file) OSfclose(e->file);
    _freeInput(tok, e);
    if (--tok->depth < 0) {
        ERRreport(tok->err, TOK_ERR_ENTITIES_BELOW_DOCUMENT);
        tok->depth = 0;
    }
    return true;
}

void _TOKcloseAllEntities(Tokenizer *tok)
{
    while (tok && tok->entity) _TOK_ENTpop(tok);
    // The spare goes last, since each pop above may have put a record there.
    if (tok && tok->spareInput) {
        OSrelease(tok->spareInput->buffer);
        OSrelease(tok->spareInput);
        tok->spareInput = nullptr;
    }
}

// Class 'S' lets a later document replace the definition of an earlier one, where other classes
// would keep the first. The file name serves as the entity's text, which external kinds use for
// the file search.
bool _TOKopenDocumentEntity(Tokenizer *tok, const char *fileName)
{
    if (!_TOK_ENTdefine(tok, "#DOCUMENT", nullptr, nullptr, fileName, TOKR_SYSTEM, 'S')) return false;
    TokEntityDef *def = (TokEntityDef *)HASHget(tok->params, "#DOCUMENT");
    return _TOK_ENTopen(tok, "#DOCUMENT", 'S', def, true);
}

// Refills the window of the top entity. On return the unread characters start at the read pointer,
// number e->left and end with a NUL. Calling it with characters still unread is normal, as
// lookahead does so; it then appends behind them.
void _TOKreload(Tokenizer *tok)
{
    TokEntityInput *e = tok->entity;
    if (!e) return;
    // An entity read to its end, closers given: nothing more can come, and
    // moving what was taken would change nothing that is looked at (the
    // characters kept in front of the read pointer stay in front of it).
    if (e->left == 0 && e->endFlag && *e->read == '\0' && (e->file ? e->eof : e->textPos >= e->size)) return;
    // The count and the NUL describe the same length twice. If they disagree the NUL wins, and the
    // difference is reported.
    int32_t len = (int32_t)strlen((char *)e->read);
    if (len != e->left) {
        ERRreport(tok->err, TOK_ERR_INPUT_COUNT, e->left, len);
        e->left = len;
    }
    // The characters left move to the front, behind the last few taken, which
    // stay so that characters can be put back over them.
    int32_t taken = (int32_t)(e->read - e->buffer);
    int32_t keep = taken < TOK_INPUT_KEEP ? taken : TOK_INPUT_KEEP;
    if (taken > keep) {
        OSmemmove(e->buffer, e->read - keep, (size_t)(keep + e->left));
        e->read = e->buffer + keep;
        e->read[e->left] = '\0';
    }
    // One byte is held back for the NUL. Supposing a window of 100, a keep limit of 10, 60
    // characters taken and 5 left: 15 bytes move to the front, the read pointer lands at 10, and
    // 100 - 1 - 10 - 5 gives room for 84.
    int32_t room = e->cap - 1 - keep - e->left;
    if (room <= 0) {
        ERRreport(tok->err, TOK_ERR_INPUT_FULL);
        return;
    }
    unsigned char *dst = e->read + e->left;
    int32_t got = 0;
    if (!e->file) {
        int64_t rest = e->size - e->textPos;
        got = rest < room ? (int32_t)rest : room;
        OSmemcpy(dst, e->def->text + e->textPos, (size_t)got);
        e->textPos += got;
    } else if (!e->eof) {
        got = (int32_t)fread(dst, 1, (size_t)room, e->file);
        // A short read does not count as the end; only a read that yields nothing does.
        if (got <= 0) {
            got = 0;
            e->eof = 1;
        }
        e->filePos += got;
        // A NUL inside the data would end the window early for the strlen above, so each one
        // becomes a space. The replacement keeps the length, so file positions still match.
        for (unsigned char *z = dst; (z = (unsigned char *)memchr(z, 0, (size_t)(dst + got - z))) != nullptr; z++) {
            ERRreport(tok->err, TOK_ERR_NUL_CHAR);
            *z = tok->space;
        }
    }
    dst[got] = '\0';
    e->left += got;
    // The closer is added once, and only after the last character of the text has been taken.
    // Lookahead from within the text therefore does not see it yet.
    if (e->left == 0 && !e->endFlag) {
        e->endFlag = 1;
        const char *closer = _bracketClose(e->def->kind);
        if (closer) {
            strcpy((char *)e->read, closer);
            e->left = (int32_t)strlen(closer);
        }
    }
}

static bool _isSepOrZ(Tokenizer *tok, int c)
{
    return c == 26 || _TOKisSep(tok, c);
}

// Whether the Ctrl-Z at read[index] ends the file entity: only separators and
// Ctrl-Z may follow it in the buffer and in the rest of the file. When it ends
// the entity, the buffer is cut there and the file counts as read.
static bool _ctrlZEnds(Tokenizer *tok, TokEntityInput *e, int32_t index)
{
    if (!e->file) return false;
    // What is known from an earlier test: no rescanning of the file for every
    // Ctrl-Z of a long run.
    int64_t bufferStart = e->filePos - e->left;
    // zOrdinary is the position of an ordinary character found by an earlier test, so every Ctrl-Z
    // in front of it is known not to end the file. With filePos 1000 and 40 left, the window
    // starts at 960; a Ctrl-Z at index 5 and a letter at index 20 set zOrdinary to 980, and the
    // next Ctrl-Z at index 6, position 966, is settled here.
    if (bufferStart + index < e->zOrdinary) return false;
    for (int32_t i = index + 1; i < e->left; i++)
        if (!_isSepOrZ(tok, e->read[i])) {
            e->zOrdinary = bufferStart + i;
            return false;
        }
    if (!e->eof) {
        // The window has no ordinary character after the Ctrl-Z, so the rest of the file must be
        // read to decide. The position is remembered because the next reload has to continue from
        // it if the answer is no.
        int64_t pos = OSfseek(e->file, 0, 1);
        unsigned char chunk[512];
        bool ends = true;
        int64_t at = pos;
        size_t n;
        while (ends && (n = fread(chunk, 1, sizeof chunk, e->file)) > 0) {
            for (size_t i = 0; i < n; i++)
                if (!_isSepOrZ(tok, chunk[i])) {
                    ends = false;
                    e->zOrdinary = at + (int64_t)i;
                    break;
                }
            at += (int64_t)n;
        }
        if (!ends) {
            OSfseek(e->file, pos, 0);
            return false;
        }
        e->eof = 1;
    }
    e->left = index;
    e->read[index] = '\0';
    // Marks the end as handled, so that a reload adds nothing more.
    e->endFlag = 1;
    return true;
}

// Looks at the n-th unread character, counting from 1, without taking it. It does not look past
// the current entity into the one below: the end is reported as TOK_CHAR_ENTITY_END, or as
// TOK_CHAR_EOF for the document, and the stack stays unchanged.
int _TOKpeekSlow(Tokenizer *tok, int n)
{
    TokEntityInput *e = tok->entity;
    if (!e) return TOK_CHAR_EOF;
    if (n < 1 || n > 256) {
        ERRreport(tok->err, TOK_ERR_ARGUMENT_MISSING);
        return TOK_CHAR_EOF;
    }
    if (e->left < n) _TOKreload(tok);
    if (e->left >= n) {
        int c = e->read[n - 1];
        // A Ctrl-Z that does not end the file is returned as an ordinary character.
        if (c != TOK_CHAR_CTRL_Z || !_ctrlZEnds(tok, e, n - 1)) return c;
    }
    return tok->depth > 1 ? TOK_CHAR_ENTITY_END : TOK_CHAR_EOF;
}

// Takes one character, or leaves the entity when none remains. The caller gets TOK_CHAR_ENTITY_END
// for each entity left, and the next call reads from the one below. The document is not popped
// here, so repeated calls at its end keep returning TOK_CHAR_EOF.
int _TOKadvanceSlow(Tokenizer *tok)
{
    TokEntityInput *e = tok->entity;
    if (!e) return TOK_CHAR_EOF;
    if (e->left == 0) _TOKreload(tok);
    if (e->left > 0) {
        int c = *e->read;
        if (c != TOK_CHAR_CTRL_Z || !_ctrlZEnds(tok, e, 0)) return _TOKtake(tok, e);
    }
    if (tok->depth > 1) {
        _TOK_ENTpop(tok);
        return TOK_CHAR_ENTITY_END;
    }
    return TOK_CHAR_EOF;
}

// Puts a character in front of the unread text of the current entity, which need not be the entity
// it came from if that has been popped since. Negative codes such as the end signals are refused.
// Line, offset and character counts step back with it.
bool _TOKpushBack(Tokenizer *tok, int c)
{
    TokEntityInput *e = tok->entity;
    if (!e || c < 0) {
        ERRreport(tok->err, TOK_ERR_UNREAD_REFUSED);
        return false;
    }
    if (e->read == e->buffer) {
        // Nothing taken lies in front: move the text back to make room,
        // growing the window when the text fills it.
        if (e->left + 2 > e->cap) {
            int32_t cap = e->cap * 2;
            unsigned char *grown = (unsigned char *)OSrealloc(e->buffer, (size_t)cap);
            if (!grown) {
                ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKpushBack");
                return false;
            }
            e->buffer = e->read = grown;
            e->cap = cap;
        }
        int32_t room = e->cap - 1 - e->left;
        int32_t gap = room < TOK_INPUT_KEEP ? room : TOK_INPUT_KEEP;
        OS_ASSERT(gap >= 1);
        // The extra byte carries the NUL along.
        OSmemmove(e->buffer + gap, e->buffer, (size_t)e->left + 1);
        e->read = e->buffer + gap;
    }
    e->read--;
    *e->read = (unsigned char)c;
    if (c == tok->RE) e->line--;
    e->offset--;
    e->left++;
    tok->charCount--;
    e->pushBack++;
    return true;
}

// Compares text with the unread input from the given offset without taking anything. Zero means
// equal, otherwise the sign places the input relative to the text: "abd" in the input against
// "abc" gives 1. The end of the entity gives -1, and bad arguments give 1, so only zero may be
// read as a match.
int _TOKcompareAt(const unsigned char *map, Tokenizer *tok, const char *text, int offset)
{
    if (!tok || !text || !tok->entity || offset < 1) {
        ERRreport(tok ? tok->err : nullptr, TOK_ERR_ARGUMENT_MISSING);
        return 1;
    }
    for (int i = 0; text[i]; i++) {
        // Lookahead reaches 256 characters at most. A text of three characters at offset 255 that
        // matches at 255 and 256 fails here at 257.
        if (offset + i > 256) return 1;
        int c = _TOKpeek(tok, offset + i);
        if (c < 0) return -1;
        int a = (unsigned char)text[i];
        if (map) {
            a = map[a];
            c = map[c];
        }
        if (a != c) return c < a ? -1 : 1;
    }
    return 0;
}

int _TOKcompare(const unsigned char *map, Tokenizer *tok, const char *text)
{
    return _TOKcompareAt(map, tok, text, 1);
}

// Copies the last characters taken, as far as the window still holds them. After a reload that can
// be as few as TOK_INPUT_KEEP, however large the buffer.
void _TOKtextBefore(Tokenizer *tok, char *buf, int32_t size)
{
    buf[0] = '\0';
    TokEntityInput *e = tok ? tok->entity : nullptr;
    if (!e || size < 1) return;
    int32_t have = (int32_t)(e->read - e->buffer);
    int32_t n = have < size - 1 ? have : size - 1;
    OSmemcpy(buf, e->read - n, (size_t)n);
    buf[n] = '\0';
}

// Shows what the window holds now and does not reload, so the result can be shorter than the text
// still to come.
void _TOKtextAfter(Tokenizer *tok, char *buf, int32_t size)
{
    buf[0] = '\0';
    TokEntityInput *e = tok ? tok->entity : nullptr;
    if (!e || size < 1) return;
    int32_t n = e->left < size - 1 ? e->left : size - 1;
    OSmemcpy(buf, e->read, (size_t)n);
    buf[n] = '\0';
}

// Opens ordinary text at once, and hands back a nonzero result without opening anything when
// _TOKrefResult finds that the reference has to be reported as an event. TOK_RES_NONE covers both
// an undefined name and a failed open; *out is null only in the first case.
int _TOKresolveRef(Tokenizer *tok, const char *name, TokEntityDef **out)
{
    TokEntityDef *def = _lookup(tok, name, 'G');
    if (out) *out = def;
    if (!def) {
        // An undefined name is reported once, however often it is referenced.
        if (!HASHget(tok->reported, name)) {
            _TOKreportClause(tok, "9.4", TOK_ERR_ENTITY_UNDEFINED, name);
            HASHput(tok->reported, name, 1);
        }
        return TOK_RES_NONE;
    }
    if (int result = _TOKrefResult(tok, def)) return result;
    return _TOK_ENTopen(tok, name, 'G', def, true) ? TOK_RES_OPENED : TOK_RES_NONE;
}

// Zero means that the text is to be opened as input. The four kinds in the switch have their own
// results whatever the expand settings say; for the others, a cleared setting leaves the reference
// unexpanded.
int _TOKrefResult(const Tokenizer *tok, const TokEntityDef *def)
{
    switch (def->kind) {
    case TOKR_NDATA: return TOK_NDATA_ENTITY;
    case TOKR_SUBDOC: return TOK_RES_SUBDOC;
    case TOKR_SDATA: return TOK_SDATA_ENTITY;
    case TOKR_PI: return TOK_PI;
    default: break;
    }
    if (def->kind >= 0 && def->kind < TOKR_COUNT && !tok->expand[def->kind]) return TOK_ENTITY_REF;
    return 0;
}

// Describes an entity without opening it. A subdocument "chap" in "chap.sgm" with no public
// identifier gives the attributes " sd.ent='chap' sd.pub='' sd.sys='chap.sgm'". Absent values
// appear as empty strings, so the set of attributes stays fixed.
bool _TOKexternalText(Tokenizer *tok, TokEntityDef *def, char *text, char *attrs)
{
    const char *pub = def->publicId ? def->publicId : "";
    if (def->kind == TOKR_NDATA) {
        _TOKcopy(tok, text, tok->textSize, "#NDATA");
        const char *notText = def->notation ? (const char *)HASHget(tok->notations, def->notation) : nullptr;
        // A notation can also be a mere placeholder, which must not be formatted as a string.
        if ((intptr_t)notText == 1) notText = nullptr;
        std::string s = FMTs(" nd.ent='%s' nd.pub='%s' nd.sys='%s' nn.not='%s' nn.pub='%s' nn.sys='%s'",
                             def->name, pub, def->text, def->notation ? def->notation : "",
                             notText ? notText : "", "");
        _TOKcopy(tok, attrs, tok->attrSize, s.c_str());
    } else {
        _TOKcopy(tok, text, tok->textSize, "#SUBDOC");
        std::string s = FMTs(" sd.ent='%s' sd.pub='%s' sd.sys='%s'", def->name, pub, def->text);
        _TOKcopy(tok, attrs, tok->attrSize, s.c_str());
    }
    return true;
}

// Turns a result of _TOKrefResult into the event for the caller, opening the entity where its kind
// is set to expand. The opens are silent: a recursive or missing entity falls back to
// TOK_ENTITY_REF. The name may be the text buffer itself, so it is used before _TOKexternalText
// overwrites that buffer.
TokEvent _TOKentityEvent(Tokenizer *tok, TokEntityDef *def, char *text, char *attrs, const char *name,
                         int result)
{
    if (text != name) _TOKcopy(tok, text, tok->textSize, name ? name : "");
    switch (result) {
    case TOK_PI:
        if (def && tok->expand[TOKR_PI] && _TOK_ENTopen(tok, name, 'G', def, false)) return TOK_PI;
        return TOK_ENTITY_REF;
    case TOK_NDATA_ENTITY:
        if (def && tok->expand[TOKR_NDATA]) {
            if (_TOK_ENTopen(tok, name, 'G', def, false)) {
                _TOKcopy(tok, attrs, tok->attrSize, def->notation ? def->notation : "");
                return TOK_NDATA_ENTITY;
            }
            return TOK_ENTITY_REF;
        }
        if (def) _TOKexternalText(tok, def, text, attrs);
        return TOK_ENTITY_REF;
    case TOK_RES_SUBDOC:
        if (def) _TOKexternalText(tok, def, text, attrs);
        return TOK_ENTITY_REF;
    case TOK_SDATA_ENTITY:
        if (def && tok->expand[TOKR_SDATA] && _TOK_ENTopen(tok, name, 'G', def, false))
            return TOK_SDATA_ENTITY;
        return TOK_ENTITY_REF;
    default: return TOK_ENTITY_REF;
    }
}

// Accepts a number from 1 to 255 or a function name, and returns a space after reporting anything
// else. The number 0 and an empty text fall through to the name lookup.
int _TOKcharRef(Tokenizer *tok, const char *text)
{
    bool digits = text[0] != '\0';
    for (const char *p = text; *p; p++)
        if (*p < '0' || *p > '9') digits = false;
    if (digits) {
        int64_t v = 0;
        // Stopping above 100000 keeps a long run of digits from overflowing: "999999999999" stops
        // at 999999 and is reported as 100000.
        for (const char *p = text; *p && v <= 100000; p++) v = v * 10 + (*p - '0');
        if (v >= 1 && v <= 255) return (int)v;
        if (v > 255) {
            _TOKreportClause(tok, "9.5", TOK_ERR_CHAR_REF_ABOVE_255, text, (int32_t)(v > 100000 ? 100000 : v));
            return tok->space;
        }
    }
    char name[64];
    name[0] = '\0';
    strncat(name, text, sizeof name - 1);
    STRmap(tok->classes + TOKC_CASE, name);
    switch (_TOKcode(tok, name)) {
    case TOKR_RE: return tok->RE;
    case TOKR_RS: return tok->RS;
    case TOKR_SPACE: return tok->space;
    default:
        _TOKreportClause(tok, "9.5", TOK_ERR_CHAR_FUNCTION_UNKNOWN, text);
        return tok->space;
    }
}

// Takes a name and at most one terminator after it, then returns the next character without taking
// it. From "chap;x" it stores "chap" and returns 'x'; from "chap x" it returns the blank, which
// stays in the input.
int _TOKreadRefName(Tokenizer *tok, char *buf, int32_t size)
{
    int32_t n = 0;
    int c;
    while ((c = _TOKpeek(tok, 1)) >= 0 && _TOKisNameChar(tok, c) && n < size - 1) {
        buf[n++] = (char)c;
        _TOKadvance(tok);
    }
    buf[n] = '\0';
    // The loop can stop on a name character only when the buffer is full. The rest of the name
    // then stays in the input.
    if (c >= 0 && _TOKisNameChar(tok, c)) _TOKreportClause(tok, "Fig. 6", TOK_ERR_NAME_CUT, size);
    c = _TOKpeek(tok, 1);
    if (c == ';' || c == tok->RE || c == tok->RS) _TOKadvance(tok);
    return _TOKpeek(tok, 1);
}

// Opens references for as long as the input begins with one. Each opened text becomes the input
// for the next test, so if a's text starts with a reference to b, both are opened and the result
// is 2. A failure returns -1 and leaves those opened before it on the stack.
int _TOKopenParamRefs(Tokenizer *tok)
{
    int opened = 0;
    char name[257];
    while (tok->entity && _TOKfindDelim(tok) == TOKD_PERO) {
        _TOKskipDelim(tok, TOKD_PERO);
        _TOKreadRefName(tok, name, sizeof name);
        if (!_TOK_ENTopen(tok, name, 'P', nullptr, true)) return -1;
        opened++;
    }
    return opened;
}
