// The program Veltara run headless in a temporary XDG environment: it starts on
// the main menu and ends with exit code 0 when "quit" is asked for (on a display
// too), its start-up lines name the root and the drawing device; a second
// instance is refused unless many instances are allowed; a killed instance
// leaves the lock free; a stop signal ends it even while a script loops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/TempFolder.h"
#include "Support/TestDisplay.h"
#include "System/Win32Process.h"

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ProgramTest : public testing::Test {
protected:
    ProgramTest() {
        Config = Temp.Path + "/config";
        State = Temp.Path + "/state";
        Runtime = Temp.Path + "/runtime";
        std::filesystem::create_directories(Runtime);
    }

    // Starts the program with the XDG folders of the test and the extra
    // variables; stderr goes to a file.
    pid_t Start(const std::vector<std::string>& extra) { return StartWith(extra, ""); }
    // `display`: an X display to open the window on (the device then draws
    // through the window's OpenGL context); none: SDL's offscreen driver.
    pid_t StartWith(const std::vector<std::string>& extra, const std::string& argument,
                    const std::string& display = "") {
        std::vector<std::string> variables = {"XDG_CONFIG_HOME=" + Config,
                                              "XDG_DATA_HOME=" + Temp.Path + "/data",
                                              "XDG_STATE_HOME=" + State,
                                              "XDG_RUNTIME_DIR=" + Runtime,
                                              "XDG_CACHE_HOME=" + Temp.Path + "/cache",
                                              display.empty() ? "SDL_VIDEODRIVER=offscreen"
                                                              : "DISPLAY=" + display,
                                              "SDL_AUDIODRIVER=dummy",
                                              "ALSOFT_DRIVERS=null",
                                              "MESA_SHADER_CACHE_DISABLE=true",
                                              "PATH=/usr/bin:/bin"};
        // The display's key (xvfb-run keeps one) goes with it.
        if (const char* key = std::getenv("XAUTHORITY"); key && !display.empty())
            variables.push_back(std::string("XAUTHORITY=") + key);
        // The sanitizer build's settings (its leak suppressions) go with it.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                variables.push_back(std::string(name) + "=" + value);
        variables.insert(variables.end(), extra.begin(), extra.end());
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string program = Program();
        std::string first = argument;
        char* argv[] = {program.data(), argument.empty() ? nullptr : first.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (Temp.Path + "/stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // The exit code, or -1 when the program did not end within three minutes
    // (level60 on a software renderer, on two busy cores, takes over one).
    int Wait(pid_t child) {
        for (int i = 0; i < 1800; ++i) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }

    static std::string Program() { return std::string(ORVANE_BINARY_DIR) + "/bin/Veltara"; }
    std::string MainLog() { return ReadAll(State + "/veltara/main_log.txt"); }
    std::string Errors() { return ReadAll(Temp.Path + "/stderr.txt"); }

    // Holds the single-instance lock as another instance would.
    HANDLE HoldLock() {
        setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
        HANDLE lock = CreateMutexA(nullptr, TRUE, "Veltara_20080929");
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        return lock;
    }

    TempFolder Temp;
    std::string Config, State, Runtime;
    std::string SavedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    bool HadRuntime = std::getenv("XDG_RUNTIME_DIR") != nullptr;

    ~ProgramTest() override {
        if (HadRuntime)
            setenv("XDG_RUNTIME_DIR", SavedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
};

TEST_F(ProgramTest, QuitAfterThreeFramesEndsWithZeroOnTheMainMenu) {
    ASSERT_TRUE(std::filesystem::exists(Program()));
    EXPECT_EQ(Wait(Start({"VELTARA_QUIT_AFTER_FRAMES=3"})), 0) << Errors();
    const std::string log = MainLog();
    EXPECT_NE(log.find("Starting loading level mainmenu iNeedState=0"), std::string::npos) << log;
    EXPECT_NE(log.find("Finishing loading level mainmenu iNeedState=0"), std::string::npos) << log;
    // The first start made the profile "Player", and named it at exit.
    const std::string profiles = Temp.Path + "/data/veltara/Profiles/";
    EXPECT_TRUE(std::filesystem::exists(profiles + "Player/profile.xml"));
    EXPECT_TRUE(std::filesystem::exists(profiles + "Player/Dornhelm_Game.cfg"));
    EXPECT_EQ(ReadAll(profiles + "last_profile.txt"), "Player");
    // The lock is given back on the way out.
    HANDLE lock = HoldLock();
    CloseHandle(lock);
}

// Standard error: one message a line, the game root as the system writes paths.
// The main log names what draws.
TEST_F(ProgramTest, StartUpLinesNameTheRootAndTheDrawingDevice) {
    EXPECT_EQ(Wait(Start({"VELTARA_QUIT_AFTER_FRAMES=2"})), 0) << Errors();
    const std::string errors = Errors();
    const std::string root =
        std::filesystem::canonical(std::string(ORVANE_BINARY_DIR)).string() + "/";
    EXPECT_NE(errors.find("Game root dir: " + root + "\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\nRunning Script: autoexec.cfg\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\\'), std::string::npos) << errors;
    const std::string log = MainLog();
    const std::size_t device = log.find("Drawing device: ");
    ASSERT_NE(device, std::string::npos) << log;
    // Headless: OpenGL through EGL where it can be had, else the recording device.
    const std::string line = log.substr(device, log.find('\n', device) - device);
    EXPECT_TRUE(line.find("OpenGL: ") != std::string::npos ||
                line.find("recording back end") != std::string::npos)
        << line;
}

// On a display the device draws through the window's own OpenGL context,
// which SDL takes away with the window: the exit is still clean.
TEST_F(ProgramTest, QuitOnADisplayEndsWithZero) {
    REQUIRE_TEST_DISPLAY();
    EXPECT_EQ(Wait(StartWith({"VELTARA_QUIT_AFTER_FRAMES=5"}, "level60", TestDisplay::Name())), 0)
        << Errors();
    const std::string log = MainLog();
    EXPECT_NE(log.find("Finishing loading level level60"), std::string::npos) << log;
    EXPECT_NE(log.find("(window)"), std::string::npos) << log;
}

TEST_F(ProgramTest, LevelFromTheCommandLineLoads) {
    EXPECT_EQ(Wait(StartWith({"VELTARA_QUIT_AFTER_FRAMES=3"}, "level60")), 0) << Errors();
    EXPECT_NE(MainLog().find("Finishing loading level level60 iNeedState=0"), std::string::npos)
        << MainLog();
}

TEST_F(ProgramTest, SecondInstanceIsRefusedWithZero) {
    HANDLE lock = HoldLock();
    EXPECT_EQ(Wait(Start({"VELTARA_QUIT_AFTER_FRAMES=3"})), 0);
    EXPECT_NE(Errors().find("Ошибка: Игра уже запущена"), std::string::npos) << Errors();
    EXPECT_EQ(MainLog().find("Starting loading level"), std::string::npos);
    CloseHandle(lock);
}

TEST_F(ProgramTest, ManyInstancesAllowedSkipTheLock) {
    std::string settings = ReadAll(std::string(ORVANE_BINARY_DIR) + "/default.cfg");
    const std::string key = "e_enablemanytaskinstances = 0";
    const std::size_t at = settings.find(key);
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, key.size(), "e_enablemanytaskinstances = 1");
    std::filesystem::create_directories(Config + "/veltara");
    std::ofstream(Config + "/veltara/Dornhelm_Game.cfg", std::ios::binary) << settings;
    HANDLE lock = HoldLock();
    EXPECT_EQ(Wait(Start({"VELTARA_QUIT_AFTER_FRAMES=3"})), 0) << Errors();
    EXPECT_NE(MainLog().find("Finishing loading level mainmenu"), std::string::npos);
    CloseHandle(lock);
}

// Settings auto-detection on a first start (the root's settings ship it on)
// looks at what draws: a software renderer's start turns the costly passes off,
// any other keeps the settings.
TEST_F(ProgramTest, AutoDetectionLooksAtTheDrawingDevice) {
    const std::string settings = ReadAll(std::string(ORVANE_BINARY_DIR) + "/default.cfg");
    ASSERT_NE(settings.find("r_autodetectsettings = 1"), std::string::npos);
    EXPECT_EQ(Wait(Start({"VELTARA_QUIT_AFTER_FRAMES=2"})), 0) << Errors();
    const std::string log = MainLog();
    const std::size_t device = log.find("Drawing device: ");
    ASSERT_NE(device, std::string::npos) << log;
    const std::string line = log.substr(device, log.find('\n', device) - device);
    const bool software =
        line.find("llvmpipe") != std::string::npos || line.find("softpipe") != std::string::npos;
    EXPECT_EQ(log.find("Software renderer: shadows, bloom, motion blur, depth of field, the "
                       "water's reflection and the depth image off, shaders low, deferred "
                       "shading on") != std::string::npos,
              software)
        << log;
}

// SIGTERM while a console script loops with no time limit: the script is
// stopped and the program closes as if its window were closed, leaving its
// profile whole; so does a second run with SIGINT.
TEST_F(ProgramTest, StopSignalsEndALoopingScriptAndTheProgram) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string looping = Temp.Path + "/looping";
        std::filesystem::remove(looping);
        std::ofstream(Temp.Path + "/steps.txt") << "wait 2\n"
                                                << "console script_time_limit 0\n"
                                                << "touch " << looping << "\n"
                                                << "console 'while (true) {}\n";
        const pid_t child = Start({"VELTARA_SCRIPT=" + Temp.Path + "/steps.txt"});
        for (int i = 0; i < 1200 && !std::filesystem::exists(looping); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(std::filesystem::exists(looping)) << Errors();
        // The loop starts with the frame after the touch.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        kill(child, signal);
        // The loop alone would hold the program for ever: that it ends at
        // all is the claim (a test does not time it).
        int status = 0, ended = 0;
        for (int i = 0; i < 300 && ended != child; ++i) {
            ended = waitpid(child, &status, WNOHANG);
            if (ended != child)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ended != child) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            FAIL() << "still running after the signal";
        }
        // Closed (0), or ended by the program itself once its close took too
        // long (128 + the signal): never killed by the signal.
        ASSERT_TRUE(WIFEXITED(status)) << status << Errors();
        EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + signal)
            << WEXITSTATUS(status);
        const std::string profile =
            ReadAll(Temp.Path + "/data/veltara/Profiles/Player/profile.xml");
        EXPECT_NE(profile.find("</Profile>"), std::string::npos) << profile;
    }
}

TEST_F(ProgramTest, KilledInstanceLeavesTheLockFree) {
    const pid_t child = Start({});
    setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    // Probing the lock before the program has taken it would take it away from
    // the program: wait until its level is loaded.
    for (int i = 0; i < 600 && MainLog().find("Finishing loading level") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HANDLE probe = CreateMutexA(nullptr, TRUE, "Veltara_20080929");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(probe);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    HANDLE lock = CreateMutexA(nullptr, TRUE, "Veltara_20080929");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(lock);
    // A relaunch takes it.
    EXPECT_EQ(Wait(Start({"VELTARA_QUIT_AFTER_FRAMES=2"})), 0) << Errors();
}

} // namespace
