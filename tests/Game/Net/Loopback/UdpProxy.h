// A UDP relay on 127.0.0.1 between one client and a host port that drops,
// duplicates, holds back (reorders) and corrupts the datagrams it passes, in
// both directions, each by a chance drawn from a seeded generator, so that a
// run can be played again. It runs on its own thread until destroyed, or
// until it has passed its limit of datagrams or lived its limit of seconds
// (then it passes nothing more); every wait is bounded. Only datagrams from
// 127.0.0.1 are taken.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>
#include <vector>

class UdpProxy {
public:
    // Chances in percent for each datagram; a dropped one suffers nothing
    // else, the others may be corrupted, then held back or duplicated.
    struct Harm {
        int Drop = 0, Duplicate = 0, Hold = 0, Corrupt = 0;
    };
    struct Limits {
        int Datagrams = 1000000;
        int Seconds = 600;
    };

    UdpProxy(std::uint16_t hostPort, Harm harm, unsigned seed)
        : UdpProxy(hostPort, harm, seed, Limits{}) {}
    UdpProxy(std::uint16_t hostPort, Harm harm, unsigned seed, Limits limits)
        : m_Harm(harm), m_Limits(limits), m_Random(seed) {
        m_Front = Bound(0);
        m_Back = Bound(0);
        m_Host = Address(hostPort);
        m_Thread = std::thread([this] { Run(); });
    }
    ~UdpProxy() {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        close(m_Front);
        close(m_Back);
    }
    UdpProxy(const UdpProxy&) = delete;
    UdpProxy& operator=(const UdpProxy&) = delete;

    // The port the client connects to.
    std::uint16_t Port() const {
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        getsockname(m_Front, reinterpret_cast<sockaddr*>(&bound), &size);
        return ntohs(bound.sin_port);
    }
    int Passed() const { return m_nPassed; }
    int Dropped() const { return m_nDropped; }
    int Duplicated() const { return m_nDuplicated; }
    int Held() const { return m_nHeld; }
    int Corrupted() const { return m_nCorrupted; }
    // The relay reached one of its limits and passes nothing more.
    bool Exhausted() const { return m_bExhausted; }

private:
    // A datagram held back goes out behind the next one of its direction, or
    // after this long when none follows.
    static constexpr auto HoldLimit = std::chrono::milliseconds(40);

    struct Direction {
        int Socket = -1;
        std::optional<std::vector<std::uint8_t>> Held;
        sockaddr_in HeldTo{};
        std::chrono::steady_clock::time_point HeldSince;
    };

    static sockaddr_in Address(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    static int Bound(std::uint16_t port) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in address = Address(port);
        bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return s;
    }
    bool Chance(int percent) {
        return percent > 0 && static_cast<int>(m_Random() % 100u) < percent;
    }

    void Forward(Direction& way, const sockaddr_in& to, std::vector<std::uint8_t> bytes) {
        ++m_nPassed;
        if (Chance(m_Harm.Drop)) {
            ++m_nDropped;
            return;
        }
        if (!bytes.empty() && Chance(m_Harm.Corrupt)) {
            ++m_nCorrupted;
            // One to three bytes anywhere, the header included.
            const unsigned count = 1u + m_Random() % 3u;
            for (unsigned i = 0; i < count; ++i)
                bytes[m_Random() % bytes.size()] ^=
                    static_cast<std::uint8_t>(1u + m_Random() % 255u);
        }
        if (!way.Held && Chance(m_Harm.Hold)) {
            ++m_nHeld;
            way.Held = std::move(bytes);
            way.HeldTo = to;
            way.HeldSince = std::chrono::steady_clock::now();
            return;
        }
        Send(way.Socket, to, bytes);
        if (Chance(m_Harm.Duplicate)) {
            ++m_nDuplicated;
            Send(way.Socket, to, bytes);
        }
        Release(way);
    }
    static void Release(Direction& way) {
        if (!way.Held)
            return;
        Send(way.Socket, way.HeldTo, *way.Held);
        way.Held.reset();
    }
    static void Send(int socket, const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) {
        sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
    static bool FromLoopback(const sockaddr_in& from) {
        return from.sin_family == AF_INET && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    }

    void Run() {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(m_Limits.Seconds);
        std::vector<std::uint8_t> buffer(65536);
        Direction up, down; // to the host, to the client
        up.Socket = m_Back;
        down.Socket = m_Front;
        while (!m_bStop) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until || m_nPassed >= m_Limits.Datagrams) {
                m_bExhausted = true;
                return;
            }
            for (Direction* way : {&up, &down})
                if (way->Held && now - way->HeldSince >= HoldLimit)
                    Release(*way);
            pollfd fds[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
            if (poll(fds, 2, 10) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t n = recvfrom(m_Front, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &size);
                if (n >= 0 && FromLoopback(from)) {
                    m_Client = from;
                    m_bHasClient = true;
                    Forward(up, m_Host, {buffer.begin(), buffer.begin() + n});
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(m_Back, buffer.data(), buffer.size(), 0);
                if (n >= 0 && m_bHasClient)
                    Forward(down, m_Client, {buffer.begin(), buffer.begin() + n});
            }
        }
    }

    Harm m_Harm;
    Limits m_Limits;
    std::mt19937 m_Random;
    int m_Front = -1, m_Back = -1;
    sockaddr_in m_Host{}, m_Client{};
    bool m_bHasClient = false;
    std::atomic<bool> m_bStop{false}, m_bExhausted{false};
    std::atomic<int> m_nPassed{0}, m_nDropped{0}, m_nDuplicated{0}, m_nHeld{0}, m_nCorrupted{0};
    std::thread m_Thread;
};
