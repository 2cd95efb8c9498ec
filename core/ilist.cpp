// Named-item lists: nodes, spare chain, lookups by end, position, name and data,
// the cursor, sorted insertion, joining and sorting.
#include "core/ilist.h"

#include <cstring>

#include "core/assert.h"
#include "core/err.h"
#include "core/os.h"
#include "core/str.h"

// Keeps items, each a private copy of a name plus the caller's data pointer, in a doubly linked
// chain with a head, a tail and a count. An insertion checks the list's rules, takes a node from
// _ILISTmakeNode and joins it with _ILISTlinkBefore; a removal goes through _ILISTunlink, which
// parks the node on a spare chain for the next insertion. Node memory goes back to the system only
// in ILISTdestroy, and the data pointers are never freed here. Searches by name or position leave
// their result in the list's position field, while a separate cursor serves step-by-step walks.
static const char _ilistTag[ILIST_TAG_SIZE] = {'I', 'L', 'I', 'S', 'T', '*', '*', 0};
// Written over the live tag just before the record is freed, so that the record no longer matches
// _ilistTag.
static const char _ilistDead[ILIST_TAG_SIZE] = {'I', 'L', 'F', 'R', 'E', 'E', 'D', 0};

// Compares the whole tag, and on a mismatch reports the bytes that were found. ILISTclear and
// ILISTdestroy call this before they follow any pointer in the record.
static bool _ILISTtagOk(Ilist *list)
{
    if (memcmp(list->tag, _ilistTag, ILIST_TAG_SIZE) == 0) return true;
    // The record is not a live list: its error object cannot be trusted.
    char found[ILIST_TAG_SIZE + 1];
    // The copy has one byte more than the tag, because a damaged tag may hold no terminator and is
    // reported as a string.
    memcpy(found, list->tag, ILIST_TAG_SIZE);
    found[ILIST_TAG_SIZE] = 0;
    ERRreport(nullptr, ILIST_ERR_BAD_HANDLE);
    ERRreport(nullptr, ILIST_ERR_BAD_TAG, (const char *)found);
    return false;
}

// Equality for lookups and the duplicate check. A NULL name matches nothing, not even another
// NULL, so unnamed items can't be found by name and never count as duplicates.
static bool _ILISTsameName(Ilist *list, const char *a, const char *b)
{
    if (a == nullptr || b == nullptr) return false;
    if (list->compareMap) return STRmapCompare(list->compareMap, a, b) == 0;
    return strcmp(a, b) == 0;
}

// Negative when a orders before b.
static int _ILISTorder(Ilist *list, const char *a, const char *b)
{
    // For ordering, NULL counts as an empty name, unlike in _ILISTsameName, so unnamed items still
    // get a definite place in an ordered list.
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    if (list->compareMap) return STRmapCompare(list->compareMap, a, b);
    return strcmp(a, b); // unsigned byte order
}

// Finds the node at a position (positive from the head, negative from the
// tail); sets the list's position on success, 0 when there is none.
static IlistNode *_ILISTnodeAt(Ilist *list, int position)
{
    IlistNode *n = nullptr;
    if (position > 0 && position <= list->count) {
        n = list->head;
        for (int i = 1; i < position; i++) n = n->next;
        list->position = position;
    } else if (position < 0 && -position <= list->count) {
        n = list->tail;
        for (int i = -1; i > position; i--) n = n->prev;
        // Turns a position from the tail into one from the head: with 5 items, -2 steps back once
        // from the tail and records 5 + 1 - 2 = 4.
        list->position = list->count + 1 + position;
    } else {
        list->position = 0;
    }
    return n;
}

// Walks from the head, so the first of several equal names wins. Its position counts from 1 and is
// stored in the list as a side effect, which ILISTposition relies on.
static IlistNode *_ILISTfindName(Ilist *list, const char *name)
{
    int pos = 1;
    for (IlistNode *n = list->head; n; n = n->next, pos++) {
        if (_ILISTsameName(list, n->name, name)) {
            list->position = pos;
            return n;
        }
    }
    // A miss leaves -1 here but 0 in _ILISTfindNameLast and _ILISTnodeAt, so code that reads the
    // field must not test for just one of them.
    list->position = -1;
    return nullptr;
}

