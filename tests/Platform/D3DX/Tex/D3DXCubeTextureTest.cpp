// Cube textures from DDS cube files onto the recording device: six faces with
// their levels in file order, and files that are not cubes or are cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Support/DDSFile.h"

namespace {

using D3D9Testing::DeviceTest;

// A 4 x 4 A8R8G8B8 cube of two levels; each texel's bytes are its face
// number and its level.
std::vector<std::uint8_t> Cube() {
    DDSFile::Header header = DDSFile::ARGB(4, 4, 2);
    // 0x200 marks a cube map and 0xFC00 sets the six bits that say each face is present.
    header.caps2 = 0x200 | 0xFC00;
    std::vector<std::uint8_t> pixels;
    // A face's whole mip chain comes before the next face: 16 + 4 texels of 4 bytes make 80 bytes
    // per face and 480 in all.
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
            for (int i = 0; i < (level ? 4 : 16); ++i)
                pixels.insert(pixels.end(), {std::uint8_t(face), std::uint8_t(level), 0, 0xFF});
    return DDSFile::Write(header, pixels);
}

class D3DXCubeTextureTest : public DeviceTest {};

// Checks the file information first, then loads the cube from disk and reads each face and level
// back.
TEST_F(D3DXCubeTextureTest, FacesAndLevelsComeInFileOrder) {
    const std::vector<std::uint8_t> file = Cube();
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);

    // The loader under test takes a path, so the bytes go through a temporary file, which is
    // removed right after loading.
    const std::string path = (std::filesystem::temp_directory_path() / "cube-test.dds").string();
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device, path.c_str(), &cube), D3D_OK);
    std::filesystem::remove(path);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetLevelCount(), 2u);
    for (int face = 0; face < 6; ++face)
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr,
                                     D3DLOCK_READONLY),
                      D3D_OK);
            // The first texel's bytes are the face and level that Cube wrote, so a loader that
            // took levels before faces would show wrong numbers here.
            const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
            EXPECT_EQ(bits[0], face);
            EXPECT_EQ(bits[1], level);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
    // Zero shows that nothing else still holds the texture.
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(D3DXCubeTextureTest, PlainAndShortFilesAreRefused) {
    IDirect3DCubeTexture9* cube = nullptr;
    const std::vector<std::uint8_t> plain =
        DDSFile::Write(DDSFile::ARGB(4, 4, 1), std::vector<std::uint8_t>(64, 1));
    EXPECT_EQ(
        D3DXCreateCubeTextureFromFileInMemory(device, plain.data(), UINT(plain.size()), &cube),
        D3DXERR_INVALIDDATA);
    std::vector<std::uint8_t> cut = Cube();
    // A single byte is missing, from the last level of the last face.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, cut.data(), UINT(cut.size()), &cube),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(cube, nullptr);
    // A file that cannot be opened gives a different code from one with bad contents.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device, "/nonexistent/cube.dds", &cube),
              D3DERR_NOTAVAILABLE);
}

} // namespace
