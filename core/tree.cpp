// Ordered binary tree: insertion with a splay of every fifth new node, lower
// bound, deletion and the in-order cursor.
#include "core/tree.h"

#include "core/falloc.h"
#include "core/os.h"

// Reduces the callback's result to -1, 0 or 1. The key is the first argument and the node's data
// the second; TREEinsert passes the new data as the key, so the callback must accept data in both
// places.
static int _TREEcompare(Tree *t, const void *key, TreeNode *n)
{
    int r = t->compare(key, n->data, t->context);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

static TreeNode *_TREEleftmost(TreeNode *n)
{
    while (n->left) n = n->left;
    return n;
}

static TreeNode *_TREEsuccessor(TreeNode *n)
{
    // The next node is the leftmost of the right subtree. Without one, the climb ends at the first
    // ancestor reached from its left side, or at NULL after the largest node.
    if (n->right) return _TREEleftmost(n->right);
    while (n->parent && n == n->parent->right) n = n->parent;
    return n->parent;
}

// Puts child into the place of old under old's parent (or as the root).
static void _TREEreplace(Tree *t, TreeNode *old, TreeNode *child)
{
    // Changes only the link from above and the child's parent; the links held by old stay as they
    // were, and _TREErotate relies on that.
    TreeNode *p = old->parent;
    if (child) child->parent = p;
    if (p == nullptr) t->root = child;
    else if (p->left == old) p->left = child;
    else p->right = child;
}

// Rotates k over its parent.
static void _TREErotate(Tree *t, TreeNode *k)
{
    TreeNode *p = k->parent;
    _TREEreplace(t, p, k);
    // p still points at k here, which tells the side k was on. The subtree of k that lies between
    // the two in order changes over to p, so the in-order sequence is kept.
    if (p->left == k) {
        p->left = k->right;
        if (k->right) k->right->parent = p;
        k->right = p;
    } else {
        p->right = k->left;
        if (k->left) k->left->parent = p;
        k->left = p;
    }
    p->parent = k;
}

static void _TREEsplay(Tree *t, TreeNode *n)
{
    // Lifts n by two levels per round until it has no parent, with a single rotation when only the
    // root is above it.
    while (n->parent) {
        TreeNode *p = n->parent;
        TreeNode *g = p->parent;
        if (g == nullptr) {
            _TREErotate(t, n);
        } else if ((g->left == p) == (p->left == n)) {
            // n and its parent lean the same way, so the parent goes up first. Rotating n twice
            // would also lift it but leave a long chain nearly as deep.
            _TREErotate(t, p);
            _TREErotate(t, n);
        } else {
            _TREErotate(t, n);
            _TREErotate(t, n);
        }
    }
}

// The equal node, else the smallest node above the key, else NULL.
static TreeNode *_TREElowerBound(Tree *t, const void *key)
{
    TreeNode *n = t->root, *last = nullptr;
    bool wentLeft = false;
    while (n) {
        int r = _TREEcompare(t, key, n);
        if (r == 0) return n;
        last = n;
        wentLeft = r < 0;
        n = wentLeft ? n->left : n->right;
    }
    // After a left turn the last node is the smallest above the key; after a right turn it lies
    // below the key and its successor is the answer. With 20 over 10 and 30, key 25 ends left of
    // 30 and gives 30, while key 15 ends right of 10 and gives 20.
    if (last == nullptr) return nullptr;
    return wentLeft ? last : _TREEsuccessor(last);
}

static TreeNode *_TREEnewNode(Tree *t)
{
    if (t->pool) return (TreeNode *)FALLOCalloc(t->pool, sizeof(TreeNode), 0);
    return (TreeNode *)OSmalloc(sizeof(TreeNode));
}

static void _TREEfreeNode(Tree *t, TreeNode *n)
{
    // A pool node is only unlinked; its memory stays with the pool, so repeated inserts and
    // deletes keep using more of it.
    if (t->pool == nullptr) OSfree(n);
}

Tree *TREEnew(int unused1, TreeCompareFn compare, int unused2, Falloc *pool)
{
    if (compare == nullptr) return nullptr;
    Tree *t = (Tree *)OSmalloc(sizeof(Tree));
    if (t == nullptr) {
        OSfree(t); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    t->count = 0;
    t->root = nullptr;
    t->compare = compare;
    t->cursor = nullptr;
    t->last = nullptr;
    t->context = 0;
    t->pool = pool;
    return t;
}

void TREEsetContext(Tree *tree, intptr_t context)
{
    // Nodes already present are not reordered, so a new context must leave their relative order
    // unchanged.
    if (tree) tree->context = context;
}

void *TREEinsert(Tree *tree, void *data)
{
    if (tree == nullptr) return nullptr;
    TreeNode *parent = nullptr;
    // Keeps the result of the last comparison, which decides below on which side of parent the new
    // node hangs.
    int side = 0;
    for (TreeNode *n = tree->root; n;) {
        side = _TREEcompare(tree, data, n);
        if (side == 0) {
            // The caller can tell a find from an insertion by comparing the returned pointer with
            // data.
            tree->last = n;
            return n->data;
        }
        parent = n;
        n = side < 0 ? n->left : n->right;
    }
    TreeNode *node = _TREEnewNode(tree);
    if (node == nullptr) {
        _TREEfreeNode(tree, node); // balances a failed heap allocation (core/os.h)
        return nullptr;
    }
    node->left = node->right = nullptr;
    node->parent = parent;
    node->data = data;
    if (parent == nullptr) tree->root = node;
    else if (side < 0) parent->left = node;
    else parent->right = node;
    tree->last = node;
    // count does not yet include the new node, so the splay happens when the tree held 5, 10, 15
    // and so on before. Rotations move no data between nodes, so cursor and last stay valid.
    if (parent && tree->count % 5 == 0) _TREEsplay(tree, node);
    tree->count++;
    return data;
}

void *TREEfind(Tree *tree, const void *key)
{
    if (tree == nullptr) return nullptr;
    for (TreeNode *n = tree->root; n;) {
        int r = _TREEcompare(tree, key, n);
        if (r == 0) return n->data;
        n = r < 0 ? n->left : n->right;
    }
    return nullptr;
}

void *TREEdelete(Tree *tree, const void *key)
{
    if (tree == nullptr) return nullptr;
    TreeNode *node = _TREElowerBound(tree, key);
    // The lower bound may be a larger node, so equality is checked again before anything is
    // changed.
    if (node == nullptr || _TREEcompare(tree, key, node) != 0) return nullptr;
    // Done while the links are intact, since the node is about to be freed or given other data.
    if (tree->cursor == node) tree->cursor = _TREEsuccessor(node);
    if (tree->last == node) tree->last = nullptr;
    tree->count--;
    void *data = node->data;
    if (node->left) {
        // The in-order predecessor gives its data to the node and goes instead.
        TreeNode *m = node->left;
        while (m->right) m = m->right;
        // m is the rightmost node of the left subtree and has no right child, so its left subtree
        // can take its place. Deleting 20 whose predecessor is 15 leaves the same node holding 15,
        // and a cursor or last on m must follow the data there.
        _TREEreplace(tree, m, m->left);
        node->data = m->data;
        if (tree->cursor == m) tree->cursor = node;
        if (tree->last == m) tree->last = node;
        _TREEfreeNode(tree, m);
    } else {
        // With no left subtree the right child, or NULL, moves up directly.
        _TREEreplace(tree, node, node->right);
        _TREEfreeNode(tree, node);
    }
    return data;
}

bool TREEfirst(Tree *tree, const void *key)
{
    if (tree == nullptr) return false;
    // A NULL key never reaches the compare callback.
    if (key == nullptr) tree->cursor = tree->root ? _TREEleftmost(tree->root) : nullptr;
    else tree->cursor = _TREElowerBound(tree, key);
    return tree->cursor != nullptr;
}

bool TREEnext(Tree *tree, void **data)
{
    if (tree == nullptr || tree->cursor == nullptr) return false;
    if (data) *data = tree->cursor->data;
    // The cursor advances before the caller sees the data, so the item just returned may be
    // deleted inside the loop.
    tree->cursor = _TREEsuccessor(tree->cursor);
    return true;
}

bool TREEclear(Tree *tree)
{
    if (tree == nullptr) return true;
    if (tree->pool == nullptr) {
        // Bottom-up without recursion: a tree built from sorted input can be deep.
        TreeNode *n = tree->root;
        while (n) {
            if (n->left) {
                n = n->left;
            } else if (n->right) {
                n = n->right;
            } else {
                // A leaf is cut from its parent before it is freed; otherwise the walk, resuming
                // at the parent, would descend into freed memory. The root has no parent, which
                // ends the loop.
                TreeNode *p = n->parent;
                if (p) {
                    if (p->left == n) p->left = nullptr;
                    else p->right = nullptr;
                }
                OSfree(n);
                n = p;
            }
        }
    }
    // Compare function, context and pool are kept, so the tree can be filled again.
    tree->root = nullptr;
    tree->cursor = nullptr;
    tree->last = nullptr;
    tree->count = 0;
    return true;
}

void TREEdestroy(Tree *tree)
{
    if (tree == nullptr) return;
    // Must run before the tree is freed, as it reads the root and pool from it. The pool itself is
    // left to its owner.
    TREEclear(tree);
    OSfree(tree);
}

int TREEcount(Tree *tree)
{
    return tree ? tree->count : 0;
}
