// Fixed Huffman code of stored texts, base-64 numbers and word tokenizers.
#include "core/huff.h"

#include <cstring>

#include "core/char.h"
#include "core/err.h"
#include "core/os.h"

// Encodes and decodes text with a fixed prefix code, converts 32-bit numbers to and from base-64
// digits, and cuts text into words. Encoder, decoder and code lookup first call HUFFbuildTree,
// which builds the tree once and derives the code and length tables from it; the decoder then
// walks the tree while the encoder reads just the tables. CHARnextWord and CHARsplitWord keep
// their positions in separate statics, so the two walks do not disturb each other, but each
// function can follow one text at a time.
struct HuffNode {
    // NULL until the node is joined; in the finished tree only the root has none, which ends the
    // walk up from a leaf.
    HuffNode *parent;
    HuffNode *first;  // followed on a 0 bit; NULL for a leaf
    HuffNode *second; // followed on a 1 bit
    int32_t weight;   // after the build, a leaf's byte value
};

// Nodes 0 to 255 are the leaves, indexed by byte value. Joining 256 leaves into one tree takes 255
// inner nodes, 256 to 510, so the last one made is the root.
enum { _HUFF_NODES = 511, _HUFF_ROOT = 510 };

// Weights of the byte values 32 to 127; every other byte weighs 1 except NUL
// and LF. Stored texts decode only with the tree built from exactly these.
static const int32_t _HUFF_PRINTABLE[96] = {
    186767, 3,     3702,  104,   7,      11,    119,   1338,  1285,  1324,  14,    15,    13432, 2517,  12089, 7939,
    781,    6147,  1558,  917,   641,    731,   769,   787,   2159,  1554,  1040,  444,   15647, 593,   15647, 204,
    1,      3087,  1948,  4115,  2224,   5446,  2493,  1138,  1572,  5387,  437,   577,   1645,  2393,  2394,  1758,
    8259,   136,   2102,  6010,  5822,   724,   535,   1940,  119,   432,   39,    775,   1,     775,   1,     3,
    1,      78842, 12948, 37179, 36882,  127352, 20461, 16262, 43332, 73115, 1517, 7836,  40221, 25893, 76585, 77584,
    23274,  1056,  62455, 63878, 96058,  25596, 9424,  13834, 4374,  15294, 1064,  1,     2,     1,     1,     1};

// Non-NULL only once the code and length tables are filled as well.
static HuffNode *_tree;
static uint32_t _codes[256];
static uint8_t _lengths[256];
static bool _huffRegistered;

static int32_t _HUFFweight(int c)
{
    if (c == 0) return 20000;
    if (c == 10) return 21800;
    if (c >= 32 && c <= 127) return _HUFF_PRINTABLE[c - 32];
    return 1;
}

// The code tables keep their contents, but their readers call HUFFbuildTree first, so the next use
// builds everything again.
void HUFFfreeTree(void)
{
    OSrelease(_tree);
    _tree = nullptr;
}

static void _HUFFcleanup(void)
{
    HUFFfreeTree();
    _huffRegistered = false;
}

bool HUFFbuildTree(void)
{
    if (_tree) return true;
    HuffNode *t = (HuffNode *)OScalloc(sizeof(HuffNode) * _HUFF_NODES);
    if (!t) {
        OSfree(t); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, ERR_NO_MEMORY, "huffman tree");
        return false;
    }
    for (int i = 0; i < _HUFF_NODES; i++) t[i].weight = i < 256 ? _HUFFweight(i) : -1;
    for (int i = 256; i < _HUFF_NODES; i++) {
        // Not the usual pick of the two lightest nodes: a candidate that loses
        // the first place is not moved to the second, and the stored texts
        // depend on exactly this choice.
        int first = -1, second = -1;
        for (int n = 0; n < i; n++) {
            // A node with a parent is already part of a larger subtree, which now competes in its
            // place.
            if (t[n].weight == -1 || t[n].parent) continue;
            // With weights 3, 2, 9 in index order, 2 displaces 3 and 9 becomes second, so 2 is
            // joined with 9 and not with 3. The strict comparison lets the lower index win a tie.
            if (first < 0 || t[n].weight < t[first].weight) first = n;
            else if (second < 0 || t[n].weight < t[second].weight) second = n;
        }
        if (first < 0 || second < 0) { // cannot happen with the built-in table
            OSrelease(t);
            return false;
        }
        if (t[second].weight < t[first].weight) {
            int s = first;
            first = second;
            second = s;
        }
        t[i].first = &t[first];
        t[i].second = &t[second];
        t[i].weight = t[first].weight + t[second].weight;
        t[first].parent = t[second].parent = &t[i];
    }
    for (int c = 0; c < 256; c++) {
        // The weights have done their work by now, so the field can take the byte that HUFFdecode
        // outputs.
        t[c].weight = c;
        uint32_t code = 0;
        int len = 0;
        // Walking up gives the bits last first; each one goes in front.
        for (HuffNode *n = &t[c]; n->parent && len < 32; n = n->parent, len++)
            if (n->parent->second == n) code |= 1u << len;
        // Left-aligned so the encoder can take bits from the top: the path 1, 0, 1 gives code 5
        // and length 3, stored as 0xA0000000. The test for zero avoids a shift by 32, which is
        // undefined.
        _codes[c] = len ? code << (32 - len) : 0;
        _lengths[c] = (uint8_t)len;
    }
    _tree = t;
    // The flag outlives HUFFfreeTree, so a rebuild does not register the clean-up twice.
    if (!_huffRegistered) {
        OSatExit(_HUFFcleanup);
        _huffRegistered = true;
    }
    return true;
}

