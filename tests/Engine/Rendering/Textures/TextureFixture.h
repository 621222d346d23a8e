// Shared set-up of the texture tests: the engine on the recording back end, a
// temporary current folder, the tests' view of the textures' private steps, and
// reading texture levels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace Zelkor {

// Plain forwarders, so a test can check the result of one step without building a whole texture.
class ZKTextureInspector {
public:
    static int DetermineFormat(ZKTexture& t, D3DFORMAT* format, int* bytes) {
        return t.DetermineFormat(format, bytes);
    }
    static int DetermineNumberOfMipmaps(ZKTexture& t, int w, int h) {
        return t.DetermineNumberOfMipmaps(w, h);
    }
    static void Resize(ZKSurface& target, int x0, int y0, int x1, int y1, ZKSurface* source) {
        target.Resize(x0, y0, x1, y1, source);
    }
};

} // namespace Zelkor

namespace TextureTesting {

using namespace Zelkor;

struct FatalCall {
    std::string text, caption;
};
// Global because the engine takes a plain function pointer as its handler, which can't carry
// fixture state. The list outlives each test, so SetUp has to empty it.
inline std::vector<FatalCall> g_fatal;
inline void RecordFatal(const char* text, const char* caption) {
    // A null text or caption is stored as an empty string, since building a std::string from a
    // null pointer is undefined.
    g_fatal.push_back({text ? text : "", caption ? caption : ""});
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        // Registered once the engine runs, so g_fatal holds what is reported after start-up.
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override {
        // Taken off before the engine stops, so faults reported during shutdown don't reach
        // RecordFatal.
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }

    static D3DSURFACE_DESC Level(IDirect3DTexture9* texture, UINT level) {
        // Zeroed, so a failed query marks the test as failed yet still hands back defined values.
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }
    // The bytes of one level, rows packed (the pitch dropped).
    static std::vector<std::uint8_t> LevelBytes(IDirect3DTexture9* texture, UINT level) {
        const D3DSURFACE_DESC desc = Level(texture, level);
        const int texel = TexelBytes(desc.Format);
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return {};
        std::vector<std::uint8_t> bytes;
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows lie Pitch bytes apart, which may be more than Width * texel. Copying just the
            // used part makes a texel's index simply y * width + x.
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            bytes.insert(bytes.end(), row, row + desc.Width * texel);
        }
        texture->UnlockRect(level);
        return bytes;
    }
    static std::uint32_t Texel32(const std::vector<std::uint8_t>& bytes, std::size_t index) {
        std::uint32_t value = 0;
        // memcpy, because the byte vector doesn't promise the alignment of a 32-bit read. On a
        // little-endian machine the bytes 00 00 FF FF come out as 0xFFFF0000, opaque red in
        // A8R8G8B8.
        std::memcpy(&value, bytes.data() + index * 4, 4);
        return value;
    }
    static std::uint16_t Texel16(const std::vector<std::uint8_t>& bytes, std::size_t index) {
        // Low byte first: 00 FC gives 0xFC00.
        return static_cast<std::uint16_t>(bytes[index * 2] | (bytes[index * 2 + 1] << 8));
    }
    // A new 32-bit buffer from ZKEngine::malloc, every pixel from `pixel(x, y)`.
    template <class F> static unsigned char* Pixels(int width, int height, F pixel) {
        auto* data = static_cast<unsigned char*>(ZK.malloc(std::size_t(width) * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t rgba = pixel(x, y); // 0xRRGGBBAA
                unsigned char* p = data + (std::size_t(y) * width + x) * 4;
                // The bytes lie red, green, blue, alpha, and each assignment keeps the low 8 bits:
                // 0x10203040 is stored as 10 20 30 40.
                p[0] = rgba >> 24, p[1] = rgba >> 16, p[2] = rgba >> 8, p[3] = rgba;
            }
        return data;
    }
    // A P8 surface whose indices come from `index(x, y)`.
    template <class F> static ZKSurface* IndexSurface(int width, int height, F index) {
        ZKSurface* surface = ZK.CreateSurface(width, height, D3DFMT_P8);
        int pitch = 0;
        auto* bits = static_cast<unsigned char*>(surface->Lock(&pitch));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits[y * pitch + x] = static_cast<unsigned char>(index(x, y));
        surface->Unlock();
        return surface;
    }
    static int TextureCount(const char* name) {
        int count = 0;
        // The comparison adds 1 or 0, so resources that share a name are counted one by one.
        ZK.Textures.Iterate([&](ZKEngineResource* r) { count += r->Name == name; });
        return count;
    }

    HWND window = nullptr;
};

} // namespace TextureTesting
