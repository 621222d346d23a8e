// The fixed states of the flat, Gouraud, textured, vertex-colour and light-map
// render methods on the recording device, one table per family: the exact
// sequence each sends in the software pipeline with the blending capability,
// what changes in the hardware pipeline and without the capability, and that
// a second call sends nothing. Then the vertex blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/RecordingEngine.h"

namespace MethodStatesTestFile {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

namespace {

using E = ZKEngine;
using Calls = std::vector<std::string>;

// Builds the text that RecordedCall::Text() gives for a render-state call, so expected and
// recorded calls compare as plain strings. State and value are written in decimal:
// RS(D3DRS_ALPHAREF, 1) is "SetRenderState(24,1)".
std::string RS(D3DRENDERSTATETYPE state, DWORD value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}
// Same idea for texture stages, in the order stage, type, value. Color(D3DTOP_MODULATE), for
// instance, becomes "SetTextureStageState(0,1,4)".
std::string TS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return "SetTextureStageState(" + std::to_string(stage) + "," + std::to_string(type) + "," +
           std::to_string(value) + ")";
}
// Stage 0 bound to no texture. SelectDiffuse below copies this string during static
// initialisation, which runs from top to bottom within one source file, so this definition has to
// stay above it.
const std::string Unbind = "SetTexture(0,0)";

// Stage-state shorthands.
std::string Color(DWORD op) {
    return TS(0, D3DTSS_COLOROP, op);
}
std::string Arg1(DWORD a) {
    return TS(0, D3DTSS_COLORARG1, a);
}
std::string Arg2(DWORD a) {
    return TS(0, D3DTSS_COLORARG2, a);
}
std::string Alpha(DWORD op) {
    return TS(0, D3DTSS_ALPHAOP, op);
}
std::string AlphaArg1(DWORD a) {
    return TS(0, D3DTSS_ALPHAARG1, a);
}
std::string AlphaArg2(DWORD a) {
    return TS(0, D3DTSS_ALPHAARG2, a);
}
// Disabling the colour operation of stage 1 ends the texture cascade there, so a texture left on a
// later stage by another method has no effect.
const std::string Stage1Off = TS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
std::string Shade(DWORD mode) {
    return RS(D3DRS_SHADEMODE, mode);
}
std::string AlphaTest(DWORD on) {
    return RS(D3DRS_ALPHATESTENABLE, on);
}
std::string Blend(DWORD on) {
    return RS(D3DRS_ALPHABLENDENABLE, on);
}
// With InvSrcAlpha this is ordinary transparency: source × alpha + destination × (1 − alpha).
const std::string SrcAlpha = RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
const std::string InvSrcAlpha = RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
std::string Ref(DWORD r) {
    return RS(D3DRS_ALPHAREF, r);
}
// Paired with Ref(n), a pixel is kept when its alpha is at least n; with Ref(1) just the fully
// transparent pixels are dropped.
const std::string GreaterEqual = RS(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

// Concatenates the parts in the order given. That order matters, because CheckTable compares the
// whole sequence and not a set of states.
Calls Join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// texture × diffuse
const Calls TexTimesDiffuse = {Color(D3DTOP_MODULATE), Arg1(D3DTA_TEXTURE), Arg2(D3DTA_DIFFUSE)};
// the X twins' blending with the capability
const Calls XBlend = {Alpha(D3DTOP_SELECTARG1),
                      AlphaArg1(D3DTA_TEXTURE),
                      Blend(TRUE),
                      SrcAlpha,
                      InvSrcAlpha,
                      AlphaTest(TRUE),
                      Ref(1),
                      GreaterEqual};
// Alpha as texture × diffuse, the counterpart of TexTimesDiffuse. It lets a transparent texel and
// a transparent material both lower the result.
const Calls AlphaTexTimesDiffuse = {Alpha(D3DTOP_MODULATE), AlphaArg1(D3DTA_TEXTURE),
                                    AlphaArg2(D3DTA_DIFFUSE)};
// The untextured start: texture unbound, colour straight from the diffuse. Poison() puts a
// non-null pointer on stage 0, otherwise the unbinding would be no change and would not be
// recorded.
const Calls SelectDiffuse = {Unbind, Color(D3DTOP_SELECTARG1), Arg1(D3DTA_DIFFUSE)};

// One row of a table. StateSet is the number the method leaves in ZK.LastRenderMethod; several ids
// of the method table can share a function and so share this number.
struct MethodCase {
    const char* Name;
    E::RenderMethod Method;
    int StateSet;
    Calls Software; // software pipeline, with the blending capability
    // In the hardware pipeline: colour vertex and lighting values (-1: not sent).
    int ColorVertex, Lighting;
};

// Gives the global engine a complete current triangle (material, face, three vertices with their
// data), so a render method can be called directly without queuing geometry.
class MethodStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        D3D9::EnableRecorder(true);
        ZK.CurrentMaterial = &material;
        // The face and the engine's current pointers lead to the same arrays, so whatever a vertex
        // block writes can be read from data[].
        for (int k = 0; k < 3; ++k) {
            face.Vertices[k] = &vertices[k];
            vertices[k].Data = &data[k];
            ZK.CurrentVertices[k] = &vertices[k];
            ZK.CurrentVertexData[k] = &data[k];
        }
        ZK.CurrentFace = &face;
        face.Material = &material;
    }
    // The engine object outlives the fixture, whose material, face and vertices are about to go,
    // so each pointer to them is dropped before the engine is stopped. This also covers tests that
    // leave a local material as the last one.
    void TearDown() override {
        for (int k = 0; k < 3; ++k)
            ZK.CurrentVertices[k] = nullptr, ZK.CurrentVertexData[k] = nullptr;
        ZK.CurrentFace = nullptr;
        ZK.CurrentMaterial = ZK.LastMaterial = nullptr;
        RecordingEngine::Stop(window);
    }
    // Every cached state made unlike anything a method sends, so each state a
    // method sets reaches the recorder.
    void Poison(bool hardware, bool alphaBlend) {
        // The values are written straight into the cache and not through the setters, so the
        // device hears nothing. The cache then differs from what a method asks for, and the
        // request is passed on.
        for (DWORD& s : ZK.RenderStates)
            s = 0xDEADBEEF;
        for (auto& stage : ZK.TextureStageStates)
            for (DWORD& s : stage)
                s = 0xDEADBEEF;
        // Needed just for an address that is neither null nor a real texture. It is static because
        // the engine still holds the pointer after this function returns.
        static int dummy;
        ZK.BoundTextures[0] = reinterpret_cast<IDirect3DBaseTexture9*>(&dummy);
        ZK.Settings.HardwarePipeline = hardware ? 1 : 0;
        ZK.Caps.AlphaBlend = alphaBlend ? 1 : 0;
        // Equal to no StateSet in the tables, so the method finds another state set active and
        // sends its own.
        ZK.LastRenderMethod = -1;
        ZK.LastMaterial = &material; // the material block is another test's concern
        // Immediate drawing makes a method send its states, and with ComputeVertices off it skips
        // its vertex block. The vertex tests further down use the opposite pair.
        ZK.DrawImmediate = 1;
        ZK.ComputeVertices = 0;
        D3D9::ClearRecorder();
    }
    // Keeps the order of the calls and drops the other kinds, such as sampler states, so the
    // tables need not list them.
    static Calls States() {
        Calls found;
        for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
            if (call.name == "SetRenderState" || call.name == "SetTextureStageState" ||
                call.name == "SetTexture")
                found.push_back(call.Text());
        return found;
    }
    // Matches the complete text, value included: a state sent with another value does not count as
    // found.
    static bool Has(const Calls& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // Runs each method in four rounds: software pipeline with blending for the exact sequence, the
    // same again for silence, hardware pipeline for the two lighting states, and software without
    // blending. Poison() before a round makes it independent of the one before; the second round
    // leaves it out on purpose.
    void CheckTable(const std::vector<MethodCase>& cases) {
        for (const MethodCase& c : cases) {
            SCOPED_TRACE(c.Name);
            Poison(false, true);
            c.Method();
            EXPECT_EQ(States(), c.Software);
            EXPECT_EQ(ZK.LastRenderMethod, c.StateSet);
            // The cache and LastRenderMethod stay as the first call left them, which is what the
            // repeat depends on.
            D3D9::ClearRecorder();
            c.Method(); // the states are on the device already
            EXPECT_EQ(States(), Calls{});

            Poison(true, true);
            c.Method();
            const Calls hardware = States();
            // A row with -1 makes no demand here. The hardware round checks these two states by
            // presence, since the rest of the sequence may differ from the software one.
            if (c.ColorVertex >= 0) {
                EXPECT_TRUE(Has(hardware, RS(D3DRS_COLORVERTEX, DWORD(c.ColorVertex))));
            }
            if (c.Lighting >= 0) {
                EXPECT_TRUE(Has(hardware, RS(D3DRS_LIGHTING, DWORD(c.Lighting))));
            }

            // Without the capability no blend or alpha-test state is sent by
            // the blending members.
            Poison(false, false);
            c.Method();
            // The loop below does a prefix test: rfind with position 0 gives 0 just when the text
            // begins with the pattern. The comma after the number keeps one state from matching
            // another whose number merely starts with the same digits. D3DRS_ALPHATESTENABLE is
            // not in the list, so a method may still send it.
            const Calls plain = States();
            for (D3DRENDERSTATETYPE s : {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                         D3DRS_ALPHAREF, D3DRS_ALPHAFUNC})
                for (const std::string& call : plain)
                    EXPECT_NE(call.rfind("SetRenderState(" + std::to_string(s) + ",", 0), 0u)
                        << call;
        }
    }

    ZKMaterial material;
    // Zero-initialised, so a component that no vertex block has written reads as 0.
    ZK_VERTEX vertices[3] = {};
    ZK_VERTEX_DATA data[3] = {};
    ZK_FACE face{};
    HWND window = nullptr;
};

TEST_F(MethodStatesTest, FlatGouraudAndTexturedMethodsSendTheirStates) {
    const DWORD F = D3DSHADE_FLAT, G = D3DSHADE_GOURAUD;
    // The opaque members switch alpha operation, alpha test and blending off explicitly, because a
    // transparent method may have run before them.
    auto opaqueTextured = [&](DWORD shade) {
        return Join(
            {TexTimesDiffuse,
             {Alpha(D3DTOP_DISABLE), Stage1Off, Shade(shade), AlphaTest(FALSE), Blend(FALSE)}});
    };
    // The alpha operation is not disabled here: XBlend selects the texture's alpha, which both the
    // blending and the alpha test then use.
    auto xTextured = [&](DWORD shade) {
        return Join({TexTimesDiffuse, {Stage1Off, Shade(shade)}, XBlend});
    };
    // Unlike opaqueTextured, this sequence holds no alpha-test state.
    auto untextured = [&](DWORD shade) {
        return Join(
            {SelectDiffuse, {Alpha(D3DTOP_DISABLE), Stage1Off, Shade(shade), Blend(FALSE)}});
    };
    // XTRANSGOURTEX turns the alpha test off and then on again, so both calls are recorded. Its
    // repeat can be silent just because the whole block is skipped when LastRenderMethod is
    // already 135; replaying it through the cache would send FALSE and TRUE once more. TREES does
    // not blend but cuts out: texels whose alpha, times the diffuse alpha, is below 128 vanish.
    // WIRE names colour vertex and lighting in the software pipeline too.
    const std::vector<MethodCase> cases = {
        {"WIRE", &E::LightFunc_WIRE, 1,
         Join({SelectDiffuse,
               {Alpha(D3DTOP_DISABLE), Stage1Off, AlphaTest(FALSE), Shade(F),
                RS(D3DRS_COLORVERTEX, FALSE), RS(D3DRS_LIGHTING, FALSE), Blend(FALSE)}}),
         0, 0},
        {"FLAT", &E::LightFunc_FLAT, 3, untextured(F), 0, 1},
        {"CGOURAUD", &E::LightFunc_CGOURAUD, 4, untextured(G), 0, 1},
        {"GOURAUD", &E::LightFunc_GOURAUD, 5, untextured(G), 0, 1},
        {"DECAL",
         &E::LightFunc_DECAL,
         8,
         {Color(D3DTOP_SELECTARG1), Arg1(D3DTA_TEXTURE), Alpha(D3DTOP_DISABLE), Stage1Off,
          AlphaTest(FALSE), Blend(FALSE)},
         0,
         1},
        {"XDECAL", &E::LightFunc_XDECAL, 10,
         Join({{Color(D3DTOP_SELECTARG1), Arg1(D3DTA_TEXTURE), Stage1Off, Shade(F)}, XBlend}), 0,
         1},
        {"CFLATTEXT", &E::LightFunc_CFLATTEXT, 14, opaqueTextured(F), 0, 1},
        {"XCFLATTEXT", &E::LightFunc_XCFLATTEXT, 16, xTextured(F), 0, 1},
        {"FLATTEXT", &E::LightFunc_FLATTEXT, 18, opaqueTextured(F), 0, 1},
        {"XFLATTEXT", &E::LightFunc_XFLATTEXT, 20, xTextured(F), 0, 1},
        {"CGOURAUDTEXT", &E::LightFunc_CGOURAUDTEXT, 26, opaqueTextured(G), 0, 1},
        {"XCGOURAUDTEXT", &E::LightFunc_XCGOURAUDTEXT, 28, xTextured(G), 0, 1},
        {"GOURAUDTEXT", &E::LightFunc_GOURAUDTEXT, 32, opaqueTextured(G), 0, 1},
        {"XGOURAUDTEXT", &E::LightFunc_XGOURAUDTEXT, 34, xTextured(G), 0, 1},
        {"TRANSTEXT",
         &E::LightFunc_TRANSTEXT,
         38,
         {Color(D3DTOP_SELECTARG1), Arg1(D3DTA_TEXTURE), Arg2(D3DTA_DIFFUSE),
          Alpha(D3DTOP_SELECTARG2), AlphaArg2(D3DTA_DIFFUSE), Stage1Off,
          TS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE), Shade(F), Blend(TRUE), SrcAlpha, InvSrcAlpha,
          AlphaTest(FALSE)},
         0,
         1},
        {"XTRANSTEXT", &E::LightFunc_XTRANSTEXT, 40,
         Join({TexTimesDiffuse,
               {Stage1Off, Shade(G)},
               AlphaTexTimesDiffuse,
               {Blend(TRUE), SrcAlpha, InvSrcAlpha, AlphaTest(TRUE), Ref(1), GreaterEqual}}),
         0, 1},
        {"TRANSGOUR", &E::LightFunc_TRANSGOUR, 71,
         Join({SelectDiffuse,
               {Alpha(D3DTOP_SELECTARG2), AlphaArg2(D3DTA_DIFFUSE), Stage1Off, AlphaTest(FALSE),
                Shade(G), Blend(TRUE), SrcAlpha, InvSrcAlpha}}),
         0, 1},
        {"TRANSGOURTEX", &E::LightFunc_TRANSGOURTEX, 72,
         Join({TexTimesDiffuse,
               {Alpha(D3DTOP_SELECTARG2), AlphaArg2(D3DTA_DIFFUSE), Stage1Off, Shade(G),
                AlphaTest(FALSE), Blend(TRUE), SrcAlpha, InvSrcAlpha}}),
         0, 1},
        {"XTRANSGOURTEX", &E::LightFunc_XTRANSGOURTEX, 135,
         Join({TexTimesDiffuse,
               AlphaTexTimesDiffuse,
               {Stage1Off, Shade(G), AlphaTest(FALSE), Blend(TRUE), SrcAlpha, InvSrcAlpha,
                AlphaTest(TRUE), Ref(1), GreaterEqual}}),
         0, 1},
        {"TREES", &E::LightFunc_TREES, 132,
         Join({{Color(D3DTOP_SELECTARG1), Arg1(D3DTA_TEXTURE), Stage1Off, Shade(F)},
               AlphaTexTimesDiffuse,
               {Blend(FALSE), AlphaTest(TRUE), Ref(128), GreaterEqual}}),
         0, 1},
    };
    CheckTable(cases);
}

