// Device state: documented defaults, round trips through the getters, the
// checks on state numbers and values, and what Reset restores.
#include "D3D9Fixture.h"

#include <vector>

using namespace D3D9Testing;
namespace D3D9 = Platform::D3D9;

namespace {

using StateTest = DeviceTest;

// Reads each state before anything in the test has set it, so the table describes a device as
// created. A refused read ends the test through ASSERT_EQ, while a wrong value is reported and the
// loop goes on to the next state.
TEST_F(StateTest, RenderStateDefaults) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE}, // the device has an automatic depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_FOGEND, FloatBits(1.f)},
        {D3DRS_FOGDENSITY, FloatBits(1.f)},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_POINTSIZE_MAX, FloatBits(64.f)},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
        {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
        {D3DRS_ADAPTIVETESS_Z, FloatBits(1.f)},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    for (const Case& c : cases) {
        // None of the expected values is 12345, so a getter that returned D3D_OK without writing
        // its output would fail the comparison.
        DWORD value = 12345;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK) << c.state;
        EXPECT_EQ(value, c.value) << "state " << c.state;
    }
}

// Finds the defined states by asking the getter, then requires the setter to agree in both
// directions: a number that can be read can be written, and a number that can't be read is
// refused.
TEST_F(StateTest, EveryDefinedRenderStateAndNoOther) {
    // The engine reloads its cache from every defined state number 7..209: 103 of them.
    int defined = 0;
    // Starts below 7 and runs to 299, well past 209, so an unchecked index at either end shows up
    // as an extra state in the count.
    for (DWORD state = 0; state < 300; ++state) {
        DWORD value;
        if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value) == D3D_OK) {
            ++defined;
            // Writes back the value just read, which proves that each default passes the setter's
            // own value check and leaves the device as it was. The value is used in this branch
            // alone because a refused read need not fill it in.
            EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value), D3D_OK)
                << state;
        } else {
            EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), 0),
                      D3DERR_INVALIDCALL)
                << state;
        }
    }
    EXPECT_EQ(defined, 103);
    DWORD value;
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
    // 10 lies inside the range 7..209 but names no state, so a plain lower and upper bound check
    // is not enough.
    EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(10), &value),
              D3DERR_INVALIDCALL);
}

// Sets a valid value, tries an invalid one, then reads back. The last read shows that the check
// comes before the store, since a setter that stored first and refused afterwards would return the
// bad value.
TEST_F(StateTest, RenderStateValuesAreCheckedAndKept) {
    struct Case {
        D3DRENDERSTATETYPE state;
        // Each good value differs from the state's default. Most bad values sit just outside the
        // legal set: 9 follows D3DCMP_ALWAYS (8), and 0 comes before D3DCULL_NONE (1). Others fall
        // in a gap: vertex blend 4 lies between 3 and 255, and degree 4 between cubic (3) and
        // quintic (5), so those two need a list of values and not a range. 0x10 is the first bit
        // above the four colour channels.
        DWORD good, bad;
    } cases[] = {
        {D3DRS_ZFUNC, D3DCMP_GREATER, 9},
        {D3DRS_CULLMODE, D3DCULL_NONE, 0},
        {D3DRS_SRCBLEND, D3DBLEND_INVBLENDFACTOR, 16},
        {D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT, 9},
        {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_DECR, 0},
        {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 4},
        {D3DRS_BLENDOP, D3DBLENDOP_MAX, 6},
        {D3DRS_VERTEXBLEND, D3DVBF_TWEENING, 4},
        {D3DRS_COLORWRITEENABLE, 0x7, 0x10},
        {D3DRS_WRAP3, D3DWRAP_U | D3DWRAP_V, 0x20},
        {D3DRS_POSITIONDEGREE, D3DDEGREE_QUINTIC, 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetRenderState(c.state, c.good), D3D_OK) << c.state;
        EXPECT_EQ(device->SetRenderState(c.state, c.bad), D3DERR_INVALIDCALL) << c.state;
        DWORD value = 0;
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.good) << "a refused value leaves state " << c.state << " unchanged";
    }
    // States that hold numbers or float bits take any value.
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, FloatBits(12.5f)), D3D_OK);
    // A negative float has its top bit set, so as a DWORD it is larger than 0x80000000. A numeric
    // range check applied to this state would refuse it.
    ASSERT_EQ(device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(-0.001f)), D3D_OK);
    DWORD value;
    device->GetRenderState(D3DRS_FOGSTART, &value);
    EXPECT_EQ(value, FloatBits(12.5f));
}

