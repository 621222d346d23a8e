// The interface's generated content: the seven cursors decode through the
// platform's cursor reader with their hot spots, the progress bar carries its
// ramp in alpha so that the loading screen's alpha reference shows the right
// share of it, every level has its start screen in both shapes, and both
// scroll configurations name frames and a text that exist, and the page
// buttons are the same plates in the folder a match uses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Game/Content/ContentTree.h"
#include "Window/WindowCursors.h"

namespace ContentInterfaceTestFile {

namespace {

using Zelkor::ZK;
namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ContentInterfaceTest, EveryCursorDecodesWithItsHotSpot) {
    struct Case {
        const char* File;
        int HotX, HotY;
    };
    const Case cases[] = {{"Pointer.cur", 1, 1},         {"attack.ani", 15, 15},
                          {"move.ani", 15, 15},          {"garrison.ani", 15, 15},
                          {"attack_ground.ani", 15, 15}, {"select.ani", 15, 15},
                          {"stop.ani", 15, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::vector<std::uint8_t> bytes =
            Bytes(ContentTree::Media(std::string("GUI/Cursors/") + c.File));
        Platform::CursorImage image;
        ASSERT_TRUE(Platform::DecodeCursorFile(bytes.data(), bytes.size(), &image));
        EXPECT_EQ(image.Width, 32);
        EXPECT_EQ(image.Height, 32);
        EXPECT_EQ(image.HotX, c.HotX);
        EXPECT_EQ(image.HotY, c.HotY);
        // Partly opaque, partly clear.
        int opaque = 0;
        for (std::uint32_t pixel : image.Pixels)
            opaque += (pixel >> 24) == 255;
        EXPECT_GT(opaque, 20);
        EXPECT_LT(opaque, 32 * 32 / 2);
    }
}

TEST(ContentInterfaceTest, TheProgressBarShowsItsShareAtEachAlphaReference) {
    int width = 0, height = 0;
    unsigned char* pixels = ZK.Image.LoadTGA(
        ContentTree::Media("Textures/Interface/LoadingBar.tga").c_str(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_GT(width, 100);
    // The loading screen draws with the alpha reference trunc(256 - 2.55 p):
    // what passes is the left p percent, row for row.
    for (int percent : {0, 1, 25, 50, 99, 100}) {
        SCOPED_TRACE(percent);
        const int reference = static_cast<int>(256 - percent * 2.55);
        for (int y = 0; y < height; y += height - 1) {
            int shown = 0;
            for (int x = 0; x < width; ++x)
                shown += pixels[(y * width + x) * 4 + 3] >= reference;
            EXPECT_NEAR(shown, width * percent / 100, 2);
        }
    }
    ZK.free(pixels);
}

TEST(ContentInterfaceTest, EveryLevelHasItsStartScreenInBothShapes) {
    for (const auto& level : fs::directory_iterator(ContentTree::Media("Levels"))) {
        const std::string name = level.path().filename().string();
        SCOPED_TRACE(name);
        for (const char* suffix : {".dds", "_wide.dds"}) {
            D3DXIMAGE_INFO info{};
            ASSERT_TRUE(SUCCEEDED(D3DXGetImageInfoFromFileA(
                ContentTree::Media("Textures/Interface/StartScreen" + name + suffix).c_str(),
                &info)))
                << suffix;
            const double aspect = double(info.Width) / info.Height;
            EXPECT_NEAR(aspect, suffix[0] == '_' ? 16.0 / 9.0 : 4.0 / 3.0, 0.01);
        }
    }
}

TEST(ContentInterfaceTest, ScrollConfigurationsNameFramesAndTexts) {
    for (const char* name : {"intro", "final"}) {
        SCOPED_TRACE(name);
        auto doc =
            ContentTree::Load(ContentTree::Media(std::string("GUI/scroll_") + name + ".xml"));
        ASSERT_NE(doc, nullptr);
        TXMLNode* root = doc->GetRoot("ScrollConfig");
        ASSERT_NE(root, nullptr);
        const std::string picture = root->GetChildAttribute("sPictureFile", "id", "");
        const std::string text = root->GetChildAttribute("sTextFile", "id", "");
        EXPECT_GT(root->GetChildFloat("fPictureTime", 0.0f), 0.0f);
        EXPECT_GT(root->GetChildFloat("fTextTime", 0.0f), 0.0f);
        auto posix = [](std::string path) {
            for (char& c : path)
                if (c == '\\')
                    c = '/';
            return ContentTree::Root() + path;
        };
        int frames = 0;
        char suffix[16];
        for (;; ++frames) {
            std::snprintf(suffix, sizeof suffix, "_%02d.dds", frames);
            if (!fs::exists(posix(picture + suffix)))
                break;
        }
        EXPECT_GE(frames, 3);
        // The text is Windows-1251 with Cyrillic letters and several lines.
        const std::vector<std::uint8_t> bytes = Bytes(posix(text));
        int cyrillic = 0, lines = 0;
        for (std::uint8_t b : bytes) {
            cyrillic += b >= 0xC0;
            lines += b == '\n';
        }
        EXPECT_GT(cyrillic, 100);
        EXPECT_GT(lines, 5);
    }
}

// In a match the game's folder is the HUD's "GUI/MainPanel", so the options,
// save and load pages find their buttons under "GUI/MainPanel/Common": they
// must be the menu's plates there too (a generic icon there once put a red
// mark in the middle of every "Готово" and "Отмена" of a match).
TEST(ContentInterfaceTest, PageButtonsAreTheSamePlatesInTheMatchFolder) {
    for (const char* stem :
         {"button", "button_active", "left", "left_active", "right", "right_active"}) {
        SCOPED_TRACE(stem);
        const std::vector<std::uint8_t> menu =
            Bytes(ContentTree::Media(std::string("GUI/Common/") + stem + ".tga"));
        ASSERT_FALSE(menu.empty());
        EXPECT_TRUE(Bytes(ContentTree::Media(std::string("GUI/MainPanel/Common/") + stem +
                                             ".tga")) == menu);
    }
}

} // namespace

} // namespace ContentInterfaceTestFile
