// The specular, modulate and blend render methods and their exported
// replacements on the recording device: each registered method's and fx
// form's state sequence, the blend method's texture factor and final blending
// with and without the capability, the two-pass forms' per-pass states (sent
// on every call), and the vertex blocks.
#include "Engine/Rendering/Methods/MethodRecorder.h"

namespace TwoTextureMethodStatesTestFile {

using namespace MethodRecording;

namespace {

using E = ZKEngine;
constexpr DWORD G = D3DSHADE_GOURAUD, F = D3DSHADE_FLAT;
constexpr DWORD Tex = D3DTA_TEXTURE, Diffuse = D3DTA_DIFFUSE, Current = D3DTA_CURRENT;

// Every stage a one-pass case uses pairs a colour operation with a switched-off alpha operation.
// Both arguments are named even for SELECTARG1, which reads only the first: TexAlone still lists
// Diffuse as its second.
Calls Stage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2) {
    return Join({Op(stage, op, arg1, arg2), {AlphaOff(stage)}});
}
// Shade mode, the stages, alpha test off, blending off (software pipeline).
Calls OnePass(std::initializer_list<Calls> stages) {
    // Order matters here, because the tests compare the whole list with EXPECT_EQ. The same calls
    // in another order would fail, so a method that reorders its sends needs this helper changed
    // too.
    Calls all = {Shade(G)};
    for (const Calls& s : stages)
        all.insert(all.end(), s.begin(), s.end());
    all.push_back(AlphaTest(FALSE));
    all.push_back(Blend(FALSE));
    return all;
}
const Calls TexTimesDiffuse = Stage(0, D3DTOP_MODULATE, Tex, Diffuse);
const Calls TexAlone = Stage(0, D3DTOP_SELECTARG1, Tex, Diffuse);

// One row of the one-pass table. Software is the complete expected sequence, while the hardware
// pipeline is checked only through the two flags. They are opposites in each row: the RGBTEX forms
// take colour from the vertices with lighting off, the others turn lighting on.
struct OnePassCase {
    const char* Name;
    E::RenderMethod Method;
    int Slot;
    Calls Software;
    DWORD ColorVertex, Lighting; // in the hardware pipeline
};

using TwoTextureMethodStatesTest = MethodRecorderTest;

// Each row runs four times: software pipeline, an immediate repeat, hardware pipeline, and
// software without the blending capability. The fx rows expect the same slot as their plain
// counterparts (109, 110, 111) although their stages differ.
TEST_F(TwoTextureMethodStatesTest, RegisteredAndFxMethodsSendTheirStatesOnce) {
    const std::vector<OnePassCase> cases = {
        {"GOURTEX_SpecularADD", &E::LightFunc_GOURTEX_SpecularADD, 107,
         OnePass({TexTimesDiffuse, Stage(1, D3DTOP_ADD, Tex, Current), {StageOff(2), AlphaOff(2)}}),
         FALSE, TRUE},
        {"RGBTEX_SpecularADD", &E::LightFunc_RGBTEX_SpecularADD, 108,
         OnePass({TexTimesDiffuse, Stage(1, D3DTOP_ADD, Tex, Current), {StageOff(2)}}), TRUE,
         FALSE},
        {"GOURAUD_SpecularADD", &E::LightFunc_GOURAUD_SpecularADD, 109,
         OnePass({{TS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), TS(0, D3DTSS_COLORARG1, Diffuse),
                   AlphaOff(0)},
                  Stage(1, D3DTOP_ADD, Tex, Current),
                  {StageOff(2)}}),
         FALSE, TRUE},
        {"GOURTEX_MODULATE", &E::LightFunc_GOURTEX_MODULATE, 110,
         OnePass({TexTimesDiffuse, Stage(1, D3DTOP_MODULATE, Tex, Current), {StageOff(2)}}), FALSE,
         TRUE},
        {"RGBTEX_MODULATE", &E::LightFunc_RGBTEX_MODULATE, 111,
         OnePass({TexTimesDiffuse, Stage(1, D3DTOP_MODULATE, Tex, Current), {StageOff(2)}}), TRUE,
         FALSE},
        {"TEX_MODULATE", &E::LightFunc_TEX_MODULATE, 112,
         OnePass({TexAlone, Stage(1, D3DTOP_MODULATE, Tex, Current), {StageOff(2)}}), FALSE, TRUE},
        {"GOURAUD_SpecularADDfx", &E::LightFunc_GOURAUD_SpecularADDfx, 109,
         OnePass(
             {{TS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), TS(0, D3DTSS_COLORARG1, Tex), AlphaOff(0)},
              Stage(1, D3DTOP_ADD, Diffuse, Current),
              {StageOff(2)}}),
         FALSE, TRUE},
        {"GOURTEX_MODULATEfx", &E::LightFunc_GOURTEX_MODULATEfx, 110,
         OnePass({TexAlone,
                  Stage(1, D3DTOP_MODULATE, Tex, Current),
                  Stage(2, D3DTOP_MODULATE, Diffuse, Current),
                  {StageOff(3)}}),
         FALSE, TRUE},
        {"RGBTEX_MODULATEfx", &E::LightFunc_RGBTEX_MODULATEfx, 111,
         OnePass({TexAlone,
                  Stage(1, D3DTOP_MODULATE, Tex, Current),
                  Stage(2, D3DTOP_MODULATE, Diffuse, Current),
                  {StageOff(3)}}),
         TRUE, FALSE},
    };
    for (const OnePassCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first argument picks the hardware pipeline, the second the blending capability.
        // Poisoning comes before the call so that the cached states cannot suppress a send;
        // without it the full sequence would not show up.
        Poison(false, true);
        c.Method();
        EXPECT_EQ(States(), c.Software);
        EXPECT_EQ(ZK.LastRenderMethod, c.Slot);
        // Emptying the recorder without poisoning again leaves the cached states as the first call
        // set them, so the repeat must send nothing.
        D3D9::ClearRecorder();
        c.Method();
        EXPECT_EQ(States(), Calls{});

        Poison(true, true);
        c.Method();
        const Calls hardware = States();
        EXPECT_TRUE(Has(hardware, RS(D3DRS_COLORVERTEX, c.ColorVertex)));
        EXPECT_TRUE(Has(hardware, RS(D3DRS_LIGHTING, c.Lighting)));
        // The diffuse material source is sent as COLOR1 exactly when vertex colour is on, so the
        // RGBTEX rows must have it and the others must not.
        EXPECT_EQ(Has(hardware, RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1)),
                  c.ColorVertex == TRUE);

        // Without the capability not even the blend-disable call of the normal sequence may go
        // out.
        Poison(false, false);
        c.Method();
        EXPECT_TRUE(HasNone(States(), {D3DRS_ALPHABLENDENABLE}));
    }
}

