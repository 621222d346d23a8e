// The bump-mapped render methods on the recording device: the exact state
// sequence of each (software pipeline, blending capability), the lighting
// states of the hardware pipeline, no blending state without the capability,
// nothing sent on a second call; then the members that differ in their frame
// (ripple, DOT3) and the vertex blocks.
#include "Engine/Rendering/Methods/MethodRecorder.h"

namespace BumpMethodStatesTestFile {

using namespace MethodRecording;

namespace {

using E = ZKEngine;
constexpr DWORD G = D3DSHADE_GOURAUD, F = D3DSHADE_FLAT;
constexpr DWORD Tex = D3DTA_TEXTURE, Diffuse = D3DTA_DIFFUSE, Current = D3DTA_CURRENT;

// The material's bump-environment matrix and scale (all 256 by default).
Calls BumpEnvironment(DWORD stage) {
    return {TS(stage, D3DTSS_BUMPENVMAT00, Bits(256)), TS(stage, D3DTSS_BUMPENVMAT01, Bits(256)),
            TS(stage, D3DTSS_BUMPENVMAT10, Bits(256)), TS(stage, D3DTSS_BUMPENVMAT11, Bits(256)),
            TS(stage, D3DTSS_BUMPENVLSCALE, Bits(256))};
}
Calls BumpStage(DWORD stage) {
    return Join({Op(stage, D3DTOP_BUMPENVMAP, Tex, Current),
                 {TS(stage, D3DTSS_BUMPENVLOFFSET, Bits(0)), AlphaOff(stage)}});
}
const Calls ModulateAlphaOff = Join({Op(0, D3DTOP_MODULATE, Tex, Diffuse), {AlphaOff(0)}});
Calls AlphaFromDiffuse(DWORD op) {
    return Join({Op(0, op, Tex, Diffuse),
                 {TS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), TS(0, D3DTSS_ALPHAARG2, Diffuse)}});
}
// The reference member's sequence with its variable parts.
Calls ThreeStages(DWORD shade, const Calls& stage0, DWORD stage2, const Calls& blending) {
    return Join({BumpEnvironment(1),
                 {Shade(shade)},
                 stage0,
                 BumpStage(1),
                 Op(2, stage2, Tex, Current),
                 {AlphaOff(2), StageOff(3), AlphaTest(FALSE)},
                 blending});
}
const Calls Opaque = {Blend(FALSE)};
const Calls Transparent = {Blend(TRUE), Src(D3DBLEND_SRCALPHA), Dest(D3DBLEND_INVSRCALPHA)};
const Calls Additive = {Blend(TRUE), Src(D3DBLEND_SRCALPHA), Dest(D3DBLEND_ONE)};

struct BumpCase {
    const char* Name;
    E::RenderMethod Method;
    int Id;
    Calls Software;
    DWORD ColorVertex, Lighting; // in the hardware pipeline
};

using BumpMethodStatesTest = MethodRecorderTest;

TEST_F(BumpMethodStatesTest, EveryMemberSendsItsStatesOnceAndNothingMore) {
    const DWORD Add = D3DTOP_ADD, Mod = D3DTOP_MODULATE, Mod2 = D3DTOP_MODULATE2X,
                Mod4 = D3DTOP_MODULATE4X;
    const std::vector<BumpCase> cases = {
        {"GOURTEX_BUMP_ADD", &E::LightFunc_GOURTEX_BUMP_ADD, 96,
         ThreeStages(G, ModulateAlphaOff, Add, Opaque), FALSE, TRUE},
        {"GOURTEX_BUMP_MOD", &E::LightFunc_GOURTEX_BUMP_MOD, 97,
         ThreeStages(G, ModulateAlphaOff, Mod, Opaque), FALSE, TRUE},
        {"GOURTEX_BUMP_MOD2X", &E::LightFunc_GOURTEX_BUMP_MOD2X, 98,
         ThreeStages(G, ModulateAlphaOff, Mod2, Opaque), FALSE, TRUE},
        {"GOURTEX_BUMP_MOD4X", &E::LightFunc_GOURTEX_BUMP_MOD4X, 99,
         ThreeStages(G, ModulateAlphaOff, Mod4, Opaque), FALSE, TRUE},
        {"RGBTEX_BUMP_ADD", &E::LightFunc_RGBTEX_BUMP_ADD, 100,
         ThreeStages(G, ModulateAlphaOff, Add, Opaque), TRUE, FALSE},
        {"RGBTEX_BUMP_MOD", &E::LightFunc_RGBTEX_BUMP_MOD, 101,
         ThreeStages(G, ModulateAlphaOff, Mod, Opaque), TRUE, FALSE},
        {"RGBTEX_BUMP_MOD2X", &E::LightFunc_RGBTEX_BUMP_MOD2X, 102,
         ThreeStages(G, ModulateAlphaOff, Mod2, Opaque), TRUE, FALSE},
        {"RGBTEX_BUMP_MOD4X", &E::LightFunc_RGBTEX_BUMP_MOD4X, 103,
         ThreeStages(G, ModulateAlphaOff, Mod4, Opaque), TRUE, FALSE},
        // The second alpha-test state of the blending members is a cache hit.
        {"TRANSTEX_BUMP_ADD", &E::LightFunc_TRANSTEX_BUMP_ADD, 104,
         ThreeStages(F, AlphaFromDiffuse(D3DTOP_MODULATE), Add, Transparent), FALSE, TRUE},
        {"LIGHTMAP_ADD_BUMP_ADD", &E::LightFunc_LIGHTMAP_ADD_BUMP_ADD, 105,
         ThreeStages(F, AlphaFromDiffuse(D3DTOP_SELECTARG1), Add, Additive), FALSE, TRUE},
        {"TEX_BUMP_MOD", &E::LightFunc_TEX_BUMP_MOD, 130,
         ThreeStages(F, Join({Op(0, D3DTOP_SELECTARG1, Tex, Diffuse), {AlphaOff(0)}}), Mod, Opaque),
         FALSE, TRUE},
        // The ripple map on stage 0; the material's alpha (256) is not 255: additive.
        {"RIPPLE_BUMP", &E::LightFunc_RIPPLE_BUMP, 106,
         Join({BumpEnvironment(0),
               {Shade(F)},
               BumpStage(0),
               Op(1, D3DTOP_SELECTARG1, Tex, Current),
               {AlphaOff(1), StageOff(2), AlphaTest(FALSE)},
               Additive}),
         FALSE, TRUE},
    };
    for (const BumpCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Poison(false, true);
        c.Method();
        EXPECT_EQ(States(), c.Software);
        EXPECT_EQ(ZK.LastRenderMethod, c.Id);
        D3D9::ClearRecorder();
        c.Method(); // same material, same method: nothing at all
        EXPECT_EQ(States(), Calls{});

        Poison(true, true);
        c.Method();
        const Calls hardware = States();
        EXPECT_TRUE(Has(hardware, RS(D3DRS_COLORVERTEX, c.ColorVertex)));
        EXPECT_TRUE(Has(hardware, RS(D3DRS_LIGHTING, c.Lighting)));
        EXPECT_EQ(Has(hardware, RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1)),
                  c.ColorVertex == TRUE);

        Poison(false, false);
        c.Method();
        EXPECT_TRUE(HasNone(States(), {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND}));
    }
}

