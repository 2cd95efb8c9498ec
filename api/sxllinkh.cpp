// The link inline type: resolve the target book, root and element, choose
// the view by the window letter, and scroll it there.
#include "api/sxllinkh.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlhist.h"
#include "api/sxllink.h"
#include "api/sxlview.h"
#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"

namespace {

// Reads one attribute of the argument text into a fixed buffer. The second name is tried only when
// the lookup of the first fails, and out is emptied beforehand so that callers can test out[0] for
// a missing attribute.
void _SXLattr(const char *argument, const char *name, const char *other, char (&out)[SXL_LINK_TEXT])
{
    out[0] = '\0';
    if (!ATTRgetValue(argument, name, out, sizeof out, CHARlower) && other)
        ATTRgetValue(argument, other, out, sizeof out, CHARlower);
}

} // namespace

// Finds an element either by number or by an attribute name and value; a number that is given
// wins, and the pair is then not read. A result of 0 has two meanings that asked separates: false
// means the argument names no element, so the caller may use a default, while true means it names
// one that was not found.
Eid _SXLlinkElement(EtBook *book, const char *argument, const char *idName, const char *attrName,
                    const char *valueName, bool *asked)
{
    if (asked) *asked = false;
    if (!book || !argument) return 0;
    char id[SXL_LINK_TEXT] = "";
    if (ATTRgetValue(argument, idName, id, sizeof id, CHARlower) && id[0]) {
        if (asked) *asked = true;
        char *end = nullptr;
        long e = strtol(id, &end, 10);
        Eid last = ETlastDescendant(book, 1);
        // The whole text must be a number within 1 and the book's last element, so "12x", "0" and
        // "-3" all give 0. The test for at least 1 comes before the cast, so a negative number is
        // never compared as an Eid.
        return end && *end == '\0' && e >= 1 && (Eid)e <= last ? (Eid)e : 0;
    }
    char name[SXL_LINK_TEXT] = "", value[SXL_LINK_TEXT] = "";
    ATTRgetValue(argument, attrName, name, sizeof name, CHARlower);
    ATTRgetValue(argument, valueName, value, sizeof value, CHARlower);
    if (!name[0]) return 0;
    if (asked) *asked = true;
    char found[SXL_LINK_TEXT];
    Eid last = ETlastDescendant(book, 1);
    // Walks the book from element 1 upwards, so the lowest matching element wins when several
    // carry the value. The value is compared with case, and a miss costs a pass over the entire
    // book.
    for (Eid e = 1; e <= last; e++)
        if (ETgetAttribute(book, e, name, found, sizeof found, CHARlower) && !strcmp(found, value)) return e;
    return 0;
}