// Walks back from the tail, counting down from the item count, so the recorded position is still
// one from the head.
static IlistNode *_ILISTfindNameLast(Ilist *list, const char *name)
{
    int pos = list->count;
    for (IlistNode *n = list->tail; n; n = n->prev, pos--) {
        if (_ILISTsameName(list, n->name, name)) {
            list->position = pos;
            return n;
        }
    }
    list->position = 0;
    return nullptr;
}

// Stores a copy of name (through the store map) in the node; false when no
// memory can be had (6412, the name then NULL).
static bool _ILISTsetName(Ilist *list, IlistNode *n, const char *name)
{
    // The old name goes first, so name must not point into this node's own name. ILISTrenameAt
    // avoids that by filling a temporary node.
    if (n->name) OSfree(n->name);
    n->name = nullptr;
    if (name == nullptr) return true;
    size_t len = strlen(name);
    char *copy = (char *)OSmalloc(len + 1);
    if (copy == nullptr) {
        OSfree(copy); // balances the failed allocation (core/os.h)
        ERRreport(list->err, ILIST_ERR_NO_NAME_MEMORY);
        return false;
    }
    // The buffer is sized from the unmapped name, so the mapped copy has to fit in the same
    // length.
    if (list->storeMap) {
        STRmapCopy(list->storeMap, copy, name);
    } else {
        memcpy(copy, name, len + 1);
    }
    n->name = copy;
    return true;
}

// Takes a spare node if there is one, else allocates. The node comes back unlinked and the count
// is unchanged; the caller must link it.
static IlistNode *_ILISTmakeNode(Ilist *list, const char *name, void *data)
{
    IlistNode *n = list->spare;
    if (n) {
        list->spare = n->next;
    } else {
        n = (IlistNode *)OSmalloc(sizeof(IlistNode));
        if (n == nullptr) {
            OSfree(n); // balances the failed allocation (core/os.h)
            ERRreport(list->err, ILIST_ERR_NO_NODE_MEMORY);
            return nullptr;
        }
        // _ILISTsetName frees any name it finds, so a fresh block needs NULL here. Spare nodes
        // already have it from their release.
        n->name = nullptr;
    }
    n->next = nullptr;
    n->prev = nullptr;
    n->data = data;
    if (!_ILISTsetName(list, n, name)) {
        // Without its name the node is useless to the caller but still good memory, so it joins
        // the spare chain instead of leaking.
        n->next = list->spare;
        list->spare = n;
        return nullptr;
    }
    return n;
}

// A released node keeps no name, so a reused node can neither free it again
// nor hand it back.
static void _ILISTreleaseNode(Ilist *list, IlistNode *n)
{
    OS_ASSERT(list && n);
    if (n->name) OSfree(n->name);
    n->name = nullptr;
    n->prev = nullptr;
    n->next = list->spare;
    list->spare = n;
}

// Takes n out of the chain and releases it. The neighbours must be joined before the release,
// which overwrites n->next with the spare chain; a caller must not step on from n afterwards.
static void _ILISTunlink(Ilist *list, IlistNode *n)
{
    OS_ASSERT(list && n && list->count > 0);
    // A cursor resting on the removed node moves to its successor, so a walk in progress never
    // lands on a spare node.
    if (list->cursor == n) list->cursor = n->next;
    if (n->prev) n->prev->next = n->next; else list->head = n->next;
    if (n->next) n->next->prev = n->prev; else list->tail = n->prev;
    _ILISTreleaseNode(list, n);
    list->count--;
}

// Links n before `before` (NULL: at the end).
static void _ILISTlinkBefore(Ilist *list, IlistNode *n, IlistNode *before)
{
    if (before == nullptr) {
        n->prev = list->tail;
        n->next = nullptr;
        if (list->tail) list->tail->next = n; else list->head = n;
        list->tail = n;
    } else {
        n->next = before;
        n->prev = before->prev;
        if (before->prev) before->prev->next = n; else list->head = n;
        before->prev = n;
    }
    list->count++;
}

