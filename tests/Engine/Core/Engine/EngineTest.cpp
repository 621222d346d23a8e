// The engine object: the state after construction, shutdown with nothing
// created and its deletion order, effect defines and the small accessors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <angelscript.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Pipeline/ZK_Vertex.h"
#include "Rendering/Textures/ZK_Texture.h"

using namespace Zelkor;

namespace EngineTestFile {

namespace {

// The debug hook is a plain function that receives only the text, so the captured lines have to be
// kept in a global. Each line is copied into a string.
std::vector<std::string> g_debugLines;
void CaptureDebug(const char* text) {
    g_debugLines.emplace_back(text);
}

TEST(EngineTest, ConstructionLeavesTheDocumentedState) {
    // A second engine object on the heap shows what the constructor does.
    auto engine = std::make_unique<ZKEngine>();
    EXPECT_FLOAT_EQ(engine->Version, 6.0f);
    EXPECT_EQ(engine->RefCount, 0);
    EXPECT_EQ(engine->Settings.UseMeshObjects, 1);
    EXPECT_EQ(engine->RenderMethodsInitialized, 0);
    EXPECT_EQ(engine->AlphaTriangles, nullptr);
    EXPECT_EQ(engine->InstanceVertexBuffer, nullptr);
    EXPECT_EQ(engine->InstanceCount, 0);
    EXPECT_EQ(engine->EffectDefines, nullptr);
    EXPECT_EQ(engine->NumEffectDefines, 0);
    EXPECT_EQ(engine->DeviceLost, 0);
    EXPECT_EQ(engine->TextureFolder, nullptr);
    EXPECT_EQ(engine->LostDeviceCallback, nullptr);
    EXPECT_EQ(engine->ResetDeviceCallback, nullptr);
    EXPECT_NE(engine->DeviceSelectionCallback, nullptr);
    EXPECT_TRUE(engine->TechniqueOverrideName.empty());
    EXPECT_EQ(engine->Log.NumLines, 0);
    EXPECT_EQ(engine->Log.DebugOutput, 1);
    EXPECT_FLOAT_EQ(engine->Input.RollOffset, 0.0f);
    ASSERT_NE(engine->Script.Engine, nullptr);
    EXPECT_EQ(engine->Script.DefaultExtension, ".TXT");
    // Walks every resource type, so a type without a list of its own would fail here as well as a
    // list that does not start empty.
    for (int type = 0; type < ZK_RESOURCE_TYPE_COUNT; ++type)
        EXPECT_EQ(engine->GetResourceList(type)->GetNumResources(), 0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(engine->ScratchMatrix, identity);
}

// Points at a vector local to the shutdown test and is set only while that test runs. The
// destructors write through it without a check, so no OrderResource may be destroyed while it is
// null.
std::vector<int>* g_order = nullptr;
class OrderResource : public ZKEngineResource {
public:
    // Records the type as the resource dies, which turns the order of destruction into a list of
    // numbers.
    ~OrderResource() override { g_order->push_back(Type); }
};

TEST(EngineTest, ShutdownWithNothingCreatedAndItsDeletionOrder) {
    auto engine = std::make_unique<ZKEngine>();
    std::vector<int> order;
    g_order = &order;
    // The lists are filled from the highest type to the lowest, so neither the order of insertion
    // nor plain ascending order could be mistaken for the expected sequence.
    for (int type = ZK_RESOURCE_TYPE_COUNT - 1; type >= 0; --type) {
        auto* resource = new OrderResource;
        resource->Type = type;
        engine->GetResourceList(type)->Add(resource);
    }
    g_debugLines.clear();
    auto previous = Platform::SetDebugOutputHook(CaptureDebug);
    // Logging is switched on for the two shutdown messages checked below to reach the hook.
    engine->Settings.LogEnabled = 1;
    engine->Shutdown();
    Platform::SetDebugOutputHook(previous);
    // Shutdown must have deleted all the resources by now. The vector is declared after the engine
    // and so is destroyed before it; the pointer must not outlast it.
    g_order = nullptr;

    // Each of the 22 types from 0 to 21 appears once, so the comparison catches a list that is
    // skipped or deleted twice as well as a wrong order.
    const std::vector<int> expected = {4,  12, 19, 17, 11, 10, 18, 14, 5,  6,  8,
                                       16, 15, 2,  3,  7,  0,  1,  9,  13, 20, 21};
    EXPECT_EQ(order, expected);
    ASSERT_EQ(g_debugLines.size(), 2u);
    EXPECT_EQ(g_debugLines[0], "VX: (WARNING) Shutting down D3D\n");
    // The two spaces before D3D are part of the message and have to match exactly.
    EXPECT_EQ(g_debugLines[1], "VX: (WARNING) Done shutdown  D3D\n");
    EXPECT_TRUE(engine->Media.SoundEngine.IsClosed());
    EXPECT_EQ(engine->Device, nullptr);
    EXPECT_EQ(engine->AlphaSortOrder, nullptr);
}

TEST(EngineTest, EffectDefinesGrowInCallOrder) {
    auto engine = std::make_unique<ZKEngine>();
    const char* names[] = {"SM2", "QUALITY", "HDR"};
    for (const char* name : names)
        engine->AddEffectDefine({name, "1"});
    ASSERT_EQ(engine->NumEffectDefines, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine->GetEffectDefines()[i].Name, names[i]);
    // Clearing returns to the constructed state, with a null array and a count of zero, not an
    // empty array that is still allocated.
    engine->ClearEffectDefines();
    EXPECT_EQ(engine->GetEffectDefines(), nullptr);
    EXPECT_EQ(engine->NumEffectDefines, 0);
}

TEST(EngineTest, SmallAccessors) {
    auto engine = std::make_unique<ZKEngine>();
    // Both calls return the new value: 0 goes down to -1, then back up to 0. Falling below zero
    // does not destroy the engine.
    EXPECT_EQ(engine->DecRef(), -1); // a plain counter, nothing released
    EXPECT_EQ(engine->AddRef(), 0);
    engine->SetTechniqueOverrideName("Shadow");
    EXPECT_EQ(engine->GetTechniqueOverrideName(), "Shadow");
    // Setting an empty name is how an override is removed, since the constructor also leaves the
    // name empty.
    engine->SetTechniqueOverrideName("");
    EXPECT_EQ(engine->GetTechniqueOverrideName(), "");
    engine->SetTextureLOD(2);
    EXPECT_EQ(engine->Settings.TextureLOD, 2);
    EXPECT_EQ(engine->GetCurrentTextureLOD(), 2);
    engine->SetTextureMemoryPool(D3DPOOL_DEFAULT);
    EXPECT_EQ(engine->GetTextureMemoryPool(), D3DPOOL_DEFAULT);
    engine->SetHardwareInstancing(12, nullptr, 64);
    EXPECT_EQ(engine->InstanceCount, 12);
    EXPECT_EQ(engine->InstanceStride, 64);

    ZK_VERTEX vertices[12] = {};
    // The two helpers are inverses and count in whole vertices, not bytes: index 10 gives the
    // address of vertices[10], and that address gives 10 again.
    EXPECT_EQ(engine->GetVertexPointer(vertices, 10), &vertices[10]);
    EXPECT_EQ(engine->GetVertexNumber(&vertices[0], &vertices[10]), 10);

    auto* block = static_cast<unsigned char*>(engine->malloc(64));
    ASSERT_NE(block, nullptr);
    // The engine's malloc promises zeroed memory, unlike the C function of the same name, so every
    // byte is checked.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
    engine->free(block);
}

// Adding one to INT32_MAX would overflow, so NewFrame starts again at 0. Texture stamps must be
// cleared at the same moment, or one stamped 12345 would seem to have been used in a frame still
// to come.
TEST(EngineTest, FrameNumberWrapsAndResetsTextureStamps) {
    auto engine = std::make_unique<ZKEngine>();
    auto* texture = static_cast<ZKTexture*>(engine->CreateResource("t", ZK_RESOURCE_TEXTURE));
    texture->LastFrameUsed = 12345;
    engine->FrameNumber = INT32_MAX;
    // The counters get a value other than zero so that the checks below prove NewFrame clears
    // them.
    engine->NumTriangles = engine->NumDrawCalls = engine->NumAlphaTriangles = 9;
    engine->LastRenderMethod = 4;
    engine->NewFrame();
    EXPECT_EQ(engine->FrameNumber, 0);
    EXPECT_EQ(texture->LastFrameUsed, 0);
    EXPECT_EQ(engine->NumTriangles, 0);
    EXPECT_EQ(engine->NumDrawCalls, 0);
    EXPECT_EQ(engine->NumAlphaTriangles, 0);
    EXPECT_EQ(engine->LastRenderMethod, -1);
    EXPECT_EQ(engine->SoftwareVertexProcessing, -1);
    // A second call shows the ordinary step after the wrap, from 0 to 1.
    engine->NewFrame();
    EXPECT_EQ(engine->FrameNumber, 1);
    engine->DeleteAllResource(ZK_RESOURCE_TEXTURE);
}

} // namespace

} // namespace EngineTestFile
