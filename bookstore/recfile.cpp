// Reader of the book store's SGML record files: see recfile.h.
#include "bookstore/recfile.h"

#include <cstring>

#include "bookstore/annot.h"
#include "core/assert.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/os.h"
#include "core/str.h"

// Reads a record file as a stream of tokenizer events. RECFILEopen makes the tokenizer and its
// buffers, RECFILEnext overwrites keyword, text and attributes with each event, and RECFILEattr
// picks one value from the latest attributes. Data needed beyond the next call must be copied.
enum { _REC_TEXT_SIZE = 4096, _REC_ATTR_LIMIT = 1 << 20, _REC_ATTR_MIN = 256 };

bool RECFILEopen(RecFile *r, const char *path, const char *const *empty, const char *const *cdata)
{
    OS_ASSERT(r && path);
    memset(r, 0, sizeof *r);
    int64_t size = OSfileSize(path) + 64;
    // Sized by the file, within limits: 100 bytes give 164, raised to 256; 5000 give 5064; 2 MB
    // are held at 1 MB.
    r->attrSize = size > _REC_ATTR_LIMIT ? _REC_ATTR_LIMIT : size < _REC_ATTR_MIN ? _REC_ATTR_MIN : (int32_t)size;
    r->tok = TOKnew(sizeof r->keyword, _REC_TEXT_SIZE, r->attrSize, 0);
    r->text = (char *)OSmalloc(_REC_TEXT_SIZE);
    r->attrs = (char *)OSmalloc((size_t)r->attrSize);
    r->value = (char *)OSmalloc((size_t)r->attrSize);
    bool ok = r->tok && r->text && r->attrs && r->value;
    if (ok) {
        // Options and element declarations are set before the document is opened.
        TOKsetOption(r->tok, TOK_OPT_PATH, 0);
        for (; empty && *empty; empty++) TOKdeclareEmpty(r->tok, *empty);
        for (; cdata && *cdata; cdata++) TOKdeclareCdata(r->tok, *cdata, 0);
        ok = TOKopenDocument(r->tok, path);
    }
    if (!ok) {
        // All three buffers were asked for: freeing each, NULL ones included,
        // balances those that failed (core/os.h).
        TOKdestroy(r->tok);
        OSfree(r->text);
        OSfree(r->attrs);
        OSfree(r->value);
        memset(r, 0, sizeof *r);
    }
    return ok;
}

void RECFILEclose(RecFile *r)
{
    TOKdestroy(r->tok);
    OSrelease(r->text);
    OSrelease(r->attrs);
    OSrelease(r->value);
    memset(r, 0, sizeof *r);
}

TokEvent RECFILEnext(RecFile *r)
{
    int32_t offset;
    return TOKnextEvent(r->tok, r->keyword, r->text, r->attrs, &offset);
}

// The value lands in r->value, unescaped in place, and replaces the one found before.
bool RECFILEattr(RecFile *r, const char *name)
{
    if (!ATTRgetValue(r->attrs, name, r->value, r->attrSize, CHARupper)) return false;
    ANNOTunescape(r->value);
    return true;
}

bool RECFILEisTag(const char *name, const char *tag) { return STRmapCompare(CHARupper, name, tag) == 0; }

int64_t RECFILEnumber(const char *text)
{
    const char *p = text;
    while (*p == ' ') p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9' && v < ((int64_t)1 << 56)) v = v * 10 + (*p++ - '0');
    return negative ? -v : v;
}