// Tells whether a list without duplicates already holds the name. The search would overwrite the
// list's position, so it is saved and put back.
static bool _ILISTnameRefused(Ilist *list, const char *name)
{
    if (list->duplicates || name == nullptr) return false;
    int saved = list->position;
    bool present = _ILISTfindName(list, name) != nullptr;
    list->position = saved;
    return present;
}

// Relies on the zeroed allocation for an empty chain, no spares and no cursor. The two maps are
// kept as pointers, not copied, so they must outlive the list.
Ilist *ILISTnew(int ordered, int duplicates, const unsigned char *compareMap,
                const unsigned char *storeMap)
{
    Ilist *list = (Ilist *)OScalloc(sizeof(Ilist));
    if (list == nullptr) {
        OSfree(list); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    list->err = ERRnew("Ilist");
    if (list->err == nullptr) {
        OSfree(list);
        return nullptr;
    }
    list->ordered = ordered ? 1 : 0;
    list->duplicates = duplicates ? 1 : 0;
    list->compareMap = compareMap;
    list->storeMap = storeMap;
    // The tag is set last, once everything else in the record is in place.
    memcpy(list->tag, _ilistTag, ILIST_TAG_SIZE);
    return list;
}

// Empties the list but keeps its nodes on the spare chain, so refilling it needs new memory for
// names only. Data pointers are dropped without being freed.
void ILISTclear(Ilist *list)
{
    if (list == nullptr || !_ILISTtagOk(list)) return;
    while (list->head) _ILISTunlink(list, list->head);
}

// Frees items, spare nodes, error object and record, in that order. The caller must release the
// items' data beforehand if it owns them.
void ILISTdestroy(Ilist *list)
{
    if (list == nullptr || !_ILISTtagOk(list)) return;
    // Only a diagnosis: a node whose successor doesn't point back to it is reported once, and the
    // teardown goes on regardless.
    for (IlistNode *n = list->head; n && n->next; n = n->next) {
        if (n->next->prev != n) {
            ERRreport(list->err, ILIST_ERR_BACK_LINK);
            break;
        }
    }
    while (list->head) _ILISTunlink(list, list->head);
    if (list->count != 0) ERRreport(list->err, ILIST_ERR_ITEMS_LEFT, list->count);
    // By now this chain also holds the nodes just unlinked above, so this one loop frees them all.
    while (list->spare) {
        IlistNode *n = list->spare;
        list->spare = n->next;
        if (n->name) OSfree(n->name);
        OSfree(n);
    }
    memcpy(list->tag, _ilistDead, ILIST_TAG_SIZE);
    // The error object must outlive the reports above, and the record must outlive this read of
    // its err field.
    ERRdestroy(list->err);
    OSfree(list);
}

// Refused on an ordered list, where a free choice of place could break the sort order. On an empty
// list the head is NULL, which _ILISTlinkBefore takes as "at the end", giving the same result.
bool ILISTprepend(Ilist *list, const char *name, void *data)
{
    if (list == nullptr) {
        ERRreport(nullptr, ILIST_ERR_NO_LIST);
        return false;
    }
    if (list->ordered) {
        ERRreport(nullptr, ILIST_ERR_OUT_OF_ORDER);
        return false;
    }
    if (_ILISTnameRefused(list, name)) return false;
    IlistNode *n = _ILISTmakeNode(list, name, data);
    if (n == nullptr) return false;
    _ILISTlinkBefore(list, n, list->head);
    return true;
}

bool ILISTappend(Ilist *list, const char *name, void *data)
{
    if (list == nullptr) {
        ERRreport(nullptr, ILIST_ERR_NO_LIST);
        return false;
    }
    if (list->ordered) {
        ERRreport(list->err, ILIST_ERR_OUT_OF_ORDER);
        return false;
    }
    if (_ILISTnameRefused(list, name)) return false;
    IlistNode *n = _ILISTmakeNode(list, name, data);
    if (n == nullptr) return false;
    _ILISTlinkBefore(list, n, nullptr);
    return true;
}

// The new item goes before the one at position and takes over its place. With 3 items, -1 puts it
// third and moves the old tail to fourth, so adding at the very end needs ILISTappend. An empty
// list has no valid position.
bool ILISTinsertAt(Ilist *list, const char *name, void *data, int position)
{
    if (list == nullptr) {
        ERRreport(nullptr, ILIST_ERR_NO_LIST);
        return false;
    }
    if (position == 0) return false;
    if (list->ordered) {
        ERRreport(list->err, ILIST_ERR_OUT_OF_ORDER);
        return false;
    }
    if (_ILISTnameRefused(list, name)) return false;
    IlistNode *at = _ILISTnodeAt(list, position);
    if (at == nullptr) {
        ERRreport(list->err, ILIST_ERR_POSITION);
        return false;
    }
    IlistNode *n = _ILISTmakeNode(list, name, data);
    if (n == nullptr) return false;
    _ILISTlinkBefore(list, n, at);
    return true;
}

// Returns the new item's position from 1, or 0 on failure. Equal names keep their order of
// insertion: adding c to a, c, c, e passes the first three and returns 4.
int ILISTinsertSorted(Ilist *list, const char *name, void *data)
{
    if (list == nullptr) {
        ERRreport(nullptr, ILIST_ERR_NO_LIST);
        return 0;
    }
    if (!list->ordered) {
        ERRreport(nullptr, ILIST_ERR_NOT_ORDERED);
        return 0;
    }
    if (_ILISTnameRefused(list, name)) return 0;
    IlistNode *n = _ILISTmakeNode(list, name, data);
    if (n == nullptr) return 0;
    if (list->head == nullptr) {
        _ILISTlinkBefore(list, n, nullptr);
        return 1;
    }
    // Testing the tail first makes input that arrives in order cheap. It also bounds the loop
    // below, which has no NULL check: the tail is known to order after the new name, so the walk
    // stops there at the latest.
    if (_ILISTorder(list, n->name, list->tail->name) < 0) {
        int pos = 1;
        IlistNode *at = list->head;
        while (_ILISTorder(list, n->name, at->name) >= 0) {
            at = at->next;
            pos++;
        }
        _ILISTlinkBefore(list, n, at);
        return pos;
    }
    _ILISTlinkBefore(list, n, nullptr);
    return list->count;
}

bool ILISTremoveHead(Ilist *list)
{
    if (list == nullptr || list->head == nullptr) return false;
    _ILISTunlink(list, list->head);
    return true;
}

bool ILISTremoveTail(Ilist *list)
{
    if (list == nullptr || list->tail == nullptr) return false;
    _ILISTunlink(list, list->tail);
    return true;
}

bool ILISTdeleteAt(Ilist *list, int position)
{
    if (list == nullptr) return false;
    IlistNode *n = _ILISTnodeAt(list, position);
    if (n == nullptr) return false;
    _ILISTunlink(list, n);
    return true;
}

bool ILISTdelete(Ilist *list, const char *name)
{
    if (list == nullptr || name == nullptr) return false;
    IlistNode *n = _ILISTfindName(list, name);
    if (n == nullptr) return false;
    _ILISTunlink(list, n);
    return true;
}

// Matches the pointer itself, not what it points to, and removes only the first match. The list's
// position is left alone.
bool ILISTremoveData(Ilist *list, void *data)
{
    if (list == nullptr) return false;
    for (IlistNode *n = list->head; n; n = n->next) {
        if (n->data == data) {
            _ILISTunlink(list, n);
            // The loop can't go on from here, since n->next now leads into the spare chain.
            return true;
        }
    }
    return false;
}

// Hands out the list's own string, which is freed when the item is removed or renamed.
const char *ILISTheadName(Ilist *list)
{
    return list && list->head ? list->head->name : nullptr;
}

// NULL can mean an empty list or an item stored with NULL data; ILISTnotEmpty tells them apart.
void *ILISTheadData(Ilist *list)
{
    return list && list->head ? list->head->data : nullptr;
}

const char *ILISTtailName(Ilist *list)
{
    return list && list->tail ? list->tail->name : nullptr;
}

void *ILISTtailData(Ilist *list)
{
    return list && list->tail ? list->tail->data : nullptr;
}

bool ILISTnotEmpty(Ilist *list)
{
    return list && list->head;
}

int ILISTcount(Ilist *list)
{
    return list ? list->count : 0;
}

const char *ILISTnameAt(Ilist *list, int position)
{
    if (list == nullptr) return nullptr;
    IlistNode *n = _ILISTnodeAt(list, position);
    return n ? n->name : nullptr;
}

void *ILISTdataAt(Ilist *list, int position)
{
    if (list == nullptr) return nullptr;
    IlistNode *n = _ILISTnodeAt(list, position);
    return n ? n->data : nullptr;
}

// Refused on an ordered list, since a new name could put the item out of order. Because the copy
// is made before the old name is freed, name may even be the item's current name.
bool ILISTrenameAt(Ilist *list, const char *name, int position)
{
    if (list == nullptr || name == nullptr || list->ordered) return false;
    IlistNode *n = _ILISTnodeAt(list, position);
    if (n == nullptr) return false;
    // Build the new name before dropping the old one, so a failure keeps it.
    IlistNode fresh = {nullptr, nullptr, nullptr, nullptr};
    if (!_ILISTsetName(list, &fresh, name)) return false;
    if (n->name) OSfree(n->name);
    n->name = fresh.name;
    return true;
}

void *ILISTget(Ilist *list, const char *name)
{
    if (list == nullptr || name == nullptr) return nullptr;
    IlistNode *n = _ILISTfindName(list, name);
    return n ? n->data : nullptr;
}

// Differs from ILISTget only when the name occurs more than once: this one gives the item nearest
// the tail.
void *ILISTgetLast(Ilist *list, const char *name)
{
    if (list == nullptr || name == nullptr) return nullptr;
    IlistNode *n = _ILISTfindNameLast(list, name);
    return n ? n->data : nullptr;
}

int ILISTposition(Ilist *list, const char *name)
{
    if (list == nullptr || name == nullptr) return 0;
    // The search leaves -1 in the list on a miss, but the caller gets 0.
    return _ILISTfindName(list, name) ? list->position : 0;
}

// An invalid position clears the cursor, so the next ILISTcursorNext returns false. The list's
// position field changes as well.
IlistNode *ILISTcursorSet(Ilist *list, int position)
{
    if (list == nullptr) return nullptr;
    list->cursor = _ILISTnodeAt(list, position);
    return list->cursor;
}

bool ILISTcursorNext(Ilist *list, const char **name, void **data)
{
    if (list == nullptr || list->cursor == nullptr) return false;
    IlistNode *n = list->cursor;
    if (name) *name = n->name;
    if (data) *data = n->data;
    // The cursor moves on before the caller sees the item, so the caller may delete that item and
    // continue the walk.
    list->cursor = n->next;
    return true;
}

// Joins the names into buffer, cutting the text off when it is full. For size 6 and a comma, the
// names ab, cd, ef give "ab,cd": 5 characters and the terminator.
char *ILISTjoinNames(Ilist *list, char *buffer, int size, const char *separator)
{
    if (buffer == nullptr) {
        ERRreport(list ? list->err : nullptr, ILIST_ERR_NO_BUFFER);
        return nullptr;
    }
    // Terminated up front, so the caller gets a valid empty string even when the list is NULL or
    // has no items.
    if (size > 0) buffer[0] = 0;
    if (list == nullptr) {
        ERRreport(nullptr, ILIST_ERR_NO_LIST);
        return buffer;
    }
    if (size <= 0) return buffer;
    int used = 0;
    int room = size - 1;
    auto add = [&](const char *text) {
        while (*text && used < room) buffer[used++] = *text++;
        buffer[used] = 0;
    };
    IlistNode *n = list->head;
    while (n && used < room) {
        if (n->name) {
            add(n->name);
            if (n != list->tail && separator) add(separator);
        }
        // Leaving at the tail keeps n non-NULL. A NULL n after the loop therefore means the
        // forward links ran out before reaching the tail, which is reported below.
        if (n == list->tail) break;
        n = n->next;
    }
    if (n == nullptr && list->tail != nullptr) ERRreport(list->err, ILIST_ERR_JOIN_ENDED);
    return buffer;
}

// A bottom-up merge sort: stable, and safe with an inconsistent compare.
static bool _ILISTmergeSort(IlistNode **a, int count, IlistCompareFn compare, intptr_t context)
{
    IlistNode **work = (IlistNode **)OSmalloc(sizeof(IlistNode *) * (size_t)count);
    if (work == nullptr) {
        OSfree(work); // balances the failed allocation (core/os.h)
        return false;
    }
    IlistNode **src = a, **dst = work;
    // Each pass merges neighbouring runs of width nodes from src into dst, then swaps the two.
    // With 5 nodes the widths are 1, 2 and 4; in the last pass mid is 4 and hi is 5.
    for (int width = 1; width < count; width *= 2) {
        for (int lo = 0; lo < count; lo += 2 * width) {
            int mid = lo + width < count ? lo + width : count;
            int hi = lo + 2 * width < count ? lo + 2 * width : count;
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // The right-hand node goes first only when strictly smaller, so ties keep their
                // original order.
                if (compare(context, src[j]->name, src[j]->data, src[i]->name, src[i]->data) < 0)
                    dst[k++] = src[j++];
                else
                    dst[k++] = src[i++];
            }
            while (i < mid) dst[k++] = src[i++];
            while (j < hi) dst[k++] = src[j++];
        }
        IlistNode **t = src;
        src = dst;
        dst = t;
    }
    // After an odd number of passes the result lies in work, as with the three passes for 5 nodes,
    // and must be copied back.
    if (src != a) memcpy(a, src, sizeof(IlistNode *) * (size_t)count);
    OSfree(work);
    return true;
}

