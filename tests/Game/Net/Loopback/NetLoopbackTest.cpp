// Two Veltara processes play one match over 127.0.0.1, started with
// VELTARA_NET and each with its own XDG folders: the host reaches its running
// state 12 and the client 10, the host's units reach the client, and both end
// with exit code 0 — directly and through a relay that drops, duplicates,
// reorders and corrupts datagrams. Every wait is bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Game/Net/Loopback/UdpProxy.h"
#include "Net/BL_NetQuickStart.h"
#include "Support/TempFolder.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A UDP port nobody holds at the moment.
std::uint16_t FreePort() {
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

// One Veltara process with its own XDG folders under the test's folder.
struct Player {
    // frames: how long the match runs before the program quits.
    Player(const std::string& root, const std::string& name, const std::string& net,
           int frames = 120) {
        Folder = root + "/" + name;
        std::filesystem::create_directories(Folder + "/runtime");
        std::vector<std::string> variables = {"XDG_CONFIG_HOME=" + Folder + "/config",
                                              "XDG_DATA_HOME=" + Folder + "/data",
                                              "XDG_STATE_HOME=" + Folder + "/state",
                                              "XDG_RUNTIME_DIR=" + Folder + "/runtime",
                                              "XDG_CACHE_HOME=" + Folder + "/cache",
                                              "SDL_VIDEODRIVER=offscreen",
                                              "SDL_AUDIODRIVER=dummy",
                                              "ALSOFT_DRIVERS=null",
                                              "MESA_SHADER_CACHE_DISABLE=true",
                                              "PATH=/usr/bin:/bin",
                                              "VELTARA_NET=" + net,
                                              "VELTARA_QUIT_AFTER_FRAMES=" +
                                                  std::to_string(frames)};
        std::vector<char*> environment;
        for (std::string& variable : variables)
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
    ~Player() {
        if (Pid > 0 && Code == -3) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    // The exit code once the process ended, -3 while it runs.
    int Poll() {
        int status = 0;
        if (Code == -3 && waitpid(Pid, &status, WNOHANG) == Pid)
            Code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        return Code;
    }
    std::string MainLog() const { return ReadAll(Folder + "/state/veltara/main_log.txt"); }
    std::string NetworkLog() const { return ReadAll(Folder + "/state/veltara/network_log.txt"); }
    std::string Errors() const { return ReadAll(Folder + "/stderr.txt"); }

    std::string Folder;
    pid_t Pid = -1;
    int Code = -3;
};

// Waits for both to end, at most the time given; false (both killed) when
// one still ran.
bool WaitBoth(Player& a, Player& b, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (a.Poll() == -3 || b.Poll() == -3) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void ExpectAMatch(Player& host, Player& client) {
    ASSERT_TRUE(WaitBoth(host, client, std::chrono::seconds(300)))
        << host.MainLog() << client.MainLog();
    EXPECT_EQ(host.Code, 0) << host.Errors();
    EXPECT_EQ(client.Code, 0) << client.Errors();
    const std::string hostLog = host.MainLog(), clientLog = client.MainLog();
    EXPECT_NE(hostLog.find("Network quick start: host state 12 "), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("Network quick start: client state 10 "), std::string::npos)
        << clientLog;
}

TEST(NetLoopbackTest, TwoProcessesReachTheMatchAndTheHostsUnitsAppearOnTheClient) {
    TempFolder temp;
    const std::uint16_t port = FreePort();
    Player host(temp.Path, "host", "host:" + std::to_string(port) + ":level60");
    Player client(temp.Path, "client", "join:127.0.0.1:" + std::to_string(port));
    ExpectAMatch(host, client);
    EXPECT_NE(client.NetworkLog().find("Got IDS_CREATE_GAME_UNIT"), std::string::npos)
        << client.NetworkLog();
}

TEST(NetLoopbackTest, AMutatingRelayBetweenThemKeepsTheMatch) {
    TempFolder temp;
    const std::uint16_t port = FreePort();
    UdpProxy relay(port, {20, 15, 17, 19}, 62);
    // The host stays on long after its match starts: a client whose
    // hand-shake packets the relay harmed may take several retries to join.
    Player host(temp.Path, "host", "host:" + std::to_string(port) + ":level60", 400);
    Player client(temp.Path, "client", "join:127.0.0.1:" + std::to_string(relay.Port()), 150);
    ExpectAMatch(host, client);
    ASSERT_GT(relay.Passed(), 30);
    EXPECT_GT(relay.Dropped(), 0);
    EXPECT_GT(relay.Duplicated(), 0);
    EXPECT_GT(relay.Held(), 0);
    EXPECT_GT(relay.Corrupted(), 0);
}

TEST(NetLoopbackTest, QuickStartTextsAreTakenOnlyInTheirTwoForms) {
    const struct {
        const char* Text;
        bool Taken, Host;
        const char* Address;
        int Port;
        const char* Level;
    } cases[] = {
        {"host:28000:level60", true, true, "", 28000, "level60"},
        {"join:127.0.0.1:4000", true, false, "127.0.0.1", 4000, ""},
        {"host:0:level60", false},
        {"host:65536:level60", false},
        {"host:28000:", false},
        {"join::4000", false},
        {"join:127.0.0.1:x", false},
        {"join:a:1:2", false},
        {"serve:1:level60", false},
        {"", false},
        {"host:-1:level60", false},
    };
    for (const auto& c : cases) {
        BLNetQuickStart::Request request;
        EXPECT_EQ(BLNetQuickStart::Parse(c.Text, request), c.Taken) << c.Text;
        if (!c.Taken)
            continue;
        EXPECT_EQ(request.Host, c.Host);
        EXPECT_EQ(request.Address, c.Address);
        EXPECT_EQ(request.Port, c.Port);
        EXPECT_EQ(request.Level, c.Level);
    }
}

} // namespace
