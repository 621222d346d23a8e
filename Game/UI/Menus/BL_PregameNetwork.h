// The network game screens' own pieces: what they ask of the game and of the
// network library (replaced by tests), and the reader of a local-network
// search's answers. The screens themselves are members of
// BLPregameInterface, in BL_PregameNetwork.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RakClientInterface;

// What the network screens ask of the game; the game's own by default (the
// application answers it: App/Shell/BL_PregameNetEnvironment.cpp).
class BLPregameNetEnvironment {
public:
    virtual ~BLPregameNetEnvironment() = default;
    // The client interface a search pings with, and its end.
    virtual RakClientInterface* CreateSearchClient();
    virtual void DestroySearchClient(RakClientInterface* client);
    // Where a search pings: VELTARA_LAN_SEARCH ("ADDRESS" or "ADDRESS:PORT"),
    // else 127.0.0.1 on the game port. A player on a real network sets the
    // broadcast address 255.255.255.255.
    virtual void SearchTarget(std::string& host, unsigned short& port) const;
    // The host runs, its client is connected and answered the first
    // handshake message (the host's connection state 7).
    virtual bool HostConnected() const;
    // The name the host was started with.
    virtual std::string HostedName() const;
    // Requests the network level; the host plays the humans when humans.
    virtual void RequestNetworkLevel(const std::string& level, bool humans);
    // The lobby server's list of game names; false when it could not be had.
    virtual bool RequestLobbyList(std::vector<std::string>& names);

    static BLPregameNetEnvironment& Default();
};

// The number of network maps ("HUDTxtCreateGameMap%02d" found at construction).
extern int g_NumNetworkMaps;

namespace BLLanSearch {

constexpr int MaxEntries = 7;
// How long a search waits for answers, in milliseconds.
constexpr unsigned WaitMs = 2100;
constexpr unsigned short DefaultPort = 28000;
constexpr std::uint8_t PongId = 27;
// A host name this long or longer is not listed.
constexpr std::int32_t NameLimit = 128;

struct Pong {
    std::string Name; // control bytes dropped
    int Ping = 0;     // milliseconds
};

// An answer of the search:
//   byte 0        PongId
//   bytes 1..4    the time the ping was sent (RakNet::GetTime, little-endian)
//   bytes 5..8    L, the length of the host's name (int32, little-endian)
//   bytes 9..     L bytes of the name, no terminator
// True for a pong whose name is 0 <= L < NameLimit bytes and all there (the
// packet holds at least 9 + L bytes); its ping is now minus the sent time.
bool ReadPong(const std::uint8_t* data, std::size_t length, unsigned int now, Pong& out);

// The line a listed host shows.
std::string EntryText(const Pong& pong);

} // namespace BLLanSearch
