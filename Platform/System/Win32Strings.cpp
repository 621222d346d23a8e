// The Windows runtime's bounded string functions (strcpy_s family, _splitpath_s,
// case conversion and case-blind compares). Where the Windows runtime would end
// the process on a small destination, these cut the text, terminate it and
// return an error code, so no buffer is ever overrun.
#include "System/Win32.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Case folding is ASCII only, as in the "C" locale the system ran under;
// Windows-1251 letters above 0x7F are left alone.
unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

// Copies length bytes of source to dest (size > 0), cutting to fit; returns
// whether the whole text fit.
bool CopyCut(char* dest, std::size_t size, const char* source, std::size_t length) {
    const bool fits = length < size;
    const std::size_t copied = fits ? length : size - 1;
    std::memmove(dest, source, copied);
    dest[copied] = '\0';
    return fits;
}

// Length of a text that must be terminated within size bytes; size when not.
std::size_t BoundedLength(const char* text, std::size_t size) {
    const void* end = std::memchr(text, '\0', size);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : size;
}

template <unsigned char (*Convert)(unsigned char)>
errno_t ConvertCase(char* text, std::size_t size) {
    if (!text || size == 0)
        return EINVAL;
    const std::size_t length = BoundedLength(text, size);
    if (length == size) {
        text[0] = '\0'; // not terminated: Windows empties it rather than run past the end
        return EINVAL;
    }
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(Convert(static_cast<unsigned char>(text[i])));
    return 0;
}

// One component of _splitpath_s: a null buffer means "not wanted"; a null
// buffer with a size, or a buffer with size 0, is an invalid pair.
bool ValidPair(const char* buffer, std::size_t size) {
    return (buffer == nullptr) == (size == 0);
}

errno_t PutComponent(char* buffer, std::size_t size, const char* start, std::size_t length) {
    if (!buffer)
        return 0;
    return CopyCut(buffer, size, start, length) ? 0 : ERANGE;
}

} // namespace

errno_t strcpy_s(char* dest, std::size_t size, const char* source) {
    if (!dest || size == 0)
        return EINVAL;
    if (!source) {
        dest[0] = '\0';
        return EINVAL;
    }
    return CopyCut(dest, size, source, std::strlen(source)) ? 0 : ERANGE;
}

errno_t strncpy_s(char* dest, std::size_t size, const char* source, std::size_t count) {
    if (!dest || size == 0)
        return EINVAL;
    if (!source) {
        dest[0] = '\0';
        return count == 0 ? 0 : EINVAL;
    }
    const bool truncate = count == _TRUNCATE;
    // strnlen: the source need not be terminated within count characters.
    const std::size_t length = truncate ? std::strlen(source) : strnlen(source, count);
    if (CopyCut(dest, size, source, length))
        return 0;
    return truncate ? STRUNCATE : ERANGE;
}

errno_t strcat_s(char* dest, std::size_t size, const char* source) {
    if (!dest || size == 0)
        return EINVAL;
    const std::size_t used = BoundedLength(dest, size);
    if (used == size || !source) {
        dest[0] = '\0';
        return EINVAL;
    }
    return CopyCut(dest + used, size - used, source, std::strlen(source)) ? 0 : ERANGE;
}

int vsprintf_s(char* dest, std::size_t size, const char* format, va_list args) {
    if (!dest || size == 0)
        return -1;
    if (!format) {
        dest[0] = '\0';
        return -1;
    }
    const int needed = std::vsnprintf(dest, size, format, args);
    if (needed < 0) {
        dest[0] = '\0';
        return -1;
    }
    // vsnprintf has already cut and terminated a text that did not fit.
    return static_cast<std::size_t>(needed) < size ? needed : -1;
}

int sprintf_s(char* dest, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vsprintf_s(dest, size, format, args);
    va_end(args);
    return result;
}

errno_t _splitpath_s(const char* path, char* drive, std::size_t driveSize, char* dir,
                     std::size_t dirSize, char* name, std::size_t nameSize, char* ext,
                     std::size_t extSize) {
    if (!path || !ValidPair(drive, driveSize) || !ValidPair(dir, dirSize) ||
        !ValidPair(name, nameSize) || !ValidPair(ext, extSize)) {
        for (auto [buffer, size] : {std::pair{drive, driveSize}, std::pair{dir, dirSize},
                                    std::pair{name, nameSize}, std::pair{ext, extSize}})
            if (buffer && size)
                buffer[0] = '\0';
        return EINVAL;
    }
    const char* p = path;
    std::size_t driveLength = 0;
    if (p[0] != '\0' && p[1] == ':')
        driveLength = 2;
    p += driveLength;

    // The folder runs up to and with the last separator of either kind.
    const char* lastSeparator = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = p; *q; ++q) {
        if (*q == '\\' || *q == '/')
            lastSeparator = q;
        else if (*q == '.')
            lastDot = q;
    }
    const char* nameStart = lastSeparator ? lastSeparator + 1 : p;
    const char* end = nameStart + std::strlen(nameStart);
    // A dot inside the folder part does not start an extension.
    const char* extStart = (lastDot && lastDot >= nameStart) ? lastDot : end;

    errno_t result = 0;
    for (errno_t e :
         {PutComponent(drive, driveSize, path, driveLength),
          PutComponent(dir, dirSize, p, static_cast<std::size_t>(nameStart - p)),
          PutComponent(name, nameSize, nameStart, static_cast<std::size_t>(extStart - nameStart)),
          PutComponent(ext, extSize, extStart, static_cast<std::size_t>(end - extStart))})
        if (e && !result)
            result = e;
    return result;
}

errno_t _strlwr_s(char* text, std::size_t size) {
    return ConvertCase<LowerAscii>(text, size);
}

errno_t _strupr_s(char* text, std::size_t size) {
    return ConvertCase<UpperAscii>(text, size);
}

int _strnicmp(const char* a, const char* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int ca = LowerAscii(static_cast<unsigned char>(a[i]));
        const int cb = LowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    return _strnicmp(a, b, static_cast<std::size_t>(-1));
}
