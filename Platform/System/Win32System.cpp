// Message boxes (SDL2, or stderr where there is no display), debugger output,
// clocks, sleeping, process exit, the current folder and COM set-up, with the
// hooks that let tests replace the box, the clocks, exit and the output.
#include "System/Win32.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<Platform::MessageBoxHook> gMessageBoxHook{nullptr};
std::atomic<Platform::TickCountHook> gTickCountHook{nullptr};
std::atomic<Platform::CounterHook> gCounterHook{nullptr};
std::atomic<Platform::ExitHook> gExitHook{nullptr};
std::atomic<Platform::SleepHook> gSleepHook{nullptr};
std::atomic<Platform::DebugOutputHook> gDebugOutputHook{nullptr};

constexpr UINT kButtonMask = 0xF;
constexpr UINT kIconMask = 0xF0;

struct ButtonSet {
    int ids[3];
    const char* labels[3];
    int count;
    int escapeId; // what closing the box answers; 0 when the box has no way out
};

ButtonSet ButtonsOf(UINT type) {
    switch (type & kButtonMask) {
    case MB_OKCANCEL:
        return {{IDOK, IDCANCEL}, {"OK", "Cancel"}, 2, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}, 3, 0};
    case MB_YESNOCANCEL:
        return {{IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}, 3, IDCANCEL};
    case MB_YESNO:
        return {{IDYES, IDNO}, {"Yes", "No"}, 2, 0};
    case MB_RETRYCANCEL:
        return {{IDRETRY, IDCANCEL}, {"Retry", "Cancel"}, 2, IDCANCEL};
    default:
        return {{IDOK}, {"OK"}, 1, IDOK};
    }
}

Uint32 IconFlags(UINT type) {
    switch (type & kIconMask) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Shows the box through SDL; false when SDL cannot show one (no display).
bool ShowSdlBox(const std::string& text, const std::string& caption, const ButtonSet& buttons,
                UINT type, int& answer) {
    // Subsystem initialisation is reference-counted in SDL2, so pairing our own
    // init with a quit leaves other users of the video subsystem undisturbed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // The headless drivers have no box of their own, and SDL's fallbacks
    // leave descriptors open at every try: a run that reports many missing
    // files would run out of them.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    std::vector<SDL_MessageBoxButtonData> data(static_cast<std::size_t>(buttons.count));
    for (int i = 0; i < buttons.count; ++i) {
        data[i].flags = 0;
        if (i == 0)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons.ids[i] == buttons.escapeId)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i].buttonid = buttons.ids[i];
        data[i].text = buttons.labels[i];
    }
    SDL_MessageBoxData box{};
    box.flags = IconFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = buttons.count;
    box.buttons = data.data();
    int chosen = -1;
    const bool shown = SDL_ShowMessageBox(&box, &chosen) == 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!shown)
        return false;
    // Closed without a button: the escape answer, or the first one when the
    // box has no cancel.
    answer = chosen > 0 ? chosen : (buttons.escapeId ? buttons.escapeId : buttons.ids[0]);
    return true;
}

void WriteStderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The high-resolution counter: nanoseconds of the monotonic clock, or the hook's.
bool ReadCounter(LONGLONG& value, LONGLONG& frequency) {
    if (Platform::CounterHook hook = gCounterHook.load())
        return hook(&value, &frequency);
    value = MonotonicNanoseconds();
    frequency = 1000000000;
    return true;
}

} // namespace

int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type) {
    if (Platform::MessageBoxHook hook = gMessageBoxHook.load())
        return hook(window, text, caption, type);
    // Windows shows "Error" for a null caption.
    const std::string utf8Text = Platform::Cp1251ToUtf8(text ? text : "");
    const std::string utf8Caption = Platform::Cp1251ToUtf8(caption ? caption : "Error");
    const ButtonSet buttons = ButtonsOf(type);
    int answer = 0;
    if (ShowSdlBox(utf8Text, utf8Caption, buttons, type, answer))
        return answer;
    WriteStderr(utf8Caption + ": " + utf8Text + "\n[message box: no display, answering " +
                buttons.labels[0] + "]\n");
    return buttons.ids[0];
}

void OutputDebugStringA(LPCSTR text) {
    if (!text)
        return;
    if (Platform::DebugOutputHook hook = gDebugOutputHook.load()) {
        hook(text);
        return;
    }
    WriteStderr(Platform::Cp1251ToUtf8(text));
}

DWORD GetTickCount() {
    if (Platform::TickCountHook hook = gTickCountHook.load())
        return hook();
    // The cast keeps the low 32 bits: the count wraps at 2^32 as on Windows.
    return static_cast<DWORD>(static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    LONGLONG value = 0, frequency = 0;
    if (!counter || !ReadCounter(value, frequency))
        return FALSE;
    counter->QuadPart = value;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    LONGLONG value = 0, rate = 0;
    if (!frequency || !ReadCounter(value, rate))
        return FALSE;
    frequency->QuadPart = rate;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (Platform::SleepHook hook = gSleepHook.load())
        hook(milliseconds);
    else if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ExitProcess(UINT exitCode) {
    if (Platform::ExitHook hook = gExitHook.load())
        hook(exitCode); // a test's hook throws or jumps away from here
    // Like Windows, other threads are not unwound and static destructors do not
    // race them; the C streams are flushed so written files are complete.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::vector<char> path(4096);
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE || path.size() > (1u << 20))
            return 0;
        path.resize(path.size() * 2);
    }
    const std::size_t length = std::strlen(path.data());
    // Too small (or no buffer): the size needed with the terminator.
    if (!buffer || length >= size)
        return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, path.data(), length + 1);
    return static_cast<DWORD>(length);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (!path)
        return FALSE;
    return chdir(Platform::ResolvePath(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR path, void* /*security*/) {
    if (!path)
        return FALSE;
    return mkdir(Platform::ResolveNewPath(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*flags*/) {
    return S_OK;
}

void CoUninitialize() {}

namespace Platform {

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return gMessageBoxHook.exchange(hook);
}
TickCountHook SetTickCountHook(TickCountHook hook) {
    return gTickCountHook.exchange(hook);
}
CounterHook SetCounterHook(CounterHook hook) {
    return gCounterHook.exchange(hook);
}
ExitHook SetExitHook(ExitHook hook) {
    return gExitHook.exchange(hook);
}
SleepHook SetSleepHook(SleepHook hook) {
    return gSleepHook.exchange(hook);
}
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
    return gDebugOutputHook.exchange(hook);
}

} // namespace Platform
