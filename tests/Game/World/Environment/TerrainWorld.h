// A terrain for the world tests: a BLTerrain whose engine height field is a
// grid filled in memory (no files), optionally a recording device for its
// textures, scene elements parsed from text, and fatal errors recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Engine/Terrain/TerrainFixture.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"

namespace TerrainWorld {

inline std::vector<std::string> g_fatal;

// An element parsed from text; the document lives as long as the holder.
struct Element {
    explicit Element(const std::string& text) {
        TempFolder::Write("element.xml", text);
        Doc = TXMLDoc::CreateFromFile("element.xml");
        const std::string name = text.substr(1, text.find_first_of(" />") - 1);
        Node = Doc ? Doc->GetRoot(name) : nullptr;
    }
    ~Element() { delete Doc; }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    TXMLDoc* Doc = nullptr;
    TXMLNode* Node = nullptr;
};

class Fixture : public testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        Zelkor::ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
        g_GameSettings.RootDir = Folder.Path + "/";
        g_GameSettings.LevelDir = Folder.Path + "/";
        g_GameSettings.IsMainMenu = 0;
        g_GameSettings.FogOfWarEnabled = 1;
    }
    void TearDown() override {
        delete Terrain;
        Terrain = nullptr;
        if (Window) {
            Platform::D3D9::EnableRecorder(false);
            RecordingEngine::Stop(Window);
        }
        Zelkor::ZK.RegisterErrorHandler(nullptr);
    }
    void StartDevice() {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        Zelkor::ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
    }
    // A terrain of size x size cells whose sample (r, c) holds height(r, c).
    BLTerrain* Make(int size, int worldScale, float heightScale = 12.0f,
                    const std::function<std::uint16_t(int, int)>& height = nullptr) {
        Terrain = new BLTerrain();
        auto heights = TerrainTesting::Grid(
            size, height ? height : [](int, int) { return std::uint16_t(0); });
        TerrainTesting::FillInMemory(*Terrain->m_pTerrain, size, heights, worldScale, heightScale);
        Terrain->m_FogCells.assign(std::size_t(size) * std::size_t(size), BLTerrain::CellHidden);
        return Terrain;
    }
    // An A8R8G8B8 texture of width x height texels made from 0xAARRGGBB values,
    // row after row (rows along x).
    static Zelkor::ZKTexture* Mask(int width, int height,
                                   const std::vector<std::uint32_t>& texels) {
        const int format = Zelkor::ZK.TextureFormat;
        Zelkor::ZK.SetTextureFormat(16);
        auto* pixels = static_cast<unsigned char*>(Zelkor::ZK.malloc(texels.size() * 4));
        std::memset(pixels, 0, texels.size() * 4);
        Zelkor::ZKTexture* texture = Zelkor::ZK.AddTexture32("mask", pixels, width, height);
        Zelkor::ZK.SetTextureFormat(format);
        long pitch = 0;
        auto* bits = static_cast<unsigned char*>(texture->Lock(&pitch));
        for (int r = 0; r < height; ++r)
            std::memcpy(bits + r * pitch, &texels[std::size_t(r) * std::size_t(width)],
                        std::size_t(width) * 4);
        texture->Unlock();
        return texture;
    }

    TempFolder Folder;
    HWND Window = nullptr;
    BLTerrain* Terrain = nullptr;
};

} // namespace TerrainWorld