// Covers the defaults of all eight stages first, because the later part changes stages 1 and 2.
TEST_F(StateTest, TextureStageStates) {
    DWORD value;
    for (DWORD stage = 0; stage < 8; ++stage) {
        device->GetTextureStageState(stage, D3DTSS_COLOROP, &value);
        // Stage 0 alone is active at the start; the other stages are disabled. The casts give both
        // arms of the conditional the type of the value they are compared with.
        EXPECT_EQ(value, stage == 0 ? DWORD(D3DTOP_MODULATE) : DWORD(D3DTOP_DISABLE));
        device->GetTextureStageState(stage, D3DTSS_ALPHAOP, &value);
        EXPECT_EQ(value, stage == 0 ? DWORD(D3DTOP_SELECTARG1) : DWORD(D3DTOP_DISABLE));
        device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &value);
        // Each stage starts with the texture coordinate set of its own number, so stage 3 reads
        // set 3. This default can't come from one constant shared by the stages.
        EXPECT_EQ(value, stage);
        device->GetTextureStageState(stage, D3DTSS_COLORARG1, &value);
        EXPECT_EQ(value, D3DTA_TEXTURE);
        device->GetTextureStageState(stage, D3DTSS_RESULTARG, &value);
        EXPECT_EQ(value, D3DTA_CURRENT);
        device->GetTextureStageState(stage, D3DTSS_CONSTANT, &value);
        EXPECT_EQ(value, 0xFFFFFFFFu) << "the per-stage constant starts white";
    }
    struct Case {
        D3DTEXTURESTAGESTATETYPE type;
        // Operations run from 1 to 26, so 27 and 0 are the nearest misses. An argument is a
        // selector up to 6 plus the modifier bits 0x10 and 0x20, which rules out 7 and 0x40. A
        // coordinate index packs a set number 0..7 in the low part with a generation mode up to
        // 0x40000 in the high part, so 8 and 0x50000 each break one half. The result argument
        // accepts the current or temporary register, not the texture.
        DWORD good, bad;
    } cases[] = {
        {D3DTSS_COLOROP, D3DTOP_BUMPENVMAP, 27},
        {D3DTSS_ALPHAOP, D3DTOP_LERP, 0},
        {D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT, 0x40},
        {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, 7},
        {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1, 8},
        {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL, 0x50000},
        {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 5},
        {D3DTSS_RESULTARG, D3DTA_TEMP, D3DTA_TEXTURE},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetTextureStageState(2, c.type, c.good), D3D_OK) << c.type;
        EXPECT_EQ(device->SetTextureStageState(2, c.type, c.bad), D3DERR_INVALIDCALL) << c.type;
        device->GetTextureStageState(2, c.type, &value);
        EXPECT_EQ(value, c.good);
    }
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_BUMPENVMAT01, FloatBits(-0.5f)), D3D_OK);
    device->GetTextureStageState(1, D3DTSS_BUMPENVMAT01, &value);
    EXPECT_EQ(value, FloatBits(-0.5f));
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
    // Type 12 follows D3DTSS_TEXCOORDINDEX (11) but is a hole in the numbering, whereas 99 in the
    // next check is past the last type.
    EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(99), &value),
              D3DERR_INVALIDCALL);
}

