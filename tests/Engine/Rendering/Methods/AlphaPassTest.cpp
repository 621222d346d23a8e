// The transparent pass: stable back-to-front radix sorts, the choice between
// them, queue order without sorting, batches split by material and at 2048
// triangles, fog back on after the additive light map, and the frame end.
#include "Engine/Core/Pipeline/PipelineFixture.h"

namespace Zelkor {

class ZKPipelineInspector {
public:
    static std::vector<int> Sort(const std::vector<int>& keys, bool sixteen) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            ZK.AlphaSortKeys[i] = keys[i];
        if (sixteen)
            ZK.RadixSort16(long(keys.size()));
        else
            ZK.RadixSort(long(keys.size()));
        return {ZK.AlphaSortOrder, ZK.AlphaSortOrder + keys.size()};
    }
};

} // namespace Zelkor

namespace AlphaPassTestFile {

using namespace PipelineTesting;

namespace {

constexpr int kDeferredId = 91;
int g_methodCalls = 0;
void CountingMethod() {
    ++g_methodCalls;
}

class AlphaPassTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        g_methodCalls = 0;
        ZK.RegisterRenderMethod(kDeferredId, &CountingMethod, 1);
        for (ZKMaterial* m : {&first, &second})
            m->SetRenderMethod(kDeferredId);
    }
    // Queues a front-facing triangle at depth z; its red channel is its tag.
    void QueueAt(float z, ZKMaterial* material, float tag) {
        const D3DXVECTOR3 corners[3] = {{0, 1, z}, {1, -1, z}, {-1, -1, z}};
        Triangle t;
        SceneSetup::Build(t, corners, material);
        for (ZK_VERTEX_DATA& d : t.Data)
            d.r = tag;
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    }
    // Tags of the drawn triangles in draw order.
    std::vector<int> DrawnTags() {
        std::vector<int> tags;
        for (const CapturedDraw& d : g_draws)
            for (int k = 0; k < d.VertexCount(); k += 3)
                tags.push_back(int((d.Vertex(k).diffuse >> 16) & 255));
        return tags;
    }
    ZKMaterial first, second;
};

TEST_F(AlphaPassTest, SortsAreStableAndDrawTheLargestKeyFirst) {
    const struct {
        std::vector<int> Keys;
        bool Sixteen;
        std::vector<int> Order;
    } cases[] = {
        {{10, 30, 20}, false, {1, 2, 0}},
        {{10, 30, 20}, true, {1, 2, 0}},
        {{5, 7, 5, 7}, true, {1, 3, 0, 2}},
        {{65537, 2}, true, {1, 0}}, // only the low 16 bits take part
        {{65537, 2}, false, {0, 1}},
        {{0x01000000, 0x00FFFFFF, 3}, false, {0, 1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZKPipelineInspector::Sort(c.Keys, c.Sixteen), c.Order)
            << (c.Sixteen ? "16-bit " : "32-bit ") << c.Keys[0];
}

TEST_F(AlphaPassTest, QueuedTrianglesAreDrawnBackToFront) {
    ZK.Settings.AlphaSortMode = 3;
    QueueAt(10, &first, 1);
    QueueAt(30, &first, 2);
    QueueAt(20, &first, 3);
    QueueAt(30, &first, 4); // equal depth: after the earlier one
    ZK.RenderAlphaPolys();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{2, 4, 3, 1}));
    EXPECT_EQ(g_draws.size(), 1u); // one material: one batch
    EXPECT_EQ(g_methodCalls, 8);   // once while queuing, once in the pass
    EXPECT_EQ(ZK.NumAlphaTriangles, 0);
}

TEST_F(AlphaPassTest, KeysBeyondSixteenBitsStillSortByDepth) {
    // Mode 1 keys are depth × 163: 500 gives 81500, beyond 16 bits even with a
    // far clip of 1000.
    ZK.Settings.AlphaSortMode = 1;
    QueueAt(500, &first, 1);
    QueueAt(10, &first, 2);
    ZK.RenderAlphaPolys();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{1, 2}));
}

