// Image information read from files on disk: DDS through the header reader,
// TGA headers, and files that are missing or of another kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Support/DDSFile.h"

namespace D3DXImageInfoFileTestFile {

namespace {

// Puts the bytes in a file in the temporary directory and returns its path. An existing file of
// that name is replaced, and removing it is left to the caller.
std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// An 18-byte TGA header with no pixels after it. Width and height are stored low byte first: 300
// becomes 0x2C, 0x01.
std::vector<std::uint8_t> TgaHeader(int type, int width, int height, int bits) {
    return {0,
            0,
            std::uint8_t(type),
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            std::uint8_t(width),
            std::uint8_t(width >> 8),
            std::uint8_t(height),
            std::uint8_t(height >> 8),
            std::uint8_t(bits),
            0x28};
}

TEST(D3DXImageInfoFileTest, ReadsDdsAndTgaHeaders) {
    D3DXIMAGE_INFO info{};
    const std::string dds = Write(
        "info-test.dds", DDSFile::Write(DDSFile::ARGB(8, 4, 2), DDSFile::Chain(8, 4, 2, 0, 4)));
    ASSERT_EQ(D3DXGetImageInfoFromFileA(dds.c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);

    struct Case {
        int type, width, height, bits;
        HRESULT result;
        D3DFORMAT format;
    };
    // Types 2 and 10 are plain and run-length coded true colour, accepted here with 32 and 24
    // bits. The refused ones have 16 bits, a colour map (type 1) or a width of zero.
    for (const Case& c : {Case{2, 128, 128, 32, D3D_OK, D3DFMT_A8R8G8B8},
                          Case{10, 300, 2, 24, D3D_OK, D3DFMT_R8G8B8},
                          Case{2, 16, 16, 16, D3DXERR_INVALIDDATA, D3DFMT_UNKNOWN},
                          Case{1, 16, 16, 8, D3DXERR_INVALIDDATA, D3DFMT_UNKNOWN},
                          Case{2, 0, 16, 32, D3DXERR_INVALIDDATA, D3DFMT_UNKNOWN}}) {
        const std::string tga =
            Write("info-test.tga", TgaHeader(c.type, c.width, c.height, c.bits));
        // Cleared so that values from the case before cannot satisfy the checks.
        info = {};
        EXPECT_EQ(D3DXGetImageInfoFromFileA(tga.c_str(), &info), c.result)
            << c.type << " " << c.bits;
        if (c.result == D3D_OK) {
            EXPECT_EQ(info.Width, UINT(c.width));
            EXPECT_EQ(info.Height, UINT(c.height));
            EXPECT_EQ(info.MipLevels, 1u);
            EXPECT_EQ(info.Format, c.format);
            EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
            EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
        }
    }
    std::vector<std::uint8_t> shortTga = TgaHeader(2, 4, 4, 32);
    // Ten of the 18 header bytes, so the file ends before the width.
    shortTga.resize(10);
    const std::string cut = Write("info-test-cut.tga", shortTga);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(cut.c_str(), &info), D3DXERR_INVALIDDATA);
    // The three failures have separate codes: bad contents, a missing file and a null path.
    EXPECT_EQ(D3DXGetImageInfoFromFileA("/nonexistent/none.dds", &info), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, &info), D3DERR_INVALIDCALL);
    for (const std::string& path : {dds, cut})
        std::filesystem::remove(path);
    // The loop wrote all its cases to this one name, so a single removal is enough.
    std::filesystem::remove(std::filesystem::temp_directory_path() / "info-test.tga");
}

} // namespace

} // namespace D3DXImageInfoFileTestFile