TEST_F(BumpMethodStatesTest, TheRippleBlendsOnlyBelowFullAlphaAndResendsAfterAMaterialChange) {
    material.SetAlpha(255.0f);
    Poison(false, true);
    E::LightFunc_RIPPLE_BUMP();
    EXPECT_TRUE(Has(States(), Blend(FALSE)));
    EXPECT_FALSE(Has(States(), Src(D3DBLEND_SRCALPHA)));
    material.SetAlpha(254.9f);
    Poison(false, true);
    E::LightFunc_RIPPLE_BUMP();
    EXPECT_TRUE(Has(States(), Blend(TRUE)));
    EXPECT_TRUE(Has(States(), Dest(D3DBLEND_ONE)));

    // The hardware pipeline projects stage 1 from camera-space positions.
    Poison(true, true);
    E::LightFunc_RIPPLE_BUMP();
    EXPECT_TRUE(Has(States(), TS(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION)));
    EXPECT_TRUE(Has(States(), TS(1, D3DTSS_TEXTURETRANSFORMFLAGS, 259)));

    // A new material: the material block, then every fixed state again, even
    // though the ripple's states were the last on the device.
    ZKMaterial other;
    ZK.CurrentMaterial = &other;
    D3D9::ClearRecorder();
    E::LightFunc_RIPPLE_BUMP();
    EXPECT_EQ(ZK.LastMaterial, &other);
    EXPECT_EQ(ZK.LastRenderMethod, 106);
    EXPECT_EQ(ZK.TextureStageStates[1][D3DTSS_TEXCOORDINDEX],
              DWORD(D3DTSS_TCI_CAMERASPACEPOSITION));
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_BUMPENVMAP));
}

