// The engine log (the last 1000 lines, with a callback for the host) and the
// bounded string utilities every engine class uses.
#pragma once

#include <cstddef>
#include <string>

namespace Zelkor {

class ZKLog {
public:
    using CallbackFunction = void (*)(const std::string& line);
    static constexpr int MaxLines = 1000;
    static constexpr int LineLength = 80;

    void SetCallback(CallbackFunction callback) { Callback = callback; }
    void AddString(const char* text);
    const char* GetString(int index) const;
    void Clear() { NumLines = 0; }

    char Lines[MaxLines][LineLength] = {}; // oldest first
    int NumLines = 0;
    int DebugOutput = 1;
    CallbackFunction Callback = nullptr;
};

// Plain functions over caller buffers; a destination that is too small gets the
// text cut and terminated, never an overrun.
class ZKString {
public:
    int Copy(char* dest, std::size_t size, const char* source);
    int NCopy(char* dest, std::size_t size, const char* source, std::size_t count);
    int Cat(char* dest, std::size_t size, const char* source);
    int Format(char* dest, std::size_t size, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int SplitPath(const char* path, char* drive, std::size_t driveSize, char* dir,
                  std::size_t dirSize, char* name, std::size_t nameSize, char* ext,
                  std::size_t extSize);
    int ToLower(char* text, std::size_t size);
    int ToUpper(char* text, std::size_t size);
    int ToUnicode(const char* source, wchar_t* dest, int destSize);
    int ToASCII(const wchar_t* source, char* dest, int destSize);
    void string2wstring(std::wstring& out, const std::string& in);
};

} // namespace Zelkor
