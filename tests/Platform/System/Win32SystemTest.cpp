// Message boxes without a display, the hooks that replace the box, the clocks,
// debugger output and process exit, the current-folder calls and COM set-up.
#include "System/Win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
    // literals. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old text is copied before the change, because setenv and unsetenv may invalidate
        // what getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old, hadOld_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was set to an empty string from one that was not set; old_ is empty in
    // both cases.
    bool hadOld_ = false;
};

// The button sets with the answer expected when nobody can click, and the label that must appear
// in the stderr text.
struct BoxCase {
    UINT type;
    int firstButton;
    const char* label;
};

// Both ways of having no display: SDL's video fails to start, or it starts
// (offscreen) but cannot show a box.
class MessageBoxWithoutDisplay : public testing::TestWithParam<std::tuple<const char*, BoxCase>> {};

TEST_P(MessageBoxWithoutDisplay, AnswersTheFirstButtonOnStderr) {
    const auto& [driver, box] = GetParam();
    // Both display variables are removed so that a run on a desktop cannot open a real box and
    // wait for a click. The three objects live to the end of the test and then restore the
    // environment.
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        video("SDL_VIDEODRIVER", driver);
    testing::internal::CaptureStderr();
    // Caption and text are 1251 bytes: "Ошибка" and "Игра".
    const int answer = MessageBoxA(nullptr, "\xC8\xE3\xF0\xE0", "\xCE\xF8\xE8\xE1\xEA\xE0",
                                   box.type | MB_ICONERROR | MB_SYSTEMMODAL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, box.firstButton);
    // The call takes the text before the caption, but the output puts the caption first, and the
    // 1251 bytes must arrive as UTF-8.
    EXPECT_NE(err.find("Ошибка: Игра"), std::string::npos) << err;
    EXPECT_NE(err.find(box.label), std::string::npos) << err;
}

// Combine pairs both drivers with the six button sets, which makes 12 tests.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageBoxWithoutDisplay,
    testing::Combine(testing::Values("offscreen", "no-such-driver"),
                     testing::Values(BoxCase{MB_ABORTRETRYIGNORE, IDABORT, "Abort"},
                                     BoxCase{MB_OK, IDOK, "OK"}, BoxCase{MB_OKCANCEL, IDOK, "OK"},
                                     BoxCase{MB_YESNO, IDYES, "Yes"},
                                     BoxCase{MB_YESNOCANCEL, IDYES, "Yes"},
                                     BoxCase{MB_RETRYCANCEL, IDRETRY, "Retry"})));

// A headless run may report hundreds of missing files: no box may leave a
// descriptor open behind it.
TEST(MessageBoxWithoutDisplayLeaks, NoDescriptorStaysOpen) {
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        video("SDL_VIDEODRIVER", "offscreen");
    auto open = [] {
        int count = 0;
        // Listing the folder itself needs an open descriptor. It is counted in both readings, so
        // it cancels out in the comparison.
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    // Capturing starts before the first count and ends after the second, so the descriptors it
    // uses are in both.
    testing::internal::CaptureStderr();
    // This box comes before the first count, so anything opened once and kept is already in the
    // baseline; only growth per box makes the test fail.
    MessageBoxA(nullptr, "first", "cap", MB_OK);
    const int before = open();
    for (int i = 0; i < 20; ++i)
        MessageBoxA(nullptr, "again", "cap", MB_OK);
    const int after = open();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(after, before);
}

struct BoxCall {
    std::string text, caption;
    UINT type = 0;
    int calls = 0;
};
// The hook's parameters have no room for a context pointer, so the recorded call is passed to the
// test through a global.
BoxCall gBoxCall;

// The strings are copied because the caller's pointers need not stay valid after the call. IDRETRY
// differs from IDABORT, the answer given without a display for the same buttons, so the result
// shows who answered.
int RecordingBox(HWND, const char* text, const char* caption, UINT type) {
    gBoxCall.text = text;
    gBoxCall.caption = caption;
    gBoxCall.type = type;
    ++gBoxCall.calls;
    return IDRETRY;
}

TEST(MessageBoxHook, ReplacesTheWholeBox) {
    // Clears the record, so the count of one call below holds even when the test is repeated in
    // one process.
    gBoxCall = {};
    const Platform::MessageBoxHook previous = Platform::SetMessageBoxHook(RecordingBox);
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "\xC8", "cap", MB_ABORTRETRYIGNORE | MB_ICONERROR);
    const std::string err = testing::internal::GetCapturedStderr();
    Platform::SetMessageBoxHook(previous);
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_EQ(gBoxCall.calls, 1);
    EXPECT_EQ(gBoxCall.text, "\xC8"); // raw 1251 bytes
    EXPECT_EQ(gBoxCall.caption, "cap");
    EXPECT_EQ(gBoxCall.type, MB_ABORTRETRYIGNORE | MB_ICONERROR);
    // Nothing on stderr shows that the usual text output was skipped, not merely followed by the
    // hook.
    EXPECT_EQ(err, "");
}

