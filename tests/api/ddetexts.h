// The string table of the DDE command language as the reader's resources
// hold it, for the test hosts of the commands.
#pragma once

#include <map>

// The text of a string id; "" when the table has none.
inline const char *DDETESTtext(int id)
{
    static const std::map<int, const char *> texts = {
        {2501, "book"}, {2502, "qor-script"}, {2503, "qor-eval"}, {2504, "book"}, {2505, "stylesheet"},
        {2506, "collection"}, {2507, "window"}, {2508, "database"}, {2509, "showtoc"}, {2510, "root"},
        {2511, "rname"}, {2512, "rvalue"}, {2513, "target"}, {2514, "tname"}, {2515, "tvalue"},
        {2516, "filename"}, {2517, "title"}, {2518, "off"}, {2520, "Untitled"}, {2521, "qor-link"},
        {2522, "qor-raster"}, {2523, "qor-vector"}, {2524, "qor-quit"}, {2525, "fulltext"},
        {2526, "%s/books/%s/figures/%s"}, {2527, "SXLDDE Execute Error"},
        {2528, "Couldn't find graphic in file '%s'"},
        {2529, "BOOK and DATABASE are required parameters for DDE-based qor-link."},
        {2530, "Couldn't open book %s in database %s"}, {2531, "Couldn't open view"}};
    auto it = texts.find(id);
    return it == texts.end() ? "" : it->second;
}