// Sorts positions first to last, both inclusive; a last of 0 or less means the tail. Nodes are
// relinked rather than copied, so node pointers, the cursor included, stay with their items. The
// compare function must not change the list, as the array holds its nodes.
bool ILISTsort(Ilist *list, int first, int last, IlistCompareFn compare, intptr_t context)
{
    if (list == nullptr || compare == nullptr) return false;
    if (first < 1) first = 1;
    if (last <= 0 || last > list->count) last = list->count;
    if (last < first) return false;
    if (last == first) return true;
    int count = last - first + 1;
    IlistNode **nodes = (IlistNode **)OSmalloc(sizeof(IlistNode *) * (size_t)count);
    if (nodes == nullptr) {
        OSfree(nodes); // balances the failed allocation (core/os.h)
        return false;
    }
    IlistNode *n = list->head;
    for (int i = 1; i < first; i++) n = n->next;
    // The nodes just outside the range are noted now, to be joined to the sorted run later.
    // Sorting 2 to 4 of 5 items keeps nodes 1 and 5; NULL means the range touches that end.
    IlistNode *before = n->prev;
    for (int i = 0; i < count; i++, n = n->next) nodes[i] = n;
    IlistNode *after = n;
    // No link has been changed yet, so running out of memory leaves the list as it was.
    if (!_ILISTmergeSort(nodes, count, compare, context)) {
        OSfree(nodes);
        return false;
    }
    IlistNode *prev = before;
    for (int i = 0; i < count; i++) {
        nodes[i]->prev = prev;
        if (prev) prev->next = nodes[i]; else list->head = nodes[i];
        prev = nodes[i];
    }
    // The last sorted node may still point to its old successor, so its forward link is set
    // explicitly.
    prev->next = after;
    if (after) after->prev = prev; else list->tail = prev;
    OSfree(nodes);
    return true;
}
