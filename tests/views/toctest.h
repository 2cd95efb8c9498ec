// Helpers of the TOC view tests: a book written with a TOC directory, a TOC
// stylesheet with sheet attributes, a host that also counts beeps and erased
// and invalidated rectangles, and a view over the recording surface.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bookstore/et.h"
#include "style/sty.h"
#include "tests/views/tvfake.h"
#include "views/toc.h"

class TocFixture {
public:
    explicit TocFixture(const std::string &name);
    ~TocFixture();
    // Writes and opens the book with a TOC directory "TOC" of (element name, level) pairs.
    bool book(const std::string &outline, const std::vector<std::pair<std::string, int>> &toc);
    // Loads a stylesheet from its body, the sheet element carrying attrs.
    bool sheet(const std::string &body, const std::string &attrs = "");
    // The nth element named name in document order (0 when none).
    Eid find(const char *name, int nth = 1) const;
    std::string dir;
    EtBook *bk = nullptr;
    StyleSheet *sty = nullptr;
};

class TocFakeHost : public FakeHost {
public:
    void beep() { beeps++; }
    void invalidateRect(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        invalidated.push_back({l, t, r, b});
    }
    // A mark's band is kept in the surface's highlighted set until a
    // background fill covers it.
    void eraseRect(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        erased.push_back({l, t, r, b});
        if (!surface) return;
        for (auto it = surface->highlighted.begin(); it != surface->highlighted.end();)
            if (std::get<0>(*it) >= l && std::get<1>(*it) >= t && std::get<2>(*it) <= r && std::get<3>(*it) <= b)
                it = surface->highlighted.erase(it);
            else
                ++it;
    }
    void fillHighlight(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        if (surface) surface->highlighted.insert(std::make_tuple(l, t, r, b));
    }
    void useHighlightText()
    {
        if (surface) surface->calls.push_back("colour highlight-text");
    }
    int beeps = 0;
    std::vector<std::vector<int32_t>> invalidated, erased;
};

// FakeHost is a TextHost; the view asks for a TocHost.
class TocHostAdapter : public TocHost {
public:
    explicit TocHostAdapter(TocFakeHost *h) : h(h) {}
    void clientSize(int32_t *w, int32_t *ht) override { h->clientSize(w, ht); }
    intptr_t getBitmap(const char *p, int32_t *w, int32_t *ht) override { return h->getBitmap(p, w, ht); }
    const char *dataDir() override { return h->dataDir(); }
    void setScroll(int axis, int32_t p, int32_t pg, int32_t ext) override { h->setScroll(axis, p, pg, ext); }
    void beep() override { h->beep(); }
    void invalidateRect(int32_t l, int32_t t, int32_t r, int32_t b) override { h->invalidateRect(l, t, r, b); }
    void eraseRect(int32_t l, int32_t t, int32_t r, int32_t b) override { h->eraseRect(l, t, r, b); }
    void fillHighlight(int32_t l, int32_t t, int32_t r, int32_t b) override { h->fillHighlight(l, t, r, b); }
    void useHighlightText() override { h->useHighlightText(); }
    void scrollClient(int32_t dy) override { h->scrollClient(dy); }
    TocFakeHost *h;
};

// The left edge of an entry's mark: just left of its title.
inline int32_t TOCTESTbandLeft(const TocEntry *e)
{
    return e->titleX - TOC_MARK_PAD > 1 ? e->titleX - TOC_MARK_PAD : 1;
}

// A view over a fixture's book, sized to the fake host.
struct TocWin {
    explicit TocWin(TocFixture &f, Eid root = 1, bool attach = true);
    void paint() { v.onPaint(0, 0, fake.width, fake.height); }
    // Clears the surface log, paints afresh and returns the log.
    std::vector<std::string> freshPaint();
    RecordingSurface surface;
    TocFakeHost fake;
    TocHostAdapter host{&fake};
    TocView v;
    std::vector<std::pair<Eid, int>> clicks;
    int changes = 0;
};

// Three chapters: One (sections Alpha, Beta), Two (Gamma), Three; their TOC
// records are the chapters at level 1 and the sections at level 2.
extern const char *const TOCTEST_BOOK;
extern const std::vector<std::pair<std::string, int>> TOCTEST_OUTLINE;
// A hit list with the given number of hits on each element (no index: an
// element counts only its own hits). Free with HITfree.
HitList *TOCTESThitsOn(const std::vector<std::pair<Eid, int32_t>> &counts);

// The stored geometry of the shown lines from the top to the last painted
// one, one line per entry: "element lineTop lineBottom titleTop titleBottom baseline".
std::string TOCTESTgeometry(TocView &v);

// The shown tree as text: one line per entry, "level:element" indented by level.
std::string TOCTESTtree(TocView &v);
