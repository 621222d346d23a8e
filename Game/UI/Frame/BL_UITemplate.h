// UI templates: the named records of "Media\GUI\UITemplates.xml" that hold every
// user-visible text and the look and place of many buttons. BLGameUI owns the
// table (BL_GameUITemplates.cpp); records are found by the CRC-32 of their key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BLUITemplate {
    std::int32_t RightAlign = 0;
    std::int32_t BottomAlign = 0;
    std::string Name;
    std::uint32_t NameHash = 0;
    std::string Text;
    std::string UncheckTexture;
    std::string CheckTexture;
    std::string MouseOverTexture;
    std::string UserString;
    std::int32_t PosX = 0, PosY = 0;
    std::int32_t Width = 0, Height = 0;
};

// The IEEE 802.3 CRC-32 of the key's bytes as they are (Windows-1251, case
// kept); the empty key hashes to 0.
std::uint32_t BLUITemplateHash(const char* bytes, std::size_t size);
inline std::uint32_t BLUITemplateHash(const std::string& key) {
    return BLUITemplateHash(key.data(), key.size());
}

// Reads the templates of a file in file order; alignment uses the screen size
// given. An unreadable file, another root or a root without children leaves
// the table empty and returns false.
bool BLReadUITemplates(const std::string& path, float screenWidth, float screenHeight,
                       std::vector<BLUITemplate>& table);
