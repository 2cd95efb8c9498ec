// Equations on GDI: font table adapter and device-context drawing.
#include "graphics/eqngdi.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/err.h"
#include "winframe/fonts.h"

namespace {

// Turns TeX font names and character codes into black pixels on a device context, using privately
// loaded MathJax faces. getFont sorts a family into one of four code tables and fixes a pixel
// size; _lookUp undoes EQNfontCode, takes a Unicode character and a face from the static tables
// and finds the glyph index in that face's cmap. advance measures that glyph at a large size,
// while _runs rasterises it once into horizontal runs that drawGlyph fills. GdiEquationSurface
// holds the current font and sends characters to it, so the fonts object must outlive the
// surface's use of its fonts.
const char *const faceDirectory = "Z:\\usr\\share\\fonts\\opentype\\mathjax\\";

// The faces, by their index in the tables below.
enum { MAIN, MAIN_BOLD, MAIN_ITALIC, MATH, CALIGRAPHIC, SIZE1, SIZE2, SIZE3, SIZE4, FACES };
// Family, weight and slant are what CreateFontA gets, so they must single out the face inside the
// file: three files share the family MathJax_Main and differ only in these.
struct FaceFile {
    const char *file, *family;
    int weight;
    bool italic;
};
// Indexed by the face enum, so the order of the rows must follow it.
const FaceFile faceFiles[FACES] = {
    {"MathJax_Main-Regular.otf", "MathJax_Main", FW_NORMAL, false},
    {"MathJax_Main-Bold.otf", "MathJax_Main", FW_BOLD, false},
    {"MathJax_Main-Italic.otf", "MathJax_Main", FW_NORMAL, true},
    {"MathJax_Math-Italic.otf", "MathJax_Math", FW_NORMAL, true},
    {"MathJax_Caligraphic-Regular.otf", "MathJax_Caligraphic", FW_NORMAL, false},
    {"MathJax_Size1-Regular.otf", "MathJax_Size1", FW_NORMAL, false},
    {"MathJax_Size2-Regular.otf", "MathJax_Size2", FW_NORMAL, false},
    {"MathJax_Size3-Regular.otf", "MathJax_Size3", FW_NORMAL, false},
    {"MathJax_Size4-Regular.otf", "MathJax_Size4", FW_NORMAL, false},
};

// The TeX fonts: text roman (OT1), math italic (OML), math symbols (OMS),
// math extension.
enum { ROMAN, MATH_ITALIC, SYMBOLS, EXTENSION, KINDS };

struct Glyph {
    uint16_t unicode;
    uint8_t face; // FACES: the font's own face for letters
};

// Codes whose character is not the ASCII one in the kind's face.
struct Mapping {
    // Indexes a 128-entry row of the tables, so it must stay below 128.
    uint8_t code;
    uint16_t unicode;
    uint8_t face;
};
// One past the last face, so it cannot be mistaken for a real one. _lookUp replaces it with the
// face chosen for the font, which lets cmr, cmbx and cmti share one table.
const uint8_t OWN = FACES;
const Mapping romanCodes[] = {
    {0, 0x393, OWN}, {1, 0x394, OWN}, {2, 0x398, OWN}, {3, 0x39B, OWN}, {4, 0x39E, OWN}, {5, 0x3A0, OWN},
    {6, 0x3A3, OWN}, {7, 0x3A5, OWN}, {8, 0x3A6, OWN}, {9, 0x3A8, OWN}, {10, 0x3A9, OWN}, {11, 0xFB00, OWN},
    {12, 0xFB01, OWN}, {13, 0xFB02, OWN}, {14, 0xFB03, OWN}, {15, 0xFB04, OWN}, {16, 0x131, OWN},
    {17, 0x237, OWN}, {18, 0x60, OWN}, {19, 0xB4, OWN}, {20, 0x2C7, OWN}, {21, 0x2D8, OWN}, {22, 0xAF, OWN},
    {23, 0x2DA, OWN}, {24, 0xB8, OWN}, {25, 0xDF, OWN}, {26, 0xE6, OWN}, {27, 0x153, OWN}, {28, 0xF8, OWN},
    {29, 0xC6, OWN}, {30, 0x152, OWN}, {31, 0xD8, OWN}, {34, 0x201D, OWN}, {39, 0x2019, OWN}, {60, 0xA1, OWN},
    {62, 0xBF, OWN}, {92, 0x201C, OWN}, {94, 0x2C6, OWN}, {95, 0x2D9, OWN}, {96, 0x2018, OWN},
    {123, 0x2013, OWN}, {124, 0x2014, OWN}, {125, 0x2DD, OWN}, {126, 0x2DC, OWN}, {127, 0xA8, OWN},
};
// The Greek capitals 0-10 are those of the roman fonts.
const Mapping mathCodes[] = {
    {11, 0x3B1, OWN},
    {12, 0x3B2, OWN}, {13, 0x3B3, OWN}, {14, 0x3B4, OWN}, {15, 0x3F5, OWN}, {16, 0x3B6, OWN}, {17, 0x3B7, OWN},
    {18, 0x3B8, OWN}, {19, 0x3B9, OWN}, {20, 0x3BA, OWN}, {21, 0x3BB, OWN}, {22, 0x3BC, OWN}, {23, 0x3BD, OWN},
    {24, 0x3BE, OWN}, {25, 0x3C0, OWN}, {26, 0x3C1, OWN}, {27, 0x3C3, OWN}, {28, 0x3C4, OWN}, {29, 0x3C5, OWN},
    {30, 0x3D5, OWN}, {31, 0x3C7, OWN}, {32, 0x3C8, OWN}, {33, 0x3C9, OWN}, {34, 0x3B5, OWN}, {35, 0x3D1, OWN},
    {36, 0x3D6, OWN}, {37, 0x3F1, OWN}, {38, 0x3C2, OWN}, {39, 0x3C6, OWN}, {40, 0x21BC, MAIN},
    {41, 0x21BD, MAIN}, {42, 0x21C0, MAIN}, {43, 0x21C1, MAIN}, {48, 48, MAIN}, {49, 49, MAIN}, {50, 50, MAIN},
    {51, 51, MAIN}, {52, 52, MAIN}, {53, 53, MAIN}, {54, 54, MAIN}, {55, 55, MAIN}, {56, 56, MAIN},
    {57, 57, MAIN}, {58, 46, MAIN}, {59, 44, MAIN}, {60, 60, MAIN}, {61, 47, MAIN}, {62, 62, MAIN},
    {63, 0x22C6, MAIN}, {64, 0x2202, MAIN}, {91, 0x266D, MAIN}, {92, 0x266E, MAIN}, {93, 0x266F, MAIN},
    {94, 0x2323, MAIN}, {95, 0x2322, MAIN}, {96, 0x2113, MAIN}, {123, 0x131, MAIN_ITALIC},
    {124, 0x237, MAIN_ITALIC}, {125, 0x2118, MAIN}, {126, 0x20D7, MAIN},
};
// Capitals are not listed here, because the constructor of Tables fills 65 to 90 from the
// calligraphic face.
const Mapping symbolCodes[] = {
    {0, 0x2212, MAIN}, {1, 0x22C5, MAIN}, {2, 0xD7, MAIN}, {3, 0x2217, MAIN}, {4, 0xF7, MAIN}, {5, 0x22C4, MAIN}, {6, 0xB1, MAIN}, {7, 0x2213, MAIN},
    {8, 0x2295, MAIN}, {9, 0x2296, MAIN}, {10, 0x2297, MAIN}, {11, 0x2298, MAIN}, {12, 0x2299, MAIN}, {13, 0x25EF, MAIN}, {14, 0x2218, MAIN},
    {15, 0x2219, MAIN}, {16, 0x224D, MAIN}, {17, 0x2261, MAIN}, {18, 0x2286, MAIN}, {19, 0x2287, MAIN}, {20, 0x2264, MAIN}, {21, 0x2265, MAIN},
    {22, 0x2AAF, MAIN}, {23, 0x2AB0, MAIN}, {24, 0x223C, MAIN}, {25, 0x2248, MAIN}, {26, 0x2282, MAIN}, {27, 0x2283, MAIN}, {28, 0x226A, MAIN},
    {29, 0x226B, MAIN}, {30, 0x227A, MAIN}, {31, 0x227B, MAIN}, {32, 0x2190, MAIN}, {33, 0x2192, MAIN}, {34, 0x2191, MAIN}, {35, 0x2193, MAIN},
    {36, 0x2194, MAIN}, {37, 0x2197, MAIN}, {38, 0x2198, MAIN}, {39, 0x2243, MAIN}, {40, 0x21D0, MAIN}, {41, 0x21D2, MAIN}, {42, 0x21D1, MAIN},
    {43, 0x21D3, MAIN}, {44, 0x21D4, MAIN}, {45, 0x2196, MAIN}, {46, 0x2199, MAIN}, {47, 0x221D, MAIN}, {48, 0x2032, MAIN}, {49, 0x221E, MAIN},
    {50, 0x2208, MAIN}, {51, 0x220B, MAIN}, {52, 0x25B3, MAIN}, {53, 0x25BD, MAIN}, {54, 0x338, MAIN}, {56, 0x2200, MAIN}, {57, 0x2203, MAIN},
    {58, 0xAC, MAIN}, {59, 0x2205, MAIN}, {60, 0x211C, MAIN}, {61, 0x2111, MAIN}, {62, 0x22A4, MAIN}, {63, 0x22A5, MAIN}, {64, 0x2135, MAIN},
    {91, 0x222A, MAIN}, {92, 0x2229, MAIN}, {93, 0x228E, MAIN}, {94, 0x2227, MAIN}, {95, 0x2228, MAIN}, {96, 0x22A2, MAIN}, {97, 0x22A3, MAIN},
    {98, 0x230A, MAIN}, {99, 0x230B, MAIN}, {100, 0x2308, MAIN}, {101, 0x2309, MAIN}, {102, 0x7B, MAIN}, {103, 0x7D, MAIN}, {104, 0x27E8, MAIN},
    {105, 0x27E9, MAIN}, {106, 0x2223, MAIN}, {107, 0x2225, MAIN}, {108, 0x2195, MAIN}, {109, 0x21D5, MAIN}, {110, 0x2216, MAIN}, {111, 0x2240, MAIN},
    {112, 0x221A, MAIN}, {113, 0x2A3F, MAIN}, {114, 0x2207, MAIN}, {115, 0x222B, MAIN}, {116, 0x2294, MAIN}, {117, 0x2293, MAIN}, {118, 0x2291, MAIN},
    {119, 0x2292, MAIN}, {120, 0xA7, MAIN}, {121, 0x2020, MAIN}, {122, 0x2021, MAIN}, {123, 0xB6, MAIN}, {124, 0x2663, MAIN}, {125, 0x2662, MAIN},
    {126, 0x2661, MAIN}, {127, 0x2660, MAIN},
};
// The same character appears at several sizes by changing the face: the left parenthesis is code
// 0, 16, 18 and 32 in SIZE1 to SIZE4. Codes without a row, such as 12 to 15, stay empty, and an
// equation using one is refused.
const Mapping extensionCodes[] = {
    {0, '(', SIZE1}, {1, ')', SIZE1}, {2, '[', SIZE1}, {3, ']', SIZE1}, {4, 0x230A, SIZE1},
    {5, 0x230B, SIZE1}, {6, 0x2308, SIZE1}, {7, 0x2309, SIZE1}, {8, '{', SIZE1}, {9, '}', SIZE1},
    {10, 0x27E8, SIZE1}, {11, 0x27E9, SIZE1}, {16, '(', SIZE2}, {17, ')', SIZE2}, {18, '(', SIZE3},
    {19, ')', SIZE3}, {20, '[', SIZE3}, {21, ']', SIZE3}, {22, 0x230A, SIZE3}, {23, 0x230B, SIZE3},
    {24, 0x2308, SIZE3}, {25, 0x2309, SIZE3}, {26, '{', SIZE3}, {27, '}', SIZE3}, {28, 0x27E8, SIZE3},
    {29, 0x27E9, SIZE3}, {32, '(', SIZE4}, {33, ')', SIZE4}, {34, '[', SIZE4}, {35, ']', SIZE4},
    {36, 0x230A, SIZE4}, {37, 0x230B, SIZE4}, {38, 0x2308, SIZE4}, {39, 0x2309, SIZE4}, {40, '{', SIZE4},
    {41, '}', SIZE4}, {42, 0x27E8, SIZE4}, {43, 0x27E9, SIZE4}, {68, 0x27E8, SIZE2}, {69, 0x27E9, SIZE2},
    {70, 0x2A06, SIZE1}, {71, 0x2A06, SIZE2}, {72, 0x222E, SIZE1}, {73, 0x222E, SIZE2}, {74, 0x2A00, SIZE1},
    {75, 0x2A00, SIZE2}, {76, 0x2A01, SIZE1}, {77, 0x2A01, SIZE2}, {78, 0x2A02, SIZE1}, {79, 0x2A02, SIZE2},
    {80, 0x2211, SIZE1}, {81, 0x220F, SIZE1}, {82, 0x222B, SIZE1}, {83, 0x22C3, SIZE1}, {84, 0x22C2, SIZE1},
    {85, 0x2A04, SIZE1}, {86, 0x22C0, SIZE1}, {87, 0x22C1, SIZE1}, {88, 0x2211, SIZE2}, {89, 0x220F, SIZE2},
    {90, 0x222B, SIZE2}, {91, 0x22C3, SIZE2}, {92, 0x22C2, SIZE2}, {93, 0x2A04, SIZE2}, {94, 0x22C0, SIZE2},
    {95, 0x22C1, SIZE2}, {96, 0x2210, SIZE1}, {97, 0x2210, SIZE2}, {104, '[', SIZE2}, {105, ']', SIZE2},
    {106, 0x230A, SIZE2}, {107, 0x230B, SIZE2}, {108, 0x2308, SIZE2}, {109, 0x2309, SIZE2}, {110, '{', SIZE2},
    {111, '}', SIZE2}, {112, 0x221A, SIZE1}, {113, 0x221A, SIZE2}, {114, 0x221A, SIZE3}, {115, 0x221A, SIZE4},
};

// cmex10's character heights (its TFM), thousandths of the em: the glyphs
// hang from them, where the faces centre them on the math axis.
const uint8_t extensionHeights[128] = {
    40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 0, 0, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,
    40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,
    40, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 40, 0, 0, 40, 40, 0, 100, 0, 0, 0, 100, 0, 100, 0, 100, 0, 0,
    0, 0, 0, 0, 0, 0, 100, 100, 0, 100, 100, 100, 100, 100, 0, 100, 0, 0, 0, 0, 0, 0, 40, 40, 40, 40, 40,
    40, 40, 40, 40, 40, 40, 40, 0, 0, 40, 0, 0, 0, 120, 120, 120, 120, 0, 0,
};
// Codes 96-101 (the wide accents, not mapped) stand 0.72-0.75 em high.

// Glyph of every (kind, TeX code); unicode 0: none.
struct Tables {
    // Zero-filled, so a code that nothing below sets has unicode 0 and _lookUp rejects it.
    Glyph glyphs[KINDS][128] = {};
    Tables()
    {
        // The ASCII defaults go in first and the mappings after them, so that a mapping wins: code
        // 34 starts as the straight quote and ends as U+201D.
        for (int code = 32; code < 127; code++) glyphs[ROMAN][code] = {(uint16_t)code, OWN};
        for (int code = 'A'; code <= 'Z'; code++) {
            glyphs[MATH_ITALIC][code] = {(uint16_t)code, OWN};
            // Adding 32 turns an ASCII capital into its small letter.
            glyphs[MATH_ITALIC][code + 32] = {(uint16_t)(code + 32), OWN};
            glyphs[SYMBOLS][code] = {(uint16_t)code, CALIGRAPHIC};
        }
        auto put = [&](int kind, const Mapping *m, size_t n, uint8_t face) {
            for (size_t i = 0; i < n; i++) glyphs[kind][m[i].code] = {m[i].unicode, m[i].face ? m[i].face : face};
        };
        put(ROMAN, romanCodes, std::size(romanCodes), OWN);
        // Must come after the roman mappings, since codes 0 to 10 are empty before them. The
        // copies keep OWN, so in a cmmi font these capitals come from the math italic face.
        for (int code = 0; code <= 10; code++) glyphs[MATH_ITALIC][code] = glyphs[ROMAN][code];
        put(MATH_ITALIC, mathCodes, std::size(mathCodes), OWN);
        put(SYMBOLS, symbolCodes, std::size(symbolCodes), MAIN);
        put(EXTENSION, extensionCodes, std::size(extensionCodes), MAIN);
    }
};
const Tables tables;

// The TeX code of a font code (EQNfontCode undone).
int texCode(uint8_t code)
{
    // 170 gives 9 and 173 gives 10. The gap values 171 and 172 pass through unchanged and are
    // rejected by _lookUp as above 127.
    if (code >= 161 && code <= 170) return code - 161;
    if (code >= 173 && code <= 195) return code - 173 + 10;
    if (code == 196) return 127;
    return code;
}

// Font tables store numbers with the high byte first. Neither reader checks bounds, so callers
// must know that the bytes exist.
uint16_t be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }
// The cast comes before the shift so that a high half of 0x8000 or more does not overflow a signed
// int.
uint32_t be32(const uint8_t *p) { return (uint32_t)be16(p) << 16 | be16(p + 2); }

