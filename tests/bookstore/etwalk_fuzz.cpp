// Fuzz target: damaged element records (links, flags, distances) never make a
// walk, a climb or a sibling chain loop or leave the book.
#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "bookstore/loc.h"
#include "tests/bookstore/bookfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BOOKFUZZapply(data, size, 0x1);
    EtBook *b = ETopenBook(BOOKFUZZbase().db.c_str(), "f", 0);
    if (!b) return 0;
    for (int direction = -1; direction <= 1; direction += 2)
        for (int descend = 0; descend < 2; descend++) {
            EtWalk *w = ETnewWalk(b, 1, 1, direction, direction, descend);
            Eid e;
            int ev;
            // A sound walk of n nodes gives 2n events; more means a loop.
            uint64_t events = 0;
            while (w && ETwalkNext(w, &e, &ev))
                if (++events > 2ull * b->elementCount + 2) __builtin_trap();
            ETfreeWalk(w);
        }
    uint32_t n = b->elementCount < 100 ? b->elementCount : 100;
    for (Eid e = 1; e <= n; e++) {
        ETparent(b, e);
        ETprevSibling(b, e);
        ETlastChild(b, e);
        ETnthChild(b, e, -2);
        ETlastDescendant(b, e);
        ETnextPreorder(b, e);
        ETnearestElement(b, e);
        ETsiblingNumber(b, e, 1);
        ETfindAncestor(b, e, "SEC");
    }
    Eid node;
    int32_t index, offset;
    ETfindWord(b, 2, 3, &node, &index, &offset, 1);
    ETlocate(b, 1, "PATH 1/2/-1 TPATH SEC=2/P=1 HREF lang=en REF a");
    ETfindByChildPath(b, 1, "DOC,SEC,P");
    ETcloseBook(b);
    return 0;
}
