// The naming dialog of a new annotation under Wine, from the language
// library: its initial state, typing a name enables OK, Enter answers with
// the name and access, Esc cancels; the hyperlink form opens two-way.
#include "app/annot/dlogannot.h"

#include <gtest/gtest.h>

#include <string>

#include "core/os.h"
#include "tests/app/annottest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"

namespace {

// Runs the naming dialog modally and checks what it shows and what it answers. A probe derived
// from the dialog copies control states into its own fields while the window exists, since the
// tests look at them only after run() has returned. Input comes from simulated keys or from
// messages a probe posts to its own window. The fixture supplies the context and the language
// library, and the answer is then read through results() and accessCode().
class NameProbe : public DlogCreateAnnot {
public:
    using DlogCreateAnnot::DlogCreateAnnot;
    std::string title, label;
    bool okEnabledAtStart = true, okEnabledAtEnd = false, publicChecked = false, twoWayChecked = false;
    INT_PTR onInitDialog(Pmsg m) override
    {
        // The base handler goes first, so the fields below record the dialog as it set itself up,
        // before a key or click has changed anything.
        INT_PTR r = DlogCreateAnnot::onInitDialog(m);
        title = TWINtext(m.hwnd);
        label = TWINtext(GetDlgItem(m.hwnd, DLOGANNOT_LABEL));
        okEnabledAtStart = IsWindowEnabled(GetDlgItem(m.hwnd, IDOK));
        publicChecked = TWINchecked(m.hwnd, DLOGANNOT_PUBLIC);
        twoWayChecked = TWINchecked(m.hwnd, DLOGANNOT_TWO_WAY);
        return r;
    }
    INT_PTR onCommand(Pmsg m) override
    {
        // The OK state is read before the base handler gets the command, because that call may end
        // the dialog.
        if (PmsgCommandId(m) == IDOK) {
            okEnabledAtEnd = IsWindowEnabled(GetDlgItem(m.hwnd, IDOK));
            TwinCapture cap;
            TWINcapture(m.hwnd, &cap); // kept as the screenshot when the test fails
        }
        return DlogCreateAnnot::onCommand(m);
    }
};

class CreateAnnotDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g.reset(ANNOTTESTcontext(&lib));
        ASSERT_TRUE(lib) << "the language library must be built";
    }
    void TearDown() override
    {
        // The context goes before the library that came with it is unloaded. TearDown also runs
        // after a failed SetUp, so lib may still be null.
        g.reset();
        if (lib) FreeLibrary(lib);
    }
    std::unique_ptr<Pg> g;
    HINSTANCE lib = nullptr;
};

TEST_F(CreateAnnotDialog, TypedNameAndAccessComeBackOnEnter)
{
    int status = -1;
    NameProbe d(&status, g.get(), nullptr, "Create New Note", "Name of note:", nullptr, 1, 0, 0);
    ASSERT_EQ(0, status);
    TwinModalGuard guard("note naming answered");
    TwinInput in;
    in.wait(300).key('B').key('U').key('D').key(VK_RETURN);
    in.start(300);
    INT_PTR r = d.run();
    in.join();
    EXPECT_EQ(1, r);
    EXPECT_EQ("Create New Note", d.title);
    EXPECT_EQ("Name of note:", d.label);
    EXPECT_FALSE(d.okEnabledAtStart);
    EXPECT_TRUE(d.okEnabledAtEnd);
    EXPECT_TRUE(d.publicChecked);
    char *name = nullptr;
    int16_t access = -1, direction = -1;
    EXPECT_EQ(0, d.results(&name, &access, &direction));
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("bud", name);
    EXPECT_EQ(DLOGANNOT_ACCESS_PUBLIC, access);
    EXPECT_EQ(0, direction);
    // Public gives 2 and private gives 1; a two-way link turns the sign, which is why the other
    // tests expect -1 and -2.
    EXPECT_EQ(2, d.accessCode());
    OSfree(name);
}

TEST_F(CreateAnnotDialog, HyperlinkOpensTwoWayAndEscCancels)
{
    NameProbe d(nullptr, g.get(), nullptr, nullptr, nullptr, "old name", 2, 1, 2);
    TwinModalGuard guard("hyperlink naming cancelled");
    TwinInput in;
    in.wait(300).key(VK_ESCAPE);
    in.start(300);
    INT_PTR r = d.run();
    in.join();
    EXPECT_EQ(2, r);
    EXPECT_EQ("Create New Hyperlink", d.title);
    EXPECT_TRUE(d.okEnabledAtStart); // the default name is there
    EXPECT_FALSE(d.publicChecked);
    EXPECT_TRUE(d.twoWayChecked);
    EXPECT_EQ(-1, d.accessCode()); // cancelled: the state it opened with, private and two-way
    // Starts as a non-null marker, so the check below proves that results() itself wrote null
    // after the cancel.
    char *name = (char *)1;
    d.results(&name, nullptr, nullptr);
    EXPECT_EQ(nullptr, name);
}

// A probe that names a link and clicks Two-Way, then OK.
class TwoWayProbe : public NameProbe {
public:
    using NameProbe::NameProbe;
    INT_PTR onInitDialog(Pmsg m) override
    {
        INT_PTR r = NameProbe::onInitDialog(m);
        SetDlgItemTextA(m.hwnd, DLOGANNOT_NAME, "back");
        // Both messages are posted, so they wait in the queue until this handler is done, and the
        // click is handled before OK. Sent directly, OK would arrive while the dialog was still
        // being initialised.
        PostMessageA(GetDlgItem(m.hwnd, DLOGANNOT_TWO_WAY), BM_CLICK, 0, 0);
        PostMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return r;
    }
};

TEST_F(CreateAnnotDialog, TwoWayAnswerNegatesTheAccessCode)
{
    TwoWayProbe d(nullptr, g.get(), nullptr, nullptr, nullptr, nullptr, 1, 1, 1);
    TwinModalGuard guard("hyperlink answered two-way");
    EXPECT_EQ(1, d.run());
    EXPECT_FALSE(d.twoWayChecked); // it opened one-way
    int16_t access = 0, direction = 0;
    char *name = nullptr;
    d.results(&name, &access, &direction);
    EXPECT_STREQ("back", name);
    EXPECT_EQ(DLOGANNOT_ACCESS_PUBLIC, access);
    EXPECT_EQ(2, direction);
    EXPECT_EQ(-2, d.accessCode());
    OSfree(name);
}

} // namespace