// The glyph index of a BMP character in a 'cmap' table's Unicode subtable
// of format 4; 0 when it has none.
WORD cmapGlyph(const std::vector<uint8_t> &cmap, uint16_t c)
{
    size_t n = cmap.size();
    // The fixed header is four bytes: a version and the number of subtables.
    if (n < 4) return 0;
    uint16_t tables = be16(&cmap[2]);
    // Each record takes 8 bytes after the header; the size test stops the walk in a table shorter
    // than its count claims.
    for (uint16_t t = 0; t < tables && 4 + 8 * (size_t)t + 8 <= n; t++) {
        const uint8_t *rec = &cmap[4 + 8 * (size_t)t];
        uint16_t platform = be16(rec), encoding = be16(rec + 2);
        size_t at = be32(rec + 4);
        // Takes the Windows BMP encoding or a Unicode platform entry, and only if the 14 bytes
        // before the segment arrays fit and the format is 4.
        if (!((platform == 3 && encoding == 1) || platform == 0) || at + 14 > n || be16(&cmap[at]) != 4) continue;
        // The stated length is cut to the bytes really present, so the later checks hold for a
        // truncated table too.
        size_t length = std::min<size_t>(be16(&cmap[at + 2]), n - at);
        // The field holds twice the number of segments.
        size_t segments = be16(&cmap[at + 6]) / 2;
        // Four parallel arrays, with two padding bytes after the first. For 3 segments they start
        // at offsets 14, 22, 28 and 34 of the subtable.
        size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
               ranges = deltas + 2 * segments;
        if (ranges + 2 * segments > at + length) continue;
        for (size_t i = 0; i < segments; i++) {
            // Segments are sorted by their last character, so the first one ending at or after c
            // is the only one that can hold it.
            if (c > be16(&cmap[ends + 2 * i])) continue;
            uint16_t first = be16(&cmap[starts + 2 * i]);
            // The character lies in a gap between two segments.
            if (c < first) return 0;
            uint16_t delta = be16(&cmap[deltas + 2 * i]), range = be16(&cmap[ranges + 2 * i]);
            // The sum wraps at 16 bits on purpose: character 65 with delta 65500 gives glyph 29.
            if (range == 0) return (WORD)(c + delta);
            // A nonzero range offset counts from its own place in the array, not from the start of
            // the subtable.
            size_t g = ranges + 2 * i + range + 2 * (size_t)(c - first);
            if (g + 2 > at + length) return 0;
            uint16_t glyph = be16(&cmap[g]);
            // Glyph 0 means missing and must stay 0; adding the delta would turn it into some
            // other glyph.
            return glyph ? (WORD)(glyph + delta) : 0;
        }
        // The first usable subtable decides; later ones are not tried.
        return 0;
    }
    return 0;
}

