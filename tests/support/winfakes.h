// Stand-ins for the application's about box, Preferences dialog and button
// bar, for window tests of the framework before (or without) the real ones.
// The bar is a real child window of its frame.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "winframe/papp.h"

// A dialog that records how it was made and shown; show() returns `result`.
class FakeDialog : public PappDialog {
public:
    static int made, shown, deleted;
    bool splash = false;
    std::string name;       // the application name given to an about box
    void *settings = nullptr;
    HWND owner = nullptr;
    int result = 0;
    int show() override;
    ~FakeDialog() override;
};

// A button bar of `thickness` pixels across the frame. Configuration names
// in `known` exist; the first configuration is the one the bar was made with.
class FakeBar : public PbuttonBar {
public:
    static std::vector<std::string> known;
    std::vector<std::string> configs;
    int current = 0;
    int32_t thickness = 28;
    FakeBar(Pg *g, Pwin *frame) : PbuttonBar(g, frame) {}
    int32_t extent() override;
    int addConfig(int *status, const char *name) override;
    int selectConfig(int index) override;
};

// Installs makers of the three fakes (a status to fail with: 0 for none).
void FAKEinstallMakers(int failWith = 0);
// The bar the bar maker made last, NULL before.
FakeBar *FAKElastBar(void);
