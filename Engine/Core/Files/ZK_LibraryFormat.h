// The library archive format (".LIB", ".CHR", ".LSL", ".PBS"): the name
// scrambler's constants, the record layouts, and the writer that the packer
// (tools/zk-libpack) and the tests use. The reader is ZKFileSystem.
//
// Layout, little-endian, no alignment:
//   header, 21 bytes: Version (1; 4 = long names), unused (1), Seed (4),
//                     Password (15, scrambled like a name)
//   then per member: a record, then the member's data (stored plain)
//   short record, 19 bytes:  NameLength (1, 1..14), Name (14), SizeLow (2), SizeHigh (2)
//   long record, 126 bytes:  NameLength (1, 1..119), Name (121), SizeLow (2), SizeHigh (2)
// Each name (and the password) is scrambled on its own, the scrambler restarted
// from the seed: byte i is stored as plain byte i plus the (i+1)th step's offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zelkor {

// The scrambler's constants. Every reader and writer of the format shares them;
// they are this project's own choice.
constexpr std::uint32_t ZK_LIBRAND_MULTIPLIER = 1103515245u;
constexpr std::uint32_t ZK_LIBRAND_ADDEND = 12345u;
constexpr std::int32_t ZK_LIBRAND_MODULUS = 1 << 24;
constexpr double ZK_LIBRAND_SCALE = 251.0;

constexpr int ZK_LIBRARYHEADER_SIZE = 21;
constexpr int ZK_FILERECORD_SIZE = 19;
constexpr int ZK_FILERECORD_LFN_SIZE = 126;
constexpr int ZK_FILERECORD_NAME = 14;      // longest short name
constexpr int ZK_FILERECORD_LFN_NAME = 119; // longest long name
constexpr int ZK_FILERECORD_LFN_FIELD = 121;
constexpr std::uint8_t ZK_LIBRARY_VERSION_LFN = 4;
constexpr std::uint8_t ZK_LIBRARY_VERSION_SHORT = 3;

// One step of the scrambler: a linear congruential generator whose state is
// reduced to the signed C remainder modulo a power of two; the offset is the
// state's fraction of that modulus times the scale, truncated toward zero.
inline int ZKLibraryRandStep(std::int32_t& state) {
    std::uint32_t next =
        static_cast<std::uint32_t>(state) * ZK_LIBRAND_MULTIPLIER + ZK_LIBRAND_ADDEND;
    state = static_cast<std::int32_t>(next) % ZK_LIBRAND_MODULUS;
    return static_cast<int>(static_cast<double>(state) / ZK_LIBRAND_MODULUS * ZK_LIBRAND_SCALE);
}

struct ZKLibraryMember {
    std::string Name; // as stored: directory parts with backslashes
    std::vector<std::uint8_t> Data;
};

// Builds a whole archive in memory. Returns false (and leaves out empty) when a
// name is empty or too long for the record kind, or a member exceeds 2 GB.
inline bool ZKLibraryPack(const std::vector<ZKLibraryMember>& members, bool longNames,
                          std::uint32_t seed, const std::string& password,
                          std::vector<std::uint8_t>& out) {
    out.clear();
    auto put16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto scrambled = [seed](const std::string& text, std::size_t field) {
        std::vector<std::uint8_t> bytes(field, 0);
        std::int32_t state = static_cast<std::int32_t>(seed);
        for (std::size_t i = 0; i < text.size() && i < field; ++i) {
            int offset = ZKLibraryRandStep(state);
            bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) + offset);
        }
        return bytes;
    };

    out.push_back(longNames ? ZK_LIBRARY_VERSION_LFN : ZK_LIBRARY_VERSION_SHORT);
    out.push_back(0);
    put16(seed & 0xFFFF);
    put16(seed >> 16);
    std::vector<std::uint8_t> pass = scrambled(password, 15);
    out.insert(out.end(), pass.begin(), pass.end());

    const std::size_t nameMax = longNames ? ZK_FILERECORD_LFN_NAME : ZK_FILERECORD_NAME;
    const std::size_t nameField = longNames ? ZK_FILERECORD_LFN_FIELD : ZK_FILERECORD_NAME;
    for (const ZKLibraryMember& member : members) {
        if (member.Name.empty() || member.Name.size() > nameMax ||
            member.Data.size() > 0x7FFFFFFFu) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(member.Name.size()));
        std::vector<std::uint8_t> name = scrambled(member.Name, nameField);
        out.insert(out.end(), name.begin(), name.end());
        auto size = static_cast<std::uint32_t>(member.Data.size());
        put16(size & 0xFFFF);
        put16(size >> 16);
        out.insert(out.end(), member.Data.begin(), member.Data.end());
    }
    return true;
}

} // namespace Zelkor
