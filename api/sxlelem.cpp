// Element access: SXLPARSEATTRIBUTE reads attribute texts (the argument texts
// of element scripts); SXLGETELEMENT finds an element by an attribute value
// with an element query built as a tree, so that a name or value holding
// quotes or query words is only ever a term.
#include "api/sxlelem.h"

#include "api/sxlctx.h"
#include "api/sxlquery.h"
#include "bookstore/qry.h"
#include "bookstore/vdoc.h"
#include "core/attr.h"
#include "core/char.h"

namespace {

// The query <name="value"> over any element, in the parser's node pool.
QryNode *_SXLattributeQuery(const char *name, const char *value)
{
    QRYresetNodePool();
    QryNode *test = QRYnewAttributeTest(name, 0, QRY_ATTR_EQ, QRYnewValue(value));
    return test ? QRYnormalize(QRYnewElementTerm("*", test)) : nullptr;
}

// The first hit's element of the tree on one book's index, 0 when none.
Eid _SXLfirstElement(Index *index, QryNode *query)
{
    index->cancelled = 0;
    index->countdown = IDX_COUNTDOWN;
    int32_t flags = 0;
    HitList *hits = QRYevalNode(index, query, 0, &flags);
    Eid found = hits && hits->count > 0 && !(flags & QRY_F_CANCELLED) ? (Eid)HITat(hits->pages, 0).element : 0;
    HITfree(hits);
    return found;
}

} // namespace

Eid _SXLfindElementByAttribute(Index *index, const char *name, const char *value)
{
    if (!index || !name || !name[0] || !value || !value[0]) return 0;
    QryNode *query = _SXLattributeQuery(name, value);
    Eid found = 0;
    if (query && index->mode != IDX_MODE_SET) {
        found = _SXLfirstElement(index, query);
    } else if (query) {
        // The sub-documents in their order: the first that has the element
        // holds the first one of the virtual document.
        for (int32_t s = 0; s < index->subCount && !found; s++) {
            Index *sub = index->subs[s].index;
            if (!sub || !IDXopenFiles(sub)) continue;
            Eid local = _SXLfirstElement(sub, query);
            Eid v = 0;
            if (local && VDOCtoVirtual(sub->book, local, index->book, &v)) found = v;
        }
    }
    QRYfreeNodePool();
    return found;
}

extern "C" {

char *SXLPARSEATTRIBUTE(_SXLCONTEXT *, const char *text, const char *name, char *buffer, int16_t size)
{
    if (!buffer || size <= 0) return _SXLfailNull<char>(SXL_STATUS_BAD_ARGUMENT);
    char *found = ATTRgetValue(text, name, buffer, size, CHARlower);
    if (!found) _SXLsetStatus(SXL_STATUS_NOT_FOUND);
    return found;
}

Eid SXLGETELEMENT(_SXLBOOK *b, const char *name, const char *value)
{
    if (!_SXLusable(b)) return 0;
    if (!name || !name[0] || !value || !value[0]) return (Eid)_SXLfail(SXL_STATUS_BAD_ARGUMENT, 0);
    if (!b->index) {
        ERRreport(b->context ? b->context->err : nullptr, SXL_ERR_NO_FULLTEXT, "attribute lookup");
        return (Eid)_SXLfail(SXL_STATUS_QUERY_FAILED, 0); // as a query on a book without an index
    }
    Eid found = _SXLfindElementByAttribute(b->index, name, value);
    if (!found) _SXLsetStatus(SXL_STATUS_NOT_FOUND);
    return found;
}

} // extern "C"