TEST_F(TwoTextureMethodStatesTest, TheBlendMethodBlendsByTheTruncatedMaterialAlpha) {
    material.SetAlpha(128.0f);
    Poison(false, true);
    E::LightFunc_TEX_BLEND();
    // BLENDFACTORALPHA mixes the stage 1 texture over the stage 0 result by the factor's alpha.
    // Alpha 128 becomes byte 0x80, repeated in all four channels, so the weight is 128/255, about
    // 0.5. Blending is switched on and then off within this one sequence, which is why both calls
    // are listed.
    EXPECT_EQ(States(),
              Join({{Shade(G)},
                    TexAlone,
                    Op(1, D3DTOP_BLENDFACTORALPHA, Tex, Current),
                    {TS(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), TS(1, D3DTSS_ALPHAARG1, Tex),
                     StageOff(2), Blend(TRUE), Src(D3DBLEND_SRCALPHA), Dest(D3DBLEND_INVSRCALPHA),
                     AlphaTest(FALSE), RS(D3DRS_TEXTUREFACTOR, 0x80808080u), Blend(FALSE)}}));
    EXPECT_EQ(ZK.LastRenderMethod, 133);
    // With the capability blending ends off, the factors stay; without, it stays on.
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    // 127.9 tells truncation from rounding: truncated it is 127, or 0x7F, while rounding would
    // give 0x80.
    material.SetAlpha(127.9f);
    Poison(true, false);
    E::LightFunc_TEX_BLEND();
    EXPECT_EQ(ZK.RenderStates[D3DRS_TEXTUREFACTOR], 0x7F7F7F7Fu);
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_LIGHTING], DWORD(TRUE));
    // Beyond 0..255 the factor is held at the ends (the default 256 is opaque).
    material.SetAlpha(256.0f);
    Poison(false, true);
    E::LightFunc_TEX_BLEND();
    // 256 is 0x100, so keeping just its low byte would give 0 and a fully transparent factor;
    // clamping first gives 255, or 0xFF.
    EXPECT_EQ(ZK.RenderStates[D3DRS_TEXTUREFACTOR], 0xFFFFFFFFu);
}