TEST_F(StateTest, SamplerStates) {
    DWORD value;
    // Sampler numbers are not contiguous: 0..15 serve pixel shaders, 256 is the displacement map
    // and 257..260 serve vertex shaders. The list takes samples from each group, so a wrong
    // mapping to storage slots would show.
    for (DWORD sampler : {0u, 7u, 15u, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER3}) {
        device->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &value);
        EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
        device->GetSamplerState(sampler, D3DSAMP_MINFILTER, &value);
        EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
        device->GetSamplerState(sampler, D3DSAMP_MIPFILTER, &value);
        EXPECT_EQ(value, DWORD(D3DTEXF_NONE));
        device->GetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, &value);
        EXPECT_EQ(value, 1u);
        device->GetSamplerState(sampler, D3DSAMP_DMAPOFFSET, &value);
        EXPECT_EQ(value, 0u) << "no offset into a presampled displacement map";
        ASSERT_EQ(device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC), D3D_OK);
        device->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &value);
        EXPECT_EQ(value, DWORD(D3DTEXF_ANISOTROPIC));
    }
    EXPECT_EQ(device->SetSamplerState(3, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER), D3D_OK);
    EXPECT_EQ(device->SetSamplerState(3, D3DSAMP_ADDRESSV, 6), D3DERR_INVALIDCALL);
    // The set of legal filters depends on the state. Anisotropic was accepted for magnification in
    // the loop, but between mip levels just none, point and linear are allowed.
    EXPECT_EQ(device->SetSamplerState(3, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(3, D3DSAMP_BORDERCOLOR, 0x80FF00FF), D3D_OK);
    device->GetSamplerState(3, D3DSAMP_BORDERCOLOR, &value);
    EXPECT_EQ(value, 0x80FF00FFu);
    // 16 falls in the gap between the pixel samplers and D3DDMAPSAMPLER (256).
    EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MINFILTER, 1), D3DERR_INVALIDCALL);
    // Sampler state types run from 1 to 13, with D3DSAMP_DMAPOFFSET as the last, so 14 is one past
    // the end.
    EXPECT_EQ(device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 1),
              D3DERR_INVALIDCALL);
}

