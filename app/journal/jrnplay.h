// The journal window's recorder and player: a tape recorder for visited
// places. Record, Prev, Play, Next, Stop, Pause and Repeat drive it; it steps
// through the journal's entries by hand or on a timer and asks for each entry
// it reaches to be shown. Portable: the window gives it a host with the
// timer, the beep, the buttons' check states and the frame's displays.
#pragma once

#include <cstdint>

// Controls and commands of the journal window.
enum {
    JRN_PREV = 600, JRN_PLAY = 601, JRN_NEXT = 602, JRN_STOP = 603, JRN_PAUSE = 604, JRN_REPEAT = 605,
    JRN_EXPAND = 606, JRN_RECORD = 607,
    JRN_CMD_START_RECORDING = 181, JRN_CMD_STOP_RECORDING = 182, JRN_CMD_SNAPSHOT = 183, JRN_CMD_SHOW = 184,
    JRN_CMD_NEXT = 185, JRN_CMD_PREVIOUS = 186,
    JRN_NOTIFY_KILLFOCUS = 7,    // a Record command with this code is ignored
    JRN_NOT_TAKEN = 81,          // a command the window does not take
    JRN_NO_ENTRY = 130,          // a step found no entry to go to
    JRN_TIMER_FAILED = 1,
    JRN_DEFAULT_INTERVAL_MS = 2000, // without a settings store
    JRN_MIN_INTERVAL_S = 1
};

// Kinds of JournalPlayer::step.
enum { JRN_STEP_PREVIOUS = 0, JRN_STEP_CURRENT = 1, JRN_STEP_NEXT = 2 };
// Events to the API.
// Event 4 is a menu command the window does not handle (a = its id), event 5
// a help request (a = the topic text).
enum { JRN_EVENT_RECORDING = 0, JRN_EVENT_STOPPED = 1, JRN_EVENT_SHOW = 2, JRN_EVENT_CLOSE = 3,
       JRN_EVENT_COMMAND = 4, JRN_EVENT_HELP = 5, JRN_EVENT_SNAPSHOT = 6 };

class JournalPlayerHost {
public:
    virtual ~JournalPlayerHost() {}
    virtual int32_t entryCount() = 0;
    virtual void beep() = 0;
    // The playback interval in seconds from the preferences; -1 without a settings store.
    virtual int32_t intervalSeconds() = 0;
    virtual bool setTimer(int32_t milliseconds) = 0;
    virtual void killTimer() = 0;
    virtual void setCheck(int button, bool checked) = 0;
    virtual bool isChecked(int button) = 0;
    virtual void clearPressed(int button) = 0;
    // An event to the API (the entry to show for JRN_EVENT_SHOW).
    virtual void event(int code, int32_t entry) = 0;
    // "RECORDING..." in the frame's status line, or nothing.
    virtual void showRecording(bool on) = 0;
    virtual void enableJournalItem(int command, bool enabled) = 0;
    // The entry list's row of the entry becomes its only selected row.
    virtual void selectRow(int32_t entry) = 0;
};

class JournalPlayer {
public:
    explicit JournalPlayer(JournalPlayerHost *host) : host_(host) {}

    // A command of the window's menu or buttons: 0 when taken, JRN_NOT_TAKEN otherwise.
    int command(int id, int notification);
    // 0, or JRN_NO_ENTRY after a beep.
    int step(int kind, bool wrap);
    // 0; JRN_NO_ENTRY when playback showed the last entry and ended; JRN_TIMER_FAILED.
    int play(bool on);
    int onTimer();
    void pause(bool on);
    // 0 start, 1 stop, 2 as the Record button's check state says.
    void record(int kind);
    void stop();
    void previousNext(int kind);
    // The interval the timer is set with.
    int32_t intervalMs();

    int32_t position = 1;   // the current entry, from 1; 0 after every entry was cut
    bool playing = false;   // also while paused
    bool recording = false; // also while paused
    bool repeat = false;

private:
    bool _setTimer();
    JournalPlayerHost *host_;
};
