// Fuzz target: an answer to the local-network search, read for the server list.
#include <cstddef>
#include <cstdint>

#include "UI/Menus/BL_PregameNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BLLanSearch::Pong pong;
    if (BLLanSearch::ReadPong(data, size, 1000, pong))
        BLLanSearch::EntryText(pong);
    return 0;
}
