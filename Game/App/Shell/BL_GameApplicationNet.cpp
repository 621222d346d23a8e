// Network game start and stop, and the lobby query: one short TCP exchange on
// a worker thread while the caller waits for at most about two seconds.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "App/Shell/BL_Lobby.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/Logger.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Net/TcpSocket.h"

// Queries the lobby for its games and starts or stops the server and client of a network game.
// RequestLobbyServerList lends a socket, an event and a result block from its own stack to
// LobbyThreadProc, then polls until the event or the timeout moves the state off 1. The worker
// sends a four-byte request and passes what one receive returns through ParseReply. The socket is
// closed and the worker joined before the result is read and those stack objects go. A failed
// StartServer or StartClient cleans up through StopNetworkGame.
std::list<BLLobbyReply> g_LobbyServerList;
// 0 when no query runs, 1 while waiting, 2 once the event was signalled, 3 after the timeout; a
// query ends by putting it back to 0.
std::atomic<int> g_LobbyQueryState{0};

namespace BLLobby {

std::string g_Address = "127.0.0.1";
std::uint16_t g_Port = 28001;
void (*g_StateObserver)(int state) = nullptr;
// When set, it stands in for done.Wait, and returning true counts as the event being signalled.
bool (*g_WaitForWorker)(Platform::Net::AutoResetEvent& done, int milliseconds) = nullptr;

namespace {

// Least significant byte first: 10 27 00 00 in hex gives 10000. The caller must have checked that
// four bytes can be read.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

// A malformed reply leaves records empty, with no partial list. A record whose address fails
// IsAddressText is dropped alone, and the reply still counts as valid.
ParseResult ParseReply(const std::uint8_t* bytes, std::size_t size, BLLobbyReply& records) {
    records.clear();
    if (!bytes || size < 4 || std::memcmp(bytes, "TPLS", 4) != 0)
        return ParseResult::WrongTag;
    if (size < HeadBytes)
        return ParseResult::Malformed;
    // The count comes from the wire, so the check below divides the remaining size instead of
    // multiplying the count, which could overflow. With 50 bytes left, 50 / 20 allows two records
    // and a count of 3 is refused.
    const std::uint32_t count = U32(bytes + 12);
    std::size_t at = HeadBytes;
    // Each record takes at least its 20 fixed bytes.
    if (count > (size - at) / RecordBytes)
        return ParseResult::Malformed;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The count check ignored the address texts; those of earlier records may have used up the
        // room.
        if (size - at < RecordBytes)
            return records.clear(), ParseResult::Malformed;
        const std::uint8_t* r = bytes + at;
        const std::uint32_t length = U32(r + 16);
        at += RecordBytes;
        if (length > size - at)
            return records.clear(), ParseResult::Malformed;
        BLLobbyGameRecord record;
        record.m_iFirst = std::int32_t(U32(r));
        record.m_iSecond = std::int32_t(U32(r + 4));
        record.m_nThird = r[8];
        record.m_iFourth = std::int32_t(U32(r + 12));
        record.m_strAddress.assign(reinterpret_cast<const char*>(bytes + at), length);
        // Moves on before the address test, so a dropped record is still stepped over in full.
        at += length;
        if (Platform::Net::IsAddressText(record.m_strAddress))
            records.push_back(std::move(record));
    }
    return ParseResult::Records;
}

} // namespace BLLobby

