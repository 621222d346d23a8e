/*
 * Runs short TCP exchanges on one non-blocking IPv4 socket while callers see blocking calls with
 * time limits. Open has to succeed before Connect, and Connect before Send or Receive. Every wait
 * goes through WaitFor, which polls in short slices and checks the closed flag between them; that
 * flag and the handle are all the state the calls share. Host text is checked before any lookup.
 * The event stands apart from the socket and hands one wake-up to one waiting thread.
 */
#include "Net/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Platform::Net {

namespace {
constexpr int SliceMs = 20; // how soon a Close from another thread is noticed
}

bool TcpSocket::Open() {
    Close();
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (handle < 0)
        return false;
    // Cleared only once a socket exists, so a failed Open leaves the object closed and WaitFor
    // refuses at once.
    m_bClosed = false;
    m_iHandle = handle;
    return true;
}

void TcpSocket::Close() {
    m_bClosed = true;
    // The exchange gives the handle to one caller, so two overlapping Close calls cannot both
    // close the same descriptor.
    const int handle = m_iHandle.exchange(-1);
    if (handle >= 0) {
        ::shutdown(handle, SHUT_RDWR);
        ::close(handle);
    }
}

// Polls at least once even for a timeout of 0, and checks the deadline only after a slice: 50 ms
// with no event ends after three slices, at about 60 ms.
bool TcpSocket::WaitFor(short events, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_bClosed) {
        const int handle = m_iHandle.load();
        if (handle < 0)
            return false;
        pollfd slot{handle, events, 0};
        const int ready = ::poll(&slot, 1, SliceMs);
        if (ready > 0)
            return !m_bClosed;
        if (ready < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
    return false;
}

bool TcpSocket::Connect(const std::string& host, std::uint16_t port, int timeoutMs, int* error) {
    if (error)
        *error = 0;
    const int handle = m_iHandle.load();
    if (handle < 0 || m_bClosed || !IsAddressText(host)) {
        if (error)
            *error = EINVAL;
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{}, *found = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            if (error)
                *error = EHOSTUNREACH;
            return false;
        }
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS) {
        if (error)
            *error = errno;
        return false;
    }
    if (!WaitFor(POLLOUT, timeoutMs)) {
        if (error)
            *error = ETIMEDOUT;
        return false;
    }
    int result = 0;
    socklen_t length = sizeof result;
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &result, &length) != 0 || result != 0) {
        if (error)
            *error = result ? result : errno;
        return false;
    }
    return true;
}

// The 2000 ms limit restarts for each wait, so it bounds a stall and not the whole transfer. A
// failure gives -1 even when part of the data has gone out.
long TcpSocket::Send(const void* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        if (!WaitFor(POLLOUT, 2000))
            return -1;
        const long n = ::send(m_iHandle.load(), static_cast<const char*>(data) + sent, size - sent,
                              MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (n > 0)
            sent += std::size_t(n);
    }
    return long(sent);
}

long TcpSocket::Receive(void* data, std::size_t size, int timeoutMs) {
    if (!WaitFor(POLLIN, timeoutMs))
        return -1;
    const long n = ::recv(m_iHandle.load(), data, size, 0);
    // 0 passes through: for a nonzero size it means the peer has ended its side.
    return n < 0 ? -1 : n;
}

void AutoResetEvent::Set() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_bSet = true;
    m_Signal.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_Lock);
    if (!m_Signal.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return m_bSet; }))
        return false;
    // Reset under the lock, so one Set releases one waiter; two Sets before a Wait count as one.
    m_bSet = false;
    return true;
}

bool IsAddressText(const std::string& text) {
    if (text.empty() || text.size() > 253)
        return false;
    // Dotted IPv4: exactly four numbers 0..255.
    bool digitsAndDots = true;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            digitsAndDots = false;
    // Text of digits and dots alone must be a full IPv4 address: 1.2.3 is refused here, though its
    // labels would pass below.
    if (digitsAndDots) {
        int parts = 0, value = 0, digits = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '.') {
                if (digits == 0 || value > 255)
                    return false;
                ++parts;
                value = digits = 0;
            } else {
                value = value * 10 + (text[i] - '0');
                // At most three digits, so value stays under 1000 and cannot overflow.
                if (++digits > 3)
                    return false;
            }
        }
        return parts == 4;
    }
    std::size_t label = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (label == 0 || label > 63)
                return false;
            label = 0;
            continue;
        }
        const char c = text[i];
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok)
            return false;
        ++label;
    }
    return true;
}

} // namespace Platform::Net
