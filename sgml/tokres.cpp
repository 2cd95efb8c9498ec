// Reserved names of the reference concrete syntax and their fixed codes, used
// as kinds throughout the tokenizer. Looking names up is exact: callers fold.
#include <cstring>

#include "core/hash.h"
#include "core/os.h"
#include "sgml/tokint.h"

static const char *const _reservedText[TOKR_COUNT] = {
    "", "ANY", "ATTLIST", "CONREF", "CURRENT", "DEFAULT", "DOCTYPE", "ELEMENT", "EMPTY", "ENDTAG",
    "FIXED", "IDLINK", "IGNORE", "IMPLIED", "INCLUDE", "INITIAL", "LINK", "LINKTYPE", "MD", "MS",
    "NDATA", "O", "PCDATA", "PI", "POSTLINK", "PUBLIC", "RCDATA", "RE", "REQUIRED", "RESTORE",
    "RS", "SDATA", "SHORTREF", "SIMPLE", "SPACE", "STARTTAG", "SUBDOC", "SYSTEM", "TEMP",
    "USELINK", "USEMAP", "CDATA", "ENTITIES", "ENTITY", "ID", "IDREF", "IDREFS", "NOTATION",
    "NAME", "NAMES", "NMTOKEN", "NMTOKENS", "NUMBER", "NUMBERS", "NUTOKEN", "NUTOKENS",
    "(enumerated)", "(literal)", "(model)"};

TokReservedNames *_TOKnewReservedNames(void)
{
    TokReservedNames *t = (TokReservedNames *)OScalloc(sizeof(TokReservedNames));
    if (t == nullptr) {
        OSfree(t); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    t->hash = HASHnew(4);
    if (!t->hash || !HASHreserve(t->hash, TOKR_COUNT)) {
        HASHdestroy(t->hash);
        OSrelease(t);
        return nullptr;
    }
    for (int code = 1; code < TOKR_COUNT; code++) {
        t->names[code] = HASHput(t->hash, _reservedText[code], code);
        if (!t->names[code]) {
            _TOKfreeReservedNames(t);
            return nullptr;
        }
    }
    return t;
}

void _TOKfreeReservedNames(TokReservedNames *table)
{
    if (!table) return;
    HASHdestroy(table->hash);
    OSrelease(table);
}

int _TOKgetReservedCode(TokReservedNames *table, const char *name)
{
    if (!table || !name) return 0;
    return (int)HASHget(table->hash, name);
}

const char *_TOKgetReservedName(TokReservedNames *table, int code)
{
    if (!table || code < 1 || code >= TOKR_COUNT) return nullptr;
    return table->names[code];
}

bool _TOKsetReservedName(TokReservedNames *table, int code, const char *name)
{
    if (!table || !name || code < 1 || code >= TOKR_COUNT) return false;
    const char *stored = HASHput(table->hash, name, code);
    if (!stored) return false;
    table->names[code] = stored;
    return true;
}

char *_TOKreservedNameText(TokReservedNames *table, int code, char *buf, int32_t size)
{
    if (!buf || size < 1) return buf;
    buf[0] = '\0';
    if (!table || code < 1 || code >= TOKR_COUNT) return buf;
    strncat(buf, _reservedText[code], (size_t)size - 1);
    return buf;
}

// The tokenizer's table, made when first asked for: only declarations look
// reserved names up, and most documents a reader tokenizes have none. NULL
// when memory is short (reported once; every name then has code 0).
static TokReservedNames *_TOKreserved(Tokenizer *tok)
{
    if (!tok->reserved && !tok->reservedFailed) {
        tok->reserved = _TOKnewReservedNames();
        if (!tok->reserved) {
            tok->reservedFailed = 1;
            ERRreport(tok->err, TOK_ERR_NO_MEMORY_RESERVED);
        }
    }
    return tok->reserved;
}

char *_TOKcopyReservedName(Tokenizer *tok, int code, char *buf)
{
    if (!buf) return buf;
    const char *name = tok ? _TOKgetReservedName(_TOKreserved(tok), code) : nullptr;
    strcpy(buf, name ? name : "");
    return buf;
}

int _TOKcode(Tokenizer *tok, const char *name)
{
    return _TOKgetReservedCode(_TOKreserved(tok), name);
}
