// The reader's DDE service end to end: the real appsvnix.exe serves "SVNIX"
// for a fixture collection, and this program talks to it as a plain DDEML
// client (ANSI, and wide). The reader's own client functions run against
// ddepeer.exe, a server made of DDEML alone.
#include <windows.h>

#include <ddeml.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/dde/sxldde.h"
#include "bookstore/idxw.h"
#include "core/os.h"
#include "tests/support/apprun.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

bool _exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HDDEDATA CALLBACK _clientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// A DDEML client instance, ANSI or wide.
class Client {
public:
    explicit Client(bool wide = false) : wide_(wide)
    {
        UINT r = wide ? DdeInitializeW(&id_, _clientCallback, APPCMD_CLIENTONLY, 0)
                      : DdeInitializeA(&id_, _clientCallback, APPCMD_CLIENTONLY, 0);
        EXPECT_EQ((UINT)DMLERR_NO_ERROR, r);
    }
    ~Client()
    {
        for (HCONV c : open_) DdeDisconnect(c);
        DdeUninitialize(id_);
    }
    HSZ hsz(const std::string &s)
    {
        if (!wide_) return DdeCreateStringHandleA(id_, s.c_str(), CP_WINANSI);
        std::wstring w(s.begin(), s.end());
        return DdeCreateStringHandleW(id_, w.c_str(), CP_WINUNICODE);
    }
    HCONV connect(const std::string &topic, const std::string &service = "SVNIX")
    {
        HSZ s = hsz(service), t = hsz(topic);
        HCONV c = DdeConnect(id_, s, t, nullptr);
        DdeFreeStringHandle(id_, s);
        DdeFreeStringHandle(id_, t);
        if (c) open_.push_back(c);
        return c;
    }
    void disconnect(HCONV c)
    {
        DdeDisconnect(c);
        for (size_t i = 0; i < open_.size(); i++)
            if (open_[i] == c) open_.erase(open_.begin() + (long)i);
    }
    // The reply's text, "<none>" when the server gave no data.
    std::string request(HCONV c, const std::string &item, UINT format = CF_TEXT)
    {
        std::string reply = _request(c, item, format);
        if (reply != "<none>") return reply;
        // Wine's DDEML now and then answers a request with a stray
        // acknowledgement ahead of its data (seen with a server made of
        // DDEML alone too): the same request once more, after the queue is
        // served, gets the data that came late.
        Sleep(50);
        return _request(c, item, format);
    }
    // True when the server acknowledged the command.
    bool execute(HCONV c, const std::string &command, DWORD timeout = 10000)
    {
        _pump();
        DWORD result = 0;
        HDDEDATA d = DdeClientTransaction((LPBYTE)command.c_str(), (DWORD)command.size() + 1, c, nullptr, CF_TEXT,
                                          XTYP_EXECUTE, timeout, &result);
        return d && (LOWORD(result) & DDE_FACK);
    }

private:
    std::string _request(HCONV c, const std::string &item, UINT format)
    {
        _pump();
        HSZ i = hsz(item);
        HDDEDATA d = DdeClientTransaction(nullptr, 0, c, i, format, XTYP_REQUEST, 10000, nullptr);
        DdeFreeStringHandle(id_, i);
        if (!d) return "<none>";
        return ARUNddeText(d);
    }
    // Under Wine a synchronous transaction leaves the partner's last
    // acknowledgement queued: it must be dispatched before the next one, or
    // every later reply comes one transaction late.
    static void _pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    bool wide_;
    DWORD id_ = 0;
    std::vector<HCONV> open_;
};

