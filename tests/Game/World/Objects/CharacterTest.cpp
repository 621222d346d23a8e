// Characters: the "Character" element (defaults, the refused old format, what
// Save writes), the model from "Media/CHR", and the damaged texture variants:
// found silently, swapped once, restored.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/World/Objects/CharacterWorld.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace {

using CharacterWorld::Fatal;
using CharacterWorld::Fatals;
using Zelkor::ZK;

// Checks a BLCharacter from its XML element to the textures on its model. Read builds one from
// element text, LoadFromFile then adds the model, the marker texture and the records of damaged
// variants, and ShowDamagedTextures swaps the model's texture slots by those records. The format
// read from the element decides whether LoadFromFile goes ahead, so Load has to come first when an
// element is used. Slots takes a snapshot of the textures, which lets a test compare the model
// before and after a swap. Fatal reports gather in a shared list that the tests inspect.
class CharacterTest : public CharacterWorld::Fixture {
protected:
    // A character read from the element's text.
    std::unique_ptr<BLCharacter> Read(const std::string& xml) {
        // The document is gone when this returns, so the tests see only what Load copied out of
        // it.
        const std::unique_ptr<TXMLDoc> doc = Parse(xml);
        auto character = std::make_unique<BLCharacter>();
        // Text that does not parse hands Load a null element.
        character->Load(doc ? doc->GetRoot("Character") : nullptr);
        return character;
    }
    // The texture each material slot of the model holds now.
    static std::vector<Zelkor::ZKTexture*> Slots(const BLCharacter& character) {
        // Goes material by material and stage by stage, so two snapshots of one model compare slot
        // for slot. The character needs a loaded model.
        std::vector<Zelkor::ZKTexture*> slots;
        for (Zelkor::ZKMaterial* material : character.m_pModel->m_Materials)
            for (Zelkor::ZKTexture* texture : material->StageTextures)
                slots.push_back(texture);
        return slots;
    }
};

TEST_F(CharacterTest, ConstructedAndReadDefaultsDiffer) {
    const BLCharacter constructed;
    // A character that never saw an element has format 1 and may load a model; one read without
    // FileFormat gets 2, as the next test shows.
    EXPECT_EQ(constructed.m_nFormat, 1);
    EXPECT_EQ(constructed.m_MarkerTextureName, "chrmarker.png");
    const auto read = Read(R"(<Character Name="tank"/>)");
    EXPECT_EQ(read->m_Name, "tank");
    // Load puts its own default in place of the constructor's .png name when the element names no
    // marker.
    EXPECT_EQ(read->m_MarkerTextureName, "chrmarker.tga");
    EXPECT_EQ(read->m_DecalTextureName, "CHRdecal.tga");
    EXPECT_EQ(read->m_LightingDecalTextureName, "");
    EXPECT_EQ(read->m_MarkerNormalColor, 0xFFFF0000u);
    EXPECT_EQ(read->m_MarkerSelectedColor, 0xFF00FF00u);
    EXPECT_EQ(read->m_DecalNotSelColor, 0xFFFFFF00u);
    // Colours are signed decimal numbers in the element.
    const auto coloured = Read(R"(<Character Name="c"><MarkerNormalColor x="-16776961"/>
        <DecalNotSelColor x="255"/><LightingDecalTexture file="light.dds"/></Character>)");
    // -16776961 is 0xFF0000FF as a signed 32-bit number. A plain 255 leaves the top byte, the
    // alpha, at 0.
    EXPECT_EQ(coloured->m_MarkerNormalColor, 0xFF0000FFu);
    EXPECT_EQ(coloured->m_DecalNotSelColor, 0x000000FFu);
    EXPECT_EQ(coloured->m_LightingDecalTextureName, "light.dds");
}

TEST_F(CharacterTest, FileFormatDecidesWhetherTheModelLoads) {
    const std::string old = "Trying to load old character format !!!";
    // A missing or zero FileFormat gives format 2, which LoadFromFile refuses with a fatal report;
    // 1 and 7 both give 1 and load.
    const struct {
        const char* Children;
        int Format;
        bool Loads;
        std::vector<Fatal> Reported;
    } cases[] = {
        {"", 2, false, {{old, "Error"}}},
        {R"(<FileFormat x="0"/>)", 2, false, {{old, "Error"}}},
        {R"(<FileFormat x="1"/>)", 1, true, {}},
        {R"(<FileFormat x="7"/>)", 1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Children);
        // The list of reports is shared, so an earlier case's error would otherwise count against
        // this one.
        Fatals().clear();
        auto character =
            Read(std::string(R"(<Character Name="tank">)") + c.Children + "</Character>");
        EXPECT_EQ(character->m_nFormat, c.Format);
        EXPECT_EQ(character->LoadFromFile("tank"), c.Loads);
        EXPECT_EQ(character->m_pModel != nullptr, c.Loads);
        EXPECT_EQ(Fatals(), c.Reported);
    }
}

