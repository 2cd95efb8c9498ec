// Fuzz target of the query scanner and parser: any text gives a tree or a
// syntax error, and a tree can be written out again.
#include <cstdint>
#include <string>

#include "bookstore/qry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024) return 0;
    std::string text((const char *)data, size);
    for (auto &c : text)
        if (c == 0) c = ' ';
    QRYloadKeywords(nullptr);
    int32_t flags = 0;
    bool elements = false;
    QryNode *n = QRYparse(text.c_str(), &flags, &elements);
    char buf[2048];
    if (n) QRYformatTree(n, buf, sizeof buf);
    QRYsetInput(text.c_str());
    const char *t;
    for (int i = 0; i < 2000 && QRYscan(&t) != QRY_TOK_END; i++) {}
    QRYfreeNodePool();
    QRYreleaseKeywords();
    return 0;
}
