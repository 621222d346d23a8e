// A UDP relay on 127.0.0.1 between one client and a host port that drops,
// duplicates, holds back (reorders) and corrupts the datagrams it passes, in
// both directions, on a fixed schedule (every n-th datagram of the count of
// both directions), so that each run meets every kind of harm. It runs on its
// own thread until destroyed; every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>
#include <vector>

class UdpProxy {
public:
    // Every n-th datagram (0: never); a datagram takes the first that applies.
    struct Schedule {
        int Drop = 0, Duplicate = 0, Hold = 0, Corrupt = 0;
    };

    UdpProxy(std::uint16_t hostPort, Schedule schedule, unsigned seed)
        : m_Schedule(schedule), m_Random(seed) {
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

private:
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
    static bool Due(int count, int every) { return every > 0 && count % every == 0; }

    void Forward(int socket, const sockaddr_in& to, std::vector<std::uint8_t> bytes,
                 std::optional<std::vector<std::uint8_t>>& held, const sockaddr_in*& heldTo) {
        const int count = ++m_nPassed;
        if (Due(count, m_Schedule.Drop)) {
            ++m_nDropped;
            return;
        }
        if (!bytes.empty() && Due(count, m_Schedule.Corrupt)) {
            ++m_nCorrupted;
            bytes[m_Random() % bytes.size()] ^= static_cast<std::uint8_t>(1u + m_Random() % 255u);
        }
        if (!held && Due(count, m_Schedule.Hold)) {
            // Goes out after the next datagram of this direction.
            ++m_nHeld;
            held = std::move(bytes);
            heldTo = &to;
            return;
        }
        Send(socket, to, bytes);
        if (Due(count, m_Schedule.Duplicate)) {
            ++m_nDuplicated;
            Send(socket, to, bytes);
        }
        if (held) {
            Send(socket, *heldTo, *held);
            held.reset();
        }
    }
    static void Send(int socket, const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) {
        sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }

    void Run() {
        std::vector<std::uint8_t> buffer(65536);
        std::optional<std::vector<std::uint8_t>> heldUp, heldDown;
        const sockaddr_in* heldUpTo = nullptr;
        const sockaddr_in* heldDownTo = nullptr;
        while (!m_bStop) {
            pollfd fds[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t n = recvfrom(m_Front, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &size);
                if (n >= 0) {
                    m_Client = from;
                    m_bHasClient = true;
                    Forward(m_Back, m_Host, {buffer.begin(), buffer.begin() + n}, heldUp, heldUpTo);
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(m_Back, buffer.data(), buffer.size(), 0);
                if (n >= 0 && m_bHasClient)
                    Forward(m_Front, m_Client, {buffer.begin(), buffer.begin() + n}, heldDown,
                            heldDownTo);
            }
        }
    }

    Schedule m_Schedule;
    std::mt19937 m_Random;
    int m_Front = -1, m_Back = -1;
    sockaddr_in m_Host{}, m_Client{};
    bool m_bHasClient = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nPassed{0}, m_nDropped{0}, m_nDuplicated{0}, m_nHeld{0}, m_nCorrupted{0};
    std::thread m_Thread;
};
