// Owner-drawn controls under Wine: bitmap-button faces read back as pixels,
// exactly one click per real click, per Space and per pressed-state
// protocol; list wrappers, the measure record, item data above 4 GB; rows of
// the multi-column list (pictures by level, the transparent grey, dimmed
// rows on the window colour even when selected) and its sorted insertion.
#include "winframe/ctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/os.h"
#include "tests/support/winharness.h"
#include "winframe/pcache.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"

namespace {

// One WM_COMMAND as the parent window received it. parentProc appends these to g_clicks, and the
// tests count them to tell one click from none or two.
struct Click {
    int id, code;
    LPARAM control;
};
std::vector<Click> g_clicks;
// Row height for a WM_MEASUREITEM that arrives while no control object is found. An
// LBS_OWNERDRAWFIXED list sends that message during its own creation, so the answer can't depend
// on the object being attached already.
UINT g_rowHeight = CTL_ROW_HEIGHT;

// A parent that records commands and forwards owner-draw requests to the
// control objects, as the reader's panes do.
LRESULT CALLBACK parentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pmsg m = {w, message, wParam, lParam};
    switch (message) {
    case WM_COMMAND: g_clicks.push_back({PmsgCommandId(m), PmsgCommandCode(m), lParam}); return 0;
    case WM_MEASUREITEM: {
        // The measure record carries no window handle, so the control is found by its id in
        // wParam; the draw and compare records below bring hwndItem.
        CtlMgr *c = CtlMgr::fromHwnd(GetDlgItem(w, (int)wParam));
        if (c) return c->measureItem(m);
        PmsgMeasureItem(m)->itemHeight = g_rowHeight;
        return TRUE;
    }
    case WM_DRAWITEM: {
        CtlMgr *c = CtlMgr::fromHwnd(PmsgDrawItem(m)->hwndItem);
        return c ? c->drawItem(m) : FALSE;
    }
    case WM_COMPAREITEM: {
        // Only lists can order items, hence the cast; for another control the answer 0 means
        // "equal". A list with LBS_SORT sends this message while an item is being added, so
        // addItem depends on this case for its sorting.
        CtlList *c = dynamic_cast<CtlList *>(CtlMgr::fromHwnd(PmsgCompareItem(m)->hwndItem));
        return c ? c->compareItems(m) : 0;
    }
    default: return DefWindowProcA(w, message, wParam, lParam);
    }
}

HWND makeParent(int width, int height)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "CtlTestParent";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // The flag is set only when registration succeeds: later tests reuse the class, while a
        // failed attempt is tried again on the next call.
        registered = RegisterClassA(&wc) != 0;
    }
    return TWINmake([&] {
        return CreateWindowA("CtlTestParent", "controls", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 40, width,
                             height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    });
}

// A w x h picture of one colour whose top-left pixel is the transparent grey.
Ppicture *solidPicture(int w, int h, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    // The bitmap is made from the screen DC because a fresh memory DC holds a monochrome bitmap,
    // and one compatible with that would lose the colour.
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HDC work = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(work, bm);
    HBRUSH b = CreateSolidBrush(colour);
    RECT r = {0, 0, w, h};
    FillRect(work, &r, b);
    DeleteObject(b);
    SetPixel(work, 0, 0, CTL_TRANSPARENT);
    // A bitmap can be selected into only one DC at a time, so it is taken out here before the
    // picture is handed on for others to draw from. The caller frees the result with
    // PGCACHEfreePicture.
    SelectObject(work, old);
    DeleteDC(work);
    ReleaseDC(nullptr, screen);
    Ppicture *p = (Ppicture *)OScalloc(sizeof(Ppicture));
    p->kind = PPICTURE_BITMAP;
    p->width = w;
    p->height = h;
    p->bitmap = bm;
    return p;
}

