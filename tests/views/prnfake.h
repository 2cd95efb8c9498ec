// A print device of 300 dpi Letter paper that records what is drawn, for the
// printing tests: the formatter tests' fixed advance per character, ascent
// 3/4 and descent 1/4 of the font size.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/views/fmttest.h"
#include "views/prndev.h"

// What a recording device saw, in points (pixels divided back exactly: the
// device works at 300 dpi, and the log converts with the same factor).
struct DeviceLog {
    std::vector<std::string> calls;   // "startDoc", "page", "endPage", "endDoc", "text ...", "line ...", "image ..."
    int startDocAnswer = 1, endPageAnswer = 1, endDocAnswer = 1, startPageAnswer = 1;
    bool lines = true, bitmaps = true;
    const char *outputFile = nullptr;
    std::map<std::string, int32_t> pointsOf; // the font size each text was drawn in
};

// Fixed advance per character (the fake metrics of the formatter tests),
// ascent 3/4 and descent 1/4 of the font size, all in points scaled to pixels.
class RecordingDevice : public PrintDevice {
public:
    explicit RecordingDevice(DeviceLog *log) : log_(log) {}
    void caps(PrintCaps *c) override
    {
        *c = {2550, 3300, 300, 300, log_->lines, log_->bitmaps, log_->bitmaps};
    }
    int startDoc(const char *name, const char *outputFile) override
    {
        log_->calls.push_back(std::string("startDoc ") + name);
        log_->outputFile = outputFile;
        return log_->startDocAnswer;
    }
    int endDoc() override
    {
        log_->calls.push_back("endDoc");
        return log_->endDocAnswer;
    }
    int startPage() override
    {
        log_->calls.push_back("page");
        return log_->startPageAnswer;
    }
    int endPage() override
    {
        log_->calls.push_back("endPage");
        return log_->endPageAnswer;
    }
    bool setFont(const FontRequest &f) override
    {
        points_ = f.points;
        return true;
    }
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override
    {
        *ascent = _px(points_ * 3 / 4);
        *descent = _px(points_ - points_ * 3 / 4);
        *width = _px(text ? FakeMetrics::widthOf(std::string(text, (size_t)length)) : 6);
    }
    void setForeground(const char *) override {}
    void text(int32_t x, int32_t baseline, const char *text, int32_t length) override
    {
        log_->calls.push_back("text " + std::to_string(_pt(x)) + " " + std::to_string(_pt(baseline)) + " " +
                              std::string(text, (size_t)length));
        log_->pointsOf[std::string(text, (size_t)length)] = points_;
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override
    {
        log_->calls.push_back("line " + std::to_string(_pt(x0)) + " " + std::to_string(_pt(y0)) + " " +
                              std::to_string(_pt(x1)) + " " + std::to_string(_pt(y1)));
    }
    void image(ImageBuffer *, int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        log_->calls.push_back("image " + std::to_string(_pt(left)) + " " + std::to_string(_pt(top)) + " " +
                              std::to_string(_pt(width)) + " " + std::to_string(_pt(height)));
    }

private:
    // Points to 300-dpi pixels and back, rounding so that whole points survive.
    static int32_t _px(int32_t points) { return (points * 300 + 71) / 72; }
    static int32_t _pt(int32_t pixels) { return (pixels * 72 + 150) / 300; }
    DeviceLog *log_;
    int32_t points_ = 10;
};
