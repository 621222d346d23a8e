// The host program run as a user runs it: headless, on a display (a clean exit
// from its window's OpenGL context), a few frames, numbered screenshots, the last frame's
// screenshot drawn through OpenGL, a refused argument, and stopped by SIGINT or SIGTERM as by
// closing its window.
#include "Direct3D/GL/GLContext.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include "Support/RequireOpenGL.h"
#include "Support/TestDisplay.h"

namespace HostTestFile {

namespace {

int RunHost(const std::string& arguments, const std::string& folder = ".") {
    const std::string command =
        "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
        ORVANE_BINARY_DIR "/bin/orvane-host " + arguments +
        (arguments.find('>') == std::string::npos ? " > /dev/null 2>&1" : "");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostTest, RunsThreeFramesHeadlessAndExitsZero) {
    EXPECT_EQ(RunHost("--frames 3"), 0);
}

// On a display the device draws through its window's own OpenGL context,
// which goes with the window: every way out still ends with status 0.
TEST(HostTest, ExitsZeroFromAWindowOnADisplay) {
    REQUIRE_TEST_DISPLAY();
    const auto log =
        std::filesystem::temp_directory_path() / ("orvane-display-" + std::to_string(::getpid()));
    for (const char* arguments : {"--frames 3", "--scene particles --frames 30"}) {
        SCOPED_TRACE(arguments);
        const std::string command = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY='" +
                                    TestDisplay::Name() +
                                    "' " ORVANE_BINARY_DIR "/bin/orvane-host " + arguments +
                                    " > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        const std::string output{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;
        EXPECT_NE(output.find("Done shutdown  D3D"), std::string::npos) << output;
    }
    std::filesystem::remove(log);
}

TEST(HostTest, WritesNumberedScreenshots) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-host-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string prefix = (folder / "frame").string();
    ASSERT_EQ(RunHost("--frames 2 --width 160 --height 120 --screenshots " + prefix), 0);
    // 160 x 120 at 24 bits: rows of 480 bytes after the 54-byte header.
    EXPECT_EQ(std::filesystem::file_size(prefix + "0001.bmp"), 54u + 480u * 120u);
    EXPECT_TRUE(std::filesystem::exists(prefix + "0002.bmp"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "0003.bmp"));
    std::filesystem::remove_all(folder);
}

TEST(HostTest, ScreenshotOfTheLastFrameShowsTheClearedViewport) {
    REQUIRE_OPENGL();
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-shot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunHost("--frames 3 --width 64 --height 48 --screenshot", folder.string()), 0);
    const auto shot = folder / "screenshot0001.bmp";
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_FALSE(std::filesystem::exists(folder / "screenshot0002.bmp"));
    std::ifstream in(shot, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 54u + 64u * 3u * 48u);
    // The viewport's colour (32, 48, 96), stored blue first, in the first and last pixel.
    EXPECT_EQ(bytes[54], 96);
    EXPECT_EQ(bytes[55], 48);
    EXPECT_EQ(bytes[56], 32);
    EXPECT_EQ(bytes[bytes.size() - 1], 32);
    std::filesystem::remove_all(folder);
}

// The scene: the cube drawn on the software path sits left of the centre, the
// one drawn from its buffers right of it, the X-font line is white text near
// the bottom and the bitmap-font line (the build's host-font.lib) above it.
TEST(HostTest, ScreenshotShowsBothCubesAndTheTextLine) {
    REQUIRE_OPENGL();
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-scene-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunHost("--frames 3 --width 160 --height 120 --screenshot", folder.string()), 0);
    std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 54u + 160u * 3u * 120u);
    // Rows are stored bottom first, blue first.
    auto pixel = [&](int x, int y) {
        const std::size_t at = 54 + std::size_t((119 - y) * 160 + x) * 3;
        return std::array<int, 3>{bytes[at + 2], bytes[at + 1], bytes[at]};
    };
    const std::array<int, 3> background{32, 48, 96};
    EXPECT_NE(pixel(56, 60), background);  // the software cube
    EXPECT_NE(pixel(104, 60), background); // the buffer cube
    EXPECT_EQ(pixel(80, 60), background);  // between them
    int white = 0;
    for (int y = 88; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::array<int, 3> p = pixel(x, y);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(white, 20);
    // The bitmap-font line above it, in its light yellow.
    int yellow = 0;
    for (int y = 60; y < 84; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::array<int, 3> p = pixel(x, y);
            yellow += p[0] > 180 && p[1] > 160 && p[2] < 140;
        }
    EXPECT_GT(yellow, 10);
    std::filesystem::remove_all(folder);
}

