// A game root for character tests: the engine on the recording device with
// its texture and effect folders below the root, an application (its
// character list), a game clock, and in "Media/CHR" the character "tank": the
// static test model whose wall texture is "Textures\tank.dds", with the
// damaged variant "tank_d.dds" at the top of the texture folder (the roof
// texture has none). Fatal reports are recorded; everything is put back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Engine/Models/Formats/XModelFixture.h"
#include "Game/Foundation/UserFolders.h"
#include "Support/DDSFile.h"
#include "Support/RecordingEngine.h"
#include "World/Objects/BL_Character.h"

namespace CharacterWorld {

struct Fatal {
    std::string Text, Caption;
    bool operator==(const Fatal&) const = default;
};

inline std::vector<Fatal>& Fatals() {
    static std::vector<Fatal> fatals;
    return fatals;
}

// A 2 x 2 DDS of one colour (0xAARRGGBB).
inline std::vector<std::uint8_t> Dds(std::uint32_t argb) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            pixels.push_back(static_cast<std::uint8_t>(argb >> (8 * b)));
    return DDSFile::Write(DDSFile::ARGB(2, 2, 1), pixels);
}

// Replaces one texture name everywhere in a model.
inline void RenameTexture(XWriter::Node& n, const std::string& from, const std::string& to) {
    for (XWriter::Item& item : n.items) {
        if (item.kind == XWriter::Item::String && item.text == from)
            item.text = to;
        if (item.kind == XWriter::Item::Child)
            RenameTexture(item.child[0], from, to);
    }
}

class Fixture : public testing::Test {
protected:
    void SetUp() override {
        Fatals().clear();
        Window = OpenGL ? RecordingEngine::StartOpenGL(64, 64) : RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        Zelkor::ZK.RegisterErrorHandler([](const char* text, const char* caption) {
            Fatals().push_back({text ? text : "", caption ? caption : ""});
        });
        Root = Folders.Temp.Path + "/";
        g_GameSettings.RootDir = Root;
        Zelkor::ZK.TextureFolder = strdup((Root + "Media/Textures/").c_str());
        Zelkor::ZK.EffectFolder = strdup((Root + "Media/ShaderFX/").c_str());
        TempFolder::Write(Root + "Media/ShaderFX/fx/static.fx", XModel::kStaticEffect);
        TempFolder::Write(Root + "Media/Textures/Textures/tank.dds", Dds(0xFFC08040));
        TempFolder::Write(Root + "Media/Textures/tank_d.dds", Dds(0xFF202020));
        TempFolder::Write(Root + "Media/Textures/textures/roof.bmp", XModel::Bitmap(0x2040E0));
        std::vector<XWriter::Node> model = XModel::StaticModel();
        for (XWriter::Node& n : model)
            RenameTexture(n, "textures\\wall.bmp", "Textures\\tank.dds");
        WriteModel("tank", model);
        std::filesystem::create_directories(Root + "Media/Textures/Interface/HUD/Minimap");
    }
    void TearDown() override {
        for (BLCharacter* character : App.m_Characters)
            delete character;
        App.m_Characters.clear();
        Zelkor::ZK.RegisterErrorHandler(nullptr);
        if (Window)
            RecordingEngine::Stop(Window);
    }
    // A document read from the text (through a file, as the game reads them).
    std::unique_ptr<TXMLDoc> Parse(const std::string& xml) {
        const std::string path = Root + "element.xml";
        TempFolder::Write(path, xml);
        return std::unique_ptr<TXMLDoc>(TXMLDoc::CreateFromFile(path));
    }
    // An empty document whose root element has that name.
    static std::unique_ptr<TXMLDoc> Empty(const std::string& root) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        doc->SetRoot(doc->CreateNode(root));
        return doc;
    }
    void WriteModel(const std::string& name, const std::vector<XWriter::Node>& model) {
        TempFolder::Write(Root + "Media/CHR/" + name + ".x",
                          XWriter::Write(model, XWriter::Form::Text));
    }

    bool OpenGL = false; // the OpenGL back end instead of the recording one
    HWND Window = nullptr;
    UserFolders Folders;
    std::string Root;
    BLGameApplication App;
    BLTimer Timer;
};

} // namespace CharacterWorld
