// The reader as scripts/run starts it (its INI, the sample collections),
// driven from outside as a user drives it: the collection window lists both
// sample collections and the books of the first with their editions; a query
// typed into the Find field gives the hit counts tools/bookquery gives; a
// click on the second collection shows its books.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/apprun.h"
#include "tests/support/testenv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A click on a list's row, as the mouse gives it.
void _clickRow(HWND list, int row)
{
    RECT r = {};
    SendMessageA(list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r);
    LPARAM at = MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}

class WalkCollection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(reader.start("walk-collection", "")) << "the reader did not start: see " << reader.scratch;
        ASSERT_TRUE(ARUNwaitUntil([&] { return (window = ARUNmdiChild(reader.pi.dwProcessId, "Collection")); }))
            << reader.children();
        // The collection list takes several rows at once; the book list one.
        for (HWND l : ARUNdescendants(window, "ListBox"))
            (GetWindowLongA(l, GWL_STYLE) & LBS_EXTENDEDSEL ? collections : books) = l;
        ASSERT_NE(nullptr, collections);
        ASSERT_NE(nullptr, books);
    }
    Rows rows(HWND list) { return ARUNcolumnRows(reader.pi.hProcess, list); }

    ArunReader reader;
    HWND window = nullptr, collections = nullptr, books = nullptr;
};

TEST_F(WalkCollection, BothCollectionsAndTheBooksOfTheFirstWithTheirEditions)
{
    EXPECT_EQ("Collection - LinuxDoc", ARUNtext(window));
    Rows colls = rows(collections);
    ASSERT_EQ(2u, colls.size());
    EXPECT_EQ("LinuxDoc", colls[0][0]);
    EXPECT_EQ(ARUNsampleCollection("LinuxDoc"), colls[0][7]);
    EXPECT_EQ("Manuals", colls[1][0]);
    Rows b = rows(books);
    ASSERT_EQ(3u, b.size());
    EXPECT_EQ("Example LinuxDoc Document", b[0][0]);
    EXPECT_EQ("EXAMPLE", b[0][7]);
    EXPECT_EQ("LinuxDoc-Tools User's Guide", b[1][0]);
    EXPECT_EQ("GUIDE", b[1][7]);
    EXPECT_EQ("LinuxDoc: Guide and Example", b[2][0]);
    EXPECT_EQ("LINUXDOC", b[2][7]);
    for (auto &row : b) {
        EXPECT_FALSE(row[2].empty()) << row[7] << ": no edition";
        EXPECT_EQ("", row[1]) << row[7]; // no hits before a search
    }
    // The rows are painted: the list holds text pixels, not only its background.
    std::vector<uint32_t> px = ARUNgrabWindow(books);
    ASSERT_FALSE(px.empty());
    size_t other = 0;
    for (uint32_t p : px) other += p != px[px.size() - 1];
    EXPECT_GT(other, 100u);

    // A click on the second collection shows its book.
    _clickRow(collections, 1);
    EXPECT_TRUE(ARUNwaitUntil([&] { return ARUNtext(window) == "Collection - Manuals"; }, 5000)) << ARUNtext(window);
    ASSERT_TRUE(ARUNwaitUntil([&] { return rows(books).size() == 1; }, 5000));
    EXPECT_EQ("MANPAGE", rows(books)[0][0]);
}

TEST_F(WalkCollection, ATypedSearchShowsTheHitCountsOfBookquery)
{
    std::vector<HWND> edits = ARUNdescendants(window, "Edit");
    HWND find = nullptr;
    std::string seen;
    for (HWND e : edits) {
        char cls[64] = "";
        GetClassNameA(GetParent(e), cls, sizeof cls);
        seen += std::string("[") + cls + (IsWindowVisible(e) ? " shown" : " hidden") + "]";
        if (IsWindowVisible(e) && lstrcmpiA(cls, "ComboBox") != 0) find = e;
    }
    ASSERT_NE(nullptr, find) << "no Find field among the edit controls " << seen;
    for (const char *query : {"sgml", "document"}) {
        SCOPED_TRACE(query);
        auto expected = ARUNbookqueryCounts(ARUNsampleCollection("LinuxDoc") + "\\LIBIDX", query);
        ASSERT_FALSE(expected.empty()) << "bookquery gave no counts";
        SetWindowTextA(find, "");
        // Typed with the collection window active: its letters go to the Find field.
        for (const char *c = query; *c; c++) PostMessageA(window, WM_CHAR, (WPARAM)(unsigned char)*c, 1);
        ASSERT_TRUE(ARUNwaitUntil([&] { return ARUNcontrolText(find) == query; }, 5000)) << ARUNcontrolText(find);
        PostMessageA(find, WM_CHAR, VK_RETURN, 1);
        ASSERT_TRUE(ARUNwaitUntil([&] { return ARUNcontrolText(find) == query && rows(books)[1][1] != ""; }, 10000))
            << seen << " field: " << ARUNcontrolText(find) << "; boxes: " << reader.boxes();
        for (auto &b : rows(books)) {
            if (b[7] == "LINUXDOC") EXPECT_EQ("-", b[1]); // not in the index's book list
            else EXPECT_EQ(expected.count(b[7]) ? expected[b[7]] : "0", b[1]) << b[7];
        }
    }
    // The frame's Collection, Clear Search drops the counts.
    reader.command(162);
    EXPECT_TRUE(ARUNwaitUntil([&] {
        for (auto &b : rows(books))
            if (b[1] != "") return false;
        return true;
    }, 5000));
    EXPECT_EQ("", reader.boxes());
}

} // namespace
