// The caches of an API context: numbered texts of the locale's message file,
// named byte records that windows hand to each other, and pictures read from
// BMP files, keyed by the path read. Picture reading and freeing are given by
// the window code (the cache itself knows no bitmaps).
#pragma once

#include <cstdint>
#include <cstdio>

// A small picture: kind 6 is a bitmap picture; colour count 2 is monochrome.
struct Ppicture {
    int16_t kind;
    int32_t width;
    int32_t height;
    void *bitmap;    // HBITMAP
    int32_t colors;  // 0 above 8 bits per pixel
};
enum { PPICTURE_BITMAP = 6 };

struct Pcaches;

// Reads a picture from an open stream (NULL when the file is refused) and
// frees one with its bitmap.
typedef Ppicture *(*PpictureReadFn)(FILE *stream);
typedef void (*PpictureFreeFn)(Ppicture *picture);

// New, empty caches; NULL when memory is short. The picture functions may be
// NULL (then no picture is ever read).
Pcaches *PCACHEnew(PpictureReadFn read, PpictureFreeFn release);
// Frees every store, every cached picture through the free function.
void PCACHEdestroy(Pcaches *caches);

// The text of a number of the message file ("Message %d" when it has none).
// With cache set the text is kept: every later lookup of the number returns
// the same pointer for the life of the caches. Without it the text lives in
// the message system's one buffer until the next lookup.
const char *PCACHElookupText(Pcaches *caches, int number, bool cache);

// Stores a copy of length bytes under the name (NULL data: nothing), freeing
// an earlier record of that name; false when memory runs out.
bool PCACHEputNamedData(Pcaches *caches, const char *name, const void *data, uint32_t length);
// True when the name holds a record: *data receives a new copy of length + 1
// bytes, the last one 0, which the caller frees with OSfree; *length (may be
// NULL) its length. False with NULL and 0 otherwise.
bool PCACHEgetNamedData(Pcaches *caches, const char *name, void **data, uint32_t *length);
// Forgets the record of the name; nothing for NULL, "" or an unknown name.
void PCACHEremoveNamedData(Pcaches *caches, const char *name);

// The picture of a file, read once and then served from the cache (also when
// the file is gone). The path is the one given, or the data directory's
// BITMAPS\<name>.BMP; pictures are cached by that path, so two folders' files
// of one name stay apart. False (nothing cached) when the file cannot be
// opened or read, or the name is not a single path component (6516).
bool PCACHEgetBitmap(Pcaches *caches, const char *name, const char *path, Ppicture **picture);
