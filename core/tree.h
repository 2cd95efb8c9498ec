// Ordered binary tree of caller-owned data pointers, ordered by a compare
// callback, with insert-or-find, lower-bound search, deletion and one in-order
// cursor. Not balanced: every fifth insertion is splayed to the root.
#pragma once

#include <cstdint>

struct Falloc;

// Orders a key against a node's data: negative (key before), 0, positive (key
// after). Only the sign is read. Must not change the tree.
typedef int (*TreeCompareFn)(const void *key, void *data, intptr_t context);

struct TreeNode {
    TreeNode *left;
    TreeNode *right;
    TreeNode *parent;
    void *data;
};

struct Tree {
    int count;
    TreeNode *root;
    TreeCompareFn compare;
    TreeNode *cursor; // node the next TREEnext returns
    TreeNode *last;   // node last found or inserted by TREEinsert
    intptr_t context; // handed to every compare call
    Falloc *pool;     // nodes come from it when not NULL
};

// A new empty tree; the two numbers are not used. With a pool the nodes come
// from it and die with it (the pool must outlive the tree). NULL when memory is
// short or compare is NULL.
Tree *TREEnew(int unused1, TreeCompareFn compare, int unused2, Falloc *pool);
// Sets the value handed to every compare call.
void TREEsetContext(Tree *tree, intptr_t context);
// The data of a node that compares equal (nothing inserted), else data, now in
// a new node. NULL for a NULL tree or when no node can be had (tree unchanged).
void *TREEinsert(Tree *tree, void *data);
// Data of the node that compares equal to the key, NULL when none.
void *TREEfind(Tree *tree, const void *key);
// Removes the node that compares equal to the key and returns its data (NULL
// when none). A cursor on it moves to its successor first.
void *TREEdelete(Tree *tree, const void *key);
// Places the cursor on the first node not ordered before the key (the leftmost
// node for a NULL key); true when the cursor is on a node.
bool TREEfirst(Tree *tree, const void *key);
// False when the cursor is empty; otherwise true with the cursor's data (out
// may be NULL), the cursor moving to the next node in order.
bool TREEnext(Tree *tree, void **data);
// Removes every node (data untouched); heap nodes are freed. True.
bool TREEclear(Tree *tree);
// Frees the heap nodes and the tree; NULL is ignored.
void TREEdestroy(Tree *tree);
// Number of nodes, 0 for NULL.
int TREEcount(Tree *tree);