TEST_F(CharacterTest, SaveWritesLoadFromXSoItReadsBackAsTheOldFormat) {
    auto character = Read(R"(<Character Name="tank"><FileFormat x="1"/>
        <DecalSelectedColor x="-1"/></Character>)");
    const std::unique_ptr<TXMLDoc> doc = Empty("Templates");
    TXMLNode* element = character->Save(doc->GetRoot("Templates"));
    ASSERT_NE(element, nullptr);
    std::vector<std::string> names;
    for (TXMLNode* child : TXMLGetChildren(element))
        names.push_back(child->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "MinimapMarkerTexture", "MarkerNormalColor", "MarkerSelectedColor",
                         "DecalTexture", "DecalNormalColor", "DecalSelectedColor",
                         "DecalNotSelColor", "LightingDecalTexture", "LoadFromX"}));
    // The default of -5 tells a missing child from a written 1.
    EXPECT_EQ(element->GetChildInt("LoadFromX", -5), 1);
    // -65536 is 0xFFFF0000, the marker's default colour, as a signed number.
    EXPECT_EQ(element->GetChildInt("MarkerNormalColor", 0), -65536);
    EXPECT_EQ(element->GetChildInt("DecalSelectedColor", 0), -1);
    BLCharacter again;
    again.Load(element);
    // Load looks for FileFormat and Save writes LoadFromX, so the copy gets format 2 and
    // LoadFromFile would refuse it, though its colours survive.
    EXPECT_EQ(again.m_nFormat, 2);
    EXPECT_EQ(again.m_DecalSelectedColor, 0xFFFFFFFFu);
}

