// The query parser's side of the query module: the actions the grammar calls
// (kind checks and node building) and the parser entry. Used by the grammar
// (query.y) and qryparse.cpp only; callers use QRYparse in qry.h.
#pragma once

#include "bookstore/qry.h"

void QRYparserSetRoot(QryNode *root);
QryNode *QRYparserWithin(QryNode *left, QryNode *right, int32_t distance, int32_t order, int32_t negate);
QryNode *QRYparserContain(QryNode *left, QryNode *right, int32_t op, int32_t negate);
QryNode *QRYparserBinary(QryNode *left, QryNode *right, int32_t op);
QryNode *QRYparserWith(QryNode *primary, QryNode *tests);
QryNode *QRYparserPhrase(QryNode *phrase, int32_t negate);
QryNode *QRYparserTests(QryNode *list, QryNode *test, int32_t op);
char *QRYparserName(const char *text);
int32_t QRYparserNumber(const char *text);
// Whether QRYparse builds the commonest shapes of query itself (on unless a
// test compares it with the parser's trees).
void QRYsetParseShortcut(bool on);
// Runs the generated parser over the scanner's input: 0 when it accepted.
int QRYrunParser(void);