TEST_F(MethodStatesTest, VertexColourAndLightMapMethodsSendTheirStates) {
    const DWORD F = D3DSHADE_FLAT, G = D3DSHADE_GOURAUD;
    // Like the untextured sequence of the previous test, but with the alpha test switched off as
    // well.
    const Calls rgbUntextured =
        Join({SelectDiffuse,
              {Alpha(D3DTOP_DISABLE), Stage1Off, Shade(G), AlphaTest(FALSE), Blend(FALSE)}});
    const Calls rgbTextured =
        Join({TexTimesDiffuse,
              {Alpha(D3DTOP_DISABLE), Stage1Off, Shade(G), AlphaTest(FALSE), Blend(FALSE)}});
    // The destination factors tell the light maps apart. LIGHTMAPA and XLIGHTMAPA use ONE and add
    // to the picture, while LIGHTMAPM uses ZERO and SRCCOLOR, which multiplies the picture by the
    // map. The RGB methods read vertex colours in the hardware pipeline, and their _DYN forms
    // differ from the plain ones by having lighting on.
    const std::vector<MethodCase> cases = {
        {"LIGHTMAPA", &E::LightFunc_LIGHTMAPA, 69,
         Join({{RS(D3DRS_ZWRITEENABLE, FALSE), RS(D3DRS_FOGENABLE, FALSE)},
               TexTimesDiffuse,
               {Alpha(D3DTOP_SELECTARG2), AlphaArg2(D3DTA_DIFFUSE), Stage1Off, Shade(G),
                RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL), Blend(TRUE), AlphaTest(FALSE),
                SrcAlpha, RS(D3DRS_DESTBLEND, D3DBLEND_ONE)}}),
         0, 1},
        {"LIGHTMAPM", &E::LightFunc_LIGHTMAPM, 70,
         Join({TexTimesDiffuse,
               AlphaTexTimesDiffuse,
               {Stage1Off, Shade(F), Blend(TRUE), AlphaTest(FALSE),
                RS(D3DRS_SRCBLEND, D3DBLEND_ZERO), RS(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR)}}),
         0, 1},
        {"XLIGHTMAPA", &E::LightFunc_XLIGHTMAPA, 134,
         Join({{RS(D3DRS_FOGENABLE, FALSE)},
               TexTimesDiffuse,
               AlphaTexTimesDiffuse,
               {Shade(G), RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL), Blend(TRUE), SrcAlpha,
                RS(D3DRS_DESTBLEND, D3DBLEND_ONE), AlphaTest(TRUE), Ref(1), GreaterEqual}}),
         0, 1},
        {"RGBGOUR", &E::LightFunc_RGBGOUR, 73, rgbUntextured, 1, 0},
        {"RGBTEX", &E::LightFunc_RGBTEX, 74, rgbTextured, 1, 0},
        {"RGBGOUR_DYN", &E::LightFunc_RGBGOUR_DYN, 75, rgbUntextured, 1, 1},
        {"RGBTEX_DYN", &E::LightFunc_RGBTEX_DYN, 76, rgbTextured, 1, 1},
        {"WATER_SPECIAL", &E::LightFunc_WATER_SPECIAL, 93,
         Join({TexTimesDiffuse,
               {Alpha(D3DTOP_SELECTARG2), AlphaArg2(D3DTA_DIFFUSE), Stage1Off, Shade(G),
                AlphaTest(FALSE), Blend(TRUE), SrcAlpha, InvSrcAlpha}}),
         0, 1},
    };
    CheckTable(cases);
    // The RGB methods take the diffuse colour from the vertices in the hardware pipeline.
    Poison(true, true);
    E::LightFunc_RGBTEX();
    EXPECT_TRUE(Has(States(), RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1)));
}

