// The status line under Wine: pane boxes and texts read back, refusals,
// the clock driven by a scripted time and WIN.INI changes, the lock panes
// through the key-state seam, and lock texts from a library that has them
// and from one that has not.
#include "winframe/statusline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/os.h"
#include "tests/winframe/shelltest.h"
#include "winframe/pintl.h"
#include "winframe/pkey.h"

namespace {

// Takes the strip's own table and metrics, so the rectangle follows the live layout. findPane
// turns the id into a table index, so the pane must have been added before.
RECT textRect(StatusLine *s, int id)
{
    Prect r = STGtextRect(&s->table, s->metrics, s->strip, s->findPane(id));
    return {r.left, r.top, r.right, r.bottom};
}

// Right and bottom edges are exclusive. An empty rectangle also gives 0, so a result of 0 means
// something only where text is known to be drawn.
int differing(const TwinCapture &a, const TwinCapture &b, RECT r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(StatusLine, PaneBoxesTextsAndRefusals)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    StatusLine *st = s.status;
    EXPECT_EQ(0, st->addPane(4, STG_FIXED, 80));
    EXPECT_EQ(STG_ERR_DUPLICATE, st->addPane(4, STG_FIXED, 80));
    EXPECT_EQ(STG_ERR_TYPE, st->addPane(9, 0, 80));
    EXPECT_EQ(0, st->setPaneText(4, "Fixed"));
    EXPECT_STREQ("Fixed", st->getPaneText(nullptr, 4));
    int status = 0;
    // A null text alone is no error, since a lock pane that is off gives null too; the status
    // value tells an unknown id apart.
    EXPECT_EQ(nullptr, st->getPaneText(&status, 77));
    EXPECT_EQ(STG_ERR_NO_PANE, status);
    EXPECT_EQ(STG_ERR_NOT_TEXT, st->showText(4, "never"));
    EXPECT_EQ(STG_ERR_NOT_TEXT, st->setPaneText(2, "x"));
    EXPECT_EQ(STATUS_ERR_NO_STRING, st->setPaneString(1, 4242));
    EXPECT_EQ(0, st->setPaneString(1, 100));
    EXPECT_STREQ("Quits the reader", st->getPaneText(nullptr, 1));

    TwinCapture a, b;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Waits until some pixel of pane 4 is not button face, which means its text is on screen. This
    // capture is the reference for both comparisons below.
    ASSERT_TRUE(TWINcaptureUntil(s.frame->hwnd, &a, [&](const TwinCapture &c) {
        return c.countOther(textRect(st, 4), TWINrgb(face)) > 0;
    }));
    // The strip is raised, the panes sunken: the pane boxes' top-left lines are shadow.
    Prect boxes[STG_PANES_MAX];
    Prect client = {0, 0, a.width, a.height};
    // The layout is run on a copy so the live table stays out of it. The boxes are indexed like
    // the table, not by pane id.
    StgTable copy = st->table;
    STGlayout(&copy, st->metrics, client, boxes);
    int i = st->findPane(4);
    EXPECT_EQ(TWINrgb(GetSysColor(COLOR_BTNSHADOW)), a.at(boxes[i].left + 5, boxes[i].top));
    EXPECT_EQ(TWINrgb(GetSysColor(COLOR_WINDOWFRAME)), a.at(10, st->strip.top));

    // Only the part before "\r\n" is drawn.
    EXPECT_EQ(0, st->setPaneText(4, "Fixed\r\nsecond line"));
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &b));
    EXPECT_EQ(0, differing(a, b, textRect(st, 4)));
    // The counterpart of the check above: a changed first line must show, or the zero difference
    // would prove nothing.
    EXPECT_EQ(0, st->setPaneText(4, "Other"));
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &b));
    EXPECT_GT(differing(a, b, textRect(st, 4)), 0);
    // showText draws without keeping the text.
    EXPECT_EQ(0, st->showText(1, "transient"));
    EXPECT_STREQ("Quits the reader", st->getPaneText(nullptr, 1));
    // Id 9 was refused earlier for its type and is accepted here, so a refused addPane leaves no
    // pane behind. These six fill the table.
    for (int id = 5; id <= 10; id++) EXPECT_EQ(0, st->addPane(id, STG_FIXED, 10)) << id;
    EXPECT_EQ(STG_ERR_FULL, st->addPane(11, STG_FIXED, 10));
}