// Coverage (of 64) from which a pixel is ink, and below which it is not even
// on a thin stroke.
const int coverageCut = 32, strokeFloor = 12;

// Em size of the glyphs measured for fractional advances.
const LONG measuringPixels = 2048;

} // namespace

const char *const EQNGDI_FACE_DIRECTORY = faceDirectory;

// What is kept of a loaded face: the path, because removal must name the same file; whether it was
// added, so that only those are removed; and its character map, read once so that lookups need no
// GDI call.
struct PfontsEquationFonts::Face {
    std::string path;
    bool added = false;
    std::vector<uint8_t> cmap;
};

PfontsEquationFonts::PfontsEquationFonts(Pfonts *fonts, const char *directory) : _fonts(fonts)
{
    _dc = CreateCompatibleDC(nullptr);
    // Starts true when there is a device context and can only fall to false in the loop.
    _ready = _dc != nullptr;
    for (int f = 0; f < FACES; f++) {
        auto face = std::make_unique<Face>();
        face->path = std::string(directory ? directory : faceDirectory) + faceFiles[f].file;
        // FR_PRIVATE keeps the face to this process; removal has to pass the same flag.
        face->added = AddFontResourceExA(face->path.c_str(), FR_PRIVATE, nullptr) > 0;
        if (face->added && _dc) {
            // GetFontData reads the font selected in the context. The character map is the same at
            // any size, so 64 is as good as another.
            HGDIOBJ old = SelectObject(_dc, _handle(f, 64));
            // GDI wants the table's tag with its first letter in the lowest byte.
            const DWORD tag = 'c' | 'm' << 8 | 'a' << 16 | (DWORD)'p' << 24;
            // Called without a buffer it returns the table's size, which must then match the bytes
            // read.
            DWORD size = GetFontData(_dc, tag, 0, nullptr, 0);
            if (size != GDI_ERROR && size > 0) {
                face->cmap.resize(size);
                if (GetFontData(_dc, tag, 0, face->cmap.data(), size) != size) face->cmap.clear();
            }
            SelectObject(_dc, old);
        }
        // A face without a character map that has its plainest character is
        // as good as missing: its glyphs could not be found.
        if (!face->added || face->cmap.empty() || !cmapGlyph(face->cmap, f >= SIZE1 ? 0x221A : 'A')) {
            // Only the first face to fail is reported.
            if (_ready) ERRreport(nullptr, EQN_ERR_NO_FACES, face->path.c_str());
            _ready = false;
        }
        // Failed faces are stored too, since _faces is indexed by the face enum.
        _faces.push_back(std::move(face));
    }
}

