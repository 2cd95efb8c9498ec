// Tree, attribute and element-number family of the script library: the current
// element and its relatives, element lists, tag names and context paths,
// content, sibling positions, attributes, CALS column specifications and
// TABLEINFO. Every element number a script passes is checked against the book
// before the book store sees it. Not the book store's navigation (etnav.h).
#pragma once

#include <cstdint>

#include "bookstore/et.h"

void _SCRfnNode(char *result, int16_t size, int16_t argc, char **argv);
// ME ROOT LAST FIRSTNONCHILD NCHILDREN NCHILD ATTRCHILD TEI CALSCOLSPEC TABLEINFO
void _SCRfnRelative(char *result, int16_t size, int16_t argc, char **argv);
// PARENT ANCESTOR NEAREST CHILD TYPECHILD LSISTER LBROTHER LSIBLING RSISTER RBROTHER RSIBLING
void _SCRfnNodeList(char *result, int16_t size, int16_t argc, char **argv);
// CHILDREN RSIBLINGS SIBLINGS LSIBLINGS PARENTS ANCESTORS
void _SCRfnTag(char *result, int16_t size, int16_t argc, char **argv);         // TAG QTAG CONTENT
void _SCRfnChildNumber(char *result, int16_t size, int16_t argc, char **argv); // CNUM CHILDNUM ABSCNUM
void _SCRfnGcnum(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnPosition(char *result, int16_t size, int16_t argc, char **argv); // ISFIRST ISLAST ISABSFIRST ISABSLAST
void _SCRfnAttr(char *result, int16_t size, int16_t argc, char **argv);     // @ ATTR INHERITEDATTR
void _SCRfnAttrs(char *result, int16_t size, int16_t argc, char **argv);

// The book of the evaluation context (NULL when none); current receives the
// current element (may be NULL).
EtBook *FNcontextBook(Eid *current);
// True when e is a node of the book: 1 <= e <= its last node.
bool FNisElement(EtBook *book, Eid e);
// Element argument i: the current element when absent or empty, else the
// argument read as a 32-bit number; 0 when that is not a node of the book.
Eid FNelementArg(EtBook *book, Eid current, int16_t argc, char **argv, int i);
// Forgets the child-number cache (allowed when a book closes).
void FNresetChildNumberCache(void);
