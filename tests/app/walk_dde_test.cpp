// The reader as scripts/run starts it (its INI, the sample collections, GUIDE
// open), talked to through the reader's own DDEML client side: System lists
// the topics, a book topic on the sample collection joins them, and a link
// there opens a place of GUIDE in a new book window.
#include <windows.h>

#include <ddeml.h>
#include <gtest/gtest.h>

#include <string>

#include "api/dde/sxldde.h"
#include "tests/support/apprun.h"
#include "tests/support/testenv.h"

namespace {

// Under Wine a synchronous transaction leaves the partner's last
// acknowledgement queued: it is dispatched before the next one.
void _pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The text of an item, "<none>" when the server gave none (asked once more
// when Wine's DDEML answered with a stray acknowledgement first).
std::string _request(_SXLDDEMGR *m, HCONV c, const char *item)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        _pump();
        HDDEDATA d = SXLDDEREQUESTCLIENTITEM(m, c, item);
        if (!d) {
            Sleep(50);
            continue;
        }
        return ARUNddeText(d);
    }
    return "<none>";
}

TEST(WalkDde, TheClientListsTheTopicsAndOpensAPlaceInGuide)
{
    ArunReader reader;
    ASSERT_TRUE(reader.start("walk-dde")) << "the reader did not start: see " << reader.scratch;
    DWORD pid = reader.pi.dwProcessId;
    // The collection window and GUIDE's first view.
    ASSERT_TRUE(ARUNwaitUntil([&] { return ARUNmdiChildren(pid).size() == 2; }))
        << "GUIDE was not opened at start: " << reader.children() << "; boxes: " << reader.boxes();

    _SXLDDEMGR *m = SXLDDENEWMGR(GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, m);
    HCONV system = SXLDDENEWCLIENTCONV(m, "SVNIX", "System");
    ASSERT_NE(nullptr, system) << "boxes: " << reader.boxes();
    EXPECT_EQ("System", _request(m, system, "Topics"));
    EXPECT_EQ("Ready", _request(m, system, "Status"));

    std::string topic = "book(GUIDE," + ARUNsampleCollection("LinuxDoc") + ")";
    HCONV book = SXLDDENEWCLIENTCONV(m, "SVNIX", topic.c_str());
    ASSERT_NE(nullptr, book) << "boxes: " << reader.boxes();
    EXPECT_EQ(topic + "\tSystem", _request(m, system, "Topics"));
    EXPECT_EQ("GUIDE", _request(m, book, "qor-eval(\"BOOKNAME()\")"));

    // A link to an element of GUIDE: acknowledged, and a book window titled by the book shows it.
    _pump();
    EXPECT_EQ(0, SXLDDEEXECUTECLIENTCOMMAND(m, book, "[qor-script(\"qor-link target=7\")]")) << reader.boxes();
    EXPECT_TRUE(ARUNwaitUntil([&] { return ARUNcount(ARUNmdiChildren(pid), "GUIDE") == 1; }, 5000)) << reader.children();
    EXPECT_EQ("", reader.boxes());
    // A missing book is refused with its box, and opens nothing.
    std::string missing = "[qor-script(\"qor-link book=NOSUCH database=" + ARUNsampleCollection("LinuxDoc") + "\")]";
    _pump();
    EXPECT_EQ(-1, SXLDDEEXECUTECLIENTCOMMAND(m, book, missing.c_str()));
    EXPECT_NE(std::string::npos, reader.boxes().find("Couldn't open book NOSUCH in database"));
    EXPECT_EQ(1u, ARUNcount(ARUNmdiChildren(pid), "GUIDE"));
    EXPECT_EQ(3u, ARUNmdiChildren(pid).size()) << reader.children();

    SXLDDEDESTROYCLIENTCONV(m, book);
    EXPECT_TRUE(ARUNwaitUntil([&] { return _request(m, system, "Topics") == "System"; }, 3000));
    SXLDDEDESTROYCLIENTCONV(m, system);
    SXLDDEDESTROYMGR(m);
}

} // namespace
