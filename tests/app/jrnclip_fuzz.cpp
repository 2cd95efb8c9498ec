// Fuzz target of journal entries pasted from the clipboard: any text gives
// entries whose values are bounded; pasted into a journal and copied again,
// they paste into another journal as the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/journal/jrnclip.h"
#include "bookstore/hist.h"
#include "core/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, nullptr, 0);
    ERRsetLog(nullptr, nullptr);
    std::string text((const char *)data, size);
    for (auto &c : text)
        if (c == 0) c = ' ';
    std::vector<JournalLine> lines = JRNCLIPread(text.c_str());
    for (auto &l : lines)
        if (l.title.size() > JRNCLIP_VALUE_MAX || l.comment.size() > JRNCLIP_VALUE_MAX) abort();
    HistList *list = HISTnew("fuzz");
    if (!list) return 0;
    int32_t added = JRNCLIPpaste(list, 0, lines);
    if (added < 0 || added > (int32_t)lines.size()) abort();
    std::vector<int32_t> all;
    for (int32_t i = 1; i <= added; i++) all.push_back(i);
    // What a journal holds, written and pasted into another, writes the same.
    std::string written = JRNCLIPwrite(list, all);
    HistList *again = HISTnew("again");
    if (again) {
        if (JRNCLIPpaste(again, 0, JRNCLIPread(written.c_str())) != added || JRNCLIPwrite(again, all) != written) abort();
        HISTfree(again);
    }
    HISTfree(list);
    return 0;
}
