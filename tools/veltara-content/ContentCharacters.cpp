// The character archives, made by the same writer the tests use, so that the
// host and the game's data tree load what the tests check.
#include "ContentCharacters.h"

#include "../../tests/Support/CharacterFixture.h"

namespace VeltaraContent {

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> CharacterArchives() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> archives;
    const std::pair<const char*, std::vector<Zelkor::ZKLibraryMember>> sets[] = {
        {"Tube.chr", CharacterFixture::TubeMembers()},
        {"TubeMorph.chr", CharacterFixture::MorphMembers()}};
    for (const auto& [name, members] : sets) {
        std::vector<std::uint8_t> bytes;
        for (const Zelkor::ZKLibraryMember& member : members)
            if (member.Data.empty())
                return {};
        if (!Zelkor::ZKLibraryPack(members, true, 0x5EED1234u, "", bytes))
            return {};
        archives.emplace_back(name, std::move(bytes));
    }
    return archives;
}

} // namespace VeltaraContent