TEST_F(MethodStatesTest, TheAdditiveLightMapDiffersByPipeline) {
    Poison(true, true);
    E::LightFunc_LIGHTMAPA();
    // These checks read the cache, which holds the last value set. Poison() between the two halves
    // keeps the hardware values from passing for software ones.
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(ZK.RenderStates[D3DRS_SHADEMODE], DWORD(D3DSHADE_FLAT));
    Poison(false, true);
    E::LightFunc_LIGHTMAPA();
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_SHADEMODE], DWORD(D3DSHADE_GOURAUD));
    // Depth writing goes off on every immediate call, before the state-set test.
    ZK.RenderStates[D3DRS_ZWRITEENABLE] = TRUE;
    // LastRenderMethod is 69 from the call before, so the state block is skipped; the planted TRUE
    // is still turned off because that step comes ahead of the test.
    E::LightFunc_LIGHTMAPA();
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZWRITEENABLE], DWORD(FALSE));
}

TEST_F(MethodStatesTest, WithoutBlendingTheXMembersLeaveBlendingAloneAndXTransTextDisablesAlpha) {
    Poison(false, false);
    E::LightFunc_XTRANSTEXT();
    EXPECT_TRUE(Has(States(), Alpha(D3DTOP_DISABLE)));
    Poison(false, false);
    E::LightFunc_XGOURAUDTEXT();
    // Both texts belong to XBlend, so their absence means the blending part was passed over.
    EXPECT_FALSE(Has(States(), AlphaTest(TRUE)));
    EXPECT_FALSE(Has(States(), Alpha(D3DTOP_SELECTARG1)));
}

