// Stand-ins for the application's dialogs and button bar.
#include "tests/support/winfakes.h"

#include <cstring>
#include <new>

#include "winframe/pstatus.h"

// Records what the framework asks of its dialogs and button bar, so that tests can read it back.
// FAKEinstallMakers hands over three maker functions, and each builds a fake on request, fills in
// its fields and reports the planned status. The counters are static and nothing here resets them,
// so a test must clear them or compare with earlier values.
int FakeDialog::made, FakeDialog::shown, FakeDialog::deleted;
std::vector<std::string> FakeBar::known = {"default", "book", "collection", "journal"};

int FakeDialog::show()
{
    shown++;
    return result;
}

FakeDialog::~FakeDialog()
{
    deleted++;
}

int32_t FakeBar::extent()
{
    RECT r = {0, 0, 0, 0};
    if (hwnd) GetWindowRect(hwnd, &r);
    // One pixel less than the window measures: a top bar 28 pixels high reports 27.
    if (placement == PBAR_TOP || placement == PBAR_BOTTOM) return r.bottom - r.top - 1;
    if (placement == PBAR_LEFT || placement == PBAR_RIGHT) return r.right - r.left - 1;
    return 0;
}

int FakeBar::addConfig(int *status, const char *name)
{
    bool exists = false;
    // The name is tested before the comparison, since a string must not be compared with a null
    // pointer.
    for (const std::string &k : known) exists |= name && k == name;
    if (!name || !*name || !exists) {
        if (status) *status = PBAR_ERR_UNKNOWN;
        return -1;
    }
    // A name added before keeps its index. This comes ahead of the limit check, so a full bar
    // still finds its own configurations.
    for (size_t i = 0; i < configs.size(); i++)
        if (configs[i] == name) return (int)i;
    if (configs.size() >= PBAR_CONFIGS_MAX) {
        if (status) *status = PBAR_ERR_FULL;
        return -1;
    }
    configs.push_back(name);
    return (int)configs.size() - 1;
}

int FakeBar::selectConfig(int index)
{
    if (index < 0 || index >= (int)configs.size()) return PBAR_ERR_INDEX;
    current = index;
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    return P_OK;
}

// A planned failure does not stop a maker from building: the caller gets both an object and the
// failing status.
static int _fakeFail;
static FakeBar *_fakeLastBar;

static PappDialog *_fakeAbout(int *status, Pg *, HWND owner, bool splash, const char *name)
{
    FakeDialog *d = new (std::nothrow) FakeDialog;
    if (!d) return nullptr;
    FakeDialog::made++;
    d->splash = splash;
    d->name = name ? name : "";
    d->owner = owner;
    *status = _fakeFail;
    return d;
}

static PappDialog *_fakePrefs(int *status, Pg *, HWND parent, void *settings)
{
    FakeDialog *d = new (std::nothrow) FakeDialog;
    if (!d) return nullptr;
    FakeDialog::made++;
    d->owner = parent;
    d->settings = settings;
    *status = _fakeFail;
    return d;
}

static PbuttonBar *_fakeBar(int *status, Pg *g, Pwin *frame, const char *config, void *)
{
    FakeBar *b = new (std::nothrow) FakeBar(g, frame);
    if (!b) return nullptr;
    _fakeLastBar = b;
    int32_t fw = 0;
    if (frame && frame->hwnd) {
        RECT r;
        GetClientRect(frame->hwnd, &r);
        fw = r.right;
    }
    b->width = fw;
    b->height = b->thickness;
    // The bar becomes a real child window only when the frame has one. Its size must be set
    // before.
    if (frame && frame->hwnd) b->create("svnix_fakebar", "bar", WS_CHILD | WS_VISIBLE, nullptr, nullptr);
    int st = 0;
    b->addConfig(&st, config);
    *status = _fakeFail ? _fakeFail : st;
    return b;
}

void FAKEinstallMakers(int failWith)
{
    _fakeFail = failWith;
    _fakeLastBar = nullptr;
    PappMakers m = {_fakeAbout, _fakePrefs, _fakeBar};
    PappSetMakers(&m);
}

FakeBar *FAKElastBar(void)
{
    return _fakeLastBar;
}
