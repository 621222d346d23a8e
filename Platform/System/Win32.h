// The Windows names the engine and the game call for basic types, message boxes,
// debugger output, clocks, process exit, modules, text conversion and bounded
// string functions, implemented on Linux. Hooks let tests replace the message
// box, the clocks and process exit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// ---- Basic types ----------------------------------------------------------
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UCHAR = unsigned char;
using CHAR = char;
using WCHAR = wchar_t;
using BOOL = int;
using FLOAT = float;
using HRESULT = std::int32_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Handles are opaque pointers; the window layer defines what an HWND points to.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
using HANDLE = void*;

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};
using LPRECT = RECT*;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

// ---- Result codes ----------------------------------------------------------
constexpr HRESULT MAKE_HRESULT(unsigned sev, unsigned fac, unsigned code) {
    return static_cast<HRESULT>((sev << 31) | (fac << 16) | code);
}
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// ---- Message boxes ---------------------------------------------------------
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Text and caption are Windows-1251 bytes; the box shows them as UTF-8. With no
// display the text goes to stderr and the answer is the box's first button
// (Abort for Abort/Retry/Ignore, OK for OK).
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);

// ---- Debugger output -------------------------------------------------------
// Written to stderr (converted to UTF-8) unless a sink is installed.
void OutputDebugStringA(LPCSTR text);

// ---- Clocks and sleeping ---------------------------------------------------
DWORD GetTickCount(); // milliseconds since start, wraps at 2^32
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

// ---- Process -----------------------------------------------------------------
[[noreturn]] void ExitProcess(UINT exitCode);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, void* security);

// ---- COM (single-threaded apartments have nothing to set up here) ------------
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// ---- Modules ---------------------------------------------------------------
// The system libraries the Windows program loads by name ("d3d9.dll",
// "dsound.dll", "dinput8.dll", "xinput1_3.dll") are parts of this platform
// layer; each registers its entry points under its module name, and
// LoadLibraryA/GetProcAddress find them there. Names compare without case.
using FARPROC = void (*)();
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// ---- Code pages ------------------------------------------------------------
constexpr UINT CP_ACP = 0; // the ANSI code page: Windows-1251 here
constexpr UINT CP_UTF8 = 65001;
// Windows semantics: a count of -1 converts up to and with the terminator;
// a destination size of 0 returns the size needed; the result is the number of
// characters written, 0 on failure (destination too small).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceCount, LPWSTR dest,
                        int destCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceCount, LPSTR dest,
                        int destCount, LPCSTR defaultChar, BOOL* usedDefault);

// ---- Bounded string functions ------------------------------------------------
// Unlike the Windows runtime, a destination that is too small never ends the
// process: the text is cut, terminated, and the call returns ERANGE (STRUNCATE
// for strncpy_s with _TRUNCATE); a null destination or size 0 returns EINVAL.
using errno_t = int;
#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<std::size_t>(-1))
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
errno_t strcpy_s(char* dest, std::size_t size, const char* source);
errno_t strncpy_s(char* dest, std::size_t size, const char* source, std::size_t count);
errno_t strcat_s(char* dest, std::size_t size, const char* source);
// The formats return the characters written, or -1 when the text was cut (it
// is still terminated) or the arguments are invalid.
int vsprintf_s(char* dest, std::size_t size, const char* format, va_list args);
int sprintf_s(char* dest, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
errno_t _splitpath_s(const char* path, char* drive, std::size_t driveSize, char* dir,
                     std::size_t dirSize, char* name, std::size_t nameSize, char* ext,
                     std::size_t extSize);
errno_t _strlwr_s(char* text, std::size_t size);
errno_t _strupr_s(char* text, std::size_t size);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);

namespace Platform {

// ---- Text at the operating-system boundary ------------------------------------
std::string Cp1251ToUtf8(std::string_view text);
std::string Utf8ToCp1251(std::string_view text); // unmappable characters become '?'

// ---- Data paths ----------------------------------------------------------------
// Maps a data path (backslashes, any case, optionally relative to the current
// folder) to the POSIX path of an existing file or folder, resolving each
// component without case where the exact one does not exist. When nothing
// matches, returns the path with slashes, unchanged otherwise.
std::string ResolvePath(std::string_view path);
// fopen through ResolvePath; a file opened for writing is created in the
// resolved folder with the name as given.
FILE* OpenFile(const char* path, const char* mode);
// The POSIX path for creating a file or folder: an existing entry of any case
// when there is one, otherwise the resolved folder and the last component as given.
std::string ResolveNewPath(std::string_view path);
// The folder of the running program, with a trailing slash.
std::string ProgramFolder();

// ---- The Windows C runtime's rand ------------------------------------------------
// Same contract as the Windows runtime: RAND_MAX 32767 and its linear
// congruential generator, seeded with 1 until WinSRand is called.
constexpr int WIN_RAND_MAX = 32767;
int WinRand();
void WinSRand(unsigned int seed);
// The same generator over a state of the caller's own (seeded with 1 as the
// runtime's): a sequence apart from the thread's.
int WinRand(std::uint32_t& state);

// ---- Hooks for tests -----------------------------------------------------------
using MessageBoxHook = int (*)(HWND window, const char* text, const char* caption, UINT type);
using TickCountHook = DWORD (*)();
using CounterHook = bool (*)(LONGLONG* counter, LONGLONG* frequency);
using ExitHook = void (*)(UINT exitCode); // may throw or longjmp to avoid ending the test
using DebugOutputHook = void (*)(const char* text);
using SleepHook = void (*)(DWORD milliseconds); // called instead of sleeping

// Each setter returns the previous hook; null restores the real behaviour.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
TickCountHook SetTickCountHook(TickCountHook hook);
CounterHook SetCounterHook(CounterHook hook);
ExitHook SetExitHook(ExitHook hook);
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);
SleepHook SetSleepHook(SleepHook hook);

// Registers an entry point of a built-in system library (see LoadLibraryA).
void RegisterModuleExport(const char* module, const char* name, FARPROC function);
// Makes LoadLibraryA fail for a module name, as if the library were missing.
void SetModuleAvailable(const char* module, bool available);

} // namespace Platform