TEST_F(MethodStatesTest, AMaterialChangeRebindsForGouraudTextButResendsEverythingForDecal) {
    ZKMaterial other;
    // Two-sided gives D3DCULL_NONE, a visible trace that the material block has run. The hardware
    // pipeline is needed for it, since the software one leaves culling alone.
    other.SetTwoSided(1);
    Poison(true, true);
    E::LightFunc_GOURAUDTEXT();
    D3D9::ClearRecorder();
    ZK.CurrentMaterial = &other;
    E::LightFunc_GOURAUDTEXT();
    Calls calls = States();
    EXPECT_TRUE(Has(calls, RS(D3DRS_CULLMODE, D3DCULL_NONE)));
    // The state set is still the right one, so the shade mode is not sent again; the new material
    // alone is handled.
    EXPECT_FALSE(Has(calls, Shade(D3DSHADE_GOURAUD)));
    EXPECT_EQ(ZK.LastMaterial, &other);

    ZK.CurrentMaterial = &material;
    E::LightFunc_DECAL();
    // Poisoning makes resent states visible, and setting LastRenderMethod back to 8 then claims
    // that DECAL's states are active. The changed material is thus the one reason left for sending
    // them.
    Poison(true, true);
    ZK.LastRenderMethod = 8;
    ZK.CurrentMaterial = &other;
    E::LightFunc_DECAL();
    calls = States();
    EXPECT_TRUE(Has(calls, Color(D3DTOP_SELECTARG1)));
    EXPECT_TRUE(Has(calls, Arg1(D3DTA_TEXTURE)));
}

