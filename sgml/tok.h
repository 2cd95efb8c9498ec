// SGML tokenizer: the one reader of SGML-syntax text (stylesheets, annotation
// and journal files, virtual documents, FONT.MAP, book lists, search forms). A
// pull tokenizer handing out one event per call; not a validating parser (no
// external DTD, no start-tag inference, no short references).
#pragma once

#include <cstdint>

struct Tokenizer;

// Events of TOKnextEvent (buffers 1, 2, 3: keyword, text, attribute buffers).
enum TokEvent : int16_t {
    TOK_NONE = 0,
    TOK_START_TAG = 1,
    TOK_END_TAG = 2,
    TOK_EMPTY_TAG = 3,
    TOK_DATA = 4,
    TOK_ENTITY_REF = 5,
    TOK_ERROR = 9,
    TOK_END = 10,
    TOK_PARAM_ENTITY_DECL = 11,
    TOK_ENTITY_DECL = 12,
    TOK_ELEMENT_DECL = 13,
    TOK_ATTLIST_DECL = 14,
    TOK_NOTATION_DECL = 15,
    TOK_IGNORED = 16,
    TOK_COMMENT_DECL = 17,
    TOK_COMMENT = 18,
    TOK_COMMENT_DECL_END = 19,
    TOK_MARKED_SECTION = 20,
    TOK_MARKED_SECTION_END = 21,
    TOK_DOCTYPE = 22,
    TOK_DECL_END = 23,
    TOK_PROLOG_END = 24,
    TOK_PI = 25,
    TOK_PI_END = 26,
    TOK_APP_PI = 27,
    TOK_APP_PI_END = 28,
    TOK_NDATA_ENTITY = 29,
    TOK_NDATA_END = 30,
    TOK_SDATA_ENTITY = 31,
    TOK_SDATA_END = 32
};

// Reserved-name codes: kinds of entities, declared content and values,
// defaults and marked-section status (also the index of TOKsetExpand).
enum TokReserved : int16_t {
    TOKR_NONE = 0,
    TOKR_ANY = 1, TOKR_ATTLIST, TOKR_CONREF, TOKR_CURRENT, TOKR_DEFAULT, TOKR_DOCTYPE,
    TOKR_ELEMENT, TOKR_EMPTY, TOKR_ENDTAG, TOKR_FIXED, TOKR_IDLINK, TOKR_IGNORE,
    TOKR_IMPLIED, TOKR_INCLUDE, TOKR_INITIAL, TOKR_LINK, TOKR_LINKTYPE, TOKR_MD,
    TOKR_MS, TOKR_NDATA, TOKR_O, TOKR_PCDATA, TOKR_PI, TOKR_POSTLINK, TOKR_PUBLIC,
    TOKR_RCDATA, TOKR_RE, TOKR_REQUIRED, TOKR_RESTORE, TOKR_RS, TOKR_SDATA,
    TOKR_SHORTREF, TOKR_SIMPLE, TOKR_SPACE, TOKR_STARTTAG, TOKR_SUBDOC, TOKR_SYSTEM,
    TOKR_TEMP, TOKR_USELINK, TOKR_USEMAP, TOKR_CDATA, TOKR_ENTITIES, TOKR_ENTITY,
    TOKR_ID, TOKR_IDREF, TOKR_IDREFS, TOKR_NOTATION, TOKR_NAME, TOKR_NAMES,
    TOKR_NMTOKEN, TOKR_NMTOKENS, TOKR_NUMBER, TOKR_NUMBERS, TOKR_NUTOKEN,
    TOKR_NUTOKENS, TOKR_ENUMERATED, TOKR_LITERAL, TOKR_MODEL,
    TOKR_COUNT = 59
};

// Options of TOKsetOption (flags 1-63; 64-67 are stored values).
enum {
    TOK_OPT_PATH = 1,         // tag events carry the open-element path
    TOK_OPT_RE_SPACE = 2,     // RE and RS in data become blanks
    TOK_OPT_TAB_SPACE = 3,    // tabs in data become blanks
    TOK_OPT_TRIM_LEAD = 4,    // leading separators of data dropped
    TOK_OPT_TRIM_TAIL = 5,    // trailing separators of data become one blank
    TOK_OPT_TAG_PI = 6,       // "<?@...>" after a start tag belongs to the tag
    TOK_OPT_SAME_NESTS = 7,   // clear: a start tag ends an open element of its type
    TOK_OPT_REPORT_OMIT = 8,  // report every implied end tag
    TOK_OPT_FOLD_ENTITY = 16, // entity names and ENTITY values folded
    TOK_OPT_FOLD = 17,        // names and keywords folded to upper case
    TOK_OPT_EMPTY_CURRENT = 33, // "<>" names the current element
    TOK_OPT_TOLERANT = 35,    // "<>", "</>", unclosed tags, "/" in tags
    TOK_OPT_GROUP_REFS = 39,  // "&(", "%(", "<(", "</(" are delimiters
    TOK_OPT_UNDECLARED = 48   // report start tags of undeclared types
};

