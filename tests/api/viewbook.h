// Panes, a book window, an annotation host and a journal window that do nothing, for the view tests to record
// what they need, and the book the view tests open: book "b" of an outline in a scratch
// database, with the stylesheets fulltext.V, other.V, toc.TV and second.TV
// all of one text, opened in a server context.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/sxl.h"
#include "api/sxlannothost.h"
#include "api/sxlhist.h"
#include "api/sxlview.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

struct ViewBook {
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    // Fails the test (fatally) when something cannot be made.
    void open(const char *scratch, const char *outline, const char *sheet)
    {
        // A failed ASSERT returns from open() alone, not from the calling test. The caller has to
        // check HasFatalFailure() before using ctx or book, which may still be null.
        dir = TESTscratchDir(scratch);
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        ASSERT_TRUE(BOOKTESTwrite(db, "b", outline));
        // The sheets live inside the book's own directory: db/BOOKS/b/STYLES under the scratch
        // directory.
        std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "STYLES");
        ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
        for (const char *f : {"fulltext.V", "other.V", "toc.TV", "second.TV"})
            ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), sheet));
        // The p and q directories are just named here; this function does not create them.
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_NE(nullptr, book);
    }
};

// A journal window that takes every entry and does nothing.
class NullJournal : public SxlJournal {
public:
    // Returning true tells the caller that the entry was taken, although nothing is kept.
    bool recordEntry(const char *, int16_t, const char *, const char *, int16_t, const char *, int32_t, int32_t,
                     int64_t) override
    {
        return true;
    }
    void show() override {}
    void hide() override {}
    void toTop() override {}
    int newJournal() override { return 0; }
    int openJournal() override { return 0; }
    void errorBox(int, const FmtArg *, int) override {}
    void setCloseHandler(void (*)(SxlJournal *, intptr_t), intptr_t) override {}
};

class NullTextPane : public SxlTextPane {
public:
    // The object's own address serves as a handle: non-null and different for each live pane, but
    // no real window, so it must not reach a Win32 call.
    HWND window() override { return (HWND)this; }
    bool setBook(EtBook *, Eid, StyleSheet *, _SXLVIEW *) override { return true; }
    bool reset(Eid, StyleSheet *, bool) override { return true; }
    void redraw() override {}
    void rebuild() override {}
    void scrollTo(Eid, bool, bool) override {}
    void show() override {}
    void hide() override {}
    void toTop() override {}
    void setActive(int) override {}
    void startWait() override {}
    void endWait() override {}
    void removeScrollBars() override {}
    void pageUp() override {}
    void pageDown() override {}
    void lineUp() override {}
    void lineDown() override {}
    int setInputMode(int) override { return 0; }
    // Returns false and leaves all four out parameters unwritten, so a caller must not read them
    // afterwards.
    bool getSelection(Eid *, int32_t *, Eid *, int32_t *) override { return false; }
    bool setSelection(Eid, int32_t, Eid, int32_t) override { return false; }
    int copy(int) override { return -1; }
    void setCopyFormat(int) override {}
    void setAnnotations(AnnotSet *) override {}
};

class NullTocPane : public SxlTocPane {
public:
    HWND window() override { return (HWND)this; }
    bool setBook(EtBook *, Eid, const char *, StyleSheet *, _SXLVIEW *) override { return true; }
    // Returns int 0, where the text pane's reset returns bool true; keep the two apart when
    // overriding either.
    int reset(EtBook *, Eid, const char *, StyleSheet *) override { return 0; }
    void setCurrentElement(Eid) override {}
    void show() override {}
    void hide() override {}
    void setActive(int) override {}
};

class NullBookWindow : public SxlBookWindow {
public:
    // Not owned: null until setView is called, and never deleted here.
    _SXLVIEW *v = nullptr;
    HWND window() override { return (HWND)this; }
    // Accepts the panes without storing them, so their lifetime stays entirely with the caller.
    bool setPanes(SxlTocPane *, SxlTextPane *) override { return true; }
    bool setSinglePane(SxlTocPane *, SxlTextPane *) override { return true; }
    void forgetPanes() override {}
    bool initMenus(int, const char *, const char *, const char *) override { return true; }
    void setStyleChoices(int, Ilist *) override {}
    void setPrintStyleChoices(Ilist *) override {}
    void setHasHits(bool) override {}
    void enableCopy(bool) override {}
    void enableGoBack(bool) override {}
    void addAnnotationKind(int16_t, const char *, intptr_t) override {}
    void enableAnnotationKind(int, bool) override {}
    // Kept so that view() can lead from the window back to its view; passing null clears it.
    void setView(_SXLVIEW *view) override { v = view; }
    _SXLVIEW *view() override { return v; }
    void setOption(int) override {}
    void setTitle(const char *) override {}
    void show() override {}
    void hide() override {}
    void toTop() override {}
    void resize(int32_t, int32_t) override {}
    void startWait() override {}
    void endWait() override {}
    void errorMessage(const char *) override {}
};

// A view's annotation windows that do nothing: no book window, no manager.
struct NullAnnotHost : SxlAnnotHost {
    bool hasTextView() override { return true; }
    Eid selectionStart() override { return 0; }
    Eid savedLocationStart() override { return 0; }
    void clearSavedLocation() override {}
    // Either pointer may be null. Both results are 1, the same id that root() returns, so the
    // range agrees with the root.
    void visibleRange(Eid *t, Eid *l) override
    {
        if (t) *t = 1;
        if (l) *l = 1;
    }
    Eid root() override { return 1; }
    void rebuild() override {}
    int scrollTo(Eid) override { return 0; }
    void setActivateCallback(AnnotSet *) override {}
    void startWait() override {}
    void endWait() override {}
    void menuClear() override {}
    void menuSeparator() override {}
    void menuItem(const char *, bool, int, int) override {}
    void menuPopup() override {}
    bool hasBookWindow() override { return false; }
    void askNewAnnotation(const char *, bool, const char *, bool) override {}
    void confirmDeleteAnnotation(const char *, const char *) override {}
    void selectAnnotation(AnnotSet *, Eid) override {}
    void enableObjectCommand(int, bool) override {}
    bool hasOwnerWindow() override { return false; }
    // Hands back null, so a test that needs a working manager has to override this.
    SxlAnnotManagerPort *makeManager(const char *, AnnotSet *, SxlAnnotActionFn, SxlAnnotClosedFn, _SXLVIEW *) override
    {
        return nullptr;
    }
};
