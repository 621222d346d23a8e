// The lobby query's records and state: the open network games a lobby server
// lists, fetched over TCP while the multiplayer menu waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Platform::Net {
class AutoResetEvent;
}

struct BLLobbyGameRecord {
    std::int32_t m_iFirst = 0;
    std::int32_t m_iSecond = 0;
    std::uint8_t m_nThird = 0;
    std::int32_t m_iFourth = 0;
    std::string m_strAddress;
};

using BLLobbyReply = std::vector<BLLobbyGameRecord>;

// At most one entry after a query: the records of a valid reply.
extern std::list<BLLobbyReply> g_LobbyServerList;
// 0 idle, 1 waiting, 2 reply received, 3 timed out.
extern std::atomic<int> g_LobbyQueryState;

namespace BLLobby {

constexpr std::size_t ReplyLimit = 51199;
constexpr std::size_t HeadBytes = 16;
constexpr std::size_t RecordBytes = 20;

enum class ParseResult { Records, WrongTag, Malformed };

// Reads a reply; every record and its text must lie within the bytes. Records
// whose address text is no IPv4 address or host name are dropped.
ParseResult ParseReply(const std::uint8_t* bytes, std::size_t size, BLLobbyReply& records);

// Where the query goes: 127.0.0.1, port 28001 (tests give their own port).
extern std::string g_Address;
extern std::uint16_t g_Port;
// Told every state change of a query (tests).
extern void (*g_StateObserver)(int state);
// One of the query's waits for its worker: up to the milliseconds given, true
// when the worker finished. The query counts its time in these waits. Test
// seam: null waits on the worker's event.
extern bool (*g_WaitForWorker)(Platform::Net::AutoResetEvent& done, int milliseconds);

} // namespace BLLobby