PfontsEquationFonts::~PfontsEquationFonts()
{
    // Works because every method puts the previous font back before it returns: a font still
    // selected in the context could not be deleted.
    for (auto &h : _handles) DeleteObject(h.second);
    if (_dc) DeleteDC(_dc);
    for (auto &face : _faces)
        if (face->added) RemoveFontResourceExA(face->path.c_str(), FR_PRIVATE, nullptr);
}

// One GDI font per face and pixel size, kept until the object goes. Callers select it and must not
// delete it.
HFONT PfontsEquationFonts::_handle(int face, LONG pixels)
{
    auto key = std::make_pair(face, pixels);
    auto it = _handles.find(key);
    if (it != _handles.end()) return it->second;
    const FaceFile &f = faceFiles[face];
    // A negative height asks for the em size instead of the cell height, which is why charHeight
    // can return the pixels directly.
    HFONT h = CreateFontA(-pixels, 0, 0, 0, f.weight, f.italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                          CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, f.family);
    // A failed creation is not stored, so the next call tries again.
    if (h) _handles[key] = h;
    return h;
}

// The value returned is a pointer to an object owned by _made. Equal requests get the same
// pointer, which also keeps the glyph cache effective, since its keys contain that pointer.
intptr_t PfontsEquationFonts::getFont(const char *family, int32_t points)
{
    if (!_ready || !family) return 0;
    if (points < 1) points = 1;
    auto font = std::make_unique<EqnTexFont>();
    font->fonts = this;
    font->kind = ROMAN;
    font->roman = MAIN;
    // Only the start of the name counts, so cmmi10 and cmmi7 differ in nothing but the points
    // asked for. A family matching no prefix is treated as text roman.
    if (!strncmp(family, "cmmi", 4)) font->kind = MATH_ITALIC, font->roman = MATH;
    else if (!strncmp(family, "cmsy", 4)) font->kind = SYMBOLS;
    else if (!strncmp(family, "cmex", 4)) font->kind = EXTENSION;
    else if (!strncmp(family, "cmbx", 4) || !strncmp(family, "cmb", 3)) font->roman = MAIN_BOLD;
    else if (!strncmp(family, "cmti", 4)) font->roman = MAIN_ITALIC;
    double unitsPerPoint = _fonts && _fonts->host() ? _fonts->host()->unitsPerPoint() : 96 / 72.0;
    // Rounded to the nearest pixel and at least 1: without a host, 10 points are 13.33 and give
    // 13.
    font->pixels = std::max<LONG>(1, (LONG)(points * unitsPerPoint + 0.5));
    for (auto &made : _made)
        if (made->kind == font->kind && made->roman == font->roman && made->pixels == font->pixels)
            return (intptr_t)made.get();
    // The vector holds owning pointers, so the addresses handed out survive its growth.
    _made.push_back(std::move(font));
    return (intptr_t)_made.back().get();
}

