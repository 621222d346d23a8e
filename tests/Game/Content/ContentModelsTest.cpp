// The generated unit models: one per character of the unit templates, each
// loading through the game's .x reader with its four animation sets of 0.5 to
// 2 seconds, or, for the foot soldiers, heroes, civilians, armoured vehicles,
// healers and mines, as many as their classes number (up to 5.2 seconds: the
// sniper's aimed shot).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "D3DX/Mesh/D3DX9Anim.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Game/Content/ContentTree.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace {

class ContentModelsTest : public D3D9Testing::DeviceTest {};

// The characters whose classes number their own motions, and how many.
const std::map<std::string, int> OwnMotions = {{"rus_rifleman", 14},
                                               {"chi_lancer", 14},
                                               {"rus_marksman", 11},
                                               {"chi_grenadier", 9},
                                               {"chi_marshal", 14},
                                               {"chi_echo", 14},
                                               {"rus_seraph", 16},
                                               {"rus_warden", 16},
                                               {"rus_townsman", 8},
                                               {"rus_scholar", 8},
                                               {"chi_elder", 13},
                                               {"chi_farmer", 13},
                                               // The tanks, launchers and artillery.
                                               {"rus_battletank", 4},
                                               {"rus_heavytank", 6},
                                               {"chi_shellback", 8},
                                               {"chi_skyguard", 8},
                                               {"chi_tiger", 9},
                                               {"chi_scorcher", 9},
                                               {"rus_volleytruck", 8},
                                               {"rus_rockettruck", 9},
                                               {"chi_mortar", 8},
                                               {"rus_hornet", 9},
                                               // The aircraft and the cost walkers.
                                               {"chi_wyrm", 3},
                                               {"rus_rotor", 7},
                                               {"rus_bomber", 2},
                                               {"chi_raider", 2},
                                               {"chi_skyship", 12},
                                               {"rus_strider", 10},
                                               {"chi_colossus", 10},
                                               // The turrets of both sides.
                                               {"rus_bastion", 7},
                                               {"chi_tower", 7},
                                               // The carriers, healers and mines.
                                               {"rus_carrier", 4},
                                               {"chi_carrier", 8},
                                               {"rus_ambulance", 11},
                                               {"chi_healer", 11},
                                               {"rus_repairtruck", 11},
                                               {"chi_mender", 11},
                                               {"rus_mine", 4},
                                               {"chi_mine", 4}};
const std::set<std::string> SpecialMotions = {"Throw", "SelfDestruct", "Cast", "Gun", "Spare"};

TEST_F(ContentModelsTest, EveryCharacterHasAModelThatLoads) {
    const auto doc = ContentTree::Load(ContentTree::Media("Units/template_units.xml"));
    ASSERT_NE(doc, nullptr);
    TXMLNode* root = doc->GetRoot("TemplateUnits");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (TXMLNode* character : ContentTree::Children(root->FindChild("Characters"), "Character"))
        names.push_back(character->GetAttribute("Name", ""));
    ASSERT_EQ(names.size(), 54u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = ContentTree::Media("CHR/" + name + ".x");
        XTest::Allocator alloc;
        D3DXFRAME* frames = nullptr;
        ID3DXAnimationController* controller = nullptr;
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, device, &alloc,
                                              nullptr, &frames, &controller),
                  D3D_OK);
        ASSERT_NE(frames, nullptr);
        EXPECT_NE(D3DXFrameFind(frames, "Top"), nullptr);
        ASSERT_NE(controller, nullptr);
        const auto own = OwnMotions.find(name);
        const UINT count = own == OwnMotions.end() ? 4u : UINT(own->second);
        ASSERT_EQ(controller->GetNumAnimationSets(), count);
        for (UINT i = 0; i < count; ++i) {
            ID3DXAnimationSet* set = nullptr;
            ASSERT_EQ(controller->GetAnimationSet(i, &set), D3D_OK);
            EXPECT_GE(set->GetPeriod(), 0.5);
            EXPECT_LE(set->GetPeriod(), own == OwnMotions.end() ? 2.0 : 5.2);
            // Each set is named after the action slot that plays it, or the
            // class's special action and spare motions.
            bool slot = SpecialMotions.count(set->GetName()) != 0;
            for (int k = 0; k < BLUnit::AnimationSlotCount; ++k)
                slot |= std::string(BLAllUnits::GetAnimationName(k)) == set->GetName();
            EXPECT_TRUE(slot) << set->GetName();
            set->Release();
        }
        controller->Release();
        D3DXFrameDestroy(frames, &alloc);
    }
}

