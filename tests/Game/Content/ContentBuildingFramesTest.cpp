// The generated building models carry the damage points "Damage01" to
// "Damage04" on their roofs, loading through the game's .x reader; the models
// of other units have none.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "D3DX/Mesh/D3DX9Anim.h"
#include "Game/Content/ContentTree.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace {

// The models are loaded onto the device of the base fixture, as their meshes need one.
class ContentBuildingFramesTest : public D3D9Testing::DeviceTest {};

TEST_F(ContentBuildingFramesTest, BuildingModelsHaveFourDamagePointsOnTheRoof) {
    const auto doc = ContentTree::Load(ContentTree::Media("Units/template_units.xml"));
    ASSERT_NE(doc, nullptr);
    TXMLNode* root = doc->GetRoot("TemplateUnits");
    ASSERT_NE(root, nullptr);
    // Sets keep each model name once, so units that share a model have it loaded a single time.
    std::set<std::string> buildings, others;
    for (TXMLNode* unit : ContentTree::Children(root->FindChild("Units"), "Unit")) {
        TXMLNode* body = unit->FindChild("ChrEntity");
        ASSERT_NE(body, nullptr);
        (unit->FindChild("Building") ? buildings : others)
            .insert(body->GetAttribute("CharacterName", ""));
    }
    // The count is of distinct names, so two buildings sharing one model would fail here.
    ASSERT_EQ(buildings.size(), 14u); // both sides' seven building types
    for (const std::set<std::string>* names : {&buildings, &others})
        for (const std::string& name : *names) {
            SCOPED_TRACE(name);
            const std::string path = ContentTree::Media("CHR/" + name + ".x");
            XTest::Allocator alloc;
            D3DXFRAME* frames = nullptr;
            ID3DXAnimationController* controller = nullptr;
            ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, device, &alloc,
                                                  nullptr, &frames, &controller),
                      D3D_OK);
            // Units that are no buildings need a "Top" frame too, since this is asserted for both
            // sets.
            const D3DXFRAME* top = D3DXFrameFind(frames, "Top");
            ASSERT_NE(top, nullptr);
            // In the row-vector matrices of D3DX, _42 is the translation along y, here the height
            // relative to the parent frame.
            const float roof = top->TransformationMatrix._42;
            // The loop goes one past the last point, so a building with a "Damage05" fails as
            // well.
            for (int point = 1; point <= 5; ++point) {
                char frameName[16];
                std::snprintf(frameName, sizeof frameName, "Damage%02d", point);
                const D3DXFRAME* frame = D3DXFrameFind(frames, frameName);
                const bool expected = names == &buildings && point <= 4;
                // This works both ways: a building fails without one of its four points, and
                // another unit fails if it has one.
                ASSERT_EQ(frame != nullptr, expected) << frameName;
                if (frame) {
                    // The heights are compared exactly, without a tolerance, so a point must have
                    // the very same y value as "Top".
                    EXPECT_EQ(frame->TransformationMatrix._42, roof) << frameName;
                }
            }
            if (controller)
                controller->Release();
            // The frames go back to the allocator that made them, before it leaves scope at the
            // end of this pass.
            D3DXFrameDestroy(frames, &alloc);
        }
}

} // namespace