int32_t PfontsEquationFonts::charHeight(intptr_t font)
{
    // The faces are sized by their em, which is the character height.
    return font ? (int32_t)((EqnTexFont *)font)->pixels : 0;
}

// The single way from a font and a code to a glyph, shared by checking, measuring and drawing, so
// the three agree on what exists. The outputs are meaningful only when it returns true.
bool PfontsEquationFonts::_lookUp(const EqnTexFont *font, uint8_t code, int *face, WORD *glyph)
{
    int c = texCode(code);
    // Guards the 128-entry row indexed next.
    if (!font || c > 127) return false;
    const Glyph &g = tables.glyphs[font->kind][c];
    if (!g.unicode) return false;
    *face = g.face == OWN ? font->roman : g.face;
    *glyph = cmapGlyph(_faces[*face]->cmap, g.unicode);
    return *glyph != 0;
}

bool PfontsEquationFonts::hasChar(intptr_t font, uint8_t code)
{
    int face;
    WORD glyph;
    return font && _lookUp((const EqnTexFont *)font, code, &face, &glyph);
}

double PfontsEquationFonts::advance(intptr_t font, uint8_t code)
{
    const EqnTexFont *f = (const EqnTexFont *)font;
    int face;
    WORD glyph;
    if (!_lookUp(f, code, &face, &glyph)) return 0;
    // Measured large and scaled: the advance keeps its fraction.
    HGDIOBJ old = SelectObject(_dc, _handle(face, measuringPixels));
    ABC abc = {};
    BOOL ok = GetCharABCWidthsI(_dc, glyph, 1, nullptr, &abc);
    SelectObject(_dc, old);
    if (!ok) return 0;
    // The three parts add up to the advance; A and C may be negative where a glyph overhangs. A
    // sum of 1024 at 13 pixels gives 6.5.
    return (double)(abc.abcA + (int)abc.abcB + abc.abcC) * f->pixels / measuringPixels;
}

