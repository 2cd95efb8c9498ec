// Element navigation: siblings, parents, children, document order and the
// subtree walk over the element numbering of a book. Forwarded to the
// sub-documents in a virtual document. Not the record layout (etint.h).
#pragma once

#include "bookstore/et.h"

// A depth-first walk over a subtree with enter (1) and leave (-1) events.
struct EtWalk {
    EtBook *book;
    Eid root;
    int16_t direction; // 1 forward, -1 backward
    Eid current;
    int16_t event;     // 1 enter, -1 leave, 0 finished
    int16_t descend;
    Eid lastEnter;     // enter events move one way only; a step back means a damaged book
};

enum { ET_WALK_ENTER = 1, ET_WALK_LEAVE = -1, ET_WALK_DONE = 0 };

// Next and previous sibling, 0 when none.
Eid ETnextSibling(EtBook *book, Eid node);
Eid ETprevSibling(EtBook *book, Eid node);
// Parent, 0 for the root (and for nodes outside the book).
Eid ETparent(EtBook *book, Eid node);
// node + 1 when it has children, else 0.
Eid ETfirstChild(EtBook *book, Eid node);
Eid ETlastChild(EtBook *book, Eid node);
// n >= 0: the n-th child from 1 (0 and 1 give the first); n < 0: from the last
// (-1 the last); 0 when there are fewer children.
Eid ETnthChild(EtBook *book, Eid node, int16_t n);
// First node after node's subtree still inside ancestor's subtree; 0 when none.
Eid ETnextAfterSubtree(EtBook *book, Eid ancestor, Eid node);
// Last node of the node's subtree (the node itself without children).
Eid ETlastDescendant(EtBook *book, Eid node);
// Next node in document order, 0 at the end of the book.
Eid ETnextPreorder(EtBook *book, Eid node);
// The node when it is an element, else its nearest element ancestor.
Eid ETnearestElement(EtBook *book, Eid node);
// root <= node <= ETlastDescendant(root).
bool ETisInSubtree(EtBook *book, Eid node, Eid root);

// A new walk of root's subtree from start (first event >= 0 enter, < 0 leave;
// direction >= 0 forward, < 0 backward); NULL when start lies outside the
// subtree, root outside the book, or memory is short.
EtWalk *ETnewWalk(EtBook *book, Eid root, Eid start, int firstEvent, int direction, int descend);
// True with the current node and event, then advances; false when finished.
bool ETwalkNext(EtWalk *walk, Eid *node, int *event);
// Puts the walk at node and event and advances once; that step's result.
bool ETwalkResume(EtWalk *walk, Eid node, int event);
void ETfreeWalk(EtWalk *walk);