TEST_F(BumpMethodStatesTest, TheMaterialBlockMapsThreeStagesInTheHardwarePipeline) {
    ZKMaterial other;
    other.EnvironmentMap[2] = 1;
    other.EnvironmentAxis[2] = 1;
    other.SetTwoSided(1);
    Poison(true, true);
    ZK.CurrentMaterial = &other;
    E::LightFunc_RGBTEX_BUMP_ADD();
    EXPECT_EQ(ZK.LastMaterial, &other);
    EXPECT_EQ(ZK.TextureStageStates[2][D3DTSS_TEXCOORDINDEX], 2u | D3DTSS_TCI_CAMERASPACENORMAL);
    EXPECT_EQ(ZK.TextureStageStates[1][D3DTSS_TEXCOORDINDEX], 1u);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    // The software pipeline leaves the coordinate sources alone.
    ZKMaterial third;
    third.EnvironmentMap[2] = 1;
    Poison(false, true);
    ZK.CurrentMaterial = &third;
    E::LightFunc_RGBTEX_BUMP_ADD();
    EXPECT_EQ(ZK.TextureStageStates[2][D3DTSS_TEXCOORDINDEX], 0xDEADBEEFu);
}

TEST_F(BumpMethodStatesTest, AfterTheRenderStyleMethodTheDefaultStyleComesFirst) {
    material.RenderStyle.AlphaRef = 77;
    Poison(false, true);
    E::LightFunc_RENDERSTYLE();
    ASSERT_EQ(ZK.RenderStates[D3DRS_ALPHAREF], 77u);
    E::LightFunc_GOURTEX_BUMP_MOD();
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHAREF], DWORD(ZK.DefaultRenderStyle.AlphaRef));
    EXPECT_EQ(ZK.LastRenderMethod, 97);
}

TEST_F(BumpMethodStatesTest, Dot3DotsTheNormalMapInHardwareAndIsGouraudTextInSoftware) {
    Poison(true, true);
    E::LightFunc_TEX_BUMP_DOT3_MOD();
    EXPECT_EQ(
        States(),
        (Calls{Shade(G), TS(0, D3DTSS_COLORARG1, Tex), TS(0, D3DTSS_COLORARG2, Diffuse),
               TS(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), AlphaOff(0), TS(1, D3DTSS_COLORARG1, Tex),
               TS(1, D3DTSS_COLORARG2, Current), TS(1, D3DTSS_COLOROP, D3DTOP_MODULATE),
               AlphaOff(1), StageOff(2), AlphaTest(FALSE), RS(D3DRS_COLORVERTEX, FALSE),
               RS(D3DRS_LIGHTING, TRUE), Blend(FALSE)}));
    EXPECT_EQ(ZK.LastRenderMethod, 131);

    Poison(false, true);
    E::LightFunc_TEX_BUMP_DOT3_MOD();
    const Calls dot3 = States();
    Poison(false, true);
    E::LightFunc_GOURAUDTEXT();
    EXPECT_EQ(dot3, States());
    EXPECT_EQ(ZK.LastRenderMethod, 32);
}

TEST_F(BumpMethodStatesTest, VertexBlocksColourTheCornersAndMapStageTwo) {
    material.SetColor(100, 50, 20);
    material.SetAlpha(128);
    FillTriangle();
    // Face colours, opaque; stage 0 from the face; stage 2 kept without mapping.
    E::LightFunc_RGBTEX_BUMP_ADD();
    EXPECT_EQ((std::vector<float>{data[1].r, data[1].g, data[1].b, data[1].a}),
              (std::vector<float>{40, 50, 60, 255}));
    EXPECT_FLOAT_EQ(data[2].u, 0.3f);
    EXPECT_FLOAT_EQ(sets[1][0], -7.0f);

    // Stage 2 mapped by axis 1 from the turned normals, whatever stage 0 does.
    material.EnvironmentMap[2] = 1;
    material.EnvironmentAxis[2] = 1;
    E::LightFunc_RGBTEX_BUMP_MOD();
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(sets[1][k], 0.5f - 0.5f * vertices[k].nx2);
        EXPECT_FLOAT_EQ(sets[1][3 + k], 0.5f - 0.5f * vertices[k].nz2);
    }
    EXPECT_FLOAT_EQ(sets[0][0], -7.0f); // stage 1's set untouched
    // A triangle without a stage-2 set is left alone.
    ZK.TexCoordSetCursors[1] = nullptr;
    E::LightFunc_RGBTEX_BUMP_MOD();

    // White with the material's alpha; white and opaque.
    E::LightFunc_TRANSTEX_BUMP_ADD();
    EXPECT_EQ((std::vector<float>{data[0].r, data[0].g, data[0].b, data[0].a}),
              (std::vector<float>{255, 255, 255, 128}));
    E::LightFunc_TEX_BUMP_MOD();
    EXPECT_EQ(data[0].a, 255);

    // Lit: the ambient light alone (lighting keeps at least 1); alpha untouched.
    ZK.AmbientLight.r = 60;
    data[2].a = 9;
    E::LightFunc_GOURTEX_BUMP_ADD();
    EXPECT_EQ(data[2].r, 60);
    EXPECT_EQ(data[2].g, 1);
    EXPECT_EQ(data[2].a, 9);
}

} // namespace

} // namespace BumpMethodStatesTestFile
