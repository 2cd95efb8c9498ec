// The button bar window: a strip of picture buttons along one edge of the
// main frame. Its configurations, geometry and preference rules are the
// portable barcfg module's; this class loads the pictures, paints the faces,
// tracks a press and sends the frame the button's menu command.
#pragma once

#include <windows.h>

#include "app/buttonbar/barcfg.h"
#include "winframe/papp.h"

class Pcatalog;
class PrefStore;

enum { BAR_STRING_FIRST = 2301, BAR_STRING_LAST = 2337, BAR_STRING_CLASS = 2307 };

// Invariants: `configs[0..configCount)` hold read configurations; each
// button's face[] is NULL or an HBITMAP of the current style. `pressed` is -1
// unless a press holds the mouse capture.
class ButtonBar : public PbuttonBar {
public:
    Pcatalog *catalog = nullptr;
    PrefStore *store;
    BarConfig configs[BAR_CONFIGS_MAX] = {};
    int configCount = 0;
    int current = 0;
    BarGeometry geo = {};
    bool pressing = false;
    int pressed = -1;
    bool pressedDown = false;  // drawn pressed at the moment
    int onlyCommand = -1;
    HFONT font = nullptr;

    // Status 0, 1 (a table or the window is missing), 4, or addConfig's for the first one.
    ButtonBar(int *status, Pg *g, Pwin *frame, const char *config, PrefStore *store);
    ~ButtonBar() override;

    int32_t extent() override;
    int addConfig(int *status, const char *name) override;
    int selectConfig(int index) override;
    void setOnlyCommand(int command) override { onlyCommand = command; }
    // 0, or 60 without a settings store.
    int applyPreferences(bool force);
    int setPlacement(int placement);   // 0; 5 for placement 4
    void setStyle(int style);          // drops every cached face

    LRESULT onLButtonDown(Pmsg m) override;
    LRESULT onLButtonUp(Pmsg m) override;
    LRESULT onMouseMove(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onPrefMessage(Pmsg m) override;

    // The face of a button (made on first use), NULL when none can be made.
    HBITMAP face(BarButton *b, bool down);
    void drawButton(HDC dc, BarButton *b, bool down);
    BarButton *pressedButton();

private:
    void _dropFaces();
    bool _commandEnabled(int command);
};

// The maker the window framework calls for the frame's bar.
PbuttonBar *BUTTONBARmake(int *status, Pg *g, Pwin *frame, const char *config, void *settings);
