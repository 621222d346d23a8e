// Fuzz target: a lobby server's reply read into game records.
#include <cstddef>
#include <cstdint>

#include "App/Shell/BL_Lobby.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BLLobbyReply records;
    BLLobby::ParseReply(data, size, records);
    return 0;
}
