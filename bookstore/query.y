/* Grammar of the query language. The productions stand in the order that
   decides conflicts: a shift is preferred to a reduction, an earlier
   production to a later one (the tests check the conflict counts). */
%code requires {
#include "bookstore/qry.h"
struct QryValue {
    QryNode *node;
    char *text;
    int32_t number;
    int32_t token;
};
}
%code {
#include "bookstore/qryparse.h"
#define YYINITDEPTH 150
#define YYMAXDEPTH 20000
static int _index_yylex(void);
static void _index_yyerror(const char *message) { QRYparseError(message); }
#define CHECK(x) do { if (!(x)) YYERROR; } while (0)
}
%define api.prefix {_index_yy}
%define api.value.type {struct QryValue}
%define parse.error simple

%token QT_OR QT_AND QT_NOT QT_WITH QT_IN QT_NUL QT_WITHIN QT_CONT QT_OF QT_BEFORE QT_AFTER QT_WORDS QT_DIRECTLY
%token QT_LP QT_RP QT_LT QT_GT QT_EQ QT_ELLIPSIS
%token QT_WORD QT_PUNCT QT_WILDWORD QT_WILDPUNCT

%%

query: contexpr { QRYparserSetRoot($1.node); }
    ;
connector: QT_OR { $$.number = 1; }
    | QT_AND { $$.number = 0; }
    ;
contexpr: orexpr QT_NOT QT_WITHIN number QT_WORDS order orexpr { CHECK($$.node = QRYparserWithin($1.node, $7.node, $4.number, $6.number, 1)); }
    | orexpr QT_WITHIN number QT_WORDS order orexpr { CHECK($$.node = QRYparserWithin($1.node, $6.node, $3.number, $5.number, 0)); }
    | orexpr QT_NOT QT_DIRECTLY QT_CONT contexpr { CHECK($$.node = QRYparserContain($1.node, $5.node, QRY_DIRECTLY_CONT, 1)); }
    | orexpr QT_NOT QT_CONT contexpr { CHECK($$.node = QRYparserContain($1.node, $4.node, QRY_CONT, 1)); }
    | orexpr QT_DIRECTLY QT_CONT contexpr { CHECK($$.node = QRYparserContain($1.node, $4.node, QRY_DIRECTLY_CONT, 0)); }
    | orexpr QT_CONT contexpr { CHECK($$.node = QRYparserContain($1.node, $3.node, QRY_CONT, 0)); }
    | orexpr QT_NOT QT_DIRECTLY QT_IN contexpr { CHECK($$.node = QRYparserContain($1.node, $5.node, QRY_DIRECTLY_IN, 1)); }
    | orexpr QT_NOT QT_IN contexpr { CHECK($$.node = QRYparserContain($1.node, $4.node, QRY_IN, 1)); }
    | orexpr QT_DIRECTLY QT_IN contexpr { CHECK($$.node = QRYparserContain($1.node, $4.node, QRY_DIRECTLY_IN, 0)); }
    | orexpr QT_IN contexpr { CHECK($$.node = QRYparserContain($1.node, $3.node, QRY_IN, 0)); }
    | orexpr { $$ = $1; }
    ;
orexpr: orexpr QT_OR andexpr { CHECK($$.node = QRYparserBinary($1.node, $3.node, QRY_OR)); }
    | andexpr { $$ = $1; }
    ;
andexpr: andexpr QT_AND withexpr { CHECK($$.node = QRYparserBinary($1.node, $3.node, QRY_AND)); }
    | withexpr { $$ = $1; }
    ;
withexpr: primary QT_WITH attrlist { CHECK($$.node = QRYparserWith($1.node, $3.node)); }
    | primary { $$ = $1; }
    ;
primary: QT_LP contexpr QT_RP { $$ = $2; }
    | orexpr QT_NOT QT_WITHIN number QT_WORDS order orexpr { CHECK($$.node = QRYparserWithin($1.node, $7.node, $4.number, $6.number, 1)); }
    | orexpr QT_WITHIN number QT_WORDS order orexpr { CHECK($$.node = QRYparserWithin($1.node, $6.node, $3.number, $5.number, 0)); }
    | phrase { CHECK($$.node = QRYparserPhrase($1.node, 0)); }
    | QT_NOT phrase { CHECK($$.node = QRYparserPhrase($2.node, 1)); }
    | elemterm { $$ = $1; }
    ;
attrtest: name optnot QT_EQ value { CHECK($$.node = QRYnewAttributeTest($1.text, $2.number, QRY_ATTR_EQ, $4.node)); }
    | name optnot QT_LT value { CHECK($$.node = QRYnewAttributeTest($1.text, $2.number, QRY_ATTR_LT, $4.node)); }
    | name optnot QT_GT value { CHECK($$.node = QRYnewAttributeTest($1.text, $2.number, QRY_ATTR_GT, $4.node)); }
    | name optnot QT_LT QT_EQ value { CHECK($$.node = QRYnewAttributeTest($1.text, $2.number, QRY_ATTR_LE, $5.node)); }
    | name optnot QT_GT QT_EQ value { CHECK($$.node = QRYnewAttributeTest($1.text, $2.number, QRY_ATTR_GE, $5.node)); }
    | name optnot QT_NUL { CHECK($$.node = QRYnewAttributeTest($1.text, $2.number, QRY_ATTR_NULL, nullptr)); }
    ;
