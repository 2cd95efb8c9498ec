// Display list: boxes in screen and document order, space boxes apart.
#include "views/dlist.h"

#include <cstring>

#include "bookstore/etnav.h"
#include "core/falloc.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/tree.h"

namespace {

// Stores copies of placed boxes in a pool and indexes them by two trees, one in screen order and
// one in document order, while space boxes go to a sorted list instead. The two compare functions
// define these orders and also what counts as the same box, since a tree does not take a second
// box that compares equal. The document order depends on the book, which reaches the tree as its
// compare context and must be set before boxes are recorded.
bool _dlistIsSpace(int32_t kind) { return kind == 2 || kind == 14; }
bool _dlistIsIcon(int32_t kind) { return kind == BOX_ANNOT_MARK || kind == BOX_ICON; }
bool _dlistIsText(int32_t kind) { return kind == BOX_TEXT_BEFORE || kind == BOX_TEXT || kind == BOX_TEXT_AFTER; }

int _dlistScreen(const void *key, void *data, intptr_t) { return DLISTcompareScreen((const DisplayBox *)key, (const DisplayBox *)data); }

// The trees pass their context as a plain integer; this one carries the book that DLISTsetBook
// stored.
int _dlistDocument(const void *key, void *data, intptr_t book)
{
    return DLISTcompareDocument((const ViewPosition *)key, (const ViewPosition *)data, (EtBook *)book);
}

} // namespace

int DLISTcompareScreen(const DisplayBox *a, const DisplayBox *b)
{
    if (a == b) return 0;
    if (a->top != b->top) return a->top < b->top ? -1 : 1;
    if (a->left > b->left) return 1;
    // Only a's kind is tested, so the order of the arguments matters: a is the key being looked
    // for. With equal tops, an icon at left 10 equals a box at left 30, but comes after a box at
    // left 5.
    if (_dlistIsIcon(a->kind)) return 0; // an icon never enters the tree twice at one place
    if (a->left < b->left) return -1;
    if (a->right != b->right) return a->right > b->right ? -1 : 1;
    if (a->element != b->element) return a->element < b->element ? -1 : 1;
    if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
    return 0;
}

int DLISTcompareDocument(const ViewPosition *a, const ViewPosition *b, EtBook *book)
{
    if (a == b) return 0;
    // If element 5 has 9 as its last descendant, its text after is placed at 9, behind the
    // ordinary boxes of element 9. If element 7 also ends at 9, its text after comes before that
    // of 5.
    bool afterA = a->kind >= 8 && a->kind <= 14, afterB = b->kind >= 8 && b->kind <= 14;
    Eid ea = afterA ? ETlastDescendant(book, a->element) : a->element;
    Eid eb = afterB ? ETlastDescendant(book, b->element) : b->element;
    if (ea != eb) return ea < eb ? -1 : 1;
    if (afterA != afterB) return afterA ? 1 : -1;
    // Elements that end at one node close from the inside out: without this
    // their texts after compare equal and one would be left out of the tree.
    if (afterA && a->element != b->element) return a->element > b->element ? -1 : 1;
    if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
    // For other kinds the offset is ignored, so two boxes of the same element and kind compare
    // equal.
    if (_dlistIsText(a->kind) && a->offset != b->offset) return a->offset < b->offset ? -1 : 1;
    return 0;
}

DisplayList *DLISTnew(EtBook *book)
{
    DisplayList *l = (DisplayList *)OScalloc(sizeof(DisplayList));
    if (!l) return nullptr;
    l->pool = FALLOCnew();
    l->screen = l->pool ? TREEnew(0, _dlistScreen, 0, l->pool) : nullptr;
    l->document = l->pool ? TREEnew(0, _dlistDocument, 0, l->pool) : nullptr;
    l->spaces = ILISTnew(0, 1, nullptr, nullptr);
    // Members that could not be made are null at this point, and DLISTdestroy releases the ones
    // that exist.
    if (!l->pool || !l->screen || !l->document || !l->spaces) {
        DLISTdestroy(l);
        return nullptr;
    }
    DLISTsetBook(l, book);
    return l;
}

void DLISTdestroy(DisplayList *list)
{
    if (!list) return;
    // The trees are built on the pool, so they go before it.
    TREEdestroy(list->screen);
    TREEdestroy(list->document);
    ILISTdestroy(list->spaces);
    FALLOCdestroy(list->pool);
    OSfree(list);
}

void DLISTsetBook(DisplayList *list, EtBook *book)
{
    list->book = book;
    TREEsetContext(list->document, (intptr_t)book);
}

DisplayBox *DLISTrecord(DisplayList *list, const DisplayBox *box)
{
    if (!list || !box || box->kind == BOX_ELEMENT) return nullptr;
    // The caller's box may be temporary; the copy lasts until DLISTclear or DLISTdestroy gives up
    // the pool.
    DisplayBox *b = (DisplayBox *)FALLOCalloc(list->pool, sizeof(DisplayBox), 0);
    if (!b) return nullptr;
    *b = *box;
    if (_dlistIsSpace(b->kind)) {
        // Appended when it comes after the last; else in front of the first that comes after it.
        int n = ILISTcount(list->spaces);
        DisplayBox *tail = (DisplayBox *)ILISTtailData(list->spaces);
        // Boxes recorded in document order are appended here without a search.
        if (!tail || DLISTcompareDocument(b, tail, list->book) > 0) {
            if (!ILISTappend(list->spaces, nullptr, b)) return nullptr;
        } else {
            // Positions count from 1. A box equal to stored ones goes behind them; if it equals
            // the last of three, the loop ends with at = 4.
            int at = 1;
            for (; at <= n; at++)
                if (DLISTcompareDocument((DisplayBox *)ILISTdataAt(list->spaces, at), b, list->book) > 0) break;
            if (!ILISTinsertAt(list->spaces, nullptr, b, at)) return nullptr;
        }
    } else {
        DisplayBox *in = (DisplayBox *)TREEinsert(list->screen, b);
        if (!in) return nullptr;
        // An equal box is already in the screen tree. The caller gets that one, and first and last
        // stay as they were.
        if (in != b) return in;
        if (TREEinsert(list->document, b) != b) TREEdelete(list->screen, b); // keep the trees alike
    }
    if (!list->first.element) list->first = *b;
    list->last = *b;
    // A run with offset 20 and length 5 leaves last at offset 25, where the following text begins.
    list->last.offset += b->length;
    return b;
}

void DLISTclear(DisplayList *list)
{
    if (!list) return;
    // The trees and the list refer to boxes in the pool, so they are emptied before it is purged.
    TREEclear(list->screen);
    TREEclear(list->document);
    ILISTclear(list->spaces);
    FALLOCpurge(list->pool);
    // Sets the element back to 0, by which DLISTrecord knows that the next box is the first.
    list->first = DisplayBox();
    list->last = DisplayBox();
}

int32_t DLISTcount(DisplayList *list) { return list ? TREEcount(list->screen) : 0; }
int32_t DLISTspaceCount(DisplayList *list) { return list ? ILISTcount(list->spaces) : 0; }
