// UTF-8 checked strictly here, then converted by the platform's code-page
// helper; a character it had to replace with '?' makes the file fail.
#include "ContentText.h"

#include <algorithm>
#include <cstdint>

#include "System/Win32.h"

namespace VeltaraContent {

namespace {

// The offset of the first byte that does not start or continue a well-formed
// UTF-8 sequence (no overlong forms, no surrogates, nothing above U+10FFFF),
// or npos.
std::size_t FirstInvalidByte(const std::string& text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code, minimum;
        if ((lead & 0xE0) == 0xC0)
            length = 2, code = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, code = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, code = lead & 0x07, minimum = 0x10000;
        else
            return i;
        if (n - i < length)
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string::npos;
}

} // namespace

bool ToWindows1251(const std::string& utf8, std::string& out, std::string& error) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        out = utf8;
        return true;
    }
    if (const std::size_t bad = FirstInvalidByte(utf8); bad != std::string::npos) {
        error = "not UTF-8 at byte " + std::to_string(bad);
        return false;
    }
    out = Platform::Utf8ToCp1251(utf8);
    if (std::count(out.begin(), out.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
        error = "holds characters that Windows-1251 cannot hold";
        return false;
    }
    return true;
}

} // namespace VeltaraContent