// Returns the glyph's ink as runs relative to its baseline point, made on first use and owned by
// the cache. A blank glyph yields an empty list, while NULL means that it could not be found or
// rasterised; failures are not cached.
const std::vector<PfontsEquationFonts::Run> *PfontsEquationFonts::_runs(const EqnTexFont *font, uint8_t code)
{
    auto key = std::make_pair(font, code);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return &it->second;
    int face;
    WORD glyph;
    if (!_lookUp(font, code, &face, &glyph)) return nullptr;
    HFONT handle = _handle(face, font->pixels);
    if (!handle) return nullptr;
    HGDIOBJ old = SelectObject(_dc, handle);
    GLYPHMETRICS gm;
    // Each pair is a fixed-point number with the fraction first, so {0, 1} is 1.0.
    MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const UINT format = GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX;
    DWORD size = GetGlyphOutlineA(_dc, glyph, format, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> grey(size != GDI_ERROR ? size : 0);
    // Size 0 is a glyph with nothing to draw and counts as success without a second call.
    bool ok = size != GDI_ERROR &&
              (size == 0 || GetGlyphOutlineA(_dc, glyph, format, &gm, size, grey.data(), &identity) != GDI_ERROR);
    SelectObject(_dc, old);
    if (!ok) return nullptr;
    int32_t down = 0;
    // With 25 pixels, a height entry of 40 and an outline top 10 above the baseline, the wanted
    // top is 1, so down is 9.
    if (font->kind == EXTENSION) // the glyph's top goes to the TeX character's height
        down = gm.gmptGlyphOrigin.y - (int32_t)(extensionHeights[texCode(code)] * font->pixels / 1000.0 + 0.5);
    // Ink: what the outline covers to the cut, and on a thin stroke the
    // pixel that covers it most across it, so that no stroke breaks or
    // vanishes. A pixel kept for a thin horizontal stroke needs two more ink
    // pixels beside it in its row: a stroke, not the tip of a serif or tail.
    size_t pitch = ((size_t)gm.gmBlackBoxX + 3) & ~(size_t)3;
    // A blank glyph may still report a box, so no size means no rows; otherwise the buffer limits
    // them.
    int rows = size ? (int)std::min<size_t>(gm.gmBlackBoxY, grey.size() / std::max<size_t>(pitch, 1)) : 0;
    int cols = (int)gm.gmBlackBoxX;
    // Anything outside the bitmap reads as 0, so edge pixels compare against empty neighbours.
    auto at = [&](int col, int row) -> int {
        return col < 0 || row < 0 || col >= cols || row >= rows ? 0 : grey[row * pitch + col];
    };
    // 1: covered to the cut or across a vertical stroke; 2: across a horizontal one.
    std::vector<uint8_t> kind((size_t)rows * cols);
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++) {
            int g = at(col, row);
            uint8_t &k = kind[(size_t)row * cols + col];
            // One comparison allows equality and the other does not, so a stroke split evenly over
            // two pixels keeps exactly one: of 20 and 20 the right one, or the lower one in the
            // next test.
            if (g >= coverageCut || (g >= strokeFloor && g >= at(col - 1, row) && g > at(col + 1, row))) k = 1;
            else if (g >= strokeFloor && g >= at(col, row - 1) && g > at(col, row + 1)) k = 2;
        }
    auto ink = [&](int col, int row) {
        const uint8_t *k = &kind[(size_t)row * cols];
        if (k[col] != 2) return k[col] == 1;
        int first = col, last = col;
        while (first > 0 && k[first - 1]) first--;
        while (last + 1 < cols && k[last + 1]) last++;
        // The marked stretch must be at least three pixels long: columns 4 to 6 stay, columns 4
        // and 5 alone are dropped.
        return last - first >= 2;
    };
    std::vector<Run> runs;
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols;) {
            if (!ink(col, row)) {
                col++;
                continue;
            }
            int end = col;
            while (end < cols && ink(end, row)) end++;
            // The origin's y counts upwards from the baseline and screen rows count down, hence
            // the minus: a top 9 above puts row 0 at -9.
            runs.push_back(Run{(int16_t)(gm.gmptGlyphOrigin.x + (int)col),
                               (int16_t)(down - gm.gmptGlyphOrigin.y + (int)row), (int16_t)(end - col)});
            col = end;
        }
    // The list is moved into the cache first, so the pointer refers to the stored copy and not to
    // the local one.
    return &(_glyphs[key] = std::move(runs));
}

