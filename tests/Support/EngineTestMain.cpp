// The main of every engine and game test program: before each test the engine
// object is rebuilt from scratch and the platform's Direct3D stand-in is put
// back to its default adapter, so no test sees what another one left; the game
// programs (built with ORVANE_GAME_TESTS) reset the game's globals as well and
// fail a test that leaves a game singleton alive. A crash
// names the running test and prints its stack, since a shuffled whole-program
// run otherwise only says "Segmentation fault".
#include <gtest/gtest.h>

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Direct3D/D3D9Control.h"
#include "Support/EngineReset.h"
#ifdef ORVANE_GAME_TESTS
#include "Support/GameReset.h"
#endif

namespace {

char g_RunningTest[512] = "(no test running)";

[[maybe_unused]] void Write(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

[[maybe_unused]] void OnCrash(int signal) {
    Write("\n*** crashed (signal ");
    Write(strsignal(signal));
    Write(") in ");
    Write(g_RunningTest);
    Write("\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // Die of the same signal so that the exit status stays what it was.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void InstallCrashReport() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // theirs is better
    void* warm[1];
    backtrace(warm, 1); // loads the unwinder now, not inside the handler
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
#endif
}

class ResetBeforeEachTest final : public testing::EmptyTestEventListener {
    // CTest runs a program as shards through GoogleTest's environment
    // variables; a test that starts the program again (or another one) must
    // not hand its shard on, or the child runs a slice of its own filter.
    void OnTestProgramStart(const testing::UnitTest&) override {
        for (const char* name :
             {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            unsetenv(name);
    }
    void OnTestStart(const testing::TestInfo& info) override {
        std::snprintf(g_RunningTest, sizeof g_RunningTest, "%s.%s", info.test_suite_name(),
                      info.name());
        Platform::D3D9::ResetConfiguration();
        EngineReset::Rebuild();
#ifdef ORVANE_GAME_TESTS
        GameReset::Rebuild();
#endif
    }
    void OnTestEnd(const testing::TestInfo&) override {
#ifdef ORVANE_GAME_TESTS
        // Still inside the test's result: the failure is the test's own.
        const std::string alive = GameReset::LeftAlive();
        if (!alive.empty())
            ADD_FAILURE() << "the test left game singletons alive: " << alive;
#endif
        std::snprintf(g_RunningTest, sizeof g_RunningTest, "(between tests)");
    }
    // What the last test left in the engine (resources only its shutdown
    // frees) goes as every other test's did at the next start: a leak check
    // at exit would otherwise blame whichever test ran last.
    void OnTestProgramEnd(const testing::UnitTest&) override {
#ifdef ORVANE_GAME_TESTS
        GameReset::Rebuild();
#endif
        EngineReset::Rebuild();
    }
};

} // namespace

int main(int argc, char** argv) {
    InstallCrashReport();
#ifdef ORVANE_GAME_TESTS
    // The dialog layer opens its display once, when a dialog is first made: a
    // test that enters the editor (which makes its dialog) before any dialog
    // test had handed the display over left the whole program without dialogs.
    if (const char* display = std::getenv("ORVANE_DIALOG_DISPLAY"); display && *display)
        setenv("DISPLAY", display, 1);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return RUN_ALL_TESTS();
}