// A script's main runs once the engine is up; the log lines of the run come
// out whole on the standard output, and a script that cannot run, or whose
// main ends in a script exception, ends the host with status 1.
TEST(HostTest, RunsAScriptsMainAtStartAndShowsItsLogLines) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-script-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "start.txt") << "void main() {\n  float r = sqrt(16);\n"
                                           "  int z = 0;\n  int q = 1 / z;\n}\n";
    auto run = [&folder](const std::string& file) {
        const int status = RunHost("--frames 1 --width 32 --height 32 --script " + file +
                                       " > out.txt 2> /dev/null",
                                   folder.string());
        std::ifstream in(folder / "out.txt");
        return std::make_pair(status, std::string{std::istreambuf_iterator<char>(in), {}});
    };
    const auto [ran, shown] = run("start.txt");
    EXPECT_EQ(ran, 1);
    EXPECT_NE(shown.find("script: An exception occured during execution\n"
                         "script: func: main\nscript: line : 4\nscript: desc : Divide by zero\n"),
              std::string::npos)
        << shown;
    const auto [failed, missing] = run("missing.txt");
    EXPECT_EQ(failed, 1);
    EXPECT_NE(missing.find("script: Failed to open the script file\n"), std::string::npos)
        << missing;
    std::filesystem::remove_all(folder);
}

// The demonstration script's frame() draws its bar with ZK.Graphics every
// frame: green across the top left of the last frame (Space is not held).
TEST(HostTest, AScriptsFrameFunctionDrawsEveryFrame) {
    REQUIRE_OPENGL();
    const auto folder = std::filesystem::temp_directory_path() /
                        ("orvane-script-frame-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunHost("--frames 10 --width 64 --height 48 --screenshot --script " ORVANE_BINARY_DIR
                      "/Media/Scripts/HostDemo.txt",
                      folder.string()),
              0);
    std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove_all(folder);
    ASSERT_EQ(bytes.size(), 54u + 64u * 3u * 48u);
    // Pixel (24, 32) of the bottom-up, blue-first rows: the bar's (40, 200, 90).
    const std::size_t at = 54 + std::size_t(47 - 32) * 64 * 3 + 24 * 3;
    EXPECT_EQ(bytes[at], 90);
    EXPECT_EQ(bytes[at + 1], 200);
    EXPECT_EQ(bytes[at + 2], 40);
}