// The reader, started once for the tests of this program on a fixture
// collection holding GUIDE.
class DdeReader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch_ = TESTscratchDir("dde-reader");
        collection_ = TESTjoin(scratch_, "coll");
        CreateDirectoryA(collection_.c_str(), nullptr);
        // Elements: 1 GUIDE, 2 SEC, 3 T, 4 "Intro", 5 P, 6 "Some text", 7 SEC "two"; indexed, so that
        // links find elements by an attribute value.
        ASSERT_TRUE(BOOKTESTwrite(collection_, "GUIDE",
                                  "<GUIDE><SEC><T>Intro</><P>Some text</></><SEC id=two><T>Second</>"
                                  "<P>Other words here</></></>"));
        ASSERT_TRUE(IDXWbuildBook(collection_.c_str(), "GUIDE"));
        std::string ini = TESTjoin(scratch_, "sorvanix.ini");
        TESTwriteFile(ini, "[svnix]\r\nDATA_DIR=" + TESTsourcePath("sample/data") + "\r\nCOLLECTION=" +
                               collection_ + "\r\nPRIVATE_DIR=" + TESTjoin(scratch_, "private") +
                               "\r\nPUBLIC_DIR=" + TESTjoin(scratch_, "public") + "\r\nLOCALE=ENU\r\n");
        running_ = ARUNlaunch(scratch_, "appsvnix.exe", "-ini " + ini, &reader_);
    }
    static void TearDownTestSuite()
    {
        if (running_) ARUNfinish(&reader_, 100);
        running_ = false;
    }
    void SetUp() override { ASSERT_TRUE(running_) << "the reader did not start: see " << scratch_; }
    std::string boxes() { return TESTreadFile(TESTjoin(scratch_, "boxes.log")); }

    static std::string scratch_, collection_;
    static PROCESS_INFORMATION reader_;
    static bool running_;
};
std::string DdeReader::scratch_, DdeReader::collection_;
PROCESS_INFORMATION DdeReader::reader_;
bool DdeReader::running_ = false;

TEST_F(DdeReader, SystemTopicAnswersItsItemsInTextOnly)
{
    Client client;
    HCONV system = client.connect("System");
    ASSERT_NE(nullptr, system) << "boxes: " << boxes();
    EXPECT_EQ("System", client.request(system, "Topics"));
    EXPECT_EQ("Topics\tSysItems\tFormats\tHelp\tStatus", client.request(system, "SysItems"));
    EXPECT_EQ("TEXT", client.request(system, "Formats"));
    EXPECT_EQ("Sorvanix 2.2 DDE server for Windows (64-bit)", client.request(system, "Help"));
    EXPECT_EQ("Ready", client.request(system, "Status"));
    EXPECT_EQ("<none>", client.request(system, "Status", CF_UNICODETEXT));
    EXPECT_EQ("<none>", client.request(system, "qor-eval(\"1\")")); // System answers only its own items
}

TEST_F(DdeReader, BookTopicsOpenTheBookAndEvaluateInIt)
{
    Client client;
    std::string topic = "book(GUIDE," + collection_ + ")";
    HCONV book = client.connect(topic);
    ASSERT_NE(nullptr, book);
    HCONV system = client.connect("System");
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(topic + "\tSystem", client.request(system, "Topics"));
    EXPECT_EQ("hello", client.request(book, "qor-eval(\"hello\")"));
    EXPECT_EQ("GUIDE", client.request(book, "qor-eval(\"BOOKNAME()\")"));
    EXPECT_EQ("<none>", client.request(book, "Topics")); // no items of its own

    // A second conversation on the topic shares it; the topic goes with the last.
    Client second;
    HCONV again = second.connect(topic);
    ASSERT_NE(nullptr, again);
    client.disconnect(book);
    EXPECT_EQ(topic + "\tSystem", client.request(system, "Topics"));
    second.disconnect(again);
    EXPECT_EQ("System", client.request(system, "Topics"));

    // A topic without a book answers the expression itself.
    HCONV plain = client.connect("x()");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ("BOOKNAME()", client.request(plain, "qor-eval(\"BOOKNAME()\")"));
}

TEST_F(DdeReader, TopicsThatAreNoBookCallAreRefused)
{
    Client client;
    EXPECT_EQ(nullptr, client.connect("book(GUIDE)"));
    EXPECT_EQ(nullptr, client.connect("nonsense"));
    EXPECT_EQ(nullptr, client.connect("book(NOSUCH," + collection_ + ")"));
    Client wide(true);
    HCONV system = wide.connect("System");
    ASSERT_NE(nullptr, system); // a wide client's context is accepted
    EXPECT_EQ("Ready", wide.request(system, "Status"));
}

