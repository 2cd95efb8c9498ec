// Fuzz target of the DDE command strings a client sends: any text as an
// execute string, a request item, a topic and a command line runs through
// the commands over a host that answers as the reader would (books, views
// and graphics as tokens it checks), never crashing, running away or
// writing past an answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "api/dde/ddecmd.h"
#include "tests/api/ddetexts.h"
#include "core/err.h"

namespace {

_SXLBOOK *const kTopicBook = (_SXLBOOK *)0x100;
_SXLBOOK *const kOtherBook = (_SXLBOOK *)0x200;
_SXLVIEW *const kView = (_SXLVIEW *)0x300;
_SXLGRAPHIC *const kGraphic = (_SXLGRAPHIC *)0x500;

void _book(_SXLBOOK *b)
{
    if (b && b != kTopicBook && b != kOtherBook) abort(); // a book the host never gave
}

class Host : public DdeHost {
public:
    int cached = 0; // books the cache holds open for conversations
    const char *text(int id) override { return DDETESTtext(id); }
    char *evaluate(_SXLBOOK *b, Eid, const char *expression, char *buffer, int size) override
    {
        _book(b);
        if (size <= 0) abort();
        // The expression itself (as a script of plain text gives), cut to the buffer.
        size_t n = strlen(expression);
        if (n > (size_t)size - 1) n = (size_t)size - 1;
        memmove(buffer, expression, n);
        buffer[n] = 0;
        return n % 7 == 3 ? nullptr : buffer;
    }
    const char *bookName(_SXLBOOK *b) override
    {
        _book(b);
        return b == kTopicBook ? "GUIDE" : "EXAMPLE";
    }
    const char *bookDatabase(_SXLBOOK *b) override
    {
        _book(b);
        return "C:\\coll";
    }
    _SXLBOOK *findBook(_SXLCONTEXT *, const char *db, const char *name) override
    {
        return strlen(db) + strlen(name) > 6 ? kOtherBook : nullptr;
    }
    _SXLBOOK *openBook(_SXLCONTEXT *, const char *, const char *name) override
    {
        return name[0] % 2 ? kOtherBook : nullptr;
    }
    _SXLBOOK *openCachedBook(_SXLCONTEXT *, const char *, const char *name) override
    {
        if (name[0] % 3 == 0) return nullptr;
        cached++;
        return kTopicBook;
    }
    void closeCachedBook(_SXLBOOK *b) override
    {
        _book(b);
        cached--;
    }
    Eid findElement(_SXLBOOK *b, const char *, const char *value) override
    {
        _book(b);
        return (Eid)strlen(value);
    }
    _SXLVIEW *activeView(_SXLBOOK *b) override
    {
        _book(b);
        return b == kTopicBook ? kView : nullptr;
    }
    _SXLVIEW *newView(_SXLBOOK *b, const char *styles, const char *title, Eid, int32_t) override
    {
        _book(b);
        if (!styles || !title) abort();
        return kView;
    }
    void resetView(_SXLVIEW *v, Eid) override { _view(v); }
    Eid rootElement(_SXLVIEW *v) override
    {
        _view(v);
        return 1;
    }
    void scrollView(_SXLVIEW *v, Eid, uint8_t) override { _view(v); }
    void showView(_SXLBOOK *b, _SXLVIEW *v) override
    {
        _book(b);
        _view(v);
    }
    _SXLGRAPHIC *newGraphic(_SXLCONTEXT *, const char *title, bool) override
    {
        if (!title) abort();
        return kGraphic;
    }
    bool loadGraphic(_SXLGRAPHIC *g, const char *path) override
    {
        if (g != kGraphic || !path) abort();
        return strlen(path) % 2 == 0;
    }
    void mapGraphic(_SXLGRAPHIC *g) override
    {
        if (g != kGraphic) abort();
    }
    void destroyGraphic(_SXLGRAPHIC *g) override
    {
        if (g != kGraphic) abort();
    }
    void startWait(_SXLCONTEXT *) override {}
    void endWait(_SXLCONTEXT *) override {}
    void errorBox(const char *text) override
    {
        if (!text) abort();
    }
    void quit() override {}
    void raiseMainWindow(_SXLCONTEXT *) override {}

private:
    static void _view(_SXLVIEW *v)
    {
        if (v != kView) abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, nullptr, 0);
    ERRsetLog(nullptr, nullptr);
    if (size > 4096) return 0;
    std::string text((const char *)data, size);
    for (auto &c : text)
        if (c == 0) c = ' ';
    Host host;
    _SXLCONTEXT *context = (_SXLCONTEXT *)0x900; // the host's business only
    std::string t = text;
    DDEcmdExecute(&host, context, kTopicBook, &t[0]);
    t = text;
    DDEcmdExecute(&host, context, nullptr, &t[0]);
    // An answer never runs past its buffer: the bytes after it stay as they were.
    char answer[DDE_COMMAND_SIZE + 16];
    memset(answer, 0x5A, sizeof answer);
    t = text;
    int n = DDEcmdRequest(&host, kTopicBook, &t[0], answer, DDE_COMMAND_SIZE);
    if (n < 0 || n >= DDE_COMMAND_SIZE) abort();
    for (size_t i = DDE_COMMAND_SIZE; i < sizeof answer; i++)
        if ((unsigned char)answer[i] != 0x5A) abort();
    t = text;
    _SXLBOOK *book = nullptr;
    if (DDEcmdOpenTopic(&host, context, &t[0], &book) == 0 && book) {
        _book(book);
        host.closeCachedBook(book);
    }
    DDEcmdRun(&host, context, kOtherBook, 3, text.c_str());
    DDEcmdNumber(&host, kTopicBook, text.c_str());
    return 0;
}