TEST_F(AlphaPassTest, WithoutSortingTheQueueOrderHolds) {
    ZK.Settings.AlphaSortMode = 0;
    QueueAt(10, &first, 1);
    QueueAt(30, &first, 2);
    QueueAt(20, &first, 3);
    ZK.RenderAlphaPolys();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{1, 2, 3}));
}

TEST_F(AlphaPassTest, BatchesSplitWhereTheMaterialChanges) {
    ZK.Settings.AlphaSortMode = 3;
    QueueAt(40, &first, 1);
    QueueAt(30, &first, 2);
    QueueAt(20, &second, 3);
    QueueAt(10, &first, 4);
    ZK.RenderAlphaPolys();
    ASSERT_EQ(g_draws.size(), 3u);
    EXPECT_EQ(g_draws[0].Primitives, 2u);
    EXPECT_EQ(g_draws[1].Primitives, 1u);
    EXPECT_EQ(g_draws[2].Primitives, 1u);
    EXPECT_EQ(ZK.NumDrawCalls, 3);
    // No vertex or pixel shader, the one-set format for every batch.
    EXPECT_EQ(Calls("SetPixelShader").size(), 1u);
    for (const std::string& format : Calls("SetFVF"))
        EXPECT_EQ(format, "SetFVF(0x1C4)");
}

TEST_F(AlphaPassTest, TwoThousandFortyNineTrianglesTakeTwoDraws) {
    for (int i = 0; i < 2049; ++i)
        QueueAt(10, &first, 1);
    ZK.RenderAlphaPolys();
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_EQ(g_draws[0].Primitives, 2048u);
    EXPECT_EQ(g_draws[1].Primitives, 1u);
}

TEST_F(AlphaPassTest, AnEmptyQueueOnlySwitchesThePipeline) {
    ZK.Settings.HardwarePipeline = 1;
    ZK.SoftwareVertexProcessing = 1;
    D3D9::ClearRecorder();
    ZK.RenderAlphaPolys();
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
        EXPECT_TRUE(call.name == "SetRenderState" || call.name == "SetTextureStageState")
            << call.Text();
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(ZK.Settings.HardwarePipeline, 1);
    EXPECT_EQ(ZK.SoftwareVertexProcessing, -1);
    EXPECT_TRUE(g_draws.empty());
}

TEST_F(AlphaPassTest, FogComesBackOnAfterABatchOfTheAdditiveLightMap) {
    ZK.Caps.FogVertex = 1;
    ZK.Fog.State = 1;
    ZK.RenderStates[D3DRS_FOGENABLE] = TRUE;
    first.SetRenderMethod(69);
    QueueAt(10, &first, 1);
    ZK.RenderAlphaPolys();
    EXPECT_EQ(ZK.LastRenderMethod, 69);
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGENABLE], static_cast<DWORD>(TRUE));
    // The light map switched it off for its draw.
    std::vector<std::string> fog;
    for (const std::string& call : Calls("SetRenderState(" + std::to_string(D3DRS_FOGENABLE)))
        fog.push_back(call);
    EXPECT_EQ(fog.size(), 2u);
}

TEST_F(AlphaPassTest, TheFrameEndDrawsTheQueueAndKeepsIt) {
    QueueAt(10, &first, 1);
    QueueAt(20, &second, 2);
    ZK.RenderFrame();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{2, 1}));
    EXPECT_EQ(ZK.NumAlphaTriangles, 2);
    EXPECT_EQ(Calls("EndScene").size(), 1u);
    EXPECT_EQ(ZK.SoftwareVertexProcessing, -1);
    ZK.NewFrame();
    EXPECT_EQ(ZK.NumAlphaTriangles, 0);
}

} // namespace

} // namespace AlphaPassTestFile