uint32_t HUFFcode(int32_t c, int32_t *bits)
{
    if (bits) *bits = 0;
    if (c < 0 || c > 255 || !HUFFbuildTree()) return 0;
    if (bits) *bits = _lengths[c];
    return _codes[c];
}

int32_t HUFFdecode(const void *bits, int32_t length, char *out, int32_t outSize)
{
    if (!bits) return 0;
    if (!HUFFbuildTree()) return 0;
    const unsigned char *in = (const unsigned char *)bits;
    HuffNode *root = &_tree[_HUFF_ROOT];
    int32_t at = 0, count = 0;
    unsigned mask = 0x80;
    for (;;) {
        HuffNode *n = root;
        while (n->first) { // at most the code length (22) steps
            // Checked before each bit, so a zero or negative length fails without touching the
            // input. Characters decoded before an error stay in out without a terminating NUL.
            if (at >= length) {
                ERRreport(nullptr, HUFF_ERR_TRUNCATED, length);
                return 0;
            }
            n = (in[at] & mask) ? n->second : n->first;
            mask >>= 1;
            if (!mask) {
                mask = 0x80;
                at++;
            }
        }
        if (!out || count >= outSize) {
            ERRreport(nullptr, HUFF_ERR_OUTPUT_SMALL, outSize);
            return 0;
        }
        out[count++] = (char)n->weight;
        // The NUL is stored and counted before the return; padding bits after its code are not
        // looked at.
        if (n->weight == 0) return count;
    }
}

int32_t HUFFencode(const char *text, void *out, int32_t outSize)
{
    if (!text) return 0;
    if (!HUFFbuildTree()) return 0;
    unsigned char *o = (unsigned char *)out;
    // Because one byte of outSize always stays unused, a size of 2 leaves room for a single byte
    // of code.
    if (!o || outSize < 2) {
        ERRreport(nullptr, HUFF_ERR_OUTPUT_FULL, outSize);
        return 0;
    }
    int32_t at = 0;
    unsigned mask = 0x80;
    o[0] = 0;
    const unsigned char *p = (const unsigned char *)text;
    for (;; p++) {
        uint32_t code = _codes[*p];
        for (int i = 0; i < _lengths[*p]; i++, code <<= 1) {
            // A new byte is opened only when another bit needs it, so a code ending exactly on a
            // byte boundary adds no empty byte.
            if (!mask) {
                // The bytes used must stay below the output size.
                if (at + 2 >= outSize) {
                    ERRreport(nullptr, HUFF_ERR_OUTPUT_FULL, outSize);
                    return 0;
                }
                // Cleared first because bits are only ORed in.
                o[++at] = 0;
                mask = 0x80;
            }
            if (code & 0x80000000u) o[at] |= (unsigned char)mask;
            mask >>= 1;
        }
        // Tested after the NUL's code is written, since the decoder needs that code to stop.
        if (*p == 0) break;
    }
    return at + 1;
}

// ---- Base-64 numbers ---------------------------------------------------------------

