// The compiler's one character converter: the parser gives characters as
// numbers of the document character set (ISO 8859-1 by default, Unicode with
// -e utf-8); a book stores bytes of the system's code page 1252.
#pragma once

#include <cstdint>
#include <string>

// The code-page byte of a character: characters up to 255 stand for
// themselves (so a code-page 1252 source read as ISO 8859-1 keeps its bytes),
// the 27 characters that code page 1252 places at 0x80-0x9F (quotes, dashes,
// the ellipsis, the euro sign...) get their byte there, and every other
// character becomes '?'.
unsigned char BCcodePageByte(uint32_t c);
// A text of parser characters as stored: BCcodePageByte of each, a record end
// (13) as a line feed.
template <class C>
inline std::string BCnarrowOf(const C *chars, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; i++) out += chars[i] == 13 ? '\n' : (char)BCcodePageByte((uint32_t)chars[i]);
    return out;
}
