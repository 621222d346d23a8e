// The lobby query against a fake lobby on 127.0.0.1 (an ephemeral port, every
// wait bounded), the reply reader on malformed replies, and network game start
// and stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_Lobby.h"
#include "Core/Engine/ZK_Engine.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Net/TcpSocket.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

Bytes Head(const char* tag, std::uint32_t count) {
    Bytes b(tag, tag + 4);
    for (int i = 0; i < 8; ++i)
        b.push_back(0xEE);
    Put32(b, count);
    return b;
}

void AddRecord(Bytes& b, std::int32_t first, std::int32_t second, std::uint8_t third,
               std::int32_t fourth, const std::string& text) {
    Put32(b, std::uint32_t(first));
    Put32(b, std::uint32_t(second));
    b.push_back(third);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    Put32(b, std::uint32_t(fourth));
    Put32(b, std::uint32_t(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

// Accepts one client, reads its request and answers with the segments, a
// pause between them.
class FakeLobby {
public:
    explicit FakeLobby(std::vector<Bytes> segments) : m_Segments(std::move(segments)) {
        m_iListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_iListen, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &length);
        BLLobby::g_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~FakeLobby() {
        if (m_Thread.joinable())
            m_Thread.join();
        ::close(m_iListen);
        BLLobby::g_Port = 28001;
    }
    // What the client sent, once the lobby has served it and closed.
    std::string Request() {
        if (m_Thread.joinable())
            m_Thread.join();
        return m_strRequest;
    }

private:
    void Serve() {
        pollfd slot{m_iListen, POLLIN, 0};
        if (::poll(&slot, 1, 60000) <= 0) // against a hang: the query connects at once
            return;
        const int client = ::accept(m_iListen, nullptr, nullptr);
        if (client < 0)
            return;
        char request[16] = {};
        pollfd in{client, POLLIN, 0};
        if (::poll(&in, 1, 60000) > 0) {
            const long n = ::recv(client, request, sizeof request, 0);
            m_strRequest.assign(request, std::size_t(std::max(0L, n)));
        }
        for (std::size_t i = 0; i < m_Segments.size(); ++i) {
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::send(client, m_Segments[i].data(), m_Segments[i].size(), MSG_NOSIGNAL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(client);
    }

    int m_iListen = -1;
    std::vector<Bytes> m_Segments;
    std::string m_strRequest;
    std::thread m_Thread;
};

std::vector<int> g_States;
void Record(int state) {
    g_States.push_back(state);
}

// The query's clock is its count of waits for the worker, not the machine's:
// the tests read how much of it passed and which state ended the query. The
// worker's connect and receive keep their own two-second limits (loopback
// answers well within them).
struct QueryClock {
    static inline int Waits = 0;
    static inline int Milliseconds = 0;
    // A fake lobby answers whenever this process gets to run: the first wait
    // lasts until the worker is done (a minute at most, against a hang), so a
    // busy machine cannot use up the query's two seconds first.
    static bool UntilTheWorkerIsDone(Platform::Net::AutoResetEvent& done, int milliseconds) {
        Milliseconds += milliseconds;
        return done.Wait(Waits++ == 0 ? 60000 : 0);
    }
    // Nothing listens: no wait passes any time on the machine's clock.
    static bool AtOnce(Platform::Net::AutoResetEvent& done, int milliseconds) {
        ++Waits;
        Milliseconds += milliseconds;
        return done.Wait(0);
    }
    explicit QueryClock(bool (*wait)(Platform::Net::AutoResetEvent&, int)) {
        Waits = Milliseconds = 0;
        g_States.clear();
        BLLobby::g_WaitForWorker = wait;
        BLLobby::g_StateObserver = Record;
    }
    ~QueryClock() {
        BLLobby::g_WaitForWorker = nullptr;
        BLLobby::g_StateObserver = nullptr;
    }
    QueryClock(const QueryClock&) = delete;
    QueryClock& operator=(const QueryClock&) = delete;
};

// The reply (or the wrong tag) ended the query, not its timeout.
const std::vector<int> EndedByTheReply{1, 2, 0};

TEST(LobbyTest, TwoRecordsArriveInOrderWithEveryField) {
    Bytes reply = Head("TPLS", 2);
    AddRecord(reply, 7, -2, 200, 123456, "192.168.1.20");
    AddRecord(reply, 1, 2, 3, 4, "host-b.example");
    FakeLobby lobby({reply});
    const QueryClock clock(QueryClock::UntilTheWorkerIsDone);
    ASSERT_TRUE(BLGameApplication::RequestLobbyServerList());
    EXPECT_EQ(g_States, EndedByTheReply);
    EXPECT_EQ(g_LobbyQueryState, 0);
    ASSERT_EQ(g_LobbyServerList.size(), 1u);
    const BLLobbyReply& records = g_LobbyServerList.front();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_iFirst, 7);
    EXPECT_EQ(records[0].m_iSecond, -2);
    EXPECT_EQ(records[0].m_nThird, 200);
    EXPECT_EQ(records[0].m_iFourth, 123456);
    EXPECT_EQ(records[0].m_strAddress, "192.168.1.20");
    EXPECT_EQ(records[1].m_strAddress, "host-b.example");
}

TEST(LobbyTest, RequestIsTheFourLettersAndCountZeroGivesAnEmptyEntry) {
    FakeLobby lobby({Head("TPLS", 0)});
    const QueryClock clock(QueryClock::UntilTheWorkerIsDone);
    ASSERT_TRUE(BLGameApplication::RequestLobbyServerList());
    ASSERT_EQ(g_LobbyServerList.size(), 1u);
    EXPECT_TRUE(g_LobbyServerList.front().empty());
    EXPECT_EQ(lobby.Request(), "LSHD");
}

TEST(LobbyTest, AWrongTagEndsTheQueryAtOnceWithNothing) {
    Bytes reply = Head("XPLS", 1);
    AddRecord(reply, 1, 2, 3, 4, "10.0.0.1");
    FakeLobby lobby({reply});
    const QueryClock clock(QueryClock::UntilTheWorkerIsDone);
    ASSERT_TRUE(BLGameApplication::RequestLobbyServerList());
    EXPECT_EQ(g_States, EndedByTheReply);
    EXPECT_TRUE(g_LobbyServerList.empty());
}

TEST(LobbyTest, OnlyTheFirstSegmentIsRead) {
    Bytes first = Head("TPLS", 1);
    AddRecord(first, 1, 1, 1, 1, "10.0.0.1");
    Bytes second;
    AddRecord(second, 2, 2, 2, 2, "10.0.0.2");
    FakeLobby lobby({first, second});
    const QueryClock clock(QueryClock::UntilTheWorkerIsDone);
    ASSERT_TRUE(BLGameApplication::RequestLobbyServerList());
    ASSERT_EQ(g_LobbyServerList.size(), 1u);
    ASSERT_EQ(g_LobbyServerList.front().size(), 1u);
    EXPECT_EQ(g_LobbyServerList.front()[0].m_strAddress, "10.0.0.1");
}

TEST(LobbyTest, NoLobbyGivesTrueAfterTwoSecondsOfWaitsAndTimesOut) {
    BLLobby::g_Port = 1; // privileged and unused: refused at once
    {
        const QueryClock clock(QueryClock::AtOnce);
        EXPECT_TRUE(BLGameApplication::RequestLobbyServerList());
    }
    BLLobby::g_Port = 28001;
    EXPECT_EQ(QueryClock::Waits, 50);
    EXPECT_EQ(QueryClock::Milliseconds, 2000);
    EXPECT_EQ(g_States, (std::vector<int>{1, 3, 0}));
    EXPECT_TRUE(g_LobbyServerList.empty());
}

TEST(LobbyReplyTest, MalformedRepliesReadNothingOutsideTheBytes) {
    Bytes good = Head("TPLS", 1);
    AddRecord(good, 1, 2, 3, 4, "10.1.2.3");
    Bytes textPastEnd = Head("TPLS", 1);
    AddRecord(textPastEnd, 1, 2, 3, 4, "10.1.2.3");
    textPastEnd.resize(textPastEnd.size() - 2);
    Bytes countPast = Head("TPLS", 2);
    AddRecord(countPast, 1, 2, 3, 4, "10.1.2.3");
    Bytes huge = Head("TPLS", 0x80000000u);
    AddRecord(huge, 1, 2, 3, 4, "10.1.2.3");
    Bytes hugeText = Head("TPLS", 1);
    AddRecord(hugeText, 1, 2, 3, 4, "");
    hugeText[16 + 16 + 3] = 0xFF; // length 0xFF000000
    Bytes badAddress = Head("TPLS", 2);
    AddRecord(badAddress, 1, 2, 3, 4, "10.1.2.3;rm");
    AddRecord(badAddress, 5, 6, 7, 8, "999.1.1.1");
    const struct {
        const char* what;
        Bytes bytes;
        BLLobby::ParseResult result;
        std::size_t records;
    } cases[] = {
        {"good", good, BLLobby::ParseResult::Records, 1},
        {"short head", Bytes(good.begin(), good.begin() + 10), BLLobby::ParseResult::Malformed, 0},
        {"tag only", Bytes(good.begin(), good.begin() + 4), BLLobby::ParseResult::Malformed, 0},
        {"too short for a tag", Bytes(good.begin(), good.begin() + 3),
         BLLobby::ParseResult::WrongTag, 0},
        {"text past the end", textPastEnd, BLLobby::ParseResult::Malformed, 0},
        {"count past the data", countPast, BLLobby::ParseResult::Malformed, 0},
        {"count 2^31", huge, BLLobby::ParseResult::Malformed, 0},
        {"huge text length", hugeText, BLLobby::ParseResult::Malformed, 0},
        {"addresses that are none", badAddress, BLLobby::ParseResult::Records, 0},
    };
    for (const auto& c : cases) {
        // A copy of exactly its size, so that a read past it is caught.
        auto exact = std::make_unique<std::uint8_t[]>(c.bytes.size() ? c.bytes.size() : 1);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        BLLobbyReply records;
        EXPECT_EQ(BLLobby::ParseReply(exact.get(), c.bytes.size(), records), c.result) << c.what;
        EXPECT_EQ(records.size(), c.records) << c.what;
    }
}

TEST(NetworkGameTest, AFailedStartLeavesNoObjectsAndSinglePlayer) {
    BLGameApplication app;
    // A port another socket holds cannot be listened on.
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    BLNetServer::s_iPort = ntohs(address.sin_port);
    static std::vector<std::string> fatals;
    fatals.clear();
    Zelkor::ZK.RegisterErrorHandler([](const char* text, const char*) { fatals.push_back(text); });
    EXPECT_FALSE(app.StartServer("my game"));
    Zelkor::ZK.RegisterErrorHandler(nullptr);
    close(taken);
    EXPECT_EQ(fatals, std::vector<std::string>{"Can't start Server on port " +
                                               std::to_string(BLNetServer::s_iPort)});
    EXPECT_EQ(g_pBLNetServer, nullptr);
    EXPECT_EQ(app.BLNetMode, 0);
    EXPECT_TRUE(app.m_strServerData.empty());

    // An address that names no host.
    EXPECT_FALSE(app.StartClient(""));
    EXPECT_EQ(g_pBLNetClient, nullptr);
    EXPECT_EQ(app.BLNetMode, 0);

    BLNetServer::s_iPort = 0; // any free port
    ASSERT_TRUE(app.StartServer("my game"));
    EXPECT_EQ(app.BLNetMode, 1);
    EXPECT_EQ(app.m_strServerData, "my game");
    EXPECT_NE(g_pBLNetServer, nullptr);
    app.StopNetworkGame();
    EXPECT_EQ(g_pBLNetServer, nullptr);
    EXPECT_EQ(app.BLNetMode, 0);
    BLNetServer::s_iPort = BLNetServer::GamePort;
}

} // namespace
