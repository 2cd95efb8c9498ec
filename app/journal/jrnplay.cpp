// The journal's recorder and player.
#include "app/journal/jrnplay.h"

#include "core/assert.h"

// Drives recording and timed playback over the journal's entries, with the timer, buttons and
// display reached through the host. Commands change the playing and recording flags, and starting
// either mode first ends the other. A step moves the position, selects its row and raises the show
// event; playback repeats this, setting the timer anew after each step. Pausing leaves both flags
// set so that resuming can tell what to restart.
int32_t JournalPlayer::intervalMs()
{
    int32_t seconds = host_->intervalSeconds();
    if (seconds < 0) return JRN_DEFAULT_INTERVAL_MS;
    // An interval below one second would run the timer at the system's minimum.
    if (seconds < JRN_MIN_INTERVAL_S) seconds = JRN_MIN_INTERVAL_S;
    return seconds * 1000;
}

bool JournalPlayer::_setTimer()
{
    // Playback cannot go on without a timer, so a failure also clears the flag and releases the
    // Play button.
    if (host_->setTimer(intervalMs())) return true;
    playing = false;
    host_->setCheck(JRN_PLAY, false);
    return false;
}

int JournalPlayer::step(int kind, bool wrap)
{
    int32_t count = host_->entryCount();
    if (count < 1) {
        host_->beep();
        return JRN_NO_ENTRY;
    }
    if (kind == JRN_STEP_PREVIOUS) {
        if (position > 1) {
            position--;
        } else if (wrap) {
            position = count;
        } else {
            host_->beep();
            return JRN_NO_ENTRY;
        }
    } else if (kind == JRN_STEP_NEXT) {
        // With three entries, a step on from 3 goes to 1 when wrapping, and otherwise beeps and
        // leaves the position at 3. From position 0 it goes to entry 1.
        if (position + 1 <= count) {
            position++;
        } else if (wrap) {
            position = 1;
        } else {
            host_->beep();
            return JRN_NO_ENTRY;
        }
    }
    if (kind != JRN_STEP_CURRENT) host_->selectRow(position);
    host_->event(JRN_EVENT_SHOW, position);
    return 0;
}

void JournalPlayer::record(int kind)
{
    bool start = kind == 0 || (kind == 2 && host_->isChecked(JRN_RECORD));
    host_->setCheck(JRN_RECORD, start);
    if (start) {
        // The button's check state is already set by now, so a repeated start keeps it checked
        // without raising a second recording event.
        if (recording) return;
        if (playing) {
            host_->killTimer();
            play(false);
        }
        recording = true;
        host_->event(JRN_EVENT_RECORDING, 0);
        host_->showRecording(true);
        host_->enableJournalItem(JRN_CMD_STOP_RECORDING, true);
        host_->enableJournalItem(JRN_CMD_START_RECORDING, false);
        return;
    }
    recording = false;
    host_->event(JRN_EVENT_STOPPED, 0);
    host_->showRecording(false);
    host_->enableJournalItem(JRN_CMD_STOP_RECORDING, false);
    host_->enableJournalItem(JRN_CMD_START_RECORDING, true);
}

int JournalPlayer::play(bool on)
{
    // Stopping here does not touch the timer; callers with a timer running kill it first.
    if (!on) {
        host_->setCheck(JRN_PLAY, false);
        playing = false;
        return 0;
    }
    if (playing) return 0;
    if (recording) record(1);
    host_->setCheck(JRN_PLAY, true);
    playing = true;
    // The current entry is shown at once, and the first timer tick moves to the next one.
    step(JRN_STEP_CURRENT, repeat);
    if (position == host_->entryCount() && !repeat) {
        playing = false;
        host_->setCheck(JRN_PLAY, false);
        host_->beep();
        return JRN_NO_ENTRY;
    }
    return _setTimer() ? 0 : JRN_TIMER_FAILED;
}

int JournalPlayer::onTimer()
{
    if (!playing) return 0;
    // The timer is killed before the step and set again afterwards, so the interval counts from
    // the end of the step and a changed preference takes effect at the next tick.
    host_->killTimer();
    int stepped = step(JRN_STEP_NEXT, repeat);
    // Playback ends on showing the last entry, not one interval later: with three entries, the
    // tick that moves from 2 to 3 is the final one.
    bool atEnd = stepped == 0 && position == host_->entryCount() && !repeat;
    if (atEnd) host_->beep();
    if (stepped == JRN_NO_ENTRY || atEnd) {
        host_->setCheck(JRN_PLAY, false);
        playing = false;
        return 0;
    }
    return _setTimer() ? 0 : JRN_TIMER_FAILED;
}

void JournalPlayer::pause(bool on)
{
    if (on) {
        // The flags stay set while the timer and the display are suspended; the resuming branch
        // below reads them.
        if (playing) host_->killTimer();
        if (recording) {
            host_->event(JRN_EVENT_STOPPED, 0);
            host_->showRecording(false);
        }
        return;
    }
    if (playing) _setTimer();
    if (recording) {
        host_->event(JRN_EVENT_RECORDING, 0);
        host_->showRecording(true);
    }
}

void JournalPlayer::stop()
{
    host_->clearPressed(JRN_STOP);
    if (playing) {
        host_->killTimer();
        play(false);
    }
    if (recording) record(1);
}

void JournalPlayer::previousNext(int kind)
{
    host_->clearPressed(kind == JRN_STEP_PREVIOUS ? JRN_PREV : JRN_NEXT);
    // Stepping by hand ends both modes first, so neither the timer nor the recorder acts on the
    // position afterwards.
    if (recording) record(1);
    if (playing) {
        host_->killTimer();
        play(false);
    }
    step(kind, false);
}

int JournalPlayer::command(int id, int notification)
{
    switch (id) {
    case JRN_CMD_START_RECORDING:
    case JRN_RECORD:
        if (notification != JRN_NOTIFY_KILLFOCUS) record(0);
        return 0;
    case JRN_CMD_STOP_RECORDING:
    case JRN_STOP:
        stop();
        return 0;
    case JRN_CMD_SHOW:
        step(JRN_STEP_CURRENT, false);
        return 0;
    case JRN_CMD_NEXT:
    case JRN_NEXT:
        previousNext(JRN_STEP_NEXT);
        return 0;
    case JRN_CMD_PREVIOUS:
    case JRN_PREV:
        previousNext(JRN_STEP_PREVIOUS);
        return 0;
    case JRN_PLAY:
        play(true);
        return 0;
    case JRN_PAUSE:
    case JRN_REPEAT: {
        // Pause and Repeat are toggles: the new state is the opposite of the button's present
        // check state, whether or not anything is playing.
        bool checked = !host_->isChecked(id);
        host_->setCheck(id, checked);
        if (id == JRN_REPEAT) repeat = checked;
        else pause(checked);
        return 0;
    }
    default:
        return JRN_NOT_TAKEN;
    }
}