struct TwoPassCase {
    const char* Name;
    E::RenderMethod Method;
    Calls Pass1, Pass2; // software pipeline, with the blending capability
    bool Pass2White;    // the pass-2 state block whitens the vertices
};

TEST_F(TwoTextureMethodStatesTest, TwoPassFormsSendTheStatesOfTheCurrentPassOnEveryCall) {
    // ONE and ONE add the second pass to what the first one drew. No stage 0 colour operation is
    // listed, so the modulate from pass 1 stays in force, and the whitened vertices make it yield
    // the plain texture.
    const Calls added = {TS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
                         TS(0, D3DTSS_ALPHAARG1, Diffuse),
                         StageOff(1),
                         Blend(TRUE),
                         AlphaTest(FALSE),
                         Src(D3DBLEND_ONE),
                         Dest(D3DBLEND_ONE)};
    // ZERO and SRCCOLOR discard the source term and scale the frame buffer by the source colour:
    // 0.5 already drawn times 0.5 from the texture leaves 0.25.
    const Calls multiplied = {Blend(TRUE), Src(D3DBLEND_ZERO), Dest(D3DBLEND_SRCCOLOR)};
    const Calls alphaTexTimesDiffuse = {TS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
                                        TS(0, D3DTSS_ALPHAARG1, Tex),
                                        TS(0, D3DTSS_ALPHAARG2, Diffuse)};
    const Calls modulatePass1 =
        Join({{Shade(G)}, TexTimesDiffuse, {StageOff(1), AlphaTest(FALSE), Blend(FALSE)}});
    const std::vector<TwoPassCase> cases = {
        {"GOURTEX_SpecularADD2pass", &E::LightFunc_GOURTEX_SpecularADD2pass, modulatePass1, added,
         true},
        {"RGBTEX_SpecularADD2pass", &E::LightFunc_RGBTEX_SpecularADD2pass, modulatePass1, added,
         true},
        {"GOURAUD_SpecularADD2pass",
         &E::LightFunc_GOURAUD_SpecularADD2pass,
         {Shade(G), "SetTexture(0,0)", TS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1),
          TS(0, D3DTSS_COLORARG1, Diffuse), AlphaOff(0), StageOff(1), Blend(FALSE)},
         {TS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), TS(0, D3DTSS_COLORARG1, Tex),
          TS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), TS(0, D3DTSS_ALPHAARG1, Diffuse), StageOff(1),
          Shade(F), Blend(TRUE), AlphaTest(FALSE), Src(D3DBLEND_ONE), Dest(D3DBLEND_ONE)},
         false},
        {"GOURTEX_MODULATE2pass",
         &E::LightFunc_GOURTEX_MODULATE2pass,
         {Shade(G), TS(0, D3DTSS_COLORARG1, Tex), TS(0, D3DTSS_COLORARG2, Diffuse),
          TS(0, D3DTSS_COLOROP, D3DTOP_MODULATE), AlphaOff(0), StageOff(1), AlphaTest(FALSE),
          Blend(FALSE)},
         Join({{Shade(F), TS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), TS(0, D3DTSS_ALPHAARG1, Tex),
                TS(0, D3DTSS_ALPHAARG2, Diffuse), StageOff(1)},
               multiplied}),
         true},
        {"RGBTEX_MODULATE2pass", &E::LightFunc_RGBTEX_MODULATE2pass, modulatePass1,
         Join({alphaTexTimesDiffuse, {StageOff(1), Shade(F)}, multiplied}), true},
        {"TEX_MODULATE2pass", &E::LightFunc_TEX_MODULATE2pass,
         Join({{Shade(F)}, TexAlone, {StageOff(1), AlphaTest(FALSE), Blend(FALSE)}}),
         Join({alphaTexTimesDiffuse, {StageOff(1)}, multiplied}), true},
    };
    for (const TwoPassCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Poison(false, true);
        c.Method();
        EXPECT_EQ(States(), c.Pass1);
        // Unlike the one-pass methods, these forms leave no slot number behind.
        EXPECT_EQ(ZK.LastRenderMethod, 0);
        // The marker 7 replaces whatever pass 1 wrote, so afterwards 255 means whitened and 7
        // means untouched.
        for (ZK_VERTEX_DATA& d : data)
            d.r = d.a = 7;
        Poison(false, true);
        // Set after Poison, not before: the previous row ends with pass 3, yet the next row
        // expects pass 1 straight after poisoning.
        ZK.CurrentPass = 2;
        c.Method();
        EXPECT_EQ(States(), c.Pass2);
        EXPECT_EQ(data[1].r, c.Pass2White ? 255 : 7);
        EXPECT_EQ(data[1].a, c.Pass2White ? 255 : 7);
        // A pass other than 1 and 2 sends nothing.
        ZK.CurrentPass = 3;
        D3D9::ClearRecorder();
        c.Method();
        EXPECT_EQ(States(), Calls{});
    }
    // The textures are bound again before every pass: the material block
    // leaves no material behind.
    Poison(false, true);
    ZK.LastMaterial = nullptr;
    E::LightFunc_RGBTEX_MODULATE2pass();
    EXPECT_EQ(ZK.LastMaterial, nullptr);
}

