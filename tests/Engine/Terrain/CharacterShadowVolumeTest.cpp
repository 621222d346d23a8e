// Stencil shadow volumes of characters on the recording back end: a skinned
// and a morphing tube's volume follows the pose frame by frame (its near
// points are the posed vertices, never the rest pose), the morphing volume
// leaves the shader morph's frame buffers and binding as they were, and a
// character without layers gets no volume and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/CharacterFixture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"
#include "Terrain/Shadows/ZK_Shadow.h"

#include "ShadowVolumeMesh.h"

namespace {

using namespace Zelkor;

void IgnoreFatal(const char*, const char*) {}

std::vector<std::string> g_debug;
void CollectDebug(const char* text) {
    g_debug.emplace_back(text ? text : "");
}

// The light lies far along +x (light mode 1); with a long extrusion every
// extruded point lands far beyond -x, so the points past `cut` are the
// mesh's own.
const D3DXVECTOR3 kTowardsLight(1, 0, 0);
constexpr float kProject = 1000.0f;

std::vector<D3DXVECTOR3> NearPoints(const ZKShadowVolume& volume, float cut) {
    std::vector<D3DXVECTOR3> near;
    for (const D3DXVECTOR3& p : ShadowVolumeMesh::Written(volume))
        if (p.x > cut)
            near.push_back(p);
    return near;
}

// Whether `p` is one of the segment's posed vertices.
bool IsPosed(const ZKSegment& segment, const D3DXVECTOR3& p, float tolerance) {
    for (int v = 0; v < segment.NumVertices; ++v) {
        const ZK_VERTEX& q = segment.Vertices[v];
        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance &&
            std::fabs(q.z - p.z) <= tolerance)
            return true;
    }
    return false;
}

// Whether one of the points lies within `tolerance` of `p`.
bool Holds(const std::vector<D3DXVECTOR3>& points, const D3DXVECTOR3& p, float tolerance) {
    for (const D3DXVECTOR3& q : points)
        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance &&
            std::fabs(q.z - p.z) <= tolerance)
            return true;
    return false;
}

// The top ring's vertex a quarter turn round: on the silhouette seen from
// +x, so its edges are extruded whichever half of the tube faces the light.
constexpr int kTopSilhouette = 4 * CharacterFixture::Sides + CharacterFixture::Sides / 4;

class CharacterShadowVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler(IgnoreFatal);
        pipeline = ZK.Settings.HardwarePipeline;
        ZK.Shadows.SetLightMode(1);
    }
    void TearDown() override {
        ZK.Shadows.LightMode = 0;
        ZK.Settings.HardwarePipeline = pipeline;
        ZK.FileSystem.CloseLibrary();
        ZK.RegisterErrorHandler(nullptr);
        if (window)
            RecordingEngine::Stop(window);
    }
    TempFolder folder;
    HWND window = nullptr;
    int pipeline = 1;
};

TEST_F(CharacterShadowVolumeTest, TheSkinnedVolumeFollowsThePose) {
    ZK.Settings.HardwarePipeline = 1;
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ASSERT_NE(ZK.LoadCharacterType("Tube"), nullptr);
    ZKCharacterEntity* walker = ZK.CreateCharacterEntity("walker", "Tube");
    ASSERT_NE(walker, nullptr);
    ZKShadowVolume volume;
    volume.InitializeCharacterVolume(walker, ZKShadowVolume::BACK_CAP, kProject);
    EXPECT_EQ(volume.Entity, walker->LayerEntities[0]);
    EXPECT_EQ(volume.CharacterEntity, nullptr);
    EXPECT_EQ(volume.Flags, ZKShadowVolume::BACK_CAP);
    ASSERT_GT(volume.RecordCount, 0);

    const ZKSegment& tube = *walker->LayerEntities[0]->Object->Segments[0];
    walker->InitiateMotion(0, ZKAnimationMode(0), 1, 1);
    std::vector<float> reach;
    for (double frame : {0.0, 5.0, 10.0, 15.0}) {
        SCOPED_TRACE(frame);
        walker->Frame = frame;
        walker->Animate(0);
        walker->LayerEntities[0]->Transform();
        volume.BuildVolume(kTowardsLight);
        const std::vector<D3DXVECTOR3> near = NearPoints(volume, -100);
        ASSERT_FALSE(near.empty());
        for (const D3DXVECTOR3& p : near)
            EXPECT_TRUE(IsPosed(tube, p, 1e-4f)) << p.x << " " << p.y << " " << p.z;
        const ZK_VERTEX& top = tube.Vertices[kTopSilhouette];
        EXPECT_TRUE(Holds(near, D3DXVECTOR3(top.x, top.y, top.z), 1e-4f));
        reach.push_back(top.x);
    }
    // The swinging tip moves the volume: its silhouette is not where it was.
    EXPECT_GT(*std::max_element(reach.begin(), reach.end()) -
                  *std::min_element(reach.begin(), reach.end()),
              0.01f);
}