TEST_F(DdeReader, ExecutesRunOnlyTheCommandWordsOfTheService)
{
    Client client;
    HCONV system = client.connect("System");
    ASSERT_NE(nullptr, system);
    // Launching a program is not a DDE command: refused, nothing started.
    std::string marker = TESTjoin(scratch_, "launched.txt");
    EXPECT_FALSE(client.execute(system, "[qor-script(\"qor-launch cmd=cmd.exe /c echo x > " + marker + "\")]"));
    Sleep(500);
    EXPECT_FALSE(_exists(marker));
    // A command longer than the service takes is refused whole.
    std::string longCommand = "[qor-script(\"qor-link book=GUIDE database=" + std::string(1500, 'x') + "\")]";
    EXPECT_FALSE(client.execute(system, longCommand));
    EXPECT_EQ(std::string::npos, boxes().find("xxxxxxxx")); // it did not run
    // A link to a book that does not exist shows its box and is not acknowledged.
    EXPECT_FALSE(client.execute(system, "[qor-script(\"qor-link book=NOSUCH database=" + collection_ + "\")]"));
    EXPECT_NE(std::string::npos, boxes().find("SXLDDE Execute Error|Couldn't open book NOSUCH in database"));
}

TEST_F(DdeReader, LinksOnABookTopicOpenABookWindow)
{
    Client client;
    HCONV book = client.connect("book(GUIDE," + collection_ + ")");
    ASSERT_NE(nullptr, book);
    size_t before = ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "GUIDE");
    EXPECT_TRUE(client.execute(book, "[qor-script(\"qor-link target=3\")]")) << "boxes: " << boxes();
    std::vector<std::string> titles = ARUNmdiChildren(reader_.dwProcessId);
    std::string all;
    for (const std::string &t : titles) all += "[" + t + "]";
    EXPECT_EQ(before + 1, ARUNcount(titles, "GUIDE")) << "MDI children: " << all;

    // The first of two calls names a missing book: its box, no
    // acknowledgement, and the second call does not run.
    std::string missing = "qor-link book=NOSUCH2 database=" + collection_;
    EXPECT_FALSE(client.execute(book, "[qor-script(\"" + missing + "\")][qor-script(\"qor-link target=3\")]"));
    EXPECT_NE(std::string::npos, boxes().find("Couldn't open book NOSUCH2 in database"));
    EXPECT_EQ(before + 1, ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "GUIDE"));
}

TEST_F(DdeReader, GraphicCommandsOpenAFrameTitledByTheCommand)
{
    std::string picture = TESTjoin(scratch_, "fig.ppm");
    std::string bytes = "P6\n8 6\n255\n" + std::string(8 * 6 * 3, '\x40');
    ASSERT_TRUE(TESTwriteFile(picture, bytes));
    Client client;
    HCONV system = client.connect("System");
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(0u, ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "Fig T"));
    EXPECT_TRUE(client.execute(system, "[qor-script(\"qor-raster filename=" + picture + " title='Fig T'\")]"))
        << "boxes: " << boxes();
    EXPECT_EQ(1u, ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "Fig T"));
    // A file that is no picture: the command's box, no acknowledgement, no frame left.
    std::string bad = TESTjoin(scratch_, "notapicture.ppm");
    ASSERT_TRUE(TESTwriteFile(bad, "not a picture"));
    EXPECT_FALSE(client.execute(system, "[qor-script(\"qor-raster filename=" + bad + " title=Bad\")]"));
    EXPECT_NE(std::string::npos, boxes().find("Couldn't find graphic in file"));
    EXPECT_EQ(0u, ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "Bad"));
}

// A link to the active window goes to the view the last link showed (the
// book's active view) instead of opening another window.
TEST_F(DdeReader, LinksToTheActiveWindowReuseTheActiveView)
{
    Client client;
    HCONV book = client.connect("book(GUIDE," + collection_ + ")");
    ASSERT_NE(nullptr, book);
    ASSERT_TRUE(client.execute(book, "[qor-script(\"qor-link target=3\")]")) << "boxes: " << boxes();
    size_t shown = ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "GUIDE");
    EXPECT_TRUE(client.execute(book, "[qor-script(\"qor-link target=7 window=active\")]")) << "boxes: " << boxes();
    EXPECT_EQ(shown, ARUNcount(ARUNmdiChildren(reader_.dwProcessId), "GUIDE"));
}

