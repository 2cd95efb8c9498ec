// String catalog: a range of numbered strings loaded once from a string
// source (the context's resource instance) and handed out by id. Not a cache:
// the whole range is loaded at construction or nothing is kept.
#pragma once

#include <cstdint>

struct Falloc;

// Where numbered strings come from. The API context is one (LoadString on its
// resource instance); tests give their own.
class PstringSource {
public:
    virtual ~PstringSource() = default;
    // Copies string id into buffer (at most size-1 characters and a NUL); the
    // number of characters, 0 when the id has no string.
    virtual int loadString(uint32_t id, char *buffer, int size) = 0;
};

enum { PCATALOG_TEXT_MAX = 255, PCATALOG_CHUNK = 1024 };

class Pcatalog {
public:
    uint32_t first = 0, last = 0;
    char **texts = nullptr; // one per id, first..last; NULL after a failure
    Falloc *pool = nullptr; // holds the texts

    // Loads ids first..last. *status: 0; 2 without a source or when last is
    // below first; 4 when memory runs out; 100 when an id has no string. On a
    // failure nothing is kept and get returns NULL for every id.
    Pcatalog(int *status, PstringSource *source, uint32_t first, uint32_t last);
    virtual ~Pcatalog();
    Pcatalog(const Pcatalog &) = delete;
    Pcatalog &operator=(const Pcatalog &) = delete;

    // The text of an id, NULL outside the range or for a failed catalog.
    const char *get(uint32_t id) const;
};