TEST_F(StateTest, TransformsMaterialLightsAndClipPlanes) {
    // Zeroed first, so the ones on the diagonal must have been written by the device.
    D3DMATRIX m{};
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &m), D3D_OK);
    EXPECT_EQ(m._11, 1.f);
    EXPECT_EQ(m._44, 1.f);
    EXPECT_EQ(m._12, 0.f);

    D3DMATRIX scale{};
    scale._11 = 2.f;
    scale._22 = 3.f;
    scale._33 = 4.f;
    scale._44 = 1.f;
    // Direct3D multiplies row vectors from the left, so the translation stands in the fourth row
    // and _41 moves along x.
    D3DMATRIX move{};
    move._11 = move._22 = move._33 = move._44 = 1.f;
    move._41 = 10.f;
    // Touches each family of transform numbers: the view and projection, a texture matrix, and
    // world matrices 0 and 5. D3DTS_WORLD is left holding the translation, which the multiply
    // below builds on.
    for (D3DTRANSFORMSTATETYPE t :
         {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE3, D3DTS_WORLDMATRIX(5)}) {
        ASSERT_EQ(device->SetTransform(t, &move), D3D_OK);
        D3DMATRIX back{};
        device->GetTransform(t, &back);
        EXPECT_EQ(back._41, 10.f);
    }
    // MultiplyTransform puts the given matrix first: scale then move.
    ASSERT_EQ(device->MultiplyTransform(D3DTS_WORLD, &scale), D3D_OK);
    // With scale first, _41 is 1 * 10 = 10. In the opposite order the translation would be scaled
    // too and _41 would be 10 * 2 = 20, so this element tells the two orders apart.
    device->GetTransform(D3DTS_WORLD, &m);
    EXPECT_EQ(m._11, 2.f);
    EXPECT_EQ(m._41, 10.f);
    // Number 4 lies between D3DTS_PROJECTION (3) and D3DTS_TEXTURE0 (16) and names no transform.
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(D3DTS_WORLD, nullptr), D3DERR_INVALIDCALL);

    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1.f, 1.f};
    material.Power = 8.f;
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    D3DMATERIAL9 backMaterial{};
    device->GetMaterial(&backMaterial);
    // A bytewise comparison works because the structure holds nothing but floats, without padding,
    // and the fields not set here were zeroed.
    EXPECT_EQ(std::memcmp(&material, &backMaterial, sizeof material), 0);

    D3DLIGHT9 light{};
    // These two refusals must come before LightEnable, which creates light 3. Until then an index
    // without a light is an error, not a disabled light.
    EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL);
    BOOL enabled;
    EXPECT_EQ(device->GetLightEnable(3, &enabled), D3DERR_INVALIDCALL);
    // Enabling a light never set gives the default directional light.
    ASSERT_EQ(device->LightEnable(3, TRUE), D3D_OK);
    ASSERT_EQ(device->GetLight(3, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.f);
    EXPECT_EQ(light.Diffuse.r, 1.f);
    device->GetLightEnable(3, &enabled);
    EXPECT_TRUE(enabled);
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Range = 100.f;
    point.Attenuation0 = 1.f;
    point.Position = {1.f, 2.f, 3.f};
    ASSERT_EQ(device->SetLight(3, &point), D3D_OK);
    device->GetLight(3, &light);
    EXPECT_EQ(light.Position.y, 2.f);
    device->GetLightEnable(3, &enabled);
    EXPECT_TRUE(enabled) << "setting a light keeps its enable state";
    // The negative range is the one fault in this light; the same structure was accepted for light
    // 3 with a range of 100.
    point.Range = -1.f;
    EXPECT_EQ(device->SetLight(4, &point), D3DERR_INVALIDCALL);
    D3DLIGHT9 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    EXPECT_EQ(device->SetLight(4, &directional), D3DERR_INVALIDCALL); // no direction
    D3DLIGHT9 spot = point;
    spot.Type = D3DLIGHT_SPOT;
    // The copy inherits the range of -1, which would be refused by itself. Giving it a valid range
    // and a direction leaves the cone angles as the sole reason for refusal.
    spot.Range = 10.f;
    spot.Direction = {0.f, -1.f, 0.f};
    spot.Theta = 1.f;
    spot.Phi = 0.5f;
    EXPECT_EQ(device->SetLight(4, &spot), D3DERR_INVALIDCALL); // inner cone wider than outer
    device->LightEnable(3, FALSE);
    device->GetLightEnable(3, &enabled);
    EXPECT_FALSE(enabled);

    float plane[4] = {0.f, 1.f, 0.f, -5.f}, back[4] = {};
    // Six clip planes exist, 0..5, so this is the last valid index and 6 below is the first
    // invalid one.
    ASSERT_EQ(device->SetClipPlane(5, plane), D3D_OK);
    device->GetClipPlane(5, back);
    EXPECT_EQ(back[3], -5.f);
    EXPECT_EQ(device->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, ViewportAndScissorFollowTheRenderTarget) {
    D3DVIEWPORT9 vp{};
    ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 320u);
    EXPECT_EQ(vp.Height, 240u);
    EXPECT_EQ(vp.MaxZ, 1.f);
    RECT scissor{};
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.right, 320);

    D3DVIEWPORT9 half{10, 20, 100, 50, 0.f, 0.5f};
    ASSERT_EQ(device->SetViewport(&half), D3D_OK);
    device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.MaxZ, 0.5f);
    // The rectangle must fit the 320 pixel wide target: 300 + 100 = 400 reaches past its right
    // edge, though the width alone would fit.
    D3DVIEWPORT9 tooWide{300, 0, 100, 10, 0.f, 1.f};
    EXPECT_EQ(device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 badDepth{0, 0, 10, 10, 0.f, 1.5f};
    EXPECT_EQ(device->SetViewport(&badDepth), D3DERR_INVALIDCALL);
    RECT r{5, 6, 7, 8};
    ASSERT_EQ(device->SetScissorRect(&r), D3D_OK);
    RECT inverted{7, 6, 5, 8};
    EXPECT_EQ(device->SetScissorRect(&inverted), D3DERR_INVALIDCALL);

    // A new render target resets both to its size.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &target, nullptr),
              D3D_OK);
    // The viewport and scissor set above are still in force here, so reading 64 by 32 afterwards
    // shows that they were replaced and not merely clipped.
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 32u);
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.bottom, 32);
    // Slot 0 must always hold a target, and 4 is past the last slot, 3.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(4, target), D3DERR_INVALIDCALL);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Puts the back buffer back in slot 0 before the test drops its own references, so the device
    // is not left drawing to the temporary surface.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    target->Release();
    IDirect3DSurface9* none = nullptr;
    // An empty but valid slot gives D3DERR_NOTFOUND, which callers can tell from the
    // D3DERR_INVALIDCALL of a bad index.
    EXPECT_EQ(device->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
}