elemterm: QT_LT name attrtests QT_GT { CHECK($$.node = QRYnormalize(QRYnewElementTerm($2.text, $3.node))); }
    | QT_LT attrlist QT_GT { CHECK($$.node = QRYnormalize(QRYnewElementTerm("*", $2.node))); }
    ;
attrtests: attrlist { $$ = $1; }
    | %empty { $$.node = nullptr; }
    ;
attrlist: QT_LP attrlist QT_RP { $$ = $2; }
    | attrtest { CHECK($$.node = QRYnormalize($1.node)); }
    | attrlist connector attrtest { CHECK($$.node = QRYparserTests($1.node, QRYnormalize($3.node), $2.number)); }
    | attrlist attrtest { CHECK($$.node = QRYparserTests($1.node, QRYnormalize($2.node), 0)); }
    | %empty { $$.node = nullptr; }
    ;
name: term { CHECK($$.text = QRYparserName($1.text)); }
    | QT_LP term QT_RP { CHECK($$.text = QRYparserName($2.text)); }
    | dotname { $$ = $1; }
    ;
dotname: dotname QT_PUNCT QT_WORD { CHECK($$.text = QRYjoinName($1.text, $2.text, $3.text)); }
    | QT_WORD { $$ = $1; }
    ;
value: term { CHECK($$.node = QRYnewValue($1.text)); }
    | QT_LP term QT_RP { CHECK($$.node = QRYnewValue($2.text)); }
    | QT_LP value connector value QT_RP { CHECK($$.node = QRYnewBinary($2.node, $4.node, $3.number)); }
    ;
order: QT_OF { $$.number = QRY_OF; }
    | QT_BEFORE { $$.number = QRY_BEFORE; }
    | QT_AFTER { $$.number = QRY_AFTER; }
    ;
number: QT_WORD { $$.number = QRYparserNumber($1.text); }
    ;
phrase: terms { $$ = $1; }
    | QT_LP terms QT_RP { $$ = $2; }
    ;
terms: term { CHECK($$.node = QRYnewPhrase($1.token, $1.text)); }
    | phrase term { CHECK($$.node = QRYappendPhrase($1.node, QRYnewPhrase($2.token, $2.text))); }
    ;
term: QT_WORD { $$ = $1; }
    | QT_WILDWORD { $$ = $1; }
    | QT_PUNCT { $$ = $1; }
    | QT_WILDPUNCT { $$ = $1; }
    ;
optnot: QT_NOT { $$.number = 1; }
    | %empty { $$.number = 0; }
    ;

%%

static int _index_yylex(void)
{
    const char *text = nullptr;
    int32_t t = QRYscan(&text);
    _index_yylval.node = nullptr;
    _index_yylval.number = 0;
    _index_yylval.text = nullptr;
    _index_yylval.token = t;
    switch (t) {
    case QRY_TOK_END: return 0;
    case QRY_TOK_OR: return QT_OR;
    case QRY_TOK_AND: return QT_AND;
    case QRY_TOK_NOT: return QT_NOT;
    case QRY_TOK_WITH: return QT_WITH;
    case QRY_TOK_IN: return QT_IN;
    case QRY_TOK_NULL: return QT_NUL;
    case QRY_TOK_WITHIN: return QT_WITHIN;
    case QRY_TOK_CONT: return QT_CONT;
    case QRY_TOK_OF: return QT_OF;
    case QRY_TOK_BEFORE: return QT_BEFORE;
    case QRY_TOK_AFTER: return QT_AFTER;
    case QRY_TOK_WORDS: return QT_WORDS;
    case QRY_TOK_DIRECTLY: return QT_DIRECTLY;
    case QRY_TOK_LPAREN: return QT_LP;
    case QRY_TOK_RPAREN: return QT_RP;
    case QRY_TOK_LT: return QT_LT;
    case QRY_TOK_GT: return QT_GT;
    case QRY_TOK_EQ: return QT_EQ;
    case QRY_TOK_ELLIPSIS: return QT_ELLIPSIS;
    default: break;
    }
    _index_yylval.text = QRYpoolString(text ? text : "");
    if (!_index_yylval.text) return 0;
    switch (t) {
    case QRY_TOK_WORD: return QT_WORD;
    case QRY_TOK_PUNCT: return QT_PUNCT;
    case QRY_TOK_WILDWORD: return QT_WILDWORD;
    default: return QT_WILDPUNCT;
    }
}

int QRYrunParser(void) { return _index_yyparse(); }