// A script that restores the back buffer on the engine's own back-buffer target leaves
// every later frame as it would have been: the further render targets stay unbound.
TEST(HostTest, RestoringTheBackBufferFromAScriptChangesNoFrame) {
    REQUIRE_OPENGL();
    const auto folder = std::filesystem::temp_directory_path() /
                        ("orvane-script-restore-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "restore.txt")
        << "void main() { ZK.BackBufferRenderTarget.RestoreBackBuffer(); }\n";
    std::ofstream(folder / "nothing.txt") << "void main() { }\n";
    std::vector<std::vector<unsigned char>> frames;
    for (const char* script : {"nothing.txt", "restore.txt"}) {
        ASSERT_EQ(RunHost(std::string("--scene shadowmap --frames 3 --width 64 --height 48 "
                                      "--screenshot --script ") +
                              script,
                          folder.string()),
                  0)
            << script;
        std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
        frames.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(folder / "screenshot0001.bmp");
    }
    std::filesystem::remove_all(folder);
    ASSERT_EQ(frames[0].size(), 54u + 64u * 3u * 48u);
    EXPECT_TRUE(frames[0] == frames[1]);
}

TEST(HostTest, ExecInterpretsConsoleLinesAtStart) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-exec-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "menu.txt")
        << "void main() { ZK.Console.InterpretCommand(\"fromscript\"); }\n";
    const int status =
        RunHost("--frames 2 --width 64 --height 48 --exec help --exec 'run menu.txt' "
                "--exec \"'ZK.Console.InterpretCommand(\\\"inline\\\");\" --exec xyz "
                "> out.txt 2> /dev/null",
                folder.string());
    std::ifstream in(folder / "out.txt");
    const std::string shown{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(status, 0);
    for (const char* line :
         {"console: Command List:\n", "console: Running Script: menu.txt\n",
          "console: Unknown command 'fromscript'\n", "console: Unknown command 'inline'\n",
          "console: Unknown command 'xyz'\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    std::filesystem::remove_all(folder);
}

// A console line that never ends is stopped at the script time limit, with
// the exception's report, and the host goes on to its frames and ends.
TEST(HostTest, AnEndlessConsoleLineIsStoppedAndTheHostEnds) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-spin-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const int status = RunHost("--frames 2 --width 32 --height 32 --exec 'script_time_limit 0.2' "
                               "--exec \"'while (true) {}\" --exec \"'int z = 0; z = 1 / z;\" "
                               "> out.txt 2> /dev/null",
                               folder.string());
    std::ifstream in(folder / "out.txt");
    const std::string shown{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(status, 0);
    for (const char* line :
         {"console: desc : Script ran past its time limit\n", "console: desc : Divide by zero\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    std::filesystem::remove_all(folder);
}

TEST(HostTest, RefusesABadArgument) {
    EXPECT_EQ(RunHost("--frames many"), 2);
    EXPECT_EQ(RunHost("--width"), 2);
    EXPECT_EQ(RunHost("--scene teapot"), 2);
}

// The demonstration scenes drawn through OpenGL into the last frame's
// screenshot: the shadow map's shadow at the effect's ambient share beside lit
// ground, and the post-process's bloom glowing round a white shape.
TEST(HostTest, ScenesShowTheShadowMapAndThePostProcess) {
    REQUIRE_OPENGL();
    constexpr int kWidth = 160, kHeight = 120;
    for (const std::string scene : {"shadowmap", "hdr"}) {
        SCOPED_TRACE(scene);
        const auto folder = std::filesystem::temp_directory_path() /
                            ("orvane-scene-" + scene + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(RunHost("--scene " + scene + " --frames 2 --width 160 --height 120 --screenshot",
                          folder.string()),
                  0);
        std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove_all(folder);
        ASSERT_EQ(bytes.size(), 54u + kWidth * 3u * kHeight);
        // Rows are stored bottom first, blue first; the red channel of (x, y).
        auto red = [&bytes](int x, int y) {
            return int(bytes[54 + size_t(kHeight - 1 - y) * kWidth * 3 + size_t(x) * 3 + 2]);
        };
        if (scene == "shadowmap") {
            // The right half: away from the map shown in the top-left quarter.
            int lit = 0, shadowed = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = kWidth / 2; x < kWidth; ++x) {
                    lit += red(x, y) == 255;
                    shadowed += std::abs(red(x, y) - 128) <= 2;
                }
            EXPECT_GT(lit, 100);
            EXPECT_GT(shadowed, 4);
        } else {
            const int shape = red(kWidth * 31 / 40, kHeight * 17 / 40);
            const int beside = red(kWidth * 29 / 40, kHeight * 17 / 40);
            const int far = red(kWidth * 19 / 20, kHeight / 20 + 10);
            EXPECT_GT(shape, beside + 40);
            EXPECT_GT(beside, far) << "no bloom round the white shape";
        }
    }
}

// Starts the host in `folder` with its output in folder/out.txt (with the
// further arguments), lets it run for a while, sends the signal and waits
// (at most 30 s) for it to end. Returns its exit code, or -1 when it did not
// end by itself.
int RunHostUntilSignalled(const std::filesystem::path& folder, int signal,
                          const std::vector<std::string>& further = {}) {
    const std::string host = ORVANE_BINARY_DIR "/bin/orvane-host";
    const std::string out = (folder / "out.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        FILE* log = std::freopen(out.c_str(), "w", stdout);
        if (!log || dup2(fileno(stdout), 2) < 0)
            _exit(121);
        std::vector<std::string> arguments = {host, "--screenshot", "--width",
                                              "64", "--height",     "48"};
        arguments.insert(arguments.end(), further.begin(), further.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(host.c_str(), argv.data());
        _exit(122);
    }
    // Until it has drawn frames (its log says so), then the signal.
    const auto start = std::chrono::steady_clock::now();
    auto since = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (;;) {
        std::ifstream in(out);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (text.find("Switching Render Target") != std::string::npos || since() > 120)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (since() > 240) { // a hang guard: the end is awaited as long as a busy machine needs
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostTest, StopsInOrderOnSigintAndSigtermWithTheLastFrameWritten) {
    for (int signal : {SIGINT, SIGTERM}) {
        const auto folder =
            std::filesystem::temp_directory_path() / ("orvane-stop-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        EXPECT_EQ(RunHostUntilSignalled(folder, signal), 0) << strsignal(signal);
        std::ifstream in(folder / "out.txt");
        const std::string log{std::istreambuf_iterator<char>(in), {}};
        // Closed as the window would be, then the engine's own shutdown.
        const auto closed = log.find("Closed: shutting down");
        EXPECT_NE(closed, std::string::npos) << log;
        EXPECT_NE(log.find("Done shutdown", closed), std::string::npos) << log;
        // --screenshot without --frames writes the last frame at exit.
        EXPECT_TRUE(std::filesystem::exists(folder / "screenshot0001.bmp")) << strsignal(signal);
        EXPECT_FALSE(std::filesystem::exists(folder / "screenshot0002.bmp"));
        std::filesystem::remove_all(folder);
    }
}

// A script that loops without end, its time limit turned off, is stopped by
// SIGTERM: the host ends promptly, in order, with the status of any close.
TEST(HostTest, SigtermStopsAnEndlessScriptWithoutATimeLimit) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-loop-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "loop.txt")
        << "void main() { ZK.Vars.Set(\"script_time_limit\", \"0\"); while (true) {} }\n";
    EXPECT_EQ(RunHostUntilSignalled(folder, SIGTERM, {"--script", "loop.txt"}), 0);
    std::ifstream in(folder / "out.txt");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(log.find("script: Execution was aborted."), std::string::npos) << log;
    const auto closed = log.find("Closed: shutting down");
    EXPECT_NE(closed, std::string::npos) << log;
    EXPECT_NE(log.find("Done shutdown", closed), std::string::npos) << log;
    std::filesystem::remove_all(folder);
}

TEST(HostTest, WritesNoScreenshotUnlessAsked) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-none-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunHost("--frames 2 --width 32 --height 32", folder.string()), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

int g_closes = 0;
LRESULT CALLBACK CountCloses(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ++g_closes;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// SDL turns SIGINT and SIGTERM into its quit event where a program has not
// claimed them; the window layer hands that on as a close of every window.
TEST(HostTest, SdlQuitReachesTheWindowsAsAClose) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CountCloses;
    windowClass.lpszClassName = "HostTestQuit";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("HostTestQuit", "quit", WS_OVERLAPPEDWINDOW, 0, 0, 32, 32, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
        DestroyWindow(window);
        GTEST_SKIP() << "SDL has no signal handlers here";
    }
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    g_closes = 0;
    raise(SIGTERM);
    for (int i = 0; i < 50 && g_closes == 0; ++i)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    EXPECT_EQ(g_closes, 1);
    DestroyWindow(window);
}

} // namespace

// The "shadows" scene headless: each frame the next technique, each picture
// with the ground darker beside the box than in the open.
TEST(HostTest, ShadowsSceneShowsEachTechniqueInTurn) {
    REQUIRE_OPENGL();
    constexpr int kWidth = 160, kHeight = 120;
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-shadows-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunHost("--scene shadows --frames 5 --width 160 --height 120 --screenshots shot",
                      folder.string()),
              0);
    // Where a ground point lands, through the scene's camera: at (4, 22, -20)
    // looking at (1, 0, 0), 60 degrees across.
    auto screen = [](float x, float z) {
        const float eye[3] = {4, 22, -20};
        float f[3] = {1 - eye[0], -eye[1], -eye[2]};
        const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (float& c : f)
            c /= fl;
        float r[3] = {f[2], 0, -f[0]}; // up (0, 1, 0) x forward
        const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        r[0] /= rl, r[2] /= rl;
        const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2],
                            f[0] * r[1] - f[1] * r[0]};
        const float p[3] = {x - eye[0], -eye[1], z - eye[2]};
        const float cx = p[0] * r[0] + p[1] * r[1] + p[2] * r[2];
        const float cy = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
        const float cz = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
        const float w = 1 / std::tan(3.14159265f / 6);
        const float sx = cx * w / cz, sy = cy * w * (float(kWidth) / kHeight) / cz;
        return std::pair<int, int>{int((sx + 1) * 0.5f * kWidth), int((1 - sy) * 0.5f * kHeight)};
    };
    const auto [shadowX, shadowY] = screen(3, 0);
    const auto [openX, openY] = screen(-8, -6);
    for (int shot = 1; shot <= 5; ++shot) {
        SCOPED_TRACE(shot);
        char name[32];
        std::snprintf(name, sizeof name, "shot%04d.bmp", shot);
        std::ifstream in(folder / name, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_EQ(bytes.size(), 54u + kWidth * 3u * kHeight);
        auto red = [&bytes](int x, int y) {
            return int(bytes[54 + size_t(kHeight - 1 - y) * kWidth * 3 + size_t(x) * 3 + 2]);
        };
        EXPECT_LT(red(shadowX, shadowY) + 40, red(openX, openY));
        // The sky in the top-right corner keeps the host's clear colour
        // (32, 48, 96) after the projected shadows too.
        EXPECT_EQ(red(kWidth - 4, 12), 32);
    }
    std::filesystem::remove_all(folder);
}

} // namespace HostTestFile
