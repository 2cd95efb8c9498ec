// The dialog that names a new annotation: its name, public or private access
// and, for a hyperlink, one-way or two-way. Made, run once and read by the
// book window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/dlog.h"

enum {
    DLOGANNOT_NAME = 101,
    DLOGANNOT_LABEL = 102,
    DLOGANNOT_PUBLIC = 103,
    DLOGANNOT_PRIVATE = 104,
    DLOGANNOT_ONE_WAY = 105,
    DLOGANNOT_TWO_WAY = 106
};
// Access answers.
enum { DLOGANNOT_ACCESS_NONE = 0, DLOGANNOT_ACCESS_PUBLIC = 1, DLOGANNOT_ACCESS_PRIVATE = 2 };

// Invariants: `answer` is NULL until OK ended the dialog; `direction` is 0
// unless `link` is set.
class DlogCreateAnnot : public DlogMgr {
public:
    char *caption = nullptr, *label = nullptr, *defaultName = nullptr; // copies, each may be NULL
    char *answer = nullptr;
    int16_t access;
    uint8_t link;
    int16_t direction; // 0 not a link, 1 one-way, 2 two-way

    // Copies the texts; status 4 when a copy fails.
    DlogCreateAnnot(int *status, Pg *g, HWND owner, const char *caption, const char *label,
                    const char *defaultName, int16_t access, uint8_t link, int16_t direction);
    ~DlogCreateAnnot() override;
    // 1 OK, 2 cancel; "CREATE_LINK" for a link, else "CREATE_ANNOT".
    INT_PTR run();
    // A copy of the name (the caller frees it; NULL without one), the access
    // and the direction (either may be NULL). 0.
    int results(char **name, int16_t *access, int16_t *direction);
    // The answer as the view's naming event takes it: 2 public, 1 private
    // (also when no access was chosen), negated for a two-way hyperlink.
    int16_t accessCode() const;

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
};
