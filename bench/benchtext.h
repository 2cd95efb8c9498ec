// Text for the benchmarks' books: the paragraphs of a text file.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// The blank-line separated paragraphs of the file longer than 40 characters,
// each joined into one line; none when the file cannot be read.
inline std::vector<std::string> BENCHparagraphs(const char *path)
{
    std::ifstream in(path);
    std::vector<std::string> paras;
    std::string line, cur;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (cur.size() > 40) paras.push_back(cur);
            cur.clear();
        } else {
            cur += (cur.empty() ? "" : " ") + line;
        }
    }
    if (cur.size() > 40) paras.push_back(cur);
    return paras;
}
