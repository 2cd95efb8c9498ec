// Named-item lists: doubly linked lists of items with an optional name (owned
// by the list) and a data pointer (owned by the caller), addressed by end,
// position, name or data, with one cursor. The list never frees item data.
#pragma once

#include <cstdint>

struct Err;

enum { ILIST_TAG_SIZE = 8 };

// Errors of the lists (arguments in brackets).
enum {
    ILIST_ERR_NO_LIST = 6400,       // no list given
    ILIST_ERR_NO_BUFFER = 6402,     // no buffer for the joined names
    ILIST_ERR_NOT_ORDERED = 6405,   // sorted insertion into an unordered list
    ILIST_ERR_OUT_OF_ORDER = 6406,  // insertion out of order into an ordered list
    ILIST_ERR_POSITION = 6407,      // a position outside the list
    ILIST_ERR_JOIN_ENDED = 6408,    // the list ended before its last item while joining
    ILIST_ERR_NO_NODE_MEMORY = 6411, // no memory for an item
    ILIST_ERR_NO_NAME_MEMORY = 6412, // no memory for an item's name
    ILIST_ERR_BAD_HANDLE = 8415,    // a bad list handle
    ILIST_ERR_BAD_TAG = 8416,       // the handle's tag [the tag text]
    ILIST_ERR_ITEMS_LEFT = 8417,    // items left after emptying [their count]
    ILIST_ERR_BACK_LINK = 8418      // a broken back link
};

struct IlistNode {
    IlistNode *next;
    IlistNode *prev;
    char *name; // heap copy or NULL
    void *data; // caller-owned, never freed by the list
};

struct Ilist {
    Err *err;                         // module "Ilist"
    IlistNode *head;
    IlistNode *tail;
    IlistNode *spare;                 // released nodes, chained through next
    int count;
    uint8_t ordered;                  // kept in name order by sorted insertion only
    uint8_t duplicates;               // non-zero: several items may share a name
    const unsigned char *compareMap;  // names compared through it, or NULL
    const unsigned char *storeMap;    // names translated through it when stored, or NULL
    int position;                     // position of the item last found
    IlistNode *cursor;                // node the next ILISTcursorNext returns
    char tag[ILIST_TAG_SIZE];         // "ILIST**" alive, "ILFREED" destroyed
};

// Orders two items for ILISTsort: negative, 0 or positive.
typedef int (*IlistCompareFn)(intptr_t context, const char *name1, void *data1,
                              const char *name2, void *data2);

// Positions: 1 is the first item, -1 the last; 0 and positions beyond the count
// in either direction address nothing. Every operation on a NULL list returns
// false, NULL or 0 (some report 6400, as noted).

// A new empty list. ordered: items only by ILISTinsertSorted, in name order;
// duplicates: several items may share a name; compareMap: names compared
// through it (NULL: byte for byte); storeMap: names stored translated through
// it (NULL: as given). NULL when memory is short.
Ilist *ILISTnew(int ordered, int duplicates, const unsigned char *compareMap,
                const unsigned char *storeMap);
// Removes every item (the data is untouched; nodes are kept for reuse). A list
// with a bad tag reports 8415 and 8416 and is left alone.
void ILISTclear(Ilist *list);
// Removes every item and frees the list; NULL is ignored. A bad tag reports
// 8415 and 8416 and frees nothing; a broken back link reports 8418.
void ILISTdestroy(Ilist *list);

// Adds a first (last) item; the name (may be NULL) is copied. False on an
// ordered list (6406), for a name already present when duplicates are not
// allowed (no report), or when memory is short (6411/6412); NULL list 6400.
bool ILISTprepend(Ilist *list, const char *name, void *data);
bool ILISTappend(Ilist *list, const char *name, void *data);
// Inserts before the item at the position. False for position 0 or a present
// name (no duplicates) without a report, 6406 on an ordered list, 6407 for a
// position outside the list, 6400 for a NULL list.
bool ILISTinsertAt(Ilist *list, const char *name, void *data, int position);
// Inserts into an ordered list after every item whose name does not order after
// it; returns the new item's 1-based position, 0 on failure (6405 on an
// unordered list; a present name when duplicates are not allowed; 6400).
int ILISTinsertSorted(Ilist *list, const char *name, void *data);

// Removal: true when an item was removed (the first of a name or data
// pointer). A cursor on the removed item moves to its successor.
bool ILISTremoveHead(Ilist *list);
bool ILISTremoveTail(Ilist *list);
bool ILISTdeleteAt(Ilist *list, int position);
bool ILISTdelete(Ilist *list, const char *name);
bool ILISTremoveData(Ilist *list, void *data);

// Ends of the list: name or data, NULL when empty.
const char *ILISTheadName(Ilist *list);
void *ILISTheadData(Ilist *list);
const char *ILISTtailName(Ilist *list);
void *ILISTtailData(Ilist *list);
bool ILISTnotEmpty(Ilist *list);
// Number of items; 0 for NULL.
int ILISTcount(Ilist *list);

// Name or data of the item at the position, NULL when there is none.
const char *ILISTnameAt(Ilist *list, int position);
void *ILISTdataAt(Ilist *list, int position);
// Gives the item at the position a copy of name (stored through the store map).
// False for a NULL name, an ordered list, no item there or no memory;
// duplicates are not checked.
bool ILISTrenameAt(Ilist *list, const char *name, int position);
// Data of the first (ILISTget) or last (ILISTgetLast) item of the name, NULL
// when absent.
void *ILISTget(Ilist *list, const char *name);
void *ILISTgetLast(Ilist *list, const char *name);
// 1-based position of the first item of the name, 0 when absent.
int ILISTposition(Ilist *list, const char *name);

// Places the cursor on the item at the position and returns its node (NULL and
// an empty cursor when there is none).
IlistNode *ILISTcursorSet(Ilist *list, int position);
// False when the cursor is empty; otherwise true with the cursor item's name
// and data (either out may be NULL), and the cursor moves to the next item.
bool ILISTcursorNext(Ilist *list, const char **name, void **data);

// Joins the names from the head into buffer (size characters with the NUL),
// separated by separator (NULL: none); cut at size - 1 characters. Returns the
// buffer; NULL for a NULL buffer (6402); a NULL list reports 6400.
char *ILISTjoinNames(Ilist *list, char *buffer, int size, const char *separator);
// Sorts the items from first to last (first below 1 counts as 1; last of 0 or
// less, or above the count, as the count) with compare(context, ...). False
// when the range is empty or no memory can be had for the work array (the list
// then stays as it was).
bool ILISTsort(Ilist *list, int first, int last, IlistCompareFn compare, intptr_t context);
