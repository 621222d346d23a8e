// The Terrain page's layer textures on the display with an engine device: the
// two buttons show 32 x 32 pictures of the brush layer's textures (none for a
// missing texture), and "Reload layer textures" reads the brush layer's files
// again into the same texture objects, keeping a texture whose file is gone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/DDSFile.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "World/Environment/BL_Terrain.h"

namespace TerrainLayerTexturesTestFile {

namespace {

using Zelkor::ZK;

constexpr const char* Folder = "/Media/Textures/Terrain/";

// A 64 x 64 A8R8G8B8 file of one colour.
std::vector<std::uint8_t> Solid(std::uint32_t argb) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 64 * 64; ++i)
        for (int b = 0; b < 4; ++b)
            pixels.push_back(std::uint8_t(argb >> (8 * b)));
    return DDSFile::Write(DDSFile::ARGB(64, 64, 1), pixels);
}

// The first pixel of a button's image as 0xRRGGBB, or -1 without an image.
long ButtonColour(HWND page, int id) {
    auto* button = Platform::Dialogs::Find(GetDlgItem(page, id));
    if (!button)
        return -2;
    GtkWidget* image = gtk_button_get_image(GTK_BUTTON(button->widget));
    GdkPixbuf* pixbuf = image ? gtk_image_get_pixbuf(GTK_IMAGE(image)) : nullptr;
    if (!pixbuf)
        return -1;
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    return long(p[0]) << 16 | long(p[1]) << 8 | p[2];
}

std::uint32_t FirstTexel(Zelkor::ZKTexture* texture) {
    D3DLOCKED_RECT locked{};
    if (!texture || !texture->D3DTexture ||
        FAILED(texture->D3DTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEADBEEFu;
    std::uint32_t value;
    std::memcpy(&value, locked.pBits, 4);
    texture->D3DTexture->UnlockRect(0);
    return value;
}

class TerrainLayerTextures : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        g_GameSettings.RootDir = folder.Path + "/";
        Write("Grass.dds", 0xFF336699u);
        Write("Grass_n.dds", 0xFF8080FFu);
        Write("Rock.dds", 0xFF998877u);
        app = std::make_unique<BLGameApplication>();
        terrain = std::make_unique<BLTerrain>();
        terrain->m_Layers.resize(2);
        ZK.FileSystem.ChangeDir(folder.Path + Folder);
        terrain->m_Layers[0].pDiffuse = ZK.LoadTexture("Grass.dds", 0);
        terrain->m_Layers[0].pNormal = ZK.LoadTexture("Grass_n.dds", 0);
        terrain->m_Layers[1].pDiffuse = ZK.LoadTexture("Rock.dds", 0);
        ASSERT_NE(terrain->m_Layers[0].pDiffuse, nullptr);
        ASSERT_NE(terrain->m_Layers[0].pNormal, nullptr);
        ASSERT_NE(terrain->m_Layers[1].pDiffuse, nullptr);
        editor = std::make_unique<BLEditor>();
        editor->CreateEditorWindow(nullptr);
        page = editor->GetPageWindow(2);
        ASSERT_NE(page, nullptr);
        editor->SetActivePage(2, true);
    }
    void TearDown() override {
        ClearDialogAnswers();
        editor.reset();
        terrain.reset(); // gives its layer textures back before the engine stops
        app.reset();
        if (window)
            RecordingEngine::Stop(window);
    }
    void Write(const char* name, std::uint32_t argb) {
        TempFolder::Write(folder.Path + Folder + name, Solid(argb));
    }
    void Command(int id, UINT code) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    void ChooseLayer(int item) {
        SendDlgItemMessageA(page, 1034, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        Command(1034, CBN_SELCHANGE);
    }

    TempFolder folder;
    HWND window = nullptr;
    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLTerrain> terrain;
    std::unique_ptr<BLEditor> editor;
    HWND page = nullptr;
};

TEST_F(TerrainLayerTextures, TheButtonsShowPicturesOfTheBrushLayersTextures) {
    EXPECT_EQ(ButtonColour(page, 1035), 0x336699);
    EXPECT_EQ(ButtonColour(page, 1036), 0x8080FF);
    ChooseLayer(1);
    EXPECT_EQ(ButtonColour(page, 1035), 0x998877);
    EXPECT_EQ(ButtonColour(page, 1036), -1); // the layer has no normal map
    // A texture whose file is gone clears the picture.
    std::filesystem::remove(folder.Path + Folder + "Grass.dds");
    ChooseLayer(0);
    EXPECT_EQ(ButtonColour(page, 1035), -1);
    EXPECT_EQ(ButtonColour(page, 1036), 0x8080FF);
}

TEST_F(TerrainLayerTextures, ReloadReadsTheBrushLayersFilesIntoTheSameTextures) {
    Zelkor::ZKTexture* grass = terrain->m_Layers[0].pDiffuse;
    Zelkor::ZKTexture* normal = terrain->m_Layers[0].pNormal;
    Zelkor::ZKTexture* rock = terrain->m_Layers[1].pDiffuse;
    EXPECT_EQ(FirstTexel(grass), 0xFF336699u);
    Write("Grass.dds", 0xFF112233u);
    Write("Grass_n.dds", 0xFF7F7FFFu);
    Write("Rock.dds", 0xFF000000u);
    editor->m_iHeightEditMode = 2;
    Command(1046, BN_CLICKED);
    EXPECT_EQ(terrain->m_Layers[0].pDiffuse, grass);
    EXPECT_EQ(FirstTexel(grass), 0xFF112233u);
    EXPECT_EQ(FirstTexel(normal), 0xFF7F7FFFu);
    EXPECT_EQ(FirstTexel(rock), 0xFF998877u); // not the brush layer
    EXPECT_EQ(editor->m_iHeightEditMode, 2);

    // A file that is gone leaves its texture as it was; the other one reloads.
    std::filesystem::remove(folder.Path + Folder + "Grass.dds");
    Write("Grass_n.dds", 0xFF0000FFu);
    Command(1046, BN_CLICKED);
    EXPECT_EQ(FirstTexel(grass), 0xFF112233u);
    EXPECT_EQ(FirstTexel(normal), 0xFF0000FFu);

    // A brush layer beyond the terrain's layers ("All layers") reloads nothing.
    editor->m_Brush.iLayer = 4;
    Write("Grass_n.dds", 0xFFFFFFFFu);
    Command(1046, BN_CLICKED);
    EXPECT_EQ(FirstTexel(normal), 0xFF0000FFu);
}

} // namespace

} // namespace TerrainLayerTexturesTestFile
