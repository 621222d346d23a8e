// The engine log and the string utilities over the platform's bounded
// C runtime functions and code-page conversion.
#include "Core/Base/ZK_Log.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "System/Win32.h"

namespace Zelkor {

// Each message goes to three places in turn: the callback with its full text, the table with at
// most 79 characters, and the debug output in full again. The callback runs first, so the table
// does not yet hold the line it is given. The string functions hand their arguments to the
// platform calls and return those results unchanged; only string2wstring manages a buffer of its
// own.
void ZKLog::AddString(const char* text) {
    if (!text)
        text = "";
    if (Callback)
        Callback(std::string(text));
    // The table stays oldest first, as callers read Lines directly: a full
    // table drops its first line and moves the others up.
    if (NumLines == MaxLines) {
        // Source and destination overlap by 998 lines, which memmove allows and memcpy does not.
        std::memmove(Lines[0], Lines[1], sizeof Lines[0] * (MaxLines - 1));
        NumLines = MaxLines - 1;
    }
    // strncpy writes no terminator when the text has 79 characters or more, hence the explicit one
    // below.
    std::strncpy(Lines[NumLines], text, LineLength - 1);
    Lines[NumLines][LineLength - 1] = '\0';
    ++NumLines;
    // Each line reaches the debug output (standard error) on a line of its own.
    if (DebugOutput) {
        const std::size_t length = std::strlen(text);
        if (length && text[length - 1] == '\n')
            OutputDebugStringA(text);
        else
            OutputDebugStringA((std::string(text) + "\n").c_str());
    }
}

// Index 0 is the oldest line. The pointer leads into the table itself, so once the table is full
// the next AddString changes the text behind it.
const char* ZKLog::GetString(int index) const {
    if (index < 0 || index >= NumLines)
        return nullptr;
    return Lines[index];
}

int ZKString::Copy(char* dest, std::size_t size, const char* source) {
    return strcpy_s(dest, size, source);
}

int ZKString::NCopy(char* dest, std::size_t size, const char* source, std::size_t count) {
    return strncpy_s(dest, size, source, count);
}

int ZKString::Cat(char* dest, std::size_t size, const char* source) {
    return strcat_s(dest, size, source);
}

int ZKString::Format(char* dest, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = vsprintf_s(dest, size, format, args);
    va_end(args);
    return result;
}

int ZKString::SplitPath(const char* path, char* drive, std::size_t driveSize, char* dir,
                        std::size_t dirSize, char* name, std::size_t nameSize, char* ext,
                        std::size_t extSize) {
    return _splitpath_s(path, drive, driveSize, dir, dirSize, name, nameSize, ext, extSize);
}

int ZKString::ToLower(char* text, std::size_t size) {
    return _strlwr_s(text, size);
}

int ZKString::ToUpper(char* text, std::size_t size) {
    return _strupr_s(text, size);
}

// The length of -1 converts the terminator too, and the result counts it: "abc" returns 4.
// destSize is in wide characters, not bytes.
int ZKString::ToUnicode(const char* source, wchar_t* dest, int destSize) {
    return MultiByteToWideChar(CP_ACP, 0, source, -1, dest, destSize);
}

int ZKString::ToASCII(const wchar_t* source, char* dest, int destSize) {
    return WideCharToMultiByte(CP_ACP, 0, source, -1, dest, destSize, nullptr, nullptr);
}

void ZKString::string2wstring(std::wstring& out, const std::string& in) {
    constexpr int StackChars = 2048;
    const int needed = MultiByteToWideChar(CP_ACP, 0, in.c_str(), -1, nullptr, 0);
    if (needed <= 0) {
        out.clear();
        return;
    }
    wchar_t stackBuffer[StackChars];
    std::vector<wchar_t> heapBuffer;
    wchar_t* buffer = stackBuffer;
    // needed includes the terminator, so 2047 characters still fit the stack buffer.
    if (needed > StackChars) {
        heapBuffer.resize(static_cast<std::size_t>(needed));
        buffer = heapBuffer.data();
    }
    const int written = MultiByteToWideChar(CP_ACP, 0, in.c_str(), -1, buffer, needed);
    // written counts the terminator, which the string must not contain: "abc" gives 4 and 3 are
    // assigned. A failed conversion leaves out empty.
    out.assign(buffer, written > 0 ? static_cast<std::size_t>(written - 1) : 0);
}

} // namespace Zelkor
