// The journal's recorder and player as a table of command and tick
// sequences over a recording host, and entries through the clipboard text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/journal/jrnclip.h"
#include "app/journal/jrnplay.h"
#include "bookstore/hist.h"

namespace {

// Records every call as a short word.
class FakePlayerHost : public JournalPlayerHost {
public:
    // These defaults are what the timer failure test runs with; the table test overwrites entries
    // and interval before it builds the player.
    int32_t entries = 3;
    int32_t interval = 3;
    bool timerWorks = true;
    std::vector<std::string> log;
    // Indexed by button id minus JRN_PREV, so the eight slots serve ids from JRN_PREV to JRN_PREV
    // + 7.
    bool checks[8] = {};

    int32_t entryCount() override { return entries; }
    void beep() override { log.push_back("beep"); }
    int32_t intervalSeconds() override { return interval; }
    bool setTimer(int32_t ms) override
    {
        log.push_back("timer " + std::to_string(ms));
        // The call is logged even when it reports failure, so a refused timer still leaves its
        // word in the log.
        return timerWorks;
    }
    void killTimer() override { log.push_back("kill"); }
    void setCheck(int button, bool on) override { checks[button - JRN_PREV] = on; }
    bool isChecked(int button) override { return checks[button - JRN_PREV]; }
    void clearPressed(int) override {}
    void event(int code, int32_t entry) override
    {
        // Only a show event logs its entry number; other codes log the code alone, as in "event
        // 0".
        log.push_back(code == JRN_EVENT_SHOW ? "show " + std::to_string(entry) : "event " + std::to_string(code));
    }
    void showRecording(bool on) override { log.push_back(on ? "rec on" : "rec off"); }
    void enableJournalItem(int, bool) override {}
    void selectRow(int32_t) override {}
};

using Log = std::vector<std::string>;

// "c<id>" a command, "t" a timer tick.
void _run(JournalPlayer &p, const std::vector<std::string> &inputs)
{
    // "c602" becomes command 602 with a notification code of 0. "t" calls onTimer directly, so no
    // real time passes and a tick arrives whether or not the log shows a running timer.
    for (const std::string &in : inputs) {
        if (in == "t") p.onTimer();
        else p.command(std::stoi(in.substr(1)), 0);
    }
}

TEST(JournalPlayer, CommandAndTickSequences)
{
    const std::string play = "c601", next = "c602", prev = "c600", stop = "c603", pause = "c604",
                      repeat = "c605", record = "c607";
    // Each row gives the host's state, the inputs, the exact log and the final state. In "play to
    // the end", play logs "show 1" and "timer 3000"; the first tick logs "kill", "show 2" and
    // "timer 3000"; the second logs "kill", "show 3" and "beep". The last entry starts no new
    // timer, so playing ends false at position 3. Intervals of 3, 0 and -1 give 3000, 1000 and
    // 2000 ms.
    struct Row {
        const char *name;
        // Positions count from 1, and an empty journal still keeps position 1.
        int32_t entries, position, interval;
        std::vector<std::string> inputs;
        Log log;
        bool playing, recording;
        int32_t finalPosition;
    } rows[] = {
        {"empty journal", 0, 1, 3, {play, "t"}, {"beep", "timer 3000", "kill", "beep"}, false, false, 1},
        {"play the last entry", 3, 3, 3, {play}, {"show 3", "beep"}, false, false, 3},
        {"play to the end", 3, 1, 3, {play, "t", "t"},
         {"show 1", "timer 3000", "kill", "show 2", "timer 3000", "kill", "show 3", "beep"}, false, false, 3},
        {"repeat wraps", 2, 2, 3, {repeat, play, "t"}, {"show 2", "timer 3000", "kill", "show 1", "timer 3000"},
         true, false, 1},
        {"record while playing stops playback", 3, 1, 3, {play, record},
         {"show 1", "timer 3000", "kill", "event 0", "rec on"}, false, true, 1},
        {"play while recording stops the recorder", 3, 1, 3, {record, play},
         {"event 0", "rec on", "event 1", "rec off", "show 1", "timer 3000"}, true, false, 1},
        {"pause while idle", 3, 1, 3, {pause}, {}, false, false, 1},
        {"pause and resume playback", 3, 1, 3, {play, pause, pause},
         {"show 1", "timer 3000", "kill", "timer 3000"}, true, false, 1},
        {"next never wraps", 3, 3, 3, {next, prev}, {"beep", "show 2"}, false, false, 2},
        {"stop ends both", 3, 1, 3, {play, stop}, {"show 1", "timer 3000", "kill"}, false, false, 1},
        {"an interval of 0 is one second", 3, 1, 0, {play}, {"show 1", "timer 1000"}, true, false, 1},
        {"no settings store", 3, 1, -1, {play}, {"show 1", "timer 2000"}, true, false, 1},
    };
    for (const Row &r : rows) {
        // Names the row in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(r.name);
        // A new host and player for each row, so no check mark, log word or recorder state carries
        // over.
        FakePlayerHost host;
        host.entries = r.entries;
        host.interval = r.interval;
        JournalPlayer p(&host);
        // Set after construction and before the inputs, because the first play shows the entry at
        // this position.
        p.position = r.position;
        _run(p, r.inputs);
        EXPECT_EQ(r.log, host.log);
        EXPECT_EQ(r.playing, p.playing);
        EXPECT_EQ(r.recording, p.recording);
        EXPECT_EQ(r.finalPosition, p.position);
    }
}

TEST(JournalPlayer, AFailedTimerEndsPlaybackAndCommandsOfOthersAreNotTaken)
{
    FakePlayerHost host;
    // The host refuses the timer, so playback that needs a further tick cannot go on.
    host.timerWorks = false;
    JournalPlayer p(&host);
    // A refused timer must undo the start: the error is returned, playing is false and the Play
    // button is no longer checked.
    EXPECT_EQ(JRN_TIMER_FAILED, p.play(true));
    EXPECT_FALSE(p.playing);
    EXPECT_FALSE(host.isChecked(JRN_PLAY));
    // The player answers an id outside its own commands with JRN_NOT_TAKEN, which differs from the
    // 0 of a command that was taken.
    EXPECT_EQ(JRN_NOT_TAKEN, p.command(103, 0));
    EXPECT_EQ(0, p.command(JRN_RECORD, JRN_NOTIFY_KILLFOCUS)); // taken, and nothing done
    EXPECT_FALSE(p.recording);
}

// ---- Clipboard -----------------------------------------------------------------

HistList *_journal()
{
    // The caller frees the list. Position 0 appends, so "Guide: Intro" is entry 1 and receives the
    // comment. The second title holds a quote, a line feed, a carriage return and an ampersand,
    // the characters that have to be written as references.
    HistList *list = HISTnew("j");
    HISTadd(list, 0, "Guide: Intro", 1, "", "GUIDE", 3, "fulltext", 1, 17, 1700000000);
    HISTadd(list, 0, "say \"hi\"\nand\r& more", 5, "VB", "EXAMPLE", -1, "toc", 2, 40, 42);
    HISTsetComment(list, 1, "first");
    return list;
}

TEST(JournalClipboard, LinesHoldTenPairsAndReadBackWhole)
{
    HistList *list = _journal();
    // Entry numbers count from 1 and are written in the order given. Line feeds in values become
    // &#10;, which keeps each entry on one line, and quotes become &#34;, so a value cannot end
    // early.
    std::string text = JRNCLIPwrite(list, {1, 2});
    EXPECT_EQ("title=\"Guide: Intro\" comment=\"first\" vbook=\"\" book=\"GUIDE\" view=\"fulltext\" genre=\"1\" "
              "rev=\"3\" vroot=\"1\" eid=\"17\" stamp=\"1700000000\"\n"
              "title=\"say &#34;hi&#34;&#10;and&#13;&#38; more\" comment=\"\" vbook=\"VB\" book=\"EXAMPLE\" "
              "view=\"toc\" genre=\"5\" rev=\"-1\" vroot=\"2\" eid=\"40\" stamp=\"42\"\n",
              text);
    // Reading turns the references back, so the second title must equal the one that went into the
    // list, and the revision of -1 must keep its sign.
    std::vector<JournalLine> lines = JRNCLIPread(text.c_str());
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("say \"hi\"\nand\r& more", lines[1].title);
    EXPECT_EQ("", lines[1].comment);
    EXPECT_EQ(-1, lines[1].revision);
    EXPECT_EQ(40, lines[1].element);
    EXPECT_EQ(1700000000, lines[0].stamp);
    // A plain value without references reads as it stands; a last line
    // without its line feed counts.
    std::vector<JournalLine> plain = JRNCLIPread("title=\"a & b\" eid=\"9\"");
    // Keys may be missing: this line has only two of the ten pairs and still gives an entry.
    ASSERT_EQ(1u, plain.size());
    EXPECT_EQ("a & b", plain[0].title);
    EXPECT_EQ(9, plain[0].element);
    HISTfree(list);
}

TEST(JournalClipboard, PasteKeepsTheCopiedOrder)
{
    // The journal is one, two, three and entries 1 and 2 are copied. At position 3 they go between
    // two and three; at position 1 they go in front of everything. Both come out as one, two, one,
    // two, three, while position 0 puts the copies last.
    struct {
        int32_t position;
        std::vector<std::string> titles;
    } rows[] = {
        {0, {"one", "two", "three", "one", "two"}}, // appended in order
        {1, {"one", "two", "one", "two", "three"}}, // in front of the first
        {3, {"one", "two", "one", "two", "three"}}, // in front of the third
    };
    for (const auto &r : rows) {
        HistList *list = HISTnew("j");
        for (const char *t : {"one", "two", "three"}) HISTadd(list, 0, t, 1, "", "B", 0, "v", 1, 1, 0);
        // The text is made before the paste, so the entries the paste adds cannot change what is
        // copied.
        std::string text = JRNCLIPwrite(list, {1, 2});
        // The paste returns the number of entries it added.
        EXPECT_EQ(2, JRNCLIPpaste(list, r.position, JRNCLIPread(text.c_str())));
        std::vector<std::string> titles;
        for (int32_t n = 1; n <= HISTcount(list); n++) titles.push_back(HISTgetTitle(list, n));
        EXPECT_EQ(r.titles, titles) << r.position;
        HISTfree(list);
    }
}

TEST(JournalClipboard, RowTexts)
{
    // The part before the colon becomes the book text and the rest the reference, with its leading
    // space kept. Without a colon the book's own name is used and the whole title is the
    // reference. In the third row the line breaks right after the colon vanish, the inner one
    // becomes a space and the closing CR LF becomes a single space.
    struct {
        const char *title, *book;
        const char *wantBook, *wantReference;
    } rows[] = {
        {"Chapter 2: Setting up", "GUIDE", "Chapter 2", " Setting up"},
        {"No colon here", "GUIDE", "GUIDE", "No colon here"},
        {"B:\n\nline one\nline two\r\n", "X", "B", "line one line two "},
    };
    for (const auto &r : rows) {
        std::string book, reference;
        JRNCLIProwTexts(r.title, r.book, book, reference);
        EXPECT_EQ(r.wantBook, book) << r.title;
        EXPECT_EQ(r.wantReference, reference) << r.title;
    }
    std::string book, reference;
    JRNCLIProwTexts((std::string(80, 'b') + ":x").c_str(), "", book, reference);
    // A book text of 80 characters is cut to 63.
    EXPECT_EQ(63u, book.size());
}

} // namespace