class Controls : public testing::Test {
protected:
    // The controls keep working with this pointer, so it has to outlive them. They are locals of
    // the test body and go first, then TearDown destroys the parent, and the fixture's members go
    // last.
    std::unique_ptr<Pg> g;
    HWND parent = nullptr;
    void SetUp() override
    {
        g.reset(new Pg("svnixtest", "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0));
        g_clicks.clear();
        parent = makeParent(420, 320);
        ASSERT_TRUE(parent);
        TWINshow(parent);
    }
    void TearDown() override
    {
        if (parent) DestroyWindow(parent);
    }
    int clicks(int id, HWND control) const
    {
        int n = 0;
        // Matching code and window as well as id keeps other notifications, and commands that
        // carry no control handle, out of the count.
        for (const Click &c : g_clicks) n += c.id == id && c.code == BN_CLICKED && c.control == (LPARAM)control;
        return n;
    }
};

const COLORREF kRed = RGB(255, 0, 0);

TEST_F(Controls, ButtonFacesNormalFocusedPressed)
{
    // Starting at -1 shows that create itself stores the status: 0 can't be left over from the
    // initialisation.
    int s = -1;
    std::unique_ptr<CtlButton> b(
        CtlButton::create(&s, g.get(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 24, 20, parent, 1200));
    ASSERT_EQ(0, s);
    Ppicture *p = solidPicture(16, 16, kRed);
    EXPECT_EQ(2, b->setFace(nullptr));
    Ppicture notBitmap = {3, 1, 1, nullptr, 0};
    EXPECT_EQ(CTL_ERR_NOT_BITMAP, b->setFace(&notBitmap));
    ASSERT_EQ(0, b->setFace(p));
    EXPECT_EQ(nullptr, p->bitmap); // the source went into the faces
    ASSERT_TRUE(b->faces[0]);
    // The face is larger than the picture: 16 + 8 = 24 wide and 16 + 6 = 22 high, although a
    // height of 20 was requested. Half the surplus puts the picture at (4, 3), so it covers x 4 to
    // 19 and y 3 to 18. The pixel checks below rest on these edges.
    EXPECT_EQ(24, b->faces[0]->width);
    EXPECT_EQ(22, b->faces[0]->height);
    PGCACHEfreePicture(p);

    uint32_t red = TWINrgb(kRed), face = TWINrgb(GetSysColor(COLOR_BTNFACE));
    TwinCapture c;
    InvalidateRect(b->hwnd, nullptr, TRUE);
    ASSERT_TRUE(TWINcaptureUntil(b->hwnd, &c, [&](const TwinCapture &k) { return k.at(10, 10) == red; }));
    EXPECT_EQ(face, c.at(4, 3));       // the picture's grey corner lets the face through
    EXPECT_EQ(red, c.at(5, 3));
    EXPECT_EQ(red, c.at(19, 18));
    EXPECT_NE(red, c.at(3, 10));
    EXPECT_NE(red, c.at(20, 10));

    b->showPressed(1);
    ASSERT_TRUE(TWINcapture(b->hwnd, &c));
    // Pressed, the picture starts at (4 + 2, 3 + 2) = (6, 5), where its grey corner now lies, and
    // ends at x = 21. Column 5, red before, is free again.
    EXPECT_EQ(red, c.at(7, 5));
    EXPECT_EQ(red, c.at(21, 12));      // two pixels further right and down
    EXPECT_NE(red, c.at(5, 10));
    EXPECT_EQ(face, c.at(6, 5));

    b->showPressed(0);
    b->showFocus(1, nullptr);
    ASSERT_TRUE(TWINcapture(b->hwnd, &c));
    int dotted = 0;
    // Row 3 is the top row of the picture, red from x = 5 to 18 when unfocused. A dotted line
    // recolours only some of these 14 pixels, so the test asks for more than 3 and not for an
    // exact number.
    for (int x = 5; x < 19; x++) dotted += c.at(x, 3) != red;
    EXPECT_GT(dotted, 3); // the focus rectangle around the picture
    EXPECT_EQ(red, c.at(10, 10));
    b->showFocus(0, nullptr);
    ASSERT_TRUE(TWINcapture(b->hwnd, &c));
    dotted = 0;
    for (int x = 5; x < 19; x++) dotted += c.at(x, 3) != red;
    EXPECT_EQ(0, dotted);
}

TEST_F(Controls, ButtonClicksOncePerClickSpaceAndPressedProtocol)
{
    int s = -1;
    std::unique_ptr<CtlButton> b(
        CtlButton::create(&s, g.get(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 40, 30, parent, 1201));
    ASSERT_EQ(0, s);
    b->moveTo(20, 20);
    Ppicture *p = solidPicture(16, 16, kRed);
    ASSERT_EQ(0, b->setFace(p));
    PGCACHEfreePicture(p);
    TWINpumpFor(100);
    RECT r = TWINrectIn(b->hwnd, nullptr);

    TwinTrace trace(parent);
    TwinInput in;
    in.click((r.left + r.right) / 2, (r.top + r.bottom) / 2).wait(200);
    in.start(200);
    in.join();
    // Messages may still be queued after the input has been sent; pumping lets them reach
    // parentProc before the count.
    TWINpumpFor(200);
    EXPECT_EQ(1, clicks(1201, b->hwnd)) << "real click";

    g_clicks.clear();
    // Key input goes to the window with the focus, so without this line Space would not be sure to
    // reach the button.
    SetFocus(b->hwnd);
    TwinInput keys;
    keys.key(VK_SPACE).wait(200);
    keys.start(100);
    keys.join();
    TWINpumpFor(200);
    EXPECT_EQ(1, clicks(1201, b->hwnd)) << "Space";

    g_clicks.clear();
    SendMessageA(b->hwnd, BM_SETCHECK, 0, 0);
    SendMessageA(b->hwnd, BM_SETSTATE, 1, 0);
    // Setting the state to 1 and back to 0 stands for press and release; the pair must give one
    // click, not one for each message.
    SendMessageA(b->hwnd, BM_SETSTATE, 0, 0);
    TWINpumpFor(100);
    EXPECT_EQ(1, clicks(1201, b->hwnd)) << "pressed-state protocol";
    EXPECT_EQ(0, SendMessageA(b->hwnd, BM_GETCHECK, 0, 0));
    SendMessageA(b->hwnd, BM_SETCHECK, 1, 0);
    EXPECT_EQ(1, SendMessageA(b->hwnd, BM_GETCHECK, 0, 0));
    if (HasFailure()) {
        TwinCapture c;
        TWINcapture(parent, &c);
    }
}

TEST_F(Controls, ListWrappersMeasureAndWideItemData)
{
    int s = -1;
    // A list object without a window reports 20 at construction, and the calls below return the
    // same code instead of failing silently.
    CtlList none(&s, nullptr, g.get());
    EXPECT_EQ(20, s);
    EXPECT_EQ(20, none.addItem(1));
    int32_t n = -1;
    EXPECT_EQ(20, none.getCount(&n));

    std::unique_ptr<CtlList> l(CtlList::create(&s, g.get(),
                                               WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL, 150,
                                               100, parent, 1400));
    ASSERT_EQ(0, s);
    // Both values need more than 32 bits. Cut to the low half, the first would come back as
    // 0x3456789A and the second as 1.
    const intptr_t wide = (intptr_t)0x123456789ALL, wider = (intptr_t)0x7FFFFFFF00000001LL;
    int32_t index = -1;
    EXPECT_EQ(0, l->addItem(wide, &index));
    EXPECT_EQ(0, index);
    l->addItem(2);
    l->addItem(3);
    intptr_t back = 0;
    EXPECT_EQ(0, l->getItemData(0, &back));
    EXPECT_EQ(wide, back);
    l->setItemData(1, wider);
    l->getItemData(1, &back);
    EXPECT_EQ(wider, back);
    // Reads the list box directly, which shows that the full value is in the window and not just
    // in the wrapper.
    EXPECT_EQ(wide, (intptr_t)TWINlistData(l->hwnd, 0));
    l->getCount(&n);
    EXPECT_EQ(3, n);
    // The state comes first and the index second: these two calls select items 0 and 2, as
    // getSelItems confirms.
    l->setSel(1, 0);
    l->setSel(1, 2);
    int idx[8] = {-1, -1, -1};
    int32_t got = -1;
    EXPECT_EQ(0, l->getSelItems(8, &got, idx));
    EXPECT_EQ(2, got);
    EXPECT_EQ(0, idx[0]);
    EXPECT_EQ(2, idx[1]);
    l->getSelCount(&n);
    EXPECT_EQ(2, n);
    l->deleteItem(0);
    l->getCount(&n);
    EXPECT_EQ(2, n);
    l->reset();
    l->getCount(&n);
    EXPECT_EQ(0, n);

    // The measure record keeps the height the system filled.
    MEASUREITEMSTRUCT mi = {99, 0, 5, 7, 17, 9};
    // The record starts with values that don't belong to this list, so each change shows: type 99
    // becomes ODT_LISTBOX, id 0 becomes 1400 and width 7 becomes 0.
    EXPECT_EQ(1, l->measureItem(Pmsg{parent, WM_MEASUREITEM, 1400, (LPARAM)&mi}));
    EXPECT_EQ((UINT)ODT_LISTBOX, mi.CtlType);
    EXPECT_EQ(1400u, mi.CtlID);
    EXPECT_EQ(17u, mi.itemHeight);
    EXPECT_EQ(0u, mi.itemWidth);

    // Strings compare as unsigned bytes.
    COMPAREITEMSTRUCT ci = {};
    // The first byte is 0xE9, 233 unsigned, against 'z' at 122, so the result is 1. As a signed
    // char it would be -23 and the order would turn round.
    ci.itemData1 = (ULONG_PTR) "\xe9t\xe9";
    ci.itemData2 = (ULONG_PTR) "zoo";
    EXPECT_EQ(1, l->compareItems(Pmsg{parent, WM_COMPAREITEM, 1400, (LPARAM)&ci}));
}

TEST_F(Controls, MultiColumnRowsPicturesAndSorting)
{
    int s = -1;
    Ppicture *one = solidPicture(13, 13, RGB(0, 160, 0)), *two = solidPicture(13, 13, RGB(0, 0, 200));
    std::unique_ptr<CtlColList> l(CtlColList::create(
        &s, g.get(), WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, 380, 150, parent, 1301, one));
    ASSERT_EQ(0, s);
    EXPECT_EQ(CTLRULE_PICTURE_ONE, l->pictureMode);
    // A null first picture leaves the present one in place: the green pixels of rows 1 and 2 below
    // still come from it.
    l->setPictures(nullptr, two);
    EXPECT_EQ(CTLRULE_PICTURE_BY_LEVEL, l->pictureMode);
    ASSERT_TRUE(one->bitmap); // the caller's pictures stay whole
    int32_t x[8] = {24, 150, 260};
    l->setColumns(3, 0, x);
    // A column ends one pixel before the next starts. The first is measured from 0, not from its x
    // of 24: 150 - 0 - 1 = 149; the second gives 260 - 150 - 1 = 109. The last runs to the edge of
    // the parent's client area, not of the list.
    EXPECT_EQ(149, l->widths[0]);
    EXPECT_EQ(109, l->widths[1]);
    RECT client;
    GetClientRect(parent, &client);
    EXPECT_EQ(client.right - 260 - 1, l->widths[2]);
    // Columns count from 0, so 3 is out of range with three columns; the call returns 2 and leaves
    // the sort column as it was.
    EXPECT_EQ(2, l->setSortColumn(3));
    EXPECT_EQ(0, l->sortColumn);
    EXPECT_EQ(0, l->setSortColumn(1));
    EXPECT_EQ(0, l->setSortColumn(0));
    EXPECT_EQ(2, l->setFont(nullptr));

    // The list stores just the addresses of the rows. They are static because the list window can
    // live until TearDown destroys the parent, after the test's locals are gone.
    static ColRow beta = {1, nullptr, {"beta", "b2"}, 0};
    static ColRow alpha = {2, nullptr, {"Alpha", "a2"}, 1};   // dimmed
    static ColRow gamma = {3, nullptr, {"gamma", nullptr, "g3"}, 0};
    // Added as beta, gamma, alpha and read back as alpha, beta, gamma: each insertion asks
    // parentProc, which passes the question to compareItems.
    l->addItem((intptr_t)&beta);
    l->addItem((intptr_t)&gamma);
    l->addItem((intptr_t)&alpha);
    ASSERT_EQ(3, (int)TWINlistItems(l->hwnd).size());
    EXPECT_EQ((LRESULT)&alpha, TWINlistData(l->hwnd, 0));
    EXPECT_EQ((LRESULT)&beta, TWINlistData(l->hwnd, 1));
    EXPECT_EQ((LRESULT)&gamma, TWINlistData(l->hwnd, 2));
    RECT r0;
    l->getItemRect(0, &r0);
    EXPECT_EQ(CTL_ROW_HEIGHT, r0.bottom - r0.top);

    uint32_t window = TWINrgb(GetSysColor(COLOR_WINDOW)), highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    uint32_t green = TWINrgb(RGB(0, 160, 0)), blue = TWINrgb(RGB(0, 0, 200));
    // Row 0: level 2, the level-2 picture indented 21, dimmed and selected:
    // still on the window colour.
    l->setCurSel(0);
    TwinCapture c;
    // Top of the 13-pixel picture, centred in its row; adding 6 gives its middle pixel.
    auto rowY = [](int row) { return row * CTL_ROW_HEIGHT + (CTL_ROW_HEIGHT - 13) / 2; };
    ASSERT_TRUE(TWINcaptureUntil(l->hwnd, &c, [&](const TwinCapture &k) { return k.at(26 + 6, rowY(0) + 6) == blue; }));
    // Rows 0 and 1 have no third text, so x = 300 shows plain background there.
    EXPECT_EQ(window, c.at(300, 2));
    EXPECT_EQ(window, c.at(26, rowY(0)));   // the grey corner is transparent
    // Row 1: level 1, the level-1 picture at 5; selected: the highlight colour.
    l->setCurSel(1);
    ASSERT_TRUE(TWINcaptureUntil(l->hwnd, &c, [&](const TwinCapture &k) {
        return k.at(300, CTL_ROW_HEIGHT + 2) == highlight;
    }));
    EXPECT_EQ(green, c.at(5 + 6, rowY(1) + 6));
    EXPECT_EQ(highlight, c.at(5, rowY(1)));  // transparent on the highlight
    EXPECT_EQ(window, c.at(300, 2));         // row 0 no longer selected
    // Row 2: level 3 gets the level-1 picture, indented 42.
    EXPECT_EQ(green, c.at(47 + 6, rowY(2) + 6));
    EXPECT_NE(green, c.at(5 + 6, rowY(2) + 6));
    // Texts: something in the window-text colour in row 2's first column,
    // nothing in its empty second column.
    uint32_t text = TWINrgb(GetSysColor(COLOR_WINDOWTEXT));
    // The strip starts at 60 = 47 + 13, just right of the level-3 picture.
    EXPECT_GT(c.count(RECT{60, 2 * CTL_ROW_HEIGHT, 150, 3 * CTL_ROW_HEIGHT}, text, 60), 5);
    EXPECT_EQ(0, c.count(RECT{156, 2 * CTL_ROW_HEIGHT, 258, 3 * CTL_ROW_HEIGHT}, text, 60));
    EXPECT_GT(c.count(RECT{266, 2 * CTL_ROW_HEIGHT, 370, 3 * CTL_ROW_HEIGHT}, text, 60), 5);

    // Sorting by the second column, without regard to case.
    COMPAREITEMSTRUCT ci = {};
    ci.itemData1 = (ULONG_PTR)&alpha;
    ci.itemData2 = (ULONG_PTR)&gamma;
    l->setSortColumn(1);
    // The missing second text of gamma counts as empty. By the first column "Alpha" would come
    // before "gamma", so the 1 also proves that the new sort column is in use.
    EXPECT_EQ(1, l->compareItems(Pmsg{parent, WM_COMPAREITEM, 1301, (LPARAM)&ci})); // "a2" > empty
    PGCACHEfreePicture(one);
    PGCACHEfreePicture(two);
}

} // namespace