// Paints with filled rectangles instead of text output, so the pixels are those chosen in _runs.
// Returns false, with nothing drawn, when there is no font or no glyph.
bool PfontsEquationFonts::drawGlyph(HDC dc, const EqnTexFont *font, uint8_t code, int32_t x, int32_t y)
{
    const std::vector<Run> *runs = font ? _runs(font, code) : nullptr;
    if (!runs) return false;
    // A stock object, which needs no deletion.
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (const Run &run : *runs) {
        // FillRect leaves out the right and bottom edges, so adding 1 to y covers exactly one row.
        RECT r = {x + run.x, y + run.y, x + run.x + run.length, y + run.y + 1};
        FillRect(dc, &r, black);
    }
    return true;
}

GdiEquationSurface::GdiEquationSurface(HDC dc) : _dc(dc)
{
    // Only read here, since this class selects no font; the pen and brush are replaced, and the
    // calls return the old ones.
    _oldFont = GetCurrentObject(dc, OBJ_FONT);
    _oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    _oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    _oldMode = GetBkMode(dc);
    _oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    SetTextColor(dc, RGB(0, 0, 0));
}

// Puts back the saved objects and modes, so the device context must still exist when the surface
// is destroyed.
GdiEquationSurface::~GdiEquationSurface()
{
    SelectObject(_dc, _oldFont);
    SelectObject(_dc, _oldPen);
    SelectObject(_dc, _oldBrush);
    SetBkMode(_dc, _oldMode);
    SetTextAlign(_dc, _oldAlign);
}