static const char _BASE64[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";

const char *STRtoBase64(uint32_t n)
{
    // Each call overwrites the previous result. Digits are filled in from the end, so 64 stores
    // 'a' (0), then 'b' (1) before it, and the returned pointer to "ba" lies inside the buffer.
    static char buf[64];
    char *p = buf + sizeof buf - 1;
    *p = '\0';
    while (n) {
        *--p = _BASE64[n % 64];
        n >>= 6;
    }
    return p;
}

int64_t STRfromBase64(const char *digits)
{
    if (!digits) return -1;
    uint64_t v = 0;
    for (const char *p = digits; *p; p++) {
        const char *d = *p ? strchr(_BASE64, *p) : nullptr;
        if (!d) return -1;
        v = v * 64 + (uint64_t)(d - _BASE64);
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit value cannot overflow. An empty string gives 0, matching STRtoBase64(0).
        if (v > 0xFFFFFFFFu) return -1;
    }
    return (int64_t)v;
}

// ---- Word tokenizers ---------------------------------------------------------------

static bool _HUFFisSeparator(unsigned char c) { return (CHARclasses[c] & (CHAR_PUNCT | CHAR_SPACE)) != 0; }
// Taking an unsigned char keeps bytes above 127 from becoming negative table indexes.
static bool _HUFFisSpace(unsigned char c) { return (CHARclasses[c] & CHAR_SPACE) != 0; }
static bool _HUFFisPunct(unsigned char c) { return (CHARclasses[c] & CHAR_PUNCT) != 0; }

static void _HUFFcopy(char *dst, int32_t size, const char *src, const char *end, bool dropSpaces)
{
    // Lets callers pass NULL or a zero size for a part they do not want. Otherwise dst is always
    // terminated, and an empty source range simply clears it.
    if (!dst || size <= 0) return;
    int32_t n = 0;
    for (const char *p = src; p < end && n < size - 1; p++)
        if (!dropSpaces || !_HUFFisSpace((unsigned char)*p)) dst[n++] = *p;
    dst[n] = '\0';
}

// Points into the caller's text, which must stay valid and in place until the walk ends.
static const char *_nextWordAt;

const char *CHARnextWord(const char *text, char *word, int32_t size)
{
    if (text) _nextWordAt = text;
    if (word && size > 0) word[0] = '\0';
    const char *p = _nextWordAt;
    if (!p) return nullptr;
    while (*p && _HUFFisSeparator((unsigned char)*p)) p++;
    if (!*p) {
        _nextWordAt = nullptr;
        return nullptr;
    }
    const char *start = p;
    while (*p && !_HUFFisSeparator((unsigned char)*p)) p++;
    _HUFFcopy(word, size, start, p, false);
    _nextWordAt = p;
    return start;
}

int32_t CHARcountWords(const char *text)
{
    if (!text) return 0;
    int32_t n = 0;
    for (const char *p = text; *p;) {
        while (*p && _HUFFisSeparator((unsigned char)*p)) p++;
        // Separators at the end of the text do not start another word.
        if (!*p) break;
        n++;
        while (*p && !_HUFFisSeparator((unsigned char)*p)) p++;
    }
    return n;
}

static const char *_splitAt;

const char *CHARsplitWord(const char *text, char *word, int32_t wordSize, char *lead, char *trail, int32_t punctSize)
{
    bool fresh = text != nullptr;
    if (text) _splitAt = text;
    _HUFFcopy(word, wordSize, "", "", false);
    _HUFFcopy(lead, punctSize, "", "", false);
    _HUFFcopy(trail, punctSize, "", "", false);
    const char *p = _splitAt;
    if (!p) return nullptr;
    while (*p && _HUFFisSpace((unsigned char)*p)) p++;
    // The outputs were cleared above, so the end of the walk leaves empty strings in them.
    if (!*p) {
        _splitAt = nullptr;
        return nullptr;
    }
    const char *token = p;
    // Going on, the leading run is the punctuation left over by the last call.
    const char *leadStart = p;
    // A fresh text may have spaces among its opening punctuation, and the lead run crosses them.
    // Text made up of punctuation alone still yields a token, with an empty word.
    if (fresh)
        while (*p && _HUFFisSeparator((unsigned char)*p)) p++;
    else
        while (*p && _HUFFisPunct((unsigned char)*p)) p++;
    _HUFFcopy(lead, punctSize, leadStart, p, true);

    const char *wordStart = p;
    while (*p && !_HUFFisSeparator((unsigned char)*p)) p++;
    _HUFFcopy(word, wordSize, wordStart, p, false);

    const char *trailStart = p;
    bool hasSpace = false;
    while (*p && _HUFFisSeparator((unsigned char)*p)) {
        if (_HUFFisSpace((unsigned char)*p)) hasSpace = true;
        p++;
    }
    const char *cut = p;
    // With the marks classed as punctuation, (Hi, "you") first has the run of comma, space and
    // quote after Hi; the cut moves back to the quote, giving trail "," and leaving the quote as
    // the lead of you. Without a space, as in a-b, the hyphen stays in the trail of a. At the end
    // of the text the whole run is trail.
    if (hasSpace && *p) {
        // Punctuation directly before the next word belongs to that word.
        while (cut > trailStart && !_HUFFisSpace((unsigned char)cut[-1])) cut--;
    }
    _HUFFcopy(trail, punctSize, trailStart, cut, true);
    _splitAt = cut;
    return token;
}
