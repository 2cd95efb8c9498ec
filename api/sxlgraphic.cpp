// Graphic windows opened from elements: the kind and the file.
#include "api/sxlgraphic.h"

#include <cstring>

#include "bookstore/et.h"
#include "core/os.h"
#include "core/path.h"

// An exact, case-sensitive match. The -1 makes _SXLgraphicCreate open nothing.
int _SXLgraphicKind(const char *registration)
{
    if (!registration) return -1;
    if (!strcmp(registration, "qor-raster")) return SXL_GRAPHIC_RASTER;
    if (!strcmp(registration, "qor-vector")) return SXL_GRAPHIC_VECTOR;
    return -1;
}

// out holds an empty string from the second test on, until a path is found.
bool _SXLgraphicPath(EtBook *book, Eid element, const char *filename, char *out, int size)
{
    if (!out || size < 1) return false;
    out[0] = '\0';
    if (!filename || !*filename) return false;
    char expanded[SXL_GRAPHIC_PATH_SIZE + 1];
    if (!OSexpandPath(filename, expanded, SXL_GRAPHIC_PATH_SIZE)) return false;
    if (OSisAbsolute(expanded)) {
        // The terminator needs a byte too: a size of 256 takes names of up to 255 characters.
        if ((int)strlen(expanded) >= size) return false;
        strcpy(out, expanded);
        return true;
    }
    // A relative name needs the element's book, so a NULL book fails here, though an absolute name
    // works without one.
    const char *database = book ? ETgetDatabase(book, element) : nullptr;
    const char *name = book ? ETgetBookName(book, element) : nullptr;
    if (!database || !name) return false;
    return PATHformatN(out, (size_t)size, PATH_BOOK_FIGURE, database, name, expanded) != nullptr;
}