TEST_F(MethodStatesTest, DecalAfterTheRenderStyleKeepsTheStyleOnlyForANewMaterial) {
    // A marker value. DECAL's own sequence has no alpha reference, so after it the cached value
    // tells whether the "Default" style was activated in between.
    material.RenderStyle.AlphaRef = 77;
    Poison(false, true);
    E::LightFunc_RENDERSTYLE();
    EXPECT_EQ(ZK.LastRenderMethod, 2);
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHAREF], 77u);
    ZKMaterial other;
    ZK.CurrentMaterial = &other;
    E::LightFunc_DECAL(); // new material: no "Default"
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHAREF], 77u);
    ZK.CurrentMaterial = &material;
    E::LightFunc_RENDERSTYLE();
    E::LightFunc_DECAL(); // same material: "Default" first
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHAREF], DWORD(ZK.DefaultRenderStyle.AlphaRef));
}

// ---- Vertex blocks ----

TEST_F(MethodStatesTest, VertexBlocksOfTheFlatGouraudAndTexturedMethods) {
    // Three different components make a mix-up of channels show, and an alpha of 128 can be told
    // from opaque 255.
    material.SetColor(100, 50, 20);
    material.SetAlpha(128);
    // Queued drawing: the methods fill the vertex data and leave the device alone.
    ZK.DrawImmediate = 0;
    ZK.ComputeVertices = 1;
    // C methods: material × intensity, not clamped, alpha untouched.
    face.Intensities[0] = 3, face.Intensities[1] = 0.5f, face.Intensities[2] = 1;
    for (ZK_VERTEX_DATA& d : data)
        d.a = 7;
    E::LightFunc_CGOURAUDTEXT();
    // 100 × 3 = 300 is kept above 255, corner 1 gives 50 × 0.5 = 25, and the seeded alpha 7
    // survives.
    EXPECT_EQ(data[0].r, 300);
    EXPECT_EQ(data[1].g, 25);
    EXPECT_EQ(data[2].a, 7);
    E::LightFunc_CFLATTEXT();
    EXPECT_EQ(data[2].r, 300); // corner 0 for all three
    // FLAT: face lighting (ambient 0 → 1) plus corner-0 intensity 3, clamped.
    E::LightFunc_FLAT();
    // Red is 1 + 3 × 100 = 301, held at 255; blue is 1 + 3 × 20 = 61.
    EXPECT_EQ(data[1].r, 255);
    EXPECT_EQ(data[1].b, 61);
    face.Intensities[0] = 0; // adds nothing
    E::LightFunc_FLATTEXT();
    // With the intensity gone, just the lighting's minimum of 1 is left.
    EXPECT_EQ(data[2].g, 1);
    E::LightFunc_XFLATTEXT();
    // Opaque although the material's alpha is 128.
    EXPECT_EQ(data[2].a, 255);
    // TRANS members take the material's alpha; TREES is white and opaque.
    E::LightFunc_TRANSGOURTEX();
    EXPECT_EQ(data[0].a, 128);
    E::LightFunc_TREES();
    EXPECT_EQ(data[1].r, 255);
    EXPECT_EQ(data[1].a, 255);
    EXPECT_EQ(data[1].u, face.u[1]);
    E::LightFunc_WIRE(); // only the colour
    data[0].a = 9;
    ZK.DrawImmediate = 1;
    E::LightFunc_WIRE();
    // The material's red replaces the 255 that TREES wrote, while the alpha of 9 stays as set.
    EXPECT_EQ(data[0].r, 100);
    EXPECT_EQ(data[0].a, 9);
}