TEST_F(CharacterShadowVolumeTest, TheMorphingVolumeFollowsTheBlendedFrames) {
    ZK.Settings.HardwarePipeline = 1; // the shader morph binds frame buffers
    ASSERT_TRUE(CharacterFixture::WriteArchive("TubeMorph.chr", CharacterFixture::MorphMembers()));
    ZKCharacter* type = ZK.LoadCharacterType("TubeMorph");
    ASSERT_NE(type, nullptr);
    ZKCharacterEntity* leaner = ZK.CreateCharacterEntity("leaner", "TubeMorph");
    ASSERT_NE(leaner, nullptr);
    ZKShadowVolume volume;
    // A vertex buffer is not kept for a morphing character: its volume is
    // rebuilt from memory.
    volume.InitializeCharacterVolume(
        leaner, ZKShadowVolume::VERTEXBUFFER | ZKShadowVolume::ALL_EDGES, kProject);
    EXPECT_EQ(volume.Entity, nullptr);
    EXPECT_EQ(volume.CharacterEntity, leaner);
    EXPECT_EQ(volume.Flags, ZKShadowVolume::MRP | ZKShadowVolume::ALL_EDGES);
    EXPECT_EQ(volume.ProjectDistance, kProject);
    ASSERT_GT(volume.RecordCount, 0);
    ASSERT_NE(volume.Records[0].Positions, nullptr);
    EXPECT_EQ(volume.Records[0].VertexBuffer, nullptr);

    ZKObject* mesh = leaner->LayerEntities[0]->Object;
    const ZKSegment& segment = *mesh->Segments[0];
    ZKVertexBuffer* buffer = mesh->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    const ZK_CHARACTER_MRPMOVEMENTSET& set = type->Layers[0]->MotionData.MorphSets[0];
    ASSERT_EQ(set.Frames.size(), 3u);
    const D3DXVECTOR3 rest =
        CharacterFixture::TubeVertex(4, CharacterFixture::Sides / 4, 100); // (0, 200, 25)
    struct Case {
        double frame;
        float lean; // x offset per unit of height
    };
    // Frame 20 closes the loop: past frame 10 the blend runs back to frame 0.
    for (const Case& c : {Case{2.5, 0.25f}, Case{10, 1}, Case{12.5, 0.75f}, Case{0, 0}}) {
        SCOPED_TRACE(c.frame);
        leaner->Frame = c.frame;
        leaner->Animate(0); // binds two frame buffers for the shader
        IDirect3DVertexBuffer9* bound = buffer->VertexBuffer;
        IDirect3DVertexBuffer9* second = buffer->SecondStream;
        leaner->LayerEntities[0]->Transform();
        volume.BuildVolume(kTowardsLight);
        const std::vector<D3DXVECTOR3> near = NearPoints(volume, -10000);
        ASSERT_FALSE(near.empty());
        // The mesh is 100 times its world size: the tip as leant at this frame.
        EXPECT_TRUE(Holds(near, D3DXVECTOR3(rest.x + rest.y * c.lean, rest.y, rest.z), 1.0f));
        for (const D3DXVECTOR3& p : near)
            EXPECT_TRUE(IsPosed(segment, p, 1e-3f)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(buffer->VertexBuffer, bound);
        EXPECT_EQ(buffer->SecondStream, second);
        EXPECT_EQ(ZK.Settings.HardwarePipeline, 1);
        // Every frame's own buffer still holds that frame.
        for (const ZK_CHARACTER_MORPHSET& frame : set.Frames) {
            auto* bytes =
                static_cast<unsigned char*>(ZK.LockVertexBuffer(frame.VertexBuffer->VertexBuffer));
            ASSERT_NE(bytes, nullptr);
            for (int k = 0; k < buffer->NumVertices; ++k) {
                const ZK_VERTEX& v = frame.Vertices[std::size_t(buffer->VertexMap[k])];
                D3DXVECTOR3 p;
                std::memcpy(&p, bytes + std::size_t(k) * std::size_t(buffer->Stride), sizeof p);
                EXPECT_EQ(p, D3DXVECTOR3(v.x, v.y, v.z)) << frame.FrameNumber << " " << k;
            }
            ZK.UnlockVertexBuffer(frame.VertexBuffer->VertexBuffer);
        }
    }
}

TEST_F(CharacterShadowVolumeTest, ACharacterWithoutLayersGetsNoVolume) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ASSERT_NE(ZK.LoadCharacterType("Tube"), nullptr);
    ZKCharacterEntity* walker = ZK.CreateCharacterEntity("walker", "Tube");
    ASSERT_NE(walker, nullptr);
    std::vector<ZKLibraryMember> members = CharacterFixture::TubeMembers("MAX_HEALTH 3\n\n");
    members[0].Name = "Empty.scr";
    ASSERT_TRUE(CharacterFixture::WriteArchive("Empty.chr", members));
    ASSERT_NE(ZK.LoadCharacterType("Empty"), nullptr);
    ZKCharacterEntity* empty = ZK.CreateCharacterEntity("empty", "Empty");
    ASSERT_NE(empty, nullptr);
    ZKCharacterEntity unset; // no type at all

    struct Case {
        const char* name;
        ZKCharacterEntity* character;
    };
    for (const Case& c : {Case{"no layers", empty}, Case{"no type", &unset},
                          Case{"no character entity", nullptr}}) {
        SCOPED_TRACE(c.name);
        // A volume that held a character before forgets it.
        ZKShadowVolume volume;
        volume.InitializeCharacterVolume(walker, 0, 1.0f);
        ASSERT_GT(volume.RecordCount, 0);
        g_debug.clear();
        const Platform::DebugOutputHook previous = Platform::SetDebugOutputHook(CollectDebug);
        volume.InitializeCharacterVolume(c.character, 0, 1.0f);
        Platform::SetDebugOutputHook(previous);
        EXPECT_EQ(volume.RecordCount, 0);
        EXPECT_EQ(volume.Records, nullptr);
        EXPECT_EQ(volume.Entity, nullptr);
        EXPECT_EQ(volume.CharacterEntity, nullptr);
        volume.BuildVolume(kTowardsLight); // nothing to build
        volume.Render();
        ASSERT_EQ(g_debug.size(), 1u);
        EXPECT_NE(g_debug[0].find("a character without layers gets no volume"), std::string::npos)
            << g_debug[0];
    }
}

} // namespace
