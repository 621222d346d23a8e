/*
 * Starts a hosted or joined match from a line of text and follows it frame by frame. Set parses
 * the text and stores a pending request; Step, called each frame, starts the endpoint once the
 * application is initialised, logs its state changes and, on the host, asks for the level. All
 * progress sits in one static record that Set and Reset replace as a whole. A failed start ends
 * the request without another try.
 */
#include "Net/BL_NetQuickStart.h"

#include <cstdlib>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"

namespace BLNetQuickStart {

namespace {

struct Progress {
    // Stays true through the match; it is cleared when the start fails or the record is replaced.
    bool Pending = false;
    bool Started = false;
    // The endpoint can stay in the same state for several frames; this keeps the level from being
    // requested again in each of them.
    bool LevelRequested = false;
    bool Running = false;
    // -1 also stands for a missing endpoint, so nothing is logged until one reports a state.
    int LastState = -1;
    Request Asked;
};

Progress& State() {
    static Progress progress;
    return progress;
}

// Five digits at most keep atoi within the range of int, and the digit test refuses signs and
// spaces. The port may be written even when the answer is false: "70000" stores 70000 and fails
// the range test.
bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

} // namespace

bool Parse(const std::string& text, Request& out) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    // Exactly two colons are required, so an address or level containing one is refused. For
    // "host:5000:Map" the colons are at 4 and 9, the middle is the 4 characters "5000" and the
    // rest is "Map".
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
        return false;
    const std::string kind = text.substr(0, first);
    const std::string middle = text.substr(first + 1, second - first - 1);
    const std::string last = text.substr(second + 1);
    Request request;
    if (kind == "host") {
        request.Host = true;
        request.Level = last;
        if (!ParsePort(middle, request.Port) || request.Level.empty())
            return false;
    } else if (kind == "join") {
        request.Address = middle;
        if (request.Address.empty() || !ParsePort(last, request.Port))
            return false;
    } else {
        return false;
    }
    // The result is written only on success; a refused text leaves the caller's request as it was.
    out = request;
    return true;
}

void Set(const std::string& text) {
    Progress& progress = State();
    // The old progress is wiped before parsing, so a malformed text also cancels an earlier
    // request.
    progress = Progress{};
    if (!Parse(text, progress.Asked)) {
        BL_Util::GetMainLog().Error("VELTARA_NET \"%s\" is neither host:PORT:LEVEL nor "
                                    "join:ADDRESS:PORT",
                                    text.c_str());
        return;
    }
    progress.Pending = true;
}

void Reset() {
    State() = Progress{};
}

bool SetMenuPort(const std::string& text) {
    int port = 0;
    if (!ParsePort(text, port)) {
        BL_Util::GetMainLog().Error("VELTARA_NET_PORT \"%s\" is not a port 1-65535", text.c_str());
        return false;
    }
    BLNetServer::s_iPort = port;
    BLNetClient::s_iPort = port;
    return true;
}

void Step() {
    Progress& progress = State();
    BLAppShell* app = g_pAppShell;
    if (!progress.Pending || !app || !app->m_bInitialized)
        return;
    const Request& asked = progress.Asked;
    if (!progress.Started) {
        // Set before the attempt, so the endpoint is started once per request whatever the
        // outcome.
        progress.Started = true;
        bool started = false;
        if (asked.Host) {
            BLNetServer::s_iPort = asked.Port;
            started = app->StartServer("Veltara");
        } else {
            BLNetClient::s_iPort = asked.Port;
            started = app->StartClient(asked.Address);
        }
        BL_Util::GetMainLog().Message("Network quick start: %s on port %d %s",
                                      asked.Host ? "hosting" : "joining", asked.Port,
                                      started ? "started" : "failed");
        if (!started) {
            progress.Pending = false;
            return;
        }
    }
    // The endpoint is looked up anew each frame because it may be gone by now, which reads as -1.
    const int state = asked.Host ? (g_pBLNetServer ? g_pBLNetServer->GetState() : -1)
                                 : (g_pBLNetClient ? g_pBLNetClient->GetState() : -1);
    if (state != progress.LastState) {
        const unsigned reason = !asked.Host && g_pBLNetClient && g_pBLNetClient->m_pPeer
                                    ? g_pBLNetClient->m_pPeer->GetDisconnectReason()
                                    : 0;
        BL_Util::GetMainLog().Message("Network quick start: %s state %d (closing reason %u)",
                                      asked.Host ? "host" : "client", state, reason);
        progress.LastState = state;
    }
    // The host starts the level once the client answered the hello, as the
    // menu's start button would.
    if (asked.Host && state == 7 && !progress.LevelRequested) {
        progress.LevelRequested = true;
        app->RequestLoadLevel(asked.Level, false, true);
    }
    const int running = asked.Host ? BLNetServer::RunningState : BLNetClient::RunningState;
    // Running is never taken back here, so the frame count goes on even after the endpoint leaves
    // its running state.
    if (state == running)
        progress.Running = true;
    // Zeroed on each frame until the match runs, so time spent connecting and loading does not
    // count.
    if (!progress.Running)
        app->m_lFramesRun = 0; // the quit count starts with the match
}

} // namespace BLNetQuickStart