// Errors of this module that the Parts of the system do not number themselves.
enum {
    TOK_ERR_DEPTH = 4526,     // entity references nested too deeply
    TOK_ERR_EXPANSION = 4527, // total entity replacement text too large
    TOK_ERR_CUT = 4523,       // a text did not fit its buffer and was cut
    TOK_ERR_NESTING = 4530    // more than 1,024 open elements
};

// A new tokenizer with the sizes of the keyword, text, attribute and extra
// buffers the client passes to TOKnextEvent. NULL, with error 6518, for a
// negative size, a keyword, text or attribute buffer below 16 or any size
// above 1 MB; NULL with 5598 when memory runs out.
Tokenizer *TOKnew(int32_t keywordSize, int32_t textSize, int32_t attrSize, int32_t extraSize);
// Closes open entities and frees everything the tokenizer owns; NULL is ignored.
void TOKdestroy(Tokenizer *tok);
// Options 1-63: non-zero sets the flag; 64-67: stores the value. Others: 4580.
void TOKsetOption(Tokenizer *tok, int option, int32_t value);
// The flag (non-zero when set) or the stored value; -1 with 4581 for others.
int32_t TOKgetOption(Tokenizer *tok, int option);
// Whether entities of a kind (ENDTAG, MD, MS, NDATA, PI, SDATA, STARTTAG,
// SUBDOC, CDATA, 56, 57) are expanded (flag set) or reported as references.
// False with 6015 for another kind, false for a NULL tokenizer.
bool TOKsetExpand(Tokenizer *tok, int kind, int flag);
// The data directory, book-database directory and book name that external
// entities are searched with (PATHfindFile); NULLs allowed. 6502 for NULL tok.
bool TOKsetSearchContext(Tokenizer *tok, const char *dataDir, const char *bookDb, const char *book);
// Declares an element type EMPTY (its start tags come as TOK_EMPTY_TAG) or
// CDATA / RCDATA (its content is read as character data). False without an
// element table or when the definition fails (reported).
bool TOKdeclareEmpty(Tokenizer *tok, const char *name);
bool TOKdeclareCdata(Tokenizer *tok, const char *name, int rcdata);
// Bounds on entity expansion: the nesting depth of open entities and the total
// characters of entity text opened for the document. 0 keeps a bound as it is.
// Defaults: 40 and 8,000,000. References past a bound report 4526 or 4527
// and are skipped.
void TOKsetLimits(Tokenizer *tok, int32_t maxDepth, int64_t maxExpansion);
// Opens the document file as the entity "#DOCUMENT". False (nothing open) for
// a NULL tokenizer, a document already open, a missing file, an empty or
// blank file (4551) or one that does not begin with markup (4538). A UTF-8
// byte-order mark at its start is skipped.
bool TOKopenDocument(Tokenizer *tok, const char *fileName);
// The next event; the buffers hold at least the sizes given to TOKnew and are
// emptied first; offset receives the character offset in the current entity
// at which the call began. TOK_ERROR with 6531 for a NULL argument; TOK_END at
// the end of input and on every later call.
TokEvent TOKnextEvent(Tokenizer *tok, char *keyword, char *text, char *attrs, int32_t *offset);
// The current line (0 with nothing open); name (at least 256 bytes), offset
// and line may be NULL.
int32_t TOKgetLocation(Tokenizer *tok, char *name, int32_t *offset, int32_t *line);
// Closes every open entity and the document; true when one was open.
bool TOKcloseEntities(Tokenizer *tok);
// The display name of an event (message 1500 + code), or "Unknown Token Type".
char *TOKtokenTypeName(int code, char *buffer);
// The current string of delimiter role 0-31; NULL with 4532 outside.
const char *TOKgetDelim(Tokenizer *tok, int code);
// Role names of delimiter codes and recognition modes (for reports and tools).
char *TOKdelimiterName(int code, char *buffer);
char *TOKmodeName(int mode, char *buffer);