// Returns a LinkInstance only when a new view was made for the letter n or g. Otherwise, failures
// included, the result is 0 and there is nothing for the activate and close handlers to act on.
intptr_t _SXLlinkCreate(_SXLVIEW *view, intptr_t, _SXLEXREF *exref, Eid element, const char *argument)
{
    if (!view || !view->book || !view->book->context) return 0;
    _SXLBOOK *source = view->book;
    _SXLCONTEXT *c = source->context;
    if (!argument) argument = "";
    char bookName[SXL_LINK_TEXT], database[SXL_LINK_TEXT], showToc[SXL_LINK_TEXT];
    _SXLattr(argument, "book", nullptr, bookName);
    _SXLattr(argument, "database", "collection", database);
    _SXLattr(argument, "showtoc", nullptr, showToc);
    _SXLBOOK *target = source;
    bool openedHere = false;
    // Declared outside the block below because argument may point into it until the end of the
    // function.
    char scripted[SXL_LINK_ARGUMENT] = "";
    if (bookName[0]) {
        const char *db = database[0] ? database : ETgetDatabase(source->book, element);
        target = _SXLfindBook(c, db ? db : "", bookName);
        if (!target) {
            char resolved[PATH_SIZE] = "";
            // The database list is consulted only for a link that names a database which is not
            // itself a directory. If no entry matches, db keeps the text as written and the open
            // is tried with that.
            if (database[0] && OSfileType(database) != 2 &&
                _SXLresolveDatabase(c->bookDatabases ? c->bookDatabases : "", database, resolved, sizeof resolved))
                db = resolved;
            target = SXLNEWBOOK(c, db ? db : "", bookName, nullptr, 0, 0);
            if (!target) {
                _SXLerrorBox(c, SXL_BOX_LINK_NO_BOOK, (const char *)bookName);
                return 0;
            }
            openedHere = true;
        }
        // The element's script is evaluated again with the target book as the script book.
        char type[SXL_LINK_TEXT];
        // From here on root, window, view and target are read from the newly evaluated text, while
        // showtoc keeps its earlier value. If the evaluation fails, the original argument stays in
        // use.
        if (_SXLgetElementScript(view, source, target, view->styleSheet, element, type, scripted,
                                 (int16_t)sizeof scripted) == 0)
            argument = scripted;
    }
    bool asked = false;
    Eid root = _SXLlinkElement(target->book, argument, "root", "rname", "rvalue", &asked);
    // A root that was named but not found ends the link, whereas one that was not named falls back
    // to element 1 below.
    if (asked && !root) {
        _SXLerrorBox(c, SXL_BOX_LINK_NO_ROOT);
        return 0;
    }
    if (!root) root = 1;
    // The source's present place goes into its back list alone (no journal
    // records it: the target's move does).
    _SXLsaveBackPosition(_SXLhistView(view));
    char windowValue[SXL_LINK_TEXT];
    _SXLattr(argument, "window", nullptr, windowValue);
    // Without a window value, a book this link has just opened gets a new view, because the letter
    // a would keep to the source's view.
    char letter = windowValue[0] ? _SXLlinkWindowLetter(windowValue) : openedHere ? 'n' : 'a';
    char viewName[SXL_LINK_TEXT];
    _SXLattr(argument, "view", "stylesheet", viewName);
    if (!viewName[0]) snprintf(viewName, sizeof viewName, "%s", view->name ? view->name : "");
    _SXLVIEW *targetView = nullptr;
    if (letter == 's') {
        char key[PATH_SIZE + 16];
        // The letter s reuses a view of the target book with the same name and root. When there is
        // none, targetView stays NULL and a new view is made below.
        if (_SXLviewKey(key, viewName, root) && target->views) targetView = (_SXLVIEW *)HASHget(target->views, key);
    }
    LinkInstance *instance = nullptr;
    if (letter == 'c' || letter == 'a') {
        // The letters c and a move the source's own view, which can show only its own book.
        if (target != source) {
            _SXLerrorBox(c, SXL_BOX_LINK_OTHER_BOOK);
            return 0;
        }
        targetView = view;
    } else if (!targetView) {
        char hscroll[SXL_LINK_TEXT];
        _SXLattr(argument, "hscroll", nullptr, hscroll);
        int32_t flags = _SXLlinkViewFlags(letter, target != source, _SXLlinkYes(showToc), _SXLlinkYes(hscroll));
        // Only n and g tie the new view to the link. A view made for s has no instance, so closing
        // the link leaves it open.
        if (letter == 'n' || letter == 'g') {
            // Allocated before the view because its address is the callback data handed to
            // SXLNEWVIEW. It stays zeroed until the link is complete.
            instance = (LinkInstance *)OScalloc(sizeof(LinkInstance));
            if (!instance) {
                ERRreport(c->err, SXL_ERR_MEMORY, "link script");
                return 0;
            }
        }
        targetView = SXLNEWVIEW(target, viewName, nullptr, viewName, root,
                                instance ? _SXLlinkTargetDestroyed : nullptr, (intptr_t)instance, flags);
        if (!targetView) {
            OSfree(instance);
            _SXLerrorBox(c, SXL_BOX_LINK_NO_VIEW, (const char *)viewName);
            return 0;
        }
        SXLSETACTIVEVIEW(target, targetView);
    }
    // This matters mostly for c and a, where the source's view may still stand at another root.
    if (targetView->root != root) SXLRESETVIEW(targetView, root, nullptr);
    if (targetView != view) SXLMAPVIEW(targetView);
    // The target is looked up after the view is shown, so a missing target gives an error box but
    // leaves the view open at its root.
    Eid goal = _SXLlinkElement(target->book, argument, "target", "tname", "tvalue", &asked);
    if (asked && !goal) {
        _SXLerrorBox(c, SXL_BOX_LINK_NO_TARGET);
    } else if (goal) {
        // The view covers only its root's subtree. With root 10 and last descendant 40, a goal of
        // 45 just beeps, while 10 and 40 are scrolled to.
        if (goal < targetView->root || goal > ETlastDescendant(target->book, targetView->root))
            SXLBEEP(c, 2);
        else
            SXLSCROLLVIEW(targetView, goal, 0);
    }
    if (!instance) return 0;
    *instance = LinkInstance{view, targetView, exref, element, 0};
    return (intptr_t)instance;
}

// Brings the linked view back to the front; links without an instance do nothing.
intptr_t _SXLlinkActivate(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    LinkInstance *l = (LinkInstance *)instance;
    if (l && l->targetView) {
        SXLMAPVIEW(l->targetView);
        SXLRAISEVIEW(l->targetView);
    }
    return 0;
}

intptr_t _SXLlinkClose(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    LinkInstance *l = (LinkInstance *)instance;
    if (!l || l->closing) return 0;
    // Set before the view is destroyed because that can call _SXLlinkTargetDestroyed with this
    // same instance. The mark makes that call return at once, so the instance is freed only here.
    l->closing = 1;
    _SXLVIEW *target = l->targetView;
    l->targetView = nullptr;
    if (target) _SXLdestroyView(target, true);
    OSfree(l);
    return 0;
}

// The callback of the views made for n and g, with the instance as its data. It handles the case
// where the target view goes before the link does; when _SXLlinkClose started the destruction, the
// closing mark stops it.
intptr_t _SXLlinkTargetDestroyed(_SXLVIEW *, intptr_t data, intptr_t, intptr_t, intptr_t)
{
    LinkInstance *l = (LinkInstance *)data;
    if (!l || l->closing) return 0;
    // The user closed the target view: the source forgets the link, which then closes.
    _SXLEXREF *x = l->exref;
    l->exref = nullptr;
    l->targetView = nullptr; // already on its way out
    if (x) _SXLremoveExref(l->sourceView, x);
    _SXLlinkClose(l->sourceView, (intptr_t)l, nullptr, l->element);
    return 0;
}
