// The generated unit models: one per character of the unit templates, each
// loading through the game's .x reader with its four animation sets of 0.5 to
// 2 seconds.
#include <gtest/gtest.h>

#include "D3DX/Mesh/D3DX9Anim.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Game/Content/ContentTree.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace {

class ContentModelsTest : public D3D9Testing::DeviceTest {};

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
        ASSERT_EQ(controller->GetNumAnimationSets(), 4u);
        for (UINT i = 0; i < 4; ++i) {
            ID3DXAnimationSet* set = nullptr;
            ASSERT_EQ(controller->GetAnimationSet(i, &set), D3D_OK);
            EXPECT_GE(set->GetPeriod(), 0.5);
            EXPECT_LE(set->GetPeriod(), 2.0);
            // Each set is named after the action slot that plays it.
            bool slot = false;
            for (int k = 0; k < BLUnit::AnimationSlotCount; ++k)
                slot |= std::string(BLAllUnits::GetAnimationName(k)) == set->GetName();
            EXPECT_TRUE(slot) << set->GetName();
            set->Release();
        }
        controller->Release();
        D3DXFrameDestroy(frames, &alloc);
    }
}

} // namespace
