// Display list of a text view: the boxes of what is on the screen, kept in
// two orders (screen and document) in one pool, with the space boxes in a
// position list of their own. Not the drawing of boxes, nor the layout that
// records them.
#pragma once

#include <cstdint>

#include "bookstore/et.h"

struct Falloc;
struct Ilist;
struct Tree;

// Box kinds; a box's kind is also the formatter stage at which a layout
// resumes when its position becomes the top position.
enum {
    BOX_ELEMENT = 0,      // a position at an element's start; never recorded
    BOX_ANNOT_MARK = 3,
    BOX_TEXT_BEFORE = 4,  // text before or start tag
    BOX_TEXT = 5,
    BOX_INLINE = 6,
    BOX_ICON = 7,
    BOX_TEXT_AFTER = 9    // text after or end tag
    // 1, 2, 8 and 10 to 14 are the rule and space kinds of views/fmt.h
};

// One placed piece, in document coordinates of the window.
//   text runs (4, 5, 9): offset and length of the run; left x, right x + width,
//     top = line top = baseline - line spacing, bottom the baseline, extra the
//     font descent;
//   rules (1, 8, 10-13): smaller and larger x and y, line top = top;
//   icons and marks (3, 7): the picture's rectangle, line top = baseline -
//     line spacing, extra the pen x when the icon was asked for;
//   spaces (2, 14): top = line top = y0, bottom = y1, left = right = 0.
// A ViewPosition is the head of a box: kind, element, offset.
struct DisplayBox {
    int32_t kind;
    Eid element;
    int32_t offset;
    int32_t length;
    int32_t left, top, right, bottom;
    int32_t lineTop;
    int32_t extra;
    bool inColumns;   // walk flag FMT_COLUMNS was set
};
typedef DisplayBox ViewPosition;

// The boxes of one view. Invariants: every box lives in the pool; a box of
// kind 2 or 14 is in the position list only, every other box in both trees;
// first is a copy of the first box recorded since the last clear (element 0
// while none), last a copy of the last one with its offset advanced by its
// length (the position just after it).
struct DisplayList {
    Falloc *pool;
    Tree *screen;
    Tree *document;   // compare context: the book
    Ilist *spaces;    // space boxes in document order
    EtBook *book;
    DisplayBox first;
    DisplayBox last;
};

// A new empty list over the book (may be NULL until DLISTsetBook); NULL when memory is short.
DisplayList *DLISTnew(EtBook *book);
void DLISTdestroy(DisplayList *list);
void DLISTsetBook(DisplayList *list, EtBook *book);
// Records a copy of the box and returns it. An icon or mark at the place of a
// box already in the screen tree is not recorded: that box is returned. NULL
// when memory is short.
DisplayBox *DLISTrecord(DisplayList *list, const DisplayBox *box);
// Empties both trees and the position list and purges the pool; first and last are cleared.
void DLISTclear(DisplayList *list);
// Number of boxes in the trees and in the position list.
int32_t DLISTcount(DisplayList *list);
int32_t DLISTspaceCount(DisplayList *list);

// Screen order: smaller top first; then a box whose left is larger comes
// after, and an icon or mark (kind 3 or 7) whose left is not larger is equal;
// then smaller left, wider box (larger right), smaller element, smaller kind.
int DLISTcompareScreen(const DisplayBox *a, const DisplayBox *b);
// Document order: kinds 8 to 14 count at their element's last descendant,
// after its other positions (of elements ending there, the inner first); then
// smaller element, smaller kind, and for the text kinds (4, 5, 9) the smaller offset.
int DLISTcompareDocument(const ViewPosition *a, const ViewPosition *b, EtBook *book);
