// One Veltara program run by a test: its own XDG folders under a test folder,
// headless, its standard error kept in a file, and more variables as the test
// gives them (VELTARA_NET, VELTARA_SCRIPT, ...). Killed when it still runs at
// the end of the test; every wait is bounded.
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
#include <filesystem>
#include <fstream>
#include <functional>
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

class VeltaraProcess {
public:
    // variables: NAME=VALUE texts added to the headless environment.
    VeltaraProcess(const std::string& root, const std::string& name,
                   const std::vector<std::string>& variables) {
        Folder = root + "/" + name;
        std::filesystem::create_directories(Folder + "/runtime");
        std::vector<std::string> all = {"XDG_CONFIG_HOME=" + Folder + "/config",
                                        "XDG_DATA_HOME=" + Folder + "/data",
                                        "XDG_STATE_HOME=" + Folder + "/state",
                                        "XDG_RUNTIME_DIR=" + Folder + "/runtime",
                                        "XDG_CACHE_HOME=" + Folder + "/cache",
                                        "SDL_VIDEODRIVER=offscreen",
                                        "SDL_AUDIODRIVER=dummy",
                                        "ALSOFT_DRIVERS=null",
                                        "MESA_SHADER_CACHE_DISABLE=true",
                                        "PATH=/usr/bin:/bin"};
        all.insert(all.end(), variables.begin(), variables.end());
        std::vector<char*> environment;
        for (std::string& variable : all)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string program = std::string(ORVANE_BINARY_DIR) + "/bin/Veltara";
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (Folder + "/stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv, environment.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~VeltaraProcess() {
        if (Pid > 0 && Code == Running) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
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
    int Code = Running;
};

// Polls until the condition holds, at most the time given; false when it
// never did.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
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
