// The reader of the local-network search's answers and the line a listed
// host shows; the layout is beside the declaration in BL_PregameNetwork.h.
#include <string>

#include "UI/Menus/BL_PregameNetwork.h"

namespace {

std::uint32_t ReadLittle32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsControlByte(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool BLLanSearch::ReadPong(const std::uint8_t* data, std::size_t length, unsigned int now,
                           Pong& out) {
    if (!data || length < 9 || data[0] != PongId)
        return false;
    const std::uint32_t sent = ReadLittle32(data + 1);
    const auto nameLength = static_cast<std::int32_t>(ReadLittle32(data + 5));
    if (nameLength < 0 || nameLength >= NameLimit ||
        length - 9 < static_cast<std::size_t>(nameLength))
        return false;
    out.Name.clear();
    for (std::int32_t i = 0; i < nameLength; ++i)
        if (!IsControlByte(data[9 + i]))
            out.Name.push_back(static_cast<char>(data[9 + i]));
    // Unsigned: right across the clock's wrap.
    out.Ping = static_cast<int>(now - sent);
    return true;
}

std::string BLLanSearch::EntryText(const Pong& pong) {
    return pong.Name + "    Ping: " + std::to_string(pong.Ping);
}