TEST_F(CharacterTest, MissingOrEscapingModelsDoNotLoad) {
    // A real model is placed just outside the CHR folder, so the two "outside" names fail because
    // they leave the folder and not because the file is absent.
    TempFolder::Write(Root + "Media/outside.x", TempFolder::Read(Root + "Media/CHR/tank.x"));
    for (const char* name : {"none", "../outside", "..\\outside", "/tmp/tank", ""}) {
        SCOPED_TRACE(name);
        // A constructed character has format 1, so the refusal comes from the name and not from
        // the old format.
        BLCharacter character;
        EXPECT_FALSE(character.LoadFromFile(name));
        EXPECT_EQ(character.m_pModel, nullptr);
        // The name is taken over only when loading succeeds.
        EXPECT_EQ(character.m_Name, "");
    }
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(CharacterTest, TheVariantOfTankDdsIsTankUnderscoreD) {
    // Missing textures are fatal here, so a variant that is not there must
    // never be asked for.
    ZK.Settings.FatalMissingTexture = 1;
    BLCharacter character;
    ASSERT_TRUE(character.LoadFromFile("tank"));
    EXPECT_EQ(character.m_Name, "tank");
    EXPECT_TRUE(Fatals().empty());
    // Without a record the loop below would check nothing and still pass.
    ASSERT_FALSE(character.m_DamagedTextures.empty());
    for (const BLCharacter::DamagedTexture& record : character.m_DamagedTextures) {
        ASSERT_NE(record.m_pNormal, nullptr);
        ASSERT_NE(record.m_pDamaged, nullptr);
        EXPECT_EQ(record.m_pNormal->Name, "Textures\\tank.dds");
        // The variant's name drops the folder of the normal texture: "Textures\tank.dds" leads to
        // "tank_d.dds".
        EXPECT_EQ(record.m_pDamaged->Name, "tank_d.dds");
        // The record points into the model's own slot, which after loading still holds the normal
        // texture.
        EXPECT_EQ(*record.m_ppSlot, record.m_pNormal);
    }
}

TEST_F(CharacterTest, DamagedTexturesSwapOnceAndRestore) {
    auto character = std::make_unique<BLCharacter>();
    ASSERT_TRUE(character->LoadFromFile("tank"));
    const std::vector<Zelkor::ZKTexture*> normal = Slots(*character);
    // The expected damaged state is worked out from the records: each slot holding a recorded
    // normal texture gets its variant, and the others stay.
    std::vector<Zelkor::ZKTexture*> damaged = normal;
    for (Zelkor::ZKTexture*& slot : damaged)
        for (const BLCharacter::DamagedTexture& record : character->m_DamagedTextures)
            if (slot == record.m_pNormal)
                slot = record.m_pDamaged;
    // If both lists were equal, the steps below could not tell a swap from no swap.
    ASSERT_NE(damaged, normal);
    const struct {
        bool Show;
        // The steps cover restoring before any swap, showing twice in a row, and showing again
        // after a restore.
        bool DamagedAfter;
    } steps[] = {{false, false}, {true, true}, {true, true}, {false, false}, {true, true}};
    for (const auto& step : steps) {
        character->ShowDamagedTextures(step.Show);
        EXPECT_EQ(Slots(*character), step.DamagedAfter ? damaged : normal);
        EXPECT_EQ(character->m_bDamagedShown != 0, step.DamagedAfter);
    }
    // Dropped while damaged: the model, shared with another holder, gets its
    // own textures back before the variants go.
    Zelkor::ZKObjectX* model = character->m_pModel;
    // This extra reference keeps the model alive after the character is gone, so its slots can
    // still be read.
    model->AddRef();
    character.reset();
    std::vector<Zelkor::ZKTexture*> after;
    for (Zelkor::ZKMaterial* material : model->m_Materials)
        for (Zelkor::ZKTexture* texture : material->StageTextures)
            after.push_back(texture);
    EXPECT_EQ(after, normal);
    // The character held the last reference to the variant, so it has left the resource list.
    EXPECT_EQ(ZK.FindResource("tank_d.dds", Zelkor::ZK_RESOURCE_TEXTURE), nullptr);
    // Gives back the reference taken by AddRef above.
    ZK.DeleteResource(model);
}

TEST_F(CharacterTest, WithoutVariantsNothingIsRecordedOrSwapped) {
    // The variant must be gone before LoadFromFile, which is where the records are made.
    std::remove((Root + "Media/Textures/tank_d.dds").c_str());
    BLCharacter character;
    ASSERT_TRUE(character.LoadFromFile("tank"));
    EXPECT_TRUE(character.m_DamagedTextures.empty());
    const auto before = Slots(character);
    character.ShowDamagedTextures(true);
    EXPECT_EQ(Slots(character), before);
    // With no records the request is ignored, and the flag does not claim a swap that never
    // happened.
    EXPECT_EQ(character.m_bDamagedShown, 0);
}

TEST_F(CharacterTest, MarkerTextureIsLoadedWhenPresentAndSilentlyMissing) {
    ZK.Settings.FatalMissingTexture = 1;
    BLCharacter without;
    ASSERT_TRUE(without.LoadFromFile("tank"));
    // The default marker is not among the fixture's files; it stays null without a fatal report,
    // even with missing textures set to be fatal.
    EXPECT_EQ(without.m_pMarkerTexture, nullptr);
    TempFolder::Write(Root + "Media/Textures/Interface/HUD/Minimap/marker.dds",
                      CharacterWorld::Dds(0xFFFFFFFF));
    BLCharacter with;
    // The name has to be set first, because LoadFromFile is what loads the marker.
    with.m_MarkerTextureName = "marker.dds";
    ASSERT_TRUE(with.LoadFromFile("tank"));
    ASSERT_NE(with.m_pMarkerTexture, nullptr);
    EXPECT_EQ(with.m_pMarkerTexture->Width, 2);
    EXPECT_EQ(ZK.GetCurrentTextureLOD(), 0); // the objects' quality holds only while loading
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(CharacterTest, MaterialsColourReachesEveryMaterial) {
    BLCharacter character;
    ASSERT_TRUE(character.LoadFromFile("tank"));
    // Three different values for red, green and blue would reveal mixed-up channels. The colour is
    // stored in the model's materials, so anyone else holding that model sees it too.
    character.SetMaterialsColor(0.25f, 0.5f, 0.75f, 0.5f);
    ASSERT_FALSE(character.m_pModel->m_Materials.empty());
    for (Zelkor::ZKMaterial* material : character.m_pModel->m_Materials) {
        EXPECT_FLOAT_EQ(material->Color.r, 0.25f);
        EXPECT_FLOAT_EQ(material->Color.g, 0.5f);
        EXPECT_FLOAT_EQ(material->Color.b, 0.75f);
    }
}

} // namespace