// Settings build up through this test: the material colour, environment flags, ambient light and
// intensities set for one call still apply to the later ones, so moving a block changes its
// expected values.
TEST_F(TwoTextureMethodStatesTest, VertexBlocksColourTheCornersAndMapStageOne) {
    material.SetColor(100, 50, 20);
    FillTriangle();
    E::LightFunc_RGBTEX_SpecularADD();
    // The corner keeps its own 70, 80, 90 instead of taking the material's 100, 50, 20.
    EXPECT_EQ((std::vector<float>{data[2].r, data[2].g, data[2].b, data[2].a}),
              (std::vector<float>{70, 80, 90, 255}));
    EXPECT_FLOAT_EQ(data[0].v, 0.2f);
    // The marker -7 survives because no environment map is enabled for stage 1 yet.
    EXPECT_FLOAT_EQ(sets[0][0], -7.0f);
    // Stage-1 coordinates from the turned normals by axis 1; stage 2 untouched.
    material.EnvironmentMap[1] = 1;
    material.EnvironmentAxis[1] = 1;
    material.EnvironmentMap[2] = 1;
    E::LightFunc_RGBTEX_SpecularADD();
    for (int k = 0; k < 3; ++k) {
        // A normal component from -1 to 1 maps to a coordinate from 1 down to 0, so 0 lands on
        // 0.5. Each set holds the three u values first, then the three v values, hence the offset
        // of 3.
        EXPECT_FLOAT_EQ(sets[0][k], 0.5f - 0.5f * vertices[k].nx2);
        EXPECT_FLOAT_EQ(sets[0][3 + k], 0.5f - 0.5f * vertices[k].nz2);
    }
    // Stage 2 has its flag on, but this method uses only two textures, so its set keeps the
    // marker.
    EXPECT_FLOAT_EQ(sets[1][0], -7.0f);
    E::LightFunc_TEX_BLEND();
    EXPECT_EQ((std::vector<float>{data[0].r, data[0].g, data[0].b, data[0].a}),
              (std::vector<float>{255, 255, 255, 255}));
    // Lit with the face's intensities: ambient 60 plus 1 x the material colour.
    ZK.AmbientLight.r = 60;
    face.Intensities[0] = face.Intensities[1] = face.Intensities[2] = 1.0f;
    E::LightFunc_GOURTEX_MODULATE();
    // 60 + 1 x 100 = 160.
    EXPECT_EQ(data[0].r, 160);
    // The two-pass specular forms light and make the vertices opaque.
    data[1].a = 3;
    ZK.CurrentPass = 1;
    E::LightFunc_GOURTEX_SpecularADD2pass();
    // The result equals the ambient 60 alone, although the intensities are still 1 and the
    // material red is still 100.
    EXPECT_EQ(data[1].r, 60);
    // Alpha was seeded with 3, so 255 proves that this call wrote it.
    EXPECT_EQ(data[1].a, 255);
}

} // namespace

} // namespace TwoTextureMethodStatesTestFile
