// Windows-1251 (the ANSI code page here) and UTF-8 conversions: the Windows
// MultiByteToWideChar / WideCharToMultiByte pair and the Platform helpers that
// turn the system's 1251 text into UTF-8 at the operating-system boundary.
// Wide characters are wchar_t, which holds a whole code point on Linux.
#include "System/Win32.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of bytes 0x80-0xFF in Windows-1251, from the published chart.
// 0x98 has no character; Windows passes it through as U+0098, and so do we.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

char32_t FromCp1251(unsigned char byte) {
    return byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
}

// The 1251 byte of a code point; false when the code page has none.
bool ToCp1251(char32_t code, unsigned char& byte) {
    if (code < 0x80) {
        byte = static_cast<unsigned char>(code);
        return true;
    }
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == code) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Decodes one UTF-8 sequence at text[pos], advancing pos. Malformed, overlong
// and surrogate sequences give U+FFFD and consume one byte, as Windows does.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + extra >= text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return code;
}

void EncodeUtf8(char32_t code, std::string& out) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsAnsi(UINT codePage) {
    return codePage == CP_ACP || codePage == 1251;
}

// Narrow text of either code page to code points.
std::u32string Decode(UINT codePage, std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    if (IsAnsi(codePage)) {
        for (char c : text)
            out += FromCp1251(static_cast<unsigned char>(c));
    } else {
        for (std::size_t pos = 0; pos < text.size();)
            out += DecodeUtf8(text, pos);
    }
    return out;
}

// Code points to narrow text; unmappable 1251 characters become substitute.
std::string Encode(UINT codePage, std::u32string_view text, char substitute, bool& usedDefault) {
    std::string out;
    out.reserve(text.size());
    usedDefault = false;
    for (char32_t code : text) {
        if (!IsAnsi(codePage)) {
            EncodeUtf8(code, out);
            continue;
        }
        unsigned char byte;
        if (ToCp1251(code, byte)) {
            out += static_cast<char>(byte);
        } else {
            out += substitute;
            usedDefault = true;
        }
    }
    return out;
}

// The Windows counting rules shared by both directions: -1 takes the text up to
// and with its terminator, 0 and other negatives are invalid.
template <typename Char> bool SourceLength(const Char* source, int count, std::size_t& length) {
    if (!source || count == 0 || count < -1)
        return false;
    if (count == -1) {
        length = std::char_traits<Char>::length(source) + 1;
    } else {
        length = static_cast<std::size_t>(count);
    }
    return true;
}

// Copies the converted text out: size 0 asks the size, too small fails.
template <typename Char, typename Text>
int CopyOut(const Text& converted, Char* dest, int destCount) {
    if (converted.size() > static_cast<std::size_t>(INT32_MAX))
        return 0;
    const int needed = static_cast<int>(converted.size());
    if (destCount == 0)
        return needed;
    if (!dest || destCount < needed)
        return 0;
    std::copy(converted.begin(), converted.end(), dest);
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR source, int sourceCount, LPWSTR dest,
                        int destCount) {
    std::size_t length;
    if (destCount < 0 || (!IsAnsi(codePage) && codePage != CP_UTF8) ||
        !SourceLength(source, sourceCount, length))
        return 0;
    const std::u32string codes = Decode(codePage, std::string_view(source, length));
    const std::wstring wide(codes.begin(), codes.end());
    return CopyOut(wide, dest, destCount);
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR source, int sourceCount, LPSTR dest,
                        int destCount, LPCSTR defaultChar, BOOL* usedDefault) {
    std::size_t length;
    if (destCount < 0 || (!IsAnsi(codePage) && codePage != CP_UTF8) ||
        !SourceLength(source, sourceCount, length))
        return 0;
    const std::u32string codes(source, source + length);
    bool substituted = false;
    const char substitute = defaultChar ? defaultChar[0] : '?';
    const std::string narrow = Encode(codePage, codes, substitute, substituted);
    if (usedDefault)
        *usedDefault = substituted ? TRUE : FALSE;
    return CopyOut(narrow, dest, destCount);
}

namespace Platform {

std::string Cp1251ToUtf8(std::string_view text) {
    bool unused;
    return Encode(CP_UTF8, Decode(CP_ACP, text), '?', unused);
}

std::string Utf8ToCp1251(std::string_view text) {
    bool unused;
    return Encode(CP_ACP, Decode(CP_UTF8, text), '?', unused);
}

} // namespace Platform
