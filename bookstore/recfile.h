// Reader of the SGML record files the book store keeps (annotation sets and
// journals): the tokenizer over one file with buffers as large as the file, so
// that no attribute value is cut, and the small helpers each record reader
// needs. What the records mean is the caller's.
#pragma once
#include <cstdint>

#include "sgml/tok.h"

struct RecFile {
    Tokenizer *tok;
    char keyword[256];
    char *text;    // the event's text: a tag's name, or data
    char *attrs;   // a tag's attributes as written
    char *value;   // the value RECFILEattr decoded last
    int32_t attrSize;
};

// Opens path for reading: `empty` names the element types declared EMPTY and
// `cdata` those whose content is data as it stands (NULL-terminated lists, or
// NULL). False, with nothing left to close, when the file cannot be opened or
// memory runs out.
bool RECFILEopen(RecFile *r, const char *path, const char *const *empty, const char *const *cdata);
// Gives back the tokenizer and the buffers; a zeroed record is accepted.
void RECFILEclose(RecFile *r);
// The next event; its name or data is in r->text, attributes in r->attrs.
TokEvent RECFILEnext(RecFile *r);
// Decodes (ANNOTunescape) the attribute `name` of the current tag into
// r->value; false when the tag has no such attribute.
bool RECFILEattr(RecFile *r, const char *name);
// True when a tag name is `tag` without regard to case.
bool RECFILEisTag(const char *name, const char *tag);
// A decimal number with an optional sign and leading blanks; 0 when the text
// holds none. Bounded so that a long run of digits cannot overflow.
int64_t RECFILEnumber(const char *text);
