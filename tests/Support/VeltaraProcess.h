// One Veltara program run by a test: its own XDG folders under a test folder,
// headless or under a wrapper that gives it a display (xvfb-run), its output
// kept in files, and more variables as the test gives them (VELTARA_NET,
// VELTARA_SCRIPT, ...). Killed when it still runs at the end of the test;
// every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The build's default settings with the given values changed (a value the
// defaults lack is added), as the text of a settings file.
inline std::string SettingsWith(const std::map<std::string, std::string>& changed) {
    std::istringstream defaults(ReadWholeFile(std::string(ORVANE_BINARY_DIR) + "/default.cfg"));
    std::ostringstream settings;
    std::map<std::string, std::string> left = changed;
    for (std::string line; std::getline(defaults, line);) {
        const std::string name = line.substr(0, line.find(' '));
        const auto found = left.find(name);
        settings << (found == left.end() ? line : name + " = " + found->second) << '\n';
        if (found != left.end())
            left.erase(found);
    }
    for (const auto& [name, value] : left)
        settings << name << " = " << value << '\n';
    return settings.str();
}

// The cheapest settings the game accepts, for tests whose claim is not the
// picture: its smallest window, low textures and shaders, the ground's
// deferred shading, no shadows, water or post-processing, no logos, and no
// detection (which would take the desktop's size). The game draws the same world, far cheaper on a
// software renderer. Sound and music stay on, as a first start has them: voice cues drive the
// missions' stories (SDL's dummy audio and OpenAL Soft's null output play them without a sound
// card).
inline std::map<std::string, std::string> CheapSettings() {
    std::map<std::string, std::string> cheap = {
        {"r_screenwidth", "800"},      {"r_screenheight", "600"}, {"r_usewindowed", "1"},
        {"r_autodetectsettings", "0"}, {"s_soundenable", "1"},    {"s_musicenable", "1"},
        {"e_logosenable", "0"},        {"r_deferredshading", "1"}};
    for (const char* off :
         {"r_terraintexturequality", "r_objectstexturequality", "r_shadowquality",
          "r_anisotropicfiltering", "r_shadersquality", "r_waterquality", "r_edgedetection",
          "r_bloomenable", "r_motionblurenable", "r_depthrendering"})
        cheap[off] = "0";
    return cheap;
}

// For the cheapest picture on Mesa's llvmpipe: every texture read takes the
// nearest texel of the nearest mipmap level. Other drivers ignore it.
inline std::string CheapFiltering() {
    return "LP_PERF=no_linear,no_mip_linear";
}

// A UDP port nobody holds at the moment.
inline std::uint16_t FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

// Mesa's shader cache for the programs the tests start: one folder in the
// build tree, shared by every game a test run starts. A software renderer
// compiles each shader to machine code at a game's start (over a second of
// processor time each start); the cache keys each one
// by its source and the driver, so what it hands back is what a compile
// makes, and nothing is written under the user's home.
inline std::string ShaderCache() {
    return "MESA_SHADER_CACHE_DIR=" + std::string(ORVANE_BINARY_DIR) + "/mesa-shader-cache";
}

// How a test starts the program, beyond its folder.
struct VeltaraLaunch {
    std::vector<std::string> Variables; // NAME=VALUE texts added to the environment
    std::vector<std::string> Arguments; // after the program's path
    // A program that starts it with these switches (xvfb-run for a display);
    // then the program is not headless.
    std::vector<std::string> Wrapper;
    // The process and what it starts (an X server) in a group of their own,
    // killed whole at the end.
    bool OwnGroup = false;
};