struct Texel {
    int r, g, b;
};

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A texel of a 32 x 32 uncompressed DDS (blue, green, red, alpha).
Texel TexelAt(const std::vector<unsigned char>& dds, int x, int y) {
    const std::size_t at = 128 + (std::size_t(y) * 32 + std::size_t(x)) * 4;
    return {dds[at + 2], dds[at + 1], dds[at]};
}

// A player tells the sides apart by colour and the kinds by shape: the
// Russians blue, the Chinese red, the neutrals pale; a foot soldier a body and
// a head, a vehicle a hull and a turret, an aircraft a fuselage, wings and a
// fin, a building walls under a roof.
TEST_F(ContentModelsTest, SidesByColourAndKindsByShape) {
    enum Side { Russian, Chinese, Neutral };
    const struct {
        const char* Name;
        Side Owner;
        DWORD Faces;
    } cases[] = {
        {"rus_rifleman", Russian, 24},     {"chi_lancer", Chinese, 24},
        {"rus_battletank", Russian, 24},   {"chi_tiger", Chinese, 24},
        {"rus_bomber", Russian, 36},       {"chi_raider", Chinese, 36},
        {"rus_headquarters", Russian, 16}, {"chi_citadel", Chinese, 16},
        {"neu_blockhouse", Neutral, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        XTest::Allocator alloc;
        D3DXFRAME* frames = nullptr;
        ID3DXAnimationController* controller = nullptr;
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(
                      ContentTree::Media(std::string("CHR/") + c.Name + ".x").c_str(),
                      D3DXMESH_MANAGED, device, &alloc, nullptr, &frames, &controller),
                  D3D_OK);
        const D3DXFRAME* body = D3DXFrameFind(frames, c.Name);
        ASSERT_NE(body, nullptr);
        const auto* container = static_cast<const XTest::Container*>(body->pMeshContainer);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->MeshData.pMesh->GetNumFaces(), c.Faces);
        // One material, so a unit is one draw; its texture holds the colours.
        ASSERT_EQ(container->NumMaterials, 1u);
        ASSERT_EQ(container->defaults.size(), 1u);
        std::string texture;
        for (const XTest::Default& d : container->defaults[0])
            if (d.name == "g_texDiffuse")
                texture.assign(d.bytes.begin(), std::find(d.bytes.begin(), d.bytes.end(), 0));
        const std::vector<unsigned char> dds = ReadBytes(ContentTree::Media("Textures/" + texture));
        ASSERT_EQ(dds.size(), 128u + 32u * 32u * 4u) << texture;
        // The middle of a panel of each half: the body's left, the second part's right.
        const Texel colour = TexelAt(dds, 4, 4), part = TexelAt(dds, 20, 4);
        switch (c.Owner) {
        case Russian:
            EXPECT_GT(colour.b, colour.r + 100);
            break;
        case Chinese:
            EXPECT_GT(colour.r, colour.b + 100);
            break;
        case Neutral:
            EXPECT_GT(colour.r, 200);
            EXPECT_GT(colour.g, 200);
            break;
        }
        // The second part is paler than the body, so the shape reads.
        EXPECT_GT(part.r + part.g + part.b, colour.r + colour.g + colour.b + 75);
        // Badly hurt, a unit goes dark but keeps its side's hue.
        const std::vector<unsigned char> hurt = ReadBytes(
            ContentTree::Media("Textures/" + texture.substr(0, texture.size() - 4) + "_d.dds"));
        ASSERT_EQ(hurt.size(), dds.size()) << texture;
        const Texel dark = TexelAt(hurt, 5, 3); // off the cracks
        EXPECT_LT(dark.r + dark.g + dark.b, colour.r + colour.g + colour.b);
        if (c.Owner == Russian) {
            EXPECT_GT(dark.b, dark.r + 50);
        }
        if (c.Owner == Chinese) {
            EXPECT_GT(dark.r, dark.b + 50);
        }
        if (controller)
            controller->Release();
        D3DXFrameDestroy(frames, &alloc);
    }
}

} // namespace