namespace {

void SetState(int state) {
    g_LobbyQueryState = state;
    if (BLLobby::g_StateObserver)
        BLLobby::g_StateObserver(state);
}

void NetLog(const char* text) {
    if (g_pGameApp && g_pGameApp->m_pServices)
        g_pGameApp->m_pServices->GetNetworkLog().Write(Logger_t::LevelMessage, "%s", text);
}

// What the worker hands back: the records of a valid reply, if one came.
struct LobbyResult {
    std::mutex lock;
    bool valid = false;
    BLLobbyReply records;
};

// The pointers refer to the caller's stack and hold because the caller joins this thread before
// returning. The event is set once a receive succeeds, even if the reply does not parse; after an
// earlier return the caller waits out its timeout.
void LobbyThreadProc(Platform::Net::TcpSocket* socket, Platform::Net::AutoResetEvent* done,
                     LobbyResult* result, std::string address, std::uint16_t port) {
    std::vector<std::uint8_t> buffer(BLLobby::ReplyLimit + 1);
    int error = 0;
    if (!socket->Connect(address, port, 2000, &error)) {
        std::printf("Connect error %d\n", error);
        return;
    }
    static const char Request[4] = {'L', 'S', 'H', 'D'};
    if (socket->Send(Request, sizeof Request) != long(sizeof Request))
        return;
    NetLog("GET_SERVER_LIST_MSG_ID sent to listen port");
    NetLog("start waiting for server list from lobby");
    const long received = socket->Receive(buffer.data(), BLLobby::ReplyLimit, 2000);
    NetLog("recieved repply from lobby");
    if (received < 0) {
        NetLog("recieving server list from lobby aborted");
        return;
    }
    BLLobbyReply records;
    if (BLLobby::ParseReply(buffer.data(), std::size_t(received), records) ==
        BLLobby::ParseResult::Records) {
        std::lock_guard<std::mutex> hold(result->lock);
        result->valid = true;
        result->records = std::move(records);
    }
    done->Set();
}

} // namespace

// Returns false only if the socket cannot be opened; a timeout or a bad reply still returns true,
// with the list empty. A valid reply becomes one list entry holding all its records.
bool BLGameApplication::RequestLobbyServerList() {
    g_LobbyServerList.clear();
    SetState(1);
    Platform::Net::TcpSocket socket;
    if (!socket.Open()) {
        SetState(0);
        return false;
    }
    Platform::Net::AutoResetEvent done;
    LobbyResult result;
    std::thread worker(LobbyThreadProc, &socket, &done, &result, BLLobby::g_Address,
                       BLLobby::g_Port);
    int elapsed = 0;
    while (g_LobbyQueryState == 1) {
        if (BLLobby::g_WaitForWorker ? BLLobby::g_WaitForWorker(done, 40) : done.Wait(40)) {
            SetState(2);
        } else {
            // Counts waits, not clock time: the 50th unsuccessful wait of 40 ms reaches 2000.
            elapsed += 40;
            if (elapsed >= 2000)
                SetState(3);
        }
    }
    // Closing the socket ends a worker still waiting in connect or receive.
    socket.Close();
    worker.join();
    {
        std::lock_guard<std::mutex> hold(result.lock);
        // Tests the result and not the state, so a reply stored between the timeout and the join
        // is still used.
        if (result.valid)
            g_LobbyServerList.push_back(std::move(result.records));
    }
    SetState(0);
    return true;
}

bool BLGameApplication::StartServer(const std::string& serverData) {
    m_strServerData = serverData;
    BLNetMode = 1;
    auto* server = new BLNetServer();
    // On failure StopNetworkGame deletes through g_pBLNetServer, not through this local pointer,
    // so cleanup relies on the object being registered there. It also clears the stored server
    // data.
    if (!server->Start(BLNetServer::s_iPort, 1, m_strServerData)) {
        StopNetworkGame();
        return false;
    }
    return true;
}

bool BLGameApplication::StartClient(const std::string& host) {
    BLNetMode = 2;
    auto* client = new BLNetClient();
    if (!client->Connect(host, BLNetClient::s_iPort)) {
        StopNetworkGame();
        return false;
    }
    return true;
}

// Can be called with nothing running, since deleting a null pointer does nothing. The mode is
// already 0 when the destructors run.
void BLGameApplication::StopNetworkGame() {
    BLNetMode = 0;
    m_strServerData.clear();
    delete g_pBLNetServer; // its destructor clears the pointer
    g_pBLNetServer = nullptr;
    delete g_pBLNetClient;
    g_pBLNetClient = nullptr;
    if (m_pServices)
        BLNetBaseObject::ClearRegistry();
}
