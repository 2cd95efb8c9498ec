// The reader's store of user preferences: which preferences exist, their
// groups, types, INI keys and defaults come from three resource tables
// (groups, items, string defaults), read byte by byte into heap records.
// The store reads every item's value from the INI file, hands out copies,
// takes new values, resets defaults and writes changed groups back, each
// group in one whole-file save. Not responsible for finding the resources
// (the caller's PrefResources) nor for any window.
#pragma once

#include <cstddef>
#include <cstdint>

// A resource's bytes, owned by whoever found it and alive as long as the store.
struct PrefSpan {
    const uint8_t *data;
    size_t size;
};

// Where the tables come from: the resource instance under Win32, generated
// table files in tests.
class PrefResources {
public:
    virtual ~PrefResources() = default;
    // The resource of a custom type and a name; false when there is none.
    virtual bool find(const char *type, const char *name, PrefSpan *out) = 0;
};

enum {
    PREF_INTEGER = 0,
    PREF_STRING = 1,
    PREF_GROUPS = 6,
    PREF_TEXT_MAX = 255,       // characters of a string value read from the INI file

    PREF_OK = 0,
    PREF_ERR_RESOURCE = 1,     // a table is missing or damaged
    PREF_ERR_NO_INI_NAME = 2,  // no INI file name
    PREF_ERR_NO_INI = 3,       // the INI file was not found
    PREF_ERR_MEMORY = 4,
    PREF_ERR_OPTION = 3,       // an option name the option API does not know
    PREF_ERR_GROUP = 61,       // a group outside 0-5
    PREF_ERR_ITEM = 62,        // an item outside the group
    PREF_ERR_TYPE = 63,        // a value of the other type
    PREF_ERR_WRITE = 64,       // the INI file could not be written
    PREF_ERR_UNCHANGED = 65    // nothing to write
};

// The delivered groups and items by name.
enum {
    PREF_GROUP_BUTTONBAR = 0, PREF_BAR_VISIBLE = 0, PREF_BAR_STYLE = 1, PREF_BAR_PLACEMENT = 2,
    PREF_GROUP_BOOK = 1, PREF_BOOK_ORIENTATION = 0, PREF_BOOK_SPLIT = 1, PREF_BOOK_SEARCH = 2,
    PREF_GROUP_COLLECTION = 2, PREF_COLL_ORIENTATION = 0, PREF_COLL_SPLIT = 1, PREF_COLL_SEARCH = 2,
    PREF_GROUP_SEARCH = 3, PREF_SEARCH_FEEDBACK = 0, PREF_SEARCH_ACCENT = 1, PREF_SEARCH_NOACCENT = 2,
    PREF_GROUP_JOURNAL = 4, PREF_JRNL_STYLE = 0, PREF_JRNL_INTERVAL = 1,
    PREF_GROUP_GENERAL = 5, PREF_GENERAL_NOCONFIRM = 0
};

// A value handed to and from callers. One that get returns belongs to the
// caller (freeValue); a string is a heap copy.
struct PrefValue {
    int16_t type;     // PREF_INTEGER or PREF_STRING
    int16_t number;
    char *text;
};

// An item: its integer value is a signed 16-bit number; a string item's
// `text` is NULL or a heap copy, `textDefault` always a heap copy (after a
// successful load). `modified` is set by a change and never cleared.
struct PrefItem {
    int16_t type;
    int16_t dflt;
    int16_t number;
    char *textDefault;
    char *text;
    bool modified;
    char key[33];
};

// A group: `items` holds `count` records; `modified` is set with any item's.
struct PrefGroup {
    int16_t count;
    PrefItem *items;
    bool modified;
    char section[33];
};

class PrefStore {
public:
    PrefGroup groups[PREF_GROUPS] = {};
    char *iniPath = nullptr;   // full path of the INI file (owned)

    // Loads the tables ("svnix": SVNIX_GROUPS, "keltar": KELTAR_GROUPS, any
    // case; other names find none) and reads every item from the INI file
    // `iniName` found by OSiniFile. *status: 0, 1 a table missing or
    // damaged, 2 no INI name, 3 the INI file not found, 4 out of memory.
    PrefStore(int *status, PrefResources *resources, const char *appName, const char *iniName);
    ~PrefStore();
    PrefStore(const PrefStore &) = delete;
    PrefStore &operator=(const PrefStore &) = delete;

    // A new copy of an item's value; NULL with *status 4 without memory. A
    // bad address still gives a record (integer 0) with *status 61 or 62.
    PrefValue *get(int *status, int group, int item) const;
    // The integer value of an item; `fallback` for a bad address or a string item.
    int16_t getInt(int group, int item, int16_t fallback) const;
    // 0, 61, 62, 63 (other type), 4 (a string copy failed). A string always
    // marks the item; an integer only when it differs from the current value.
    int set(int group, int item, const PrefValue *value);
    int setInt(int group, int item, int16_t value);
    static int freeValue(PrefValue *value); // 0; 2 for NULL
    int resetItem(int group, int item);     // 0, 61, 62, 4
    int resetGroup(int group);              // the first failure of resetItem
    int itemCount(int group) const;         // 0 for a bad group
    // 0 when not modified (nothing written) or written; 64 when the write
    // fails; 61 or 62.
    int writeItem(int group, int item);
    // 65 when the group is not modified; else its modified items in one save
    // of the INI file: 0, or 64 (the file then as it was).
    int writeGroup(int group);

private:
    int _load(PrefResources *resources, const char *tableName);
    int _check(int group, int item) const;
};

// The option names of the option API: 0 with group and item, 3 for another name.
int PREFoptionKey(const char *name, int *group, int *item);
// The integer behind an option name (also through value when not NULL); 0
// for an unknown name or without a store.
int32_t PREFgetOption(const char *name, int32_t *value, const PrefStore *store);
// Sets the in-memory value behind a name: the status of PrefStore::set, 3
// for an unknown name, 0 without a store (nothing stored).
int PREFsetOption(const char *name, int32_t value, PrefStore *store);
// Reading resource records: a little-endian word, and a zero-terminated name
// of a fixed field (cut to the field when it is not terminated).
uint16_t PREFword(const uint8_t *p);
void PREFfieldName(char *out, const uint8_t *field, size_t size);
// An INI integer by the 16-bit rule: a decimal number with an optional sign
// keeps its low 16 bits, sign-extended; a text without one is 0; an empty
// text (a missing key) gives the default.
int16_t PREFparseInt(const char *text, int16_t dflt);