TEST_F(MethodStatesTest, VertexBlocksOfTheVertexColourMethods) {
    material.SetColor(100, 50, 20);
    material.SetAlpha(128);
    ZK.DrawImmediate = 0;
    ZK.ComputeVertices = 1;
    // Face colours hold red in the lowest byte, the reverse of D3DCOLOR: this one unpacks to red
    // 64, green 128, blue 255. Alpha comes from the material.
    face.Colors[0] = 255u << 16 | 128u << 8 | 64u;
    face.Colors[1] = 200u;
    face.Colors[2] = 0u;
    E::LightFunc_RGBGOUR();
    EXPECT_EQ((std::vector<float>{data[0].r, data[0].g, data[0].b, data[0].a}),
              (std::vector<float>{64, 128, 255, 128}));
    // Plus the lights: ambient 100 on red; 200 + 100 is held at 255, a stored
    // 0 becomes at least the lighting's 1 in each component.
    ZK.AmbientLight.r = 100;
    // The lowest byte of corner 1 is 200, so its red exceeds the limit once the light is added;
    // corner 2 is black and shows the light alone.
    E::LightFunc_RGBGOUR_DYN();
    EXPECT_EQ(data[1].r, 255);
    EXPECT_EQ(data[2].r, 100);
    EXPECT_EQ(data[2].g, 1);
    // Water: alpha from the material, or opaque with a second material.
    face.Intensities[0] = 0.5f;
    face.Material2 = nullptr;
    E::LightFunc_WATER_SPECIAL();
    EXPECT_EQ(data[0].a, 128);
    EXPECT_EQ(data[0].r, 150); // ambient 100 + 0.5 × 100
    face.Material2 = &material;
    E::LightFunc_WATER_SPECIAL();
    EXPECT_EQ(data[0].a, 255);
    // Light maps: material colour and alpha.
    E::LightFunc_LIGHTMAPA();
    // The ambient light of 100 is still set but adds nothing: the vertex gets exactly the
    // material's colour.
    EXPECT_EQ((std::vector<float>{data[2].r, data[2].g, data[2].b, data[2].a}),
              (std::vector<float>{100, 50, 20, 128}));
}

} // namespace

} // namespace MethodStatesTestFile