TEST_F(StateTest, ShaderConstantsRoundTripWithinTheirRegisterFiles) {
    std::vector<float> values(8);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) * 1.5f;
    // A float register holds four components, so eight values fill registers 254 and 255, the last
    // two of 256. Starting at 255 with the same count would run one register over and is refused
    // whole.
    ASSERT_EQ(device->SetVertexShaderConstantF(254, values.data(), 2), D3D_OK);
    std::vector<float> back(8);
    ASSERT_EQ(device->GetVertexShaderConstantF(254, back.data(), 2), D3D_OK);
    EXPECT_EQ(back, values);
    EXPECT_EQ(device->SetVertexShaderConstantF(255, values.data(), 2), D3DERR_INVALIDCALL);
    // The pixel shader file is smaller, with registers 0..31, so the limit must be chosen by
    // shader kind.
    EXPECT_EQ(device->SetPixelShaderConstantF(31, values.data(), 1), D3D_OK);
    EXPECT_EQ(device->SetPixelShaderConstantF(32, values.data(), 1), D3DERR_INVALIDCALL);
    int ints[4] = {1, -2, 3, 4}, intsBack[4] = {};
    ASSERT_EQ(device->SetPixelShaderConstantI(15, ints, 1), D3D_OK);
    device->GetPixelShaderConstantI(15, intsBack, 1);
    EXPECT_EQ(intsBack[1], -2);
    BOOL bools[2] = {TRUE, FALSE}, boolsBack[2] = {};
    // A boolean register is a single BOOL, unlike the four component float and integer registers.
    // Two values from 14 fill 14 and 15; from 15 they would need register 16.
    ASSERT_EQ(device->SetVertexShaderConstantB(14, bools, 2), D3D_OK);
    device->GetVertexShaderConstantB(14, boolsBack, 2);
    EXPECT_EQ(boolsBack[0], TRUE);
    EXPECT_EQ(device->SetVertexShaderConstantB(15, bools, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, BindingsComeBackWithAReference) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(2, vb, 16, 12), D3D_OK);
    EXPECT_EQ(device->SetStreamSource(2, vb, 2, 12), D3DERR_INVALIDCALL); // offsets are 4-aligned
    EXPECT_EQ(device->SetStreamSource(16, vb, 0, 12), D3DERR_INVALIDCALL);
    // The count reaches zero while stream 2 still uses the buffer, so the object must outlive its
    // last program reference. From here vb is not used again; the buffer is reached through
    // GetStreamSource, which hands out a new reference.
    EXPECT_EQ(vb->Release(), 0u) << "the device's binding is not a program reference";
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 0, stride = 0;
    ASSERT_EQ(device->GetStreamSource(2, &bound, &offset, &stride), D3D_OK);
    EXPECT_NE(bound, nullptr);
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(stride, 12u);
    D3DVERTEXBUFFER_DESC desc{};
    // Size and format match the creation call, which shows that the binding still leads to the
    // same live buffer.
    bound->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.FVF, D3DFVF_XYZ);
    bound->Release();

    UINT freq = 0;
    device->GetStreamSourceFreq(1, &freq);
    EXPECT_EQ(freq, 1u);
    ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 20), D3D_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3D_OK);
    // Stream 0 carries the indexed geometry and can't be the per-instance stream, though the same
    // value was accepted for stream 1. The read below confirms that the refusal kept the earlier
    // setting of 20 instances.
    EXPECT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3DERR_INVALIDCALL);
    device->GetStreamSourceFreq(0, &freq);
    EXPECT_EQ(freq, D3DSTREAMSOURCE_INDEXEDDATA | 20);

    // An FVF and a declaration replace each other.
    D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u);
    IDirect3DVertexDeclaration9* boundDecl = nullptr;
    device->GetVertexDeclaration(&boundDecl);
    EXPECT_EQ(boundDecl, decl);
    boundDecl->Release();
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW), D3D_OK);
    // boundDecl still holds the old pointer at this point, so the null seen next must have been
    // written by the getter. With no declaration returned there is no reference to release.
    device->GetVertexDeclaration(&boundDecl);
    EXPECT_EQ(boundDecl, nullptr);
    EXPECT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_RESERVED0), D3DERR_INVALIDCALL);
    decl->Release();

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    ASSERT_EQ(device->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture), D3D_OK);
    ASSERT_EQ(device->SetTexture(7, texture), D3D_OK);
    EXPECT_EQ(device->SetTexture(16, texture), D3DERR_INVALIDCALL);
    // Drops the program's one reference while two samplers still hold the texture, so the
    // GetTexture call below also relies on the binding to keep it alive.
    texture->Release();
    IDirect3DBaseTexture9* boundTexture = nullptr;
    ASSERT_EQ(device->GetTexture(7, &boundTexture), D3D_OK);
    EXPECT_EQ(boundTexture->GetType(), D3DRTYPE_TEXTURE);
    boundTexture->Release();
    IDirect3DTexture9* system = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
        D3D_OK);
    // A texture in system memory can be created but not sampled by the device, so binding it is
    // refused even though sampler 0 is valid.
    EXPECT_EQ(device->SetTexture(0, system), D3DERR_INVALIDCALL);
    system->Release();
}