// Keeps WIN.INI [intl] keys as they were before the test (the prefix is shared).
class IntlKeys {
public:
    IntlKeys(std::initializer_list<const char *> keys)
    {
        for (const char *k : keys) {
            char buf[64];
            // The default "\x01" comes back when the key is missing, so reading it means there was
            // no value to keep.
            bool had = OSreadProfile(nullptr, "intl", k, "\x01", buf, sizeof buf) > 0 && strcmp(buf, "\x01") != 0;
            _saved.push_back({k, had ? buf : "", had});
        }
    }
    ~IntlKeys()
    {
        // A key that was absent is written back as null, not as an empty string.
        for (auto &s : _saved) OSwriteProfile(nullptr, "intl", s.key, s.had ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        // Only the pointer is kept, so the names must outlive the object, as string literals do.
        const char *key;
        std::string value;
        bool had;
    };
    std::vector<Saved> _saved;
};

TEST(StatusLine, ClockFollowsTimeAndWinIni)
{
    // Declared before the shell, so it is destroyed after it and the keys are restored once the
    // status line is gone. Both keys are set before the shell exists, so the first clock text
    // already uses them.
    IntlKeys keep = {"iTime", "sTime"};
    OSwriteProfile(nullptr, "intl", "iTime", "1");
    OSwriteProfile(nullptr, "intl", "sTime", ":");
    ShtShell s;
    ASSERT_TRUE(s.ok);
    TwinClock clock(1700000000);
    EXPECT_EQ(0, s.status->addPane(5, STG_TIME, 0));
    EXPECT_EQ(0, s.status->addPane(6, STG_DATE, 0));
    EXPECT_TRUE(s.status->clock);
    // Formats the same second through a Pintl of its own, so the test holds no fixed text that
    // would depend on the machine's time zone or date order. Both strings come from format and are
    // freed here.
    auto expected = [](int64_t t, bool date) {
        int st = 0;
        Pintl p(&st);
        char *tt = nullptr, *dt = nullptr;
        p.format(t, &tt, &dt);
        std::string r = date ? dt : tt;
        OSfree(tt);
        OSfree(dt);
        return r;
    };
    EXPECT_EQ(expected(1700000000, false), s.status->getPaneText(nullptr, 5));
    EXPECT_EQ(expected(1700000000, true), s.status->getPaneText(nullptr, 6));
    // Moves the clock by 11820 seconds. The timer message is sent by hand, so no real time has to
    // pass.
    clock.set(1700000000 + 3 * 3600 + 17 * 60);
    SendMessageA(s.frame->hwnd, WM_TIMER, STATUS_TIMER, 0);
    std::string later = s.status->getPaneText(nullptr, 5);
    EXPECT_EQ(expected(1700000000 + 3 * 3600 + 17 * 60, false), later);
    EXPECT_NE(std::string::npos, later.find(':'));
    // A new separator takes effect at the next tick after WM_WININICHANGE.
    OSwriteProfile(nullptr, "intl", "sTime", ".");
    SendMessageA(s.frame->hwnd, WM_TIMER, STATUS_TIMER, 0);
    // The unchanged text shows that a tick alone does not read WIN.INI again.
    EXPECT_EQ(later, s.status->getPaneText(nullptr, 5));
    SendMessageA(s.frame->hwnd, WM_WININICHANGE, 0, (LPARAM) "intl");
    SendMessageA(s.frame->hwnd, WM_TIMER, STATUS_TIMER, 0);
    std::string dotted = s.status->getPaneText(nullptr, 5);
    EXPECT_NE(std::string::npos, dotted.find('.')) << dotted;
    EXPECT_EQ(std::string::npos, dotted.find(':')) << dotted;
}

SHORT g_lockState[256];
// Codes outside the table read as 0, which is neither down nor toggled. The low bit is the toggle
// state, as with GetKeyState.
SHORT lockKeys(int vk)
{
    return vk >= 0 && vk < 256 ? g_lockState[vk] : 0;
}

TEST(StatusLine, LockPanesThroughTheKeyState)
{
    // Each round has a shell of its own and a cleared key table, so the lock states of the first
    // cannot reach the second.
    for (bool library : {true, false}) {
        ShtShell s(library);
        ASSERT_TRUE(s.ok);
        memset(g_lockState, 0, sizeof g_lockState);
        PsetKeyState(lockKeys);
        g_lockState[VK_NUMLOCK] = 1; // toggled on
        // Gaining the focus makes the panes read the lock keys; later changes are picked up at the
        // key-down message of the lock key itself.
        SendMessageA(s.frame->hwnd, WM_SETFOCUS, 0, 0);
        const char *num = s.status->getPaneText(nullptr, 2);
        ASSERT_NE(nullptr, num);
        EXPECT_STREQ(library ? "NumOn" : "NUM", num);
        EXPECT_EQ(nullptr, s.status->getPaneText(nullptr, 3));
        g_lockState[VK_CAPITAL] = 1;
        SendMessageA(s.frame->hwnd, WM_KEYDOWN, VK_CAPITAL, 0);
        EXPECT_STREQ(library ? "CapsOn" : "CAP", s.status->getPaneText(nullptr, 3));
        g_lockState[VK_NUMLOCK] = 0;
        SendMessageA(s.frame->hwnd, WM_KEYDOWN, VK_NUMLOCK, 0);
        EXPECT_EQ(nullptr, s.status->getPaneText(nullptr, 2));
        // The pane's pixels follow: the NUM pane is blank again.
        TwinCapture c;
        RECT r = textRect(s.status, 2);
        EXPECT_TRUE(TWINcaptureUntil(s.frame->hwnd, &c, [&](const TwinCapture &cap) {
            return cap.countOther(r, TWINrgb(GetSysColor(COLOR_BTNFACE))) == 0;
        }));
        // The replacement belongs to no shell, so it is taken out by hand; otherwise later code in
        // the process would go on reading g_lockState.
        PsetKeyState(nullptr);
    }
}

} // namespace