class VeltaraProcess {
public:
    // variables: NAME=VALUE texts added to the headless environment; the
    // program's folders are root/name.
    VeltaraProcess(const std::string& root, const std::string& name,
                   const std::vector<std::string>& variables)
        : VeltaraProcess(root + "/" + name, VeltaraLaunch{variables, {}, {}, false}) {}
    // The program with its XDG folders and home in the folder, its standard
    // output and error in files there.
    VeltaraProcess(const std::string& folder, const VeltaraLaunch& launch)
        : Folder(folder), OwnGroup(launch.OwnGroup) {
        std::filesystem::create_directories(Folder + "/runtime");
        std::vector<std::string> all = {"XDG_CONFIG_HOME=" + Folder + "/config",
                                        "XDG_DATA_HOME=" + Folder + "/data",
                                        "XDG_STATE_HOME=" + Folder + "/state",
                                        "XDG_RUNTIME_DIR=" + Folder + "/runtime",
                                        "XDG_CACHE_HOME=" + Folder + "/cache",
                                        "HOME=" + Folder,
                                        "SDL_AUDIODRIVER=dummy",
                                        "ALSOFT_DRIVERS=null",
                                        ShaderCache(),
                                        "PATH=/usr/bin:/bin"};
        if (launch.Wrapper.empty())
            all.push_back("SDL_VIDEODRIVER=offscreen");
        // The sanitizer build's settings (its leak suppressions) go with it,
        // and the drawing scale of the played games nobody looks at.
        for (const char* name :
             {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "ORVANE_DRAW_SCALE"})
            if (const char* value = std::getenv(name))
                all.push_back(std::string(name) + "=" + value);
        all.insert(all.end(), launch.Variables.begin(), launch.Variables.end());
        std::vector<char*> environment;
        for (std::string& variable : all)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::vector<std::string> words = launch.Wrapper;
        words.push_back(std::string(ORVANE_BINARY_DIR) + "/bin/Veltara");
        words.insert(words.end(), launch.Arguments.begin(), launch.Arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (Folder + "/stdout.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (Folder + "/stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (OwnGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        Started =
            posix_spawn(&Pid, argv[0], &actions, &attributes, argv.data(), environment.data()) == 0;
        EXPECT_TRUE(Started) << argv[0];
        if (!Started)
            Code = Signalled; // nothing to wait for
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~VeltaraProcess() {
        if (!Started)
            return;
        if (OwnGroup)
            kill(-Pid, SIGKILL); // with what it started, which may outlive it
        else if (Code == Running)
            kill(Pid, SIGKILL);
        if (Code == Running)
            waitpid(Pid, nullptr, 0);
    }
    VeltaraProcess(const VeltaraProcess&) = delete;
    VeltaraProcess& operator=(const VeltaraProcess&) = delete;

    static constexpr int Running = -3;
    static constexpr int Signalled = -2;

    // The exit code once the process ended, Running while it runs.
    int Poll() {
        int status = 0;
        if (Code == Running && waitpid(Pid, &status, WNOHANG) == Pid)
            Code = WIFEXITED(status) ? WEXITSTATUS(status) : Signalled;
        return Code;
    }
    std::string MainLog() const { return ReadWholeFile(Folder + "/state/veltara/main_log.txt"); }
    std::string NetworkLog() const {
        return ReadWholeFile(Folder + "/state/veltara/network_log.txt");
    }
    std::string Errors() const { return ReadWholeFile(Folder + "/stderr.txt"); }

    std::string Folder;
    pid_t Pid = -1;
    bool Started = false;
    bool OwnGroup = false;
    int Code = Running;
};

// How many times longer the bounded waits for a started program last:
// ORVANE_TEST_TIME_SCALE, set by the build for its tests (the sanitizer
// build's programs run several times slower), 1 when unset or not a number.
inline int TestTimeScale() {
    const char* text = std::getenv("ORVANE_TEST_TIME_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale >= 1 ? scale : 1;
}

// Polls until the condition holds, at most the time given (stretched by the
// build's time scale); false when it never did.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit * TestTimeScale();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Waits for both to end, at most the time given; false when one still ran.
inline bool WaitBoth(VeltaraProcess& a, VeltaraProcess& b, std::chrono::seconds limit) {
    return WaitUntil(
        [&] {
            const bool aEnded = a.Poll() != VeltaraProcess::Running;
            const bool bEnded = b.Poll() != VeltaraProcess::Running;
            return aEnded && bEnded;
        },
        limit);
}
