// Metafile objects of the CGM viewer kit: a CGM file (ISO 8632, binary or clear
// text) read into memory, its descriptor decoded and its pictures indexed.
// Parsing a picture is the kit view's business (cgmview.h).
#pragma once

#include "platform/cgmkit/cgmkit.h"

enum { META_ENC_BINARY = 1, META_ENC_CLEAR = 2 };

// Reports of the kit's errors when no error procedure is installed
// (arguments: the element's class and id).
enum {
    META_ERR_DAMAGED = 6101,     // damaged metafile data (also any other code)
    META_ERR_MEMORY = 6102,      // out of memory
    META_ERR_UNREADABLE = 6103,  // the metafile cannot be read
    META_ERR_NOT_METAFILE = 6104 // not a metafile the kit reads
};

struct _MetaPicture;
struct _MetaState;

struct MetaFile {
    // Read by callers, kept by the kit.
    int32_t encoding;     // META_ENC_*, 0 when not a metafile the kit reads
    int32_t version;      // METAFILE VERSION (1 when absent)
    int32_t pictureCount; // pictures found when the file was opened
    char *name;           // BEGIN METAFILE identifier
    char *description;    // METAFILE DESCRIPTION, "" when absent
    char **fonts;         // FONT LIST, NULL-terminated (fonts[0] NULL when none)
    int32_t fontCount;
    // Kit-private.
    uint8_t *data;
    size_t size;
    _MetaPicture *pictures;
    _MetaState *state; // the state after the descriptor and the defaults
    int32_t refs;      // the owner's reference plus one per kit view
    bool destroyed;
    bool valid;
};

// Opens a metafile: reads the file, decodes its descriptor and indexes its
// pictures. NULL when the file cannot be read or memory runs out (both are
// reported to the error procedure); a file that is not a usable metafile still
// gives a handle, for which META_VALID_CGM answers 0.
MetaFile *META_CREATE(const char *fileName);
// The same from bytes in memory (copied).
MetaFile *META_CREATE_FROM_MEMORY(const void *bytes, size_t size);
// Non-zero for a metafile the kit can show: a known encoding, a BEGIN METAFILE,
// a descriptor it could decode and at least one picture.
int META_VALID_CGM(MetaFile *meta);
// The VDC extent of the first picture (the metafile default when the picture
// gives none) in x1, y1, x2, y2. The four words are not used. 0 without a
// picture (the outputs are then 0), else 1.
int META_GET_CGM_INFO(MetaFile *meta, int16_t, int16_t, int16_t, int16_t, double *x1, double *y1, double *x2,
                      double *y2);
// The font list of the metafile that is being parsed (else of the metafile
// opened last): a NULL-terminated array of writable names and their count.
// Without a metafile or font list the array holds only NULL and the count is 0.
void META_GET_FONT_LIST(char ***list, int32_t *count);
// The same for a given metafile.
void META_GET_FONT_LIST_OF(MetaFile *meta, char ***list, int32_t *count);
// Releases the caller's hold; the memory goes once no kit view uses it.
void META_DESTROY(MetaFile *meta);

// Installs the kit-wide error procedure (NULL: none; errors are then reported
// through the error system, ERRreportFormat with 6100 + |code| as the
// severity number and a short text).
void CGM_INSTALL_ERR_FUNC(CgmErrProc proc);