// A link's root given by an attribute value is found through the book's
// full-text index: its window shows what a link to the element's number
// shows, and a value no element has shows the whole book. The windows are
// placed alike and read back from the screen.
TEST_F(DdeReader, LinksFindTheirRootByAnAttributeValue)
{
    Client client;
    HCONV book = client.connect("book(GUIDE," + collection_ + ")");
    ASSERT_NE(nullptr, book);
    struct Walk {
        DWORD pid;
        std::vector<HWND> children;
    };
    auto children = [this] {
        Walk walk = {reader_.dwProcessId, {}};
        EnumWindows(
            [](HWND top, LPARAM data) -> BOOL {
                DWORD pid = 0;
                GetWindowThreadProcessId(top, &pid);
                if (pid != ((Walk *)data)->pid) return TRUE;
                EnumChildWindows(
                    top,
                    [](HWND child, LPARAM data) -> BOOL {
                        char cls[64] = "";
                        GetClassNameA(GetParent(child), cls, sizeof cls);
                        if (lstrcmpiA(cls, "MDIClient") == 0) ((Walk *)data)->children.push_back(child);
                        return TRUE;
                    },
                    data);
                return TRUE;
            },
            (LPARAM)&walk);
        return walk.children;
    };
    // The new window of a link, moved to the MDI client's corner at one size.
    auto open = [&](const std::string &link) -> HWND {
        std::vector<HWND> before = children();
        if (!client.execute(book, "[qor-script(\"" + link + "\")]")) return nullptr;
        for (HWND w : children())
            if (std::find(before.begin(), before.end(), w) == before.end()) {
                MoveWindow(w, 0, 0, 420, 300, TRUE);
                Sleep(1500);
                return w;
            }
        return nullptr;
    };
    // The text's corner of the window as the screen shows it (clear of the
    // scroll bar and of the frames earlier tests left on the screen).
    auto shot = [](HWND w) {
        RECT r = {0, 0, 340, 120};
        POINT at = {0, 0};
        ClientToScreen(w, &at);
        std::vector<uint32_t> pixels((size_t)r.right * r.bottom);
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof bi.bmiHeader, r.right, -r.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, r.right, r.bottom, screen, at.x, at.y, SRCCOPY);
        GdiFlush();
        if (bits) memcpy(pixels.data(), bits, pixels.size() * 4);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return pixels;
    };
    HWND byNumber = open("qor-link root=7");
    ASSERT_NE(nullptr, byNumber) << "boxes: " << boxes();
    std::vector<uint32_t> number = shot(byNumber);
    HWND byValue = open("qor-link rname=id rvalue=two");
    ASSERT_NE(nullptr, byValue) << "boxes: " << boxes();
    std::vector<uint32_t> value = shot(byValue);
    HWND missing = open("qor-link rname=id rvalue=nosuch");
    ASSERT_NE(nullptr, missing) << "boxes: " << boxes();
    std::vector<uint32_t> whole = shot(missing);

    ASSERT_FALSE(number.empty());
    EXPECT_NE(std::count(number.begin(), number.end(), number[0]), (long)number.size()) << "a blank window";
    EXPECT_TRUE(value == number) << "the root found by its id differs from the root by number";
    EXPECT_FALSE(whole == number) << "a value no element has did not show the whole book";
    EXPECT_EQ(std::string::npos, boxes().find("full-text index")) << boxes();
}

// Runs last: the quit ends the reader.
TEST_F(DdeReader, ZQuitEndsTheReaderWithoutAnAcknowledgement)
{
    {
        Client client;
        HCONV system = client.connect("System");
        ASSERT_NE(nullptr, system);
        EXPECT_FALSE(client.execute(system, "[qor-script(\"qor-quit\")]", 3000));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reader_.hProcess, 10000));
}