// Distinct functions for each hook type, to see the previous one come back.
int BoxA(HWND, const char*, const char*, UINT) {
    return 1;
}
int BoxB(HWND, const char*, const char*, UINT) {
    return 2;
}
DWORD TickA() {
    return 1;
}
DWORD TickB() {
    return 2;
}
bool CounterA(LONGLONG*, LONGLONG*) {
    return true;
}
bool CounterB(LONGLONG*, LONGLONG*) {
    return false;
}
void ExitA(UINT) {}
void ExitB(UINT) {}
void OutputA(const char*) {}
void OutputB(const char*) {}

// Each call reveals what the one before it stored: a, then b, then null. The first result is only
// kept, since a hook may already be installed, and the last call puts it back so that later tests
// are not affected.
template <typename Hook> void ExpectSetterReturnsPrevious(Hook (*setter)(Hook), Hook a, Hook b) {
    const Hook original = setter(a);
    EXPECT_EQ(setter(b), a);
    EXPECT_EQ(setter(nullptr), b);
    EXPECT_EQ(setter(original), nullptr);
}

TEST(Hooks, EverySetterReturnsThePreviousHook) {
    ExpectSetterReturnsPrevious<Platform::MessageBoxHook>(Platform::SetMessageBoxHook, BoxA, BoxB);
    ExpectSetterReturnsPrevious<Platform::TickCountHook>(Platform::SetTickCountHook, TickA, TickB);
    ExpectSetterReturnsPrevious<Platform::CounterHook>(Platform::SetCounterHook, CounterA,
                                                       CounterB);
    ExpectSetterReturnsPrevious<Platform::ExitHook>(Platform::SetExitHook, ExitA, ExitB);
    ExpectSetterReturnsPrevious<Platform::DebugOutputHook>(Platform::SetDebugOutputHook, OutputA,
                                                           OutputB);
}

std::string gDebugText;
// Appends instead of assigning, so the text stays complete if it arrives in several calls, and the
// test has to clear the string first.
void CollectOutput(const char* text) {
    gDebugText += text;
}

TEST(DebugOutput, ConvertsToUtf8OrHandsRawBytesToTheHook) {
    testing::internal::CaptureStderr();
    OutputDebugStringA("VX: (INFO) \xC8\xE3\xF0\xE0\n");
    // Null must write nothing: the captured text below is the first message alone, with no line
    // break added to its own.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VX: (INFO) Игра\n");

    gDebugText.clear();
    const Platform::DebugOutputHook previous = Platform::SetDebugOutputHook(CollectOutput);
    testing::internal::CaptureStderr();
    OutputDebugStringA("\xC8\n");
    const std::string err = testing::internal::GetCapturedStderr();
    Platform::SetDebugOutputHook(previous);
    EXPECT_EQ(gDebugText, "\xC8\n");
    EXPECT_EQ(err, "");
}

// This is 16 milliseconds before a 32-bit tick count wraps to zero.
DWORD NearWrap() {
    return 0xFFFFFFF0u;
}

TEST(Clocks, TickCountIsMonotonicMillisecondsAndHookable) {
    // The tick count is held against the machine's clock read around it, so
    // that a slow or busy machine cannot make it look wrong.
    const auto outerStart = std::chrono::steady_clock::now();
    const DWORD before = GetTickCount();
    LARGE_INTEGER start, end, frequency;
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    Sleep(25);
    ASSERT_TRUE(QueryPerformanceCounter(&end));
    const DWORD elapsed = GetTickCount() - before; // unsigned: right across a wrap
    const auto outer = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - outerStart);
    // The limit is one below the 25 requested, which leaves room for rounding to whole
    // milliseconds.
    EXPECT_GE(elapsed, 24u);
    // The extra 1 covers rounding. From 10.9 to 36.1 ms the tick count goes from 10 to 36, which
    // is 26, while the 25.2 ms measured outside are cut to 25.
    EXPECT_LE(elapsed, DWORD(outer.count()) + 1) << "not milliseconds";
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A frequency of 1000000000 means counts of one nanosecond, so the 25 ms sleep must span at
    // least 25000000 of them.
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    EXPECT_GE(end.QuadPart - start.QuadPart, 25000000);

    const Platform::TickCountHook previous = Platform::SetTickCountHook(NearWrap);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    Platform::SetTickCountHook(previous);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

DWORD g_SleptFor = 0;
int g_Sleeps = 0;
// Returns at once and only adds up what was asked for: 30 and 600000 give 600030 in two calls.
void CountSleep(DWORD milliseconds) {
    g_SleptFor += milliseconds;
    ++g_Sleeps;
}

TEST(Clocks, ASleepHookTakesTheSleepsInstead) {
    g_SleptFor = 0;
    g_Sleeps = 0;
    const Platform::SleepHook previous = Platform::SetSleepHook(CountSleep);
    const auto before = std::chrono::steady_clock::now();
    Sleep(30);
    Sleep(600000);
    const auto waited = std::chrono::steady_clock::now() - before;
    Platform::SetSleepHook(previous);
    EXPECT_EQ(g_Sleeps, 2);
    EXPECT_EQ(g_SleptFor, 600030u);
    // A real sleep of ten minutes never returns sooner, however busy the
    // machine: anything less means it did not sleep.
    EXPECT_LT(waited, std::chrono::milliseconds(600000)) << "slept for real";
}

