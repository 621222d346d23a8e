// A small blocking-style TCP client over POSIX sockets for short exchanges
// (the lobby query), whose waits are sliced so that another thread's Close
// ends them at once, and an auto-reset event for a waiting thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace Platform::Net {

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { Close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // An IPv4 stream socket; false when none can be made.
    bool Open();
    // Connects to a dotted IPv4 address or a host name; false (with the
    // system's error code) on failure, after Close or after timeoutMs.
    bool Connect(const std::string& host, std::uint16_t port, int timeoutMs, int* error);
    // Bytes sent, or -1.
    long Send(const void* data, std::size_t size);
    // One receive of at most size bytes; -1 on failure, after Close or timeout.
    long Receive(void* data, std::size_t size, int timeoutMs);
    // Safe from another thread: pending and later calls fail.
    void Close();
    bool IsClosed() const { return m_bClosed.load(); }

private:
    bool WaitFor(short events, int timeoutMs);

    std::atomic<int> m_iHandle{-1};
    std::atomic<bool> m_bClosed{false};
};

class AutoResetEvent {
public:
    void Set();
    // True when set within the time (and then unset again).
    bool Wait(int timeoutMs);

private:
    std::mutex m_Lock;
    std::condition_variable m_Signal;
    bool m_bSet = false;
};

// A dotted IPv4 address (four numbers 0..255) or a host name (letters,
// digits, '-' and '.', labels of 1..63 characters, at most 253 in all).
bool IsAddressText(const std::string& text);

} // namespace Platform::Net