TEST(DdeClientSide, TheReadersClientFunctionsAgainstAPlainServer)
{
    std::string scratch = TESTscratchDir("dde-peer");
    PROCESS_INFORMATION peer = {};
    ASSERT_TRUE(ARUNlaunch(scratch, "ddepeer.exe", "PEER DATA answer \"served text\" " + TESTjoin(scratch, "ready"),
                        &peer));
    _SXLDDEMGR *m = SXLDDENEWMGR(GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, SXLDDENEWCLIENTCONV(m, "PEER", "OTHER"));
    HCONV c = SXLDDENEWCLIENTCONV(m, "PEER", "DATA");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1, SXLDDEINQCLIENTCONVCOUNT(m));
    HDDEDATA d = SXLDDEREQUESTCLIENTITEM(m, c, "answer");
    ASSERT_NE(nullptr, d);
    char text[64] = "";
    DdeGetData(d, (LPBYTE)text, sizeof text - 1, 0);
    DdeFreeDataHandle(d);
    EXPECT_STREQ("served text", text);
    for (int k = 0; k < 3; k++) {
        Client probe;
        HCONV pc = probe.connect("DATA", "PEER");
        EXPECT_EQ("served text", probe.request(pc, "answer")) << k;
        EXPECT_EQ("served text", probe.request(pc, "answer")) << k;
        EXPECT_EQ("<none>", probe.request(pc, "other")) << k;
        EXPECT_EQ("served text", probe.request(pc, "answer")) << k;
    }
    EXPECT_EQ(-1, SXLDDEEXECUTECLIENTCOMMAND(m, c, "anything"));
    SXLDDEEXECUTECLIENTCOMMAND(m, c, "quit");
    SXLDDEDESTROYCLIENTCONV(m, c);
    EXPECT_EQ(0, SXLDDEINQCLIENTCONVCOUNT(m));
    SXLDDEDESTROYMGR(m);
    EXPECT_EQ(0, ARUNfinish(&peer, 10000));
}

TEST(DdeManager, TopicsCountTheirConversationsAndServicesRegisterOnce)
{
    _SXLDDEMGR *m = SXLDDENEWMGR(GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, SXLDDENEWMGR(nullptr));
    HSZ topic = DdeCreateStringHandleA(SXLDDEINQMGRIDINST(m), "book(X,Y)", CP_WINANSI);
    EXPECT_EQ(-1, SXLDDEISSERVERTOPICDEFINED(m, topic));
    EXPECT_EQ(0, SXLDDEOPENSERVERTOPIC(m, topic, 77));
    EXPECT_EQ(0, SXLDDEOPENSERVERTOPIC(m, topic, 88)); // existing: the data stays
    EXPECT_EQ(77, SXLDDEINQSERVERTOPICBOOK(m, topic));
    EXPECT_EQ(1, SXLDDECLOSESERVERTOPIC(m, topic));
    EXPECT_EQ(0, SXLDDEISSERVERTOPICDEFINED(m, topic));
    EXPECT_EQ(0, SXLDDECLOSESERVERTOPIC(m, topic));
    EXPECT_EQ(-1, SXLDDEISSERVERTOPICDEFINED(m, topic));
    EXPECT_EQ(-1, SXLDDECLOSESERVERTOPIC(m, topic));
    DdeFreeStringHandle(SXLDDEINQMGRIDINST(m), topic);

    _SXLCONTEXT *fake = (_SXLCONTEXT *)&m; // stored, never used by the registration
    EXPECT_EQ(-1, SXLDDEOPENSERVICE(m, nullptr, "TESTSVC"));
    EXPECT_EQ(0, SXLDDEOPENSERVICE(m, fake, "TESTSVC"));
    EXPECT_EQ(-1, SXLDDEOPENSERVICE(m, fake, "TESTSVC2"));
    EXPECT_EQ(fake, SXLDDEINQMGRCONTEXT(m));
    EXPECT_EQ(0, SXLDDECLOSEALLSERVICES(m));
    SXLDDEDESTROYMGR(m);
    EXPECT_EQ(0u, SXLDDEINQMGRIDINST(nullptr));
    EXPECT_EQ(nullptr, SXLDDEINQMGRCONTEXT(nullptr));
}

} // namespace