// One hook supplies both numbers; QueryPerformanceCounter must hand on the first and
// QueryPerformanceFrequency the second.
bool FixedCounter(LONGLONG* counter, LONGLONG* frequency) {
    *counter = 123456;
    *frequency = 1000;
    return true;
}
bool NoCounter(LONGLONG*, LONGLONG*) {
    return false;
}

TEST(Clocks, CounterHookReplacesBothReadings) {
    const Platform::CounterHook previous = Platform::SetCounterHook(FixedCounter);
    LARGE_INTEGER value{}, rate{};
    EXPECT_TRUE(QueryPerformanceCounter(&value));
    EXPECT_TRUE(QueryPerformanceFrequency(&rate));
    EXPECT_EQ(value.QuadPart, 123456);
    EXPECT_EQ(rate.QuadPart, 1000);
    // The returned hook is dropped on purpose: it is FixedCounter, while `previous` still holds
    // the one from before the test. A hook that returns false must make both queries fail.
    Platform::SetCounterHook(NoCounter);
    EXPECT_FALSE(QueryPerformanceCounter(&value));
    EXPECT_FALSE(QueryPerformanceFrequency(&rate));
    Platform::SetCounterHook(previous);
}

// A type of its own, so the catch in the test cannot take some other exception for the exit.
struct ExitCalled {
    UINT code;
};
// ExitProcess does not come back to its caller, so throwing is how a hook keeps the process alive.
// The exception passes through ExitProcess, which therefore must let it out.
void ThrowingExit(UINT code) {
    throw ExitCalled{code};
}
void ReturningExit(UINT) {}

TEST(ExitProcess, HookCanEscape) {
    const Platform::ExitHook previous = Platform::SetExitHook(ThrowingExit);
    UINT code = 0;
    try {
        ExitProcess(7);
    } catch (const ExitCalled& e) {
        code = e.code;
    }
    // Reached only because the exception was caught; the throwing hook must not stay installed for
    // later tests.
    Platform::SetExitHook(previous);
    EXPECT_EQ(code, 7u);
}

TEST(ExitProcessDeathTest, EndsEvenWhenTheHookReturns) {
    // EXPECT_EXIT runs the block in a child process, so the hook set there does not reach this one
    // and needs no restoring.
    EXPECT_EXIT(
        {
            Platform::SetExitHook(ReturningExit);
            ExitProcess(5);
        },
        testing::ExitedWithCode(5), "");
}

TEST(ExitProcessDeathTest, FlushesOpenStreams) {
    const std::string path = testing::TempDir() + "exit_flush.txt";
    // A file left by an earlier run could otherwise pass for the child's output.
    std::remove(path.c_str());
    // The child neither flushes nor closes the file, so the text gets there only if ExitProcess
    // flushes open streams. The parent then reads it back.
    EXPECT_EXIT(
        {
            FILE* f = std::fopen(path.c_str(), "w");
            std::fputs("written before exit", f); // still buffered
            ExitProcess(3);
        },
        testing::ExitedWithCode(3), "");
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "written before exit");
    std::remove(path.c_str());
}

TEST(CurrentDirectory, ReportsSizesAndFollowsDataPaths) {
    namespace fs = std::filesystem;
    const fs::path original = fs::current_path();
    const std::string cwd = original.string();

    // A size that is too small gives the length needed with the terminator, while success gives
    // the length without it: for "/tmp" that is 5 and 4.
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
    char small[2] = {'#', '#'};
    EXPECT_EQ(GetCurrentDirectoryA(2, small), cwd.size() + 1);
    // A buffer that is too small must be left as it was, not filled with part of the path.
    EXPECT_EQ(small[0], '#');
    char buffer[4096];
    ASSERT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), cwd.size());
    EXPECT_EQ(std::string(buffer), cwd);

    const fs::path root = fs::path(testing::TempDir()) / ("cwd_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Data");
    ASSERT_TRUE(SetCurrentDirectoryA((root.string() + "\\DATA").c_str()));
    // current_path gives the real path, but the temporary folder may be reached through a symbolic
    // link, so the expected path is made canonical first.
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "Data"));
    // The current folder is Data by now, so this path climbs to the root and comes back down to
    // Data under another case.
    EXPECT_TRUE(CreateDirectoryA("..\\data\\NewDir", nullptr));
    EXPECT_TRUE(fs::is_directory(root / "Data" / "NewDir"));
    EXPECT_FALSE(CreateDirectoryA("NEWDIR", nullptr)); // exists already, in another case
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    // Leaves the tree before it is removed, so later tests do not start in a deleted folder.
    fs::current_path(original);
    fs::remove_all(root);

    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

} // namespace