void GdiEquationSurface::setFont(intptr_t font)
{
    // Nothing is selected into the context: the font is used through its own drawGlyph. A font of
    // 0 makes glyph draw nothing.
    _font = (const EqnTexFont *)font;
}

void GdiEquationSurface::setThinLines()
{
    SelectObject(_dc, GetStockObject(BLACK_PEN)); // width 0: one pixel
}

void GdiEquationSurface::setOpaque(bool opaque)
{
    SetBkMode(_dc, opaque ? OPAQUE : TRANSPARENT);
}

void GdiEquationSurface::glyph(int32_t x, int32_t y, uint8_t code)
{
    if (_font) _font->fonts->drawGlyph(_dc, _font, code, x, y);
}

// LineTo leaves out its end point, so a thin rule covers columns x0 to x1 - 1, the same extent as
// a filled one.
void GdiEquationSurface::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MoveToEx(_dc, x0, y0, nullptr);
    LineTo(_dc, x1, y1);
}

void GdiEquationSurface::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The rule ends before its right edge (it covers TeX's h .. h + width)
    // and includes its bottom row (the row above the baseline).
    RECT r = {left, top, std::max(right, left + 1), bottom + 1};
    // A rule of no width still shows: left and right both 5 fill column 5.
    FillRect(_dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

void GdiEquationSurface::drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The empty brush leaves the inside untouched, so only the outline is drawn with the current
    // pen.
    HGDIOBJ brush = SelectObject(_dc, GetStockObject(NULL_BRUSH));
    // Rectangle excludes its right and bottom edges; the added 1 brings the given coordinates
    // inside the outline.
    Rectangle(_dc, left, top, right + 1, bottom + 1);
    SelectObject(_dc, brush);
}