// The shared device processes vertices in hardware, so asking for hardware again succeeds and
// asking for software fails. Switching needs a device created with mixed processing, hence the
// second device.
TEST_F(StateTest, SoftwareProcessingFollowsTheDeviceKind) {
    EXPECT_FALSE(device->GetSoftwareVertexProcessing());
    EXPECT_EQ(device->SetSoftwareVertexProcessing(FALSE), D3D_OK);
    EXPECT_EQ(device->SetSoftwareVertexProcessing(TRUE), D3DERR_INVALIDCALL);
    IDirect3DDevice9* mixed = nullptr;
    D3DPRESENT_PARAMETERS p = Windowed(window, false);
    ASSERT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &mixed),
        D3D_OK);
    EXPECT_EQ(mixed->SetSoftwareVertexProcessing(TRUE), D3D_OK);
    EXPECT_TRUE(mixed->GetSoftwareVertexProcessing());
    // 9 is no depth buffer mode, so a getter that left the variable untouched would be noticed.
    DWORD z = 9;
    mixed->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, DWORD(D3DZB_FALSE)) << "no automatic depth buffer";
    EXPECT_EQ(mixed->SetNPatchMode(-1.f), D3DERR_INVALIDCALL);
    EXPECT_EQ(mixed->SetNPatchMode(3.f), D3D_OK);
    EXPECT_EQ(mixed->GetNPatchMode(), 3.f);
    // A count of zero shows that none of the calls above left an extra reference on the second
    // device.
    EXPECT_EQ(mixed->Release(), 0u);
}

TEST_F(StateTest, PalettesAreKeptPerNumber) {
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 255};
    UINT current = 99;
    // Must run before SetPaletteEntries: a palette number can't be made current until it has been
    // given entries.
    EXPECT_EQ(device->SetCurrentTexturePalette(4), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetPaletteEntries(4, palette), D3D_OK);
    ASSERT_EQ(device->SetCurrentTexturePalette(4), D3D_OK);
    device->GetCurrentTexturePalette(&current);
    EXPECT_EQ(current, 4u);
    PALETTEENTRY back[256] = {};
    ASSERT_EQ(device->GetPaletteEntries(4, back), D3D_OK);
    // Entry 10 was filled with green 255 - 10 = 245. Red and green run in opposite directions, so
    // swapped channels or shifted entries would give another number.
    EXPECT_EQ(back[10].peGreen, 245);
    EXPECT_EQ(device->GetPaletteEntries(5, back), D3DERR_INVALIDCALL);
}

} // namespace
