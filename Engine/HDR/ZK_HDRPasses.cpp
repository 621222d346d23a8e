// The post-process's private work: the 26 targets, the full-screen quad and its
// texture rectangles, the sample kernels handed to the effect, and the eight
// passes that Render runs between "RT_Main" and the final pass.
#include "HDR/ZK_HDR.h"

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "HDR/ZK_CompiledEffect.h"
#include "Rendering/Textures/ZK_Texture.h"

#include <cmath>
#include <cstdio>

namespace Zelkor {

namespace {

// Builds the chain of render targets and runs the steps that turn the drawn scene into an adapted
// luminance, a bloom texture and a star texture. A pass fetches its destination surface, loads a
// kernel into the effect, selects a technique, binds target and source, and draws through
// DrawTechnique, which ends in DrawFullScreenQuad. The passes depend on each other's output:
// scaled scene, luminance, adaptation, bright pass, star source, bloom source, then bloom and
// star. They share the effect's parameters, the cached device states in ZK and the raw texture
// pointers, which must be refreshed whenever the targets change.
constexpr const char* ModulePath = "..\\..\\HDR\\ZK_HDR";

// The targets in the order they are made, with their names, sizes and formats.
struct TargetDescription {
    // Address of the class member to fill, so that the creation loop can store the new target
    // straight into the object.
    ZKRenderTarget** Target;
    const char* Name;
    int Width, Height;
    D3DFORMAT Format;
};

// Clears the pointer after releasing it, so a second call or a call on a slot that was not filled
// does nothing. The cleanup loops over partly filled surface arrays rely on this.
void Release(IDirect3DSurface9*& surface) {
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
}

// Leaves a border of one texel on each side: a 342 x 194 surface gives {1, 1, 341, 193}. Right and
// bottom are exclusive, as in any RECT.
RECT Inset(const D3DSURFACE_DESC& desc) {
    return {1, 1, static_cast<LONG>(desc.Width) - 1, static_cast<LONG>(desc.Height) - 1};
}

// A null texture yields a zeroed description. Callers that divide by its width or height therefore
// need a real texture.
D3DSURFACE_DESC LevelDesc(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    if (texture)
        texture->GetLevelDesc(0, &desc);
    return desc;
}

} // namespace

// ---- Targets ---------------------------------------------------------------------------

bool ZKHighDynamicRange::MakeRenderTargets() {
    // Dropping the old set first lets this be called again after a size change without leaking,
    // and means an early return below leaves no targets at all.
    FreeRenderTargets();
    D3DSURFACE_DESC back{};
    if (!ZK.BackBufferRenderTarget.Surface.Surface ||
        FAILED(ZK.BackBufferRenderTarget.Surface.Surface->GetDesc(&back)))
        return false;
    const int width = static_cast<int>(back.Width), height = static_cast<int>(back.Height);
    // Cropping to a multiple of 8 makes both the quarter and the eighth size exact. A 1366 x 768
    // back buffer is cropped to 1360 x 768, giving 340 x 192 and 170 x 96.
    CropWidth = width - width % 8;
    CropHeight = height - height % 8;
    const int w4 = CropWidth / 4, h4 = CropHeight / 4, w8 = CropWidth / 8, h8 = CropHeight / 8;
    const auto lum = static_cast<D3DFORMAT>(LuminanceFormat);
    // The sizes carry the design. The luminance chain shrinks by four per side, 64, 16, 4, 1, to
    // suit a 4x4 kernel. Targets with "+ 2" have a one-texel border around the useful area, while
    // BloomTargets[0] has none because the last bloom pass cuts it off. The bright pass can use an
    // 8-bit format since its output x / (10 + x) stays below 1; the star targets are floating
    // point because streaks are summed in them.
    const TargetDescription targets[NumTargets] = {
        {&MainTarget, "RT_Main", width, height, D3DFMT_A16B16G16R16F},
        {&ScaledTarget, "RT_Scaled", w4, h4, D3DFMT_A16B16G16R16F},
        {&BrightPassTarget, "RT_BrightPass", w4 + 2, h4 + 2, D3DFMT_A8R8G8B8},
        {&StarSourceTarget, "RT_TexStarSource", w4 + 2, h4 + 2, D3DFMT_A8R8G8B8},
        {&BloomSourceTarget, "RT_TexBloomSource", w8 + 2, h8 + 2, D3DFMT_A8R8G8B8},
        {&AdaptedLuminanceCur, "RT_TexAdaptedLuminuanceCur", 1, 1, lum},
        {&AdaptedLuminanceLast, "RT_TexAdaptedLuminuanceLast", 1, 1, lum},
        {&ToneMapTargets[0], "RT_ToneMap", 1, 1, lum},
        {&ToneMapTargets[1], "RT_ToneMap", 4, 4, lum},
        {&ToneMapTargets[2], "RT_ToneMap", 16, 16, lum},
        {&ToneMapTargets[3], "RT_ToneMap", 64, 64, lum},
        {&BloomTargets[1], "RT_Bloom", w8 + 2, h8 + 2, D3DFMT_A8R8G8B8},
        {&BloomTargets[2], "RT_Bloom", w8 + 2, h8 + 2, D3DFMT_A8R8G8B8},
        {&BloomTargets[0], "RT_Bloom", w8, h8, D3DFMT_A8R8G8B8},
        {&StarTargets[0], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[1], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[2], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[3], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[4], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[5], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[6], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[7], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[8], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[9], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[10], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
        {&StarTargets[11], "RT_Star", w4, h4, D3DFMT_A16B16G16R16F},
    };
    // The pointer goes into its member before it is checked, so FreeRenderTargets also deletes the
    // target that failed.
    for (const TargetDescription& target : targets) {
        *target.Target =
            new ZKRenderTarget(0, target.Width, target.Height, target.Name, target.Format, 0);
        // A target without its texture would be drawn into and sampled as
        // nothing: the whole set is given up instead.
        if (!(*target.Target)->Texture || !(*target.Target)->Texture->D3DTexture) {
            FreeRenderTargets();
            return false;
        }
    }
    // Must come before the clears below, which use the cached texture pointers.
    GetRenderTargetPointers();
    // The passes into bordered targets are scissored to the inside, so the black written here is
    // what stays in their borders and what blurs read past the picture's edge. The two adapted
    // luminances start at zero because the first adaptation reads one of them before anything has
    // been drawn there.
    for (IDirect3DTexture9* texture : {AdaptedLuminanceCurTexture, AdaptedLuminanceLastTexture,
                                       BloomSourceTexture, BrightPassTexture, StarSourceTexture,
                                       BloomTextures[0], BloomTextures[1], BloomTextures[2]})
        ClearTexture(texture);
    // These two factors are set here and not in the passes, so a later change of BloomScale or
    // StarScale does not reach the effect through this file until the targets are made again.
    if (Effect) {
        Effect->Effect->SetFloat("g_fBloomScale", BloomScale);
        Effect->Effect->SetFloat("g_fStarScale", StarScale);
    }
    // The ratio comes from the cropped size, for example 1360 / 768 = 1.77. A back buffer lower
    // than 8 pixels crops to height 0, and the test avoids dividing by it.
    if (ZK.CurrentCamera && CropHeight > 0)
        ZK.CurrentCamera->SetAspectRatio(static_cast<float>(CropWidth) /
                                         static_cast<float>(CropHeight));
    ZK.Timer.GetTicks();
    // CalculateAdaptation derives its elapsed time from LastTicks. Zero here keeps the time spent
    // creating targets from counting as adaptation time.
    ZK.Timer.LastTicks = 0.0f;
    if (Viewport)
        Viewport->SetActive();
    return true;
}

void ZKHighDynamicRange::FreeRenderTargets() {
    // Seven single targets plus 4 tone maps, 3 blooms and 12 stars fill the 26 slots exactly. A
    // new target has to be added here and in NumTargets as well as in the creation table, or it
    // will leak or overrun the array.
    ZKRenderTarget** all[NumTargets] = {
        &MainTarget,        &ScaledTarget,        &BrightPassTarget,    &StarSourceTarget,
        &BloomSourceTarget, &AdaptedLuminanceCur, &AdaptedLuminanceLast};
    int n = 7;
    for (auto& t : ToneMapTargets)
        all[n++] = &t;
    for (auto& t : BloomTargets)
        all[n++] = &t;
    for (auto& t : StarTargets)
        all[n++] = &t;
    for (ZKRenderTarget** target : all) {
        delete *target;
        *target = nullptr;
    }
    // With the targets gone this sets the cached texture pointers to null, so none is left
    // pointing at a deleted texture.
    GetRenderTargetPointers();
}

// Copies the raw texture pointers out of the targets without taking references. They are valid
// only while the targets live, so this has to run after any creation or deletion; the swap in
// CalculateAdaptation keeps the two in step by hand instead.
void ZKHighDynamicRange::GetRenderTargetPointers() {
    auto texture = [](ZKRenderTarget* target) -> IDirect3DTexture9* {
        return target && target->Texture ? target->Texture->D3DTexture : nullptr;
    };
    MainTexture = texture(MainTarget);
    ScaledTexture = texture(ScaledTarget);
    BrightPassTexture = texture(BrightPassTarget);
    StarSourceTexture = texture(StarSourceTarget);
    BloomSourceTexture = texture(BloomSourceTarget);
    AdaptedLuminanceCurTexture = texture(AdaptedLuminanceCur);
    AdaptedLuminanceLastTexture = texture(AdaptedLuminanceLast);
    for (int i = 0; i < NumToneMaps; ++i)
        ToneMapTextures[i] = texture(ToneMapTargets[i]);
    for (int i = 0; i < NumBlooms; ++i)
        BloomTextures[i] = texture(BloomTargets[i]);
    for (int i = 0; i < NumStars; ++i)
        StarTextures[i] = texture(StarTargets[i]);
}

HRESULT ZKHighDynamicRange::ClearTexture(IDirect3DTexture9* texture) {
    if (!texture || !ZK.Device)
        return E_INVALIDARG;
    // The scissor test is switched off when the cached state says it is on, and it is left off
    // afterwards.
    if (ZK.RenderStates[D3DRS_SCISSORTESTENABLE])
        ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    IDirect3DSurface9* surface = nullptr;
    // GetSurfaceLevel adds a reference, which is given back below. The return value reports this
    // call, not the fill.
    const HRESULT result = texture->GetSurfaceLevel(0, &surface);
    if (SUCCEEDED(result)) {
        ZK.Device->ColorFill(surface, nullptr, 0);
        surface->Release();
    }
    return result;
}

HRESULT ZKHighDynamicRange::GetTextureRect(IDirect3DTexture9* texture, RECT* rect) {
    if (!texture || !rect)
        return E_INVALIDARG;
    const D3DSURFACE_DESC desc = LevelDesc(texture);
    *rect = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    return S_OK;
}

// Computes coordinates for a quad that covers the whole destination, so that the source rectangle
// lands on the destination rectangle. A null rectangle means the full texture. The quad itself is
// not narrowed: a caller with a destination rectangle must also set the scissor to it, or the
// border is drawn over.
HRESULT ZKHighDynamicRange::GetTextureCoords(IDirect3DTexture9* source, const RECT* sourceRect,
                                             IDirect3DTexture9* destination,
                                             const RECT* destinationRect, CoordRect* coords) {
    if (!source || !destination || !coords)
        return E_INVALIDARG;
    *coords = {0.0f, 0.0f, 1.0f, 1.0f};
    // Moves the edges inward to the source rectangle. With a 1366-wide source and a rectangle from
    // 3 to 1363, left becomes 3/1366 and right becomes 1 - 3/1366 = 1363/1366.
    if (sourceRect) {
        const D3DSURFACE_DESC desc = LevelDesc(source);
        const float tu = 1.0f / static_cast<float>(desc.Width);
        const float tv = 1.0f / static_cast<float>(desc.Height);
        coords->fLeftU += static_cast<float>(sourceRect->left) * tu;
        coords->fTopV += static_cast<float>(sourceRect->top) * tv;
        coords->fRightU -=
            static_cast<float>(static_cast<LONG>(desc.Width) - sourceRect->right) * tu;
        coords->fBottomV -=
            static_cast<float>(static_cast<LONG>(desc.Height) - sourceRect->bottom) * tv;
    }
    // Moves the edges outward by the destination's margins, measured in destination texels, to
    // make up for the part of the quad outside the rectangle. A one-texel inset on a 342-wide
    // target gives -1/342 and 1 + 1/342 when no source rectangle is set. If source and destination
    // have equal size and equal insets, both shifts cancel and the result is 0 to 1.
    if (destinationRect) {
        const D3DSURFACE_DESC desc = LevelDesc(destination);
        const float tu = 1.0f / static_cast<float>(desc.Width);
        const float tv = 1.0f / static_cast<float>(desc.Height);
        coords->fLeftU -= static_cast<float>(destinationRect->left) * tu;
        coords->fTopV -= static_cast<float>(destinationRect->top) * tv;
        coords->fRightU +=
            static_cast<float>(static_cast<LONG>(desc.Width) - destinationRect->right) * tu;
        coords->fBottomV +=
            static_cast<float>(static_cast<LONG>(desc.Height) - destinationRect->bottom) * tv;
    }
    return S_OK;
}

void ZKHighDynamicRange::DrawFullScreenQuad(float left, float top, float right, float bottom) {
    if (!ZK.Device)
        return;
    // The quad is sized from whatever target is bound at stage 0, so the target must be set before
    // drawing. GetRenderTarget adds a reference that has to be released here.
    IDirect3DSurface9* target = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(ZK.Device->GetRenderTarget(0, &target)) && target) {
        target->GetDesc(&desc);
        target->Release();
    }
    // Direct3D 9 puts pixel centres at whole coordinates. Running the quad from -0.5 to size - 0.5
    // makes texel centres fall on pixel centres; without the shift, point sampling would sit on
    // the boundary between texels. A 64-wide target spans -0.5 to 63.5.
    const float w = static_cast<float>(desc.Width) - 0.5f;
    const float h = static_cast<float>(desc.Height) - 0.5f;
    const float quad[4][6] = {{-0.5f, -0.5f, 0.5f, 1.0f, left, top},
                              {w, -0.5f, 0.5f, 1.0f, right, top},
                              {-0.5f, h, 0.5f, 1.0f, left, bottom},
                              {w, h, 0.5f, 1.0f, right, bottom}};
    // The effect's vertex function turns the quad's pixels into clip space.
    if (Effect) {
        const D3DXVECTOR4 size(static_cast<float>(desc.Width), static_cast<float>(desc.Height), 0,
                               0);
        Effect->Effect->SetVector("g_vTargetSize", &size);
        // This runs between BeginPass and EndPass, where a changed parameter reaches the device
        // only after CommitChanges. Without it the vertex function would use the size of an
        // earlier target.
        Effect->Effect->CommitChanges();
    }
    ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ZK.Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
    ++ZK.NumDrawCalls;
    // Depth test and depth writes are switched on regardless of what they were before the call.
    ZK.SetRenderState(D3DRS_ZENABLE, TRUE);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

// ---- Kernels ---------------------------------------------------------------------------

float ZKHighDynamicRange::GaussianDistribution(float x, float y, float rho) {
    const float g = 1.0f / std::sqrt(2.0f * 3.14159265f * rho * rho);
    return g * std::exp(-(x * x + y * y) / (2.0f * rho * rho));
}

HRESULT ZKHighDynamicRange::GetSampleOffsets_DownScale4x4(DWORD width, DWORD height,
                                                          D3DXVECTOR2 offsets[MaxSamples]) {
    if (!offsets)
        return E_INVALIDARG;
    const float tu = 1.0f / static_cast<float>(width), tv = 1.0f / static_cast<float>(height);
    // The offsets are -1.5, -0.5, 0.5 and 1.5 source texels on each axis. A destination pixel's
    // centre lies on the corner shared by the middle four texels of its 4x4 block, so these steps
    // hit the 16 texel centres exactly. Width and height are those of the texture being read, not
    // the one being written.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            offsets[4 * y + x] = {(static_cast<float>(x) - 1.5f) * tu,
                                  (static_cast<float>(y) - 1.5f) * tv};
    return S_OK;
}

HRESULT ZKHighDynamicRange::GetSampleOffsets_DownScale2x2(DWORD width, DWORD height,
                                                          D3DXVECTOR2 offsets[4]) {
    if (!offsets)
        return E_INVALIDARG;
    const float tu = 1.0f / static_cast<float>(width), tv = 1.0f / static_cast<float>(height);
    // Half a texel to either side of the centre, which reaches the four texels of a 2x2 block when
    // the target has half the source's size.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            offsets[2 * y + x] = {(static_cast<float>(x) - 0.5f) * tu,
                                  (static_cast<float>(y) - 0.5f) * tv};
    return S_OK;
}

HRESULT ZKHighDynamicRange::GetSampleOffsets_GaussBlur5x5(DWORD width, DWORD height,
                                                          D3DXVECTOR2* offsets,
                                                          D3DXVECTOR4* weights, float multiplier) {
    const float tu = 1.0f / static_cast<float>(width), tv = 1.0f / static_cast<float>(height);
    float total = 0.0f;
    int index = 0;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y) {
            // Keeps a diamond instead of the full square: (1, 1) stays, (2, 1) and the corners go.
            // This bounds the number of entries below MaxSamples, which the callers' arrays must
            // hold.
            if (std::abs(x) + std::abs(y) > 2)
                continue;
            offsets[index] = {static_cast<float>(x) * tu, static_cast<float>(y) * tv};
            const float g =
                GaussianDistribution(static_cast<float>(x), static_cast<float>(y), 1.0f);
            weights[index] = {g, g, g, g};
            total += g;
            ++index;
        }
    // Dividing by the total makes the stored weights add up to the multiplier, so 1 keeps the
    // overall brightness of the kernel.
    for (int i = 0; i < index; ++i) {
        weights[i] /= total;
        weights[i] *= multiplier;
    }
    return S_OK;
}

HRESULT ZKHighDynamicRange::GetSampleOffsets_Bloom(DWORD size, float offsets[15],
                                                   D3DXVECTOR4* weights, float deviation,
                                                   float multiplier) {
    const float t = 1.0f / static_cast<float>(size);
    // Unlike the 5x5 kernel these weights are not normalised. With deviation 3 and multiplier 2
    // the centre is 2 * 0.133 = 0.266 and the 15 colour weights add up to nearly 2, so a pass
    // brightens as well as blurs. Alpha is weighted 1 for each sample.
    float g = multiplier * GaussianDistribution(0, 0, deviation);
    offsets[0] = 0.0f;
    weights[0] = {g, g, g, 1.0f};
    for (int i = 1; i < 8; ++i) {
        g = multiplier * GaussianDistribution(static_cast<float>(i), 0, deviation);
        offsets[i] = static_cast<float>(i) * t;
        weights[i] = {g, g, g, 1.0f};
    }
    // Mirrors entries 1 to 7 to the negative side: entry 8 is the opposite of entry 1 and entry 14
    // of entry 7. The first loop must have filled them already.
    for (int i = 8; i < 15; ++i) {
        offsets[i] = -offsets[i - 7];
        weights[i] = weights[i - 7];
    }
    return S_OK;
}

HRESULT ZKHighDynamicRange::GetSampleOffsets_Star(DWORD size, float offsets[15],
                                                  D3DXVECTOR4* weights, float deviation) {
    return GetSampleOffsets_Bloom(size, offsets, weights, deviation, 1.0f);
}

// ---- Effect helpers --------------------------------------------------------------------

bool ZKHighDynamicRange::SelectTechnique(const char* name) {
    // Also serves as the check that the effect exists. DrawTechnique, SetOffsets and SetWeights
    // use it without a test.
    if (!Effect)
        return false;
    D3DXHANDLE technique = Effect->Effect->GetTechniqueByName(name);
    return technique && SUCCEEDED(Effect->Effect->SetTechnique(technique));
}

HRESULT ZKHighDynamicRange::DrawTechnique(const CoordRect& coords) {
    ID3DXEffect* effect = Effect->Effect;
    UINT passes = 0;
    // With flags 0 the effect saves the device state it changes and restores it in End, so a
    // successful Begin must be matched by End. That is why a failed BeginPass leaves the loop
    // instead of returning.
    HRESULT result = effect->Begin(&passes, 0);
    if (FAILED(result))
        return result;
    for (UINT pass = 0; pass < passes; ++pass) {
        if (FAILED(result = effect->BeginPass(pass)))
            break;
        DrawFullScreenQuad(coords);
        effect->EndPass();
    }
    effect->End();
    return result;
}

HRESULT ZKHighDynamicRange::DrawPointClamped(const CoordRect& coords, const RECT& destination) {
    // Binding a render target resets the scissor rectangle to the full surface, so callers have to
    // set the target before they call this.
    ZK.Device->SetScissorRect(&destination);
    ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    const HRESULT result = DrawTechnique(coords);
    ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    // These are fixed values, not the ones found on entry: passes that follow can count on linear
    // minification and wrapping at stage 0.
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    return result;
}

// Copies 16 entries whatever the kernel's length, so callers must pass a full array of MaxSamples.
// They start it at zero so that unused entries are defined.
void ZKHighDynamicRange::SetOffsets(const D3DXVECTOR2* offsets) {
    Effect->Effect->SetValue("g_avSampleOffsets", offsets, sizeof(D3DXVECTOR2) * MaxSamples);
}

void ZKHighDynamicRange::SetWeights(const D3DXVECTOR4* weights, int count) {
    Effect->Effect->SetVectorArray("g_avSampleWeights", weights, static_cast<UINT>(count));
}

void ZKHighDynamicRange::BindTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // Skips the device call when the cache already names this texture. The cache is trusted, so a
    // texture set directly on the device without updating it would make a later bind here do
    // nothing.
    if (ZK.BoundTextures[stage] == texture)
        return;
    ZK.BoundTextures[stage] = texture;
    ZK.Device->SetTexture(stage, texture);
}

void ZKHighDynamicRange::SetFilter(DWORD stage, DWORD filter) {
    ZK.SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
    ZK.SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
}

void ZKHighDynamicRange::SetTarget(IDirect3DSurface9* surface) {
    ZK.Device->SetRenderTarget(0, surface);
}

// ---- Passes ----------------------------------------------------------------------------

HRESULT ZKHighDynamicRange::Scene_To_SceneScaled() {
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = ScaledTexture->GetSurfaceLevel(0, &surface);
    if (FAILED(result)) {
        ZK.LogD3DFailure(ModulePath, 125, result, ZKEngine::D3DFailurePrefix::Blank);
        return result;
    }
    D3DSURFACE_DESC back{};
    ZK.BackBufferRenderTarget.Surface.Surface->GetDesc(&back);
    if (!SelectTechnique("DownScale4x4")) {
        ZK.LogD3DFailure(ModulePath, 141, E_FAIL, ZKEngine::D3DFailurePrefix::Blank);
        Release(surface);
        return E_FAIL;
    }
    // Centres the cropped area on the back buffer. At 1366 pixels wide, 6 are cut, so the
    // rectangle runs from 3 to 1363; its 1360 columns then reduce to exactly 340.
    RECT rect;
    rect.left = (static_cast<LONG>(back.Width) - CropWidth) / 2;
    rect.top = (static_cast<LONG>(back.Height) - CropHeight) / 2;
    rect.right = rect.left + CropWidth;
    rect.bottom = rect.top + CropHeight;
    CoordRect coords;
    GetTextureCoords(MainTexture, &rect, ScaledTexture, nullptr, &coords);
    D3DXVECTOR2 offsets[MaxSamples] = {};
    // The texel size comes from the back buffer because MainTarget is created with the same size.
    GetSampleOffsets_DownScale4x4(back.Width, back.Height, offsets);
    SetOffsets(offsets);
    SetTarget(surface);
    // The quads never test depth: without a depth surface the luminance
    // targets are drawn whole even where they are larger than this one.
    ZK.Device->SetDepthStencilSurface(nullptr);
    BindTexture(0, MainTexture);
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    result = DrawTechnique(coords);
    if (FAILED(result))
        ZK.LogD3DFailure(ModulePath, 174, result, ZKEngine::D3DFailurePrefix::Blank);
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    Release(surface);
    return result;
}

HRESULT ZKHighDynamicRange::MeasureLuminance() {
    // Runs before this pass sets any state of its own, because the two calls work on the shared
    // state that the following Set calls build on.
    ZK.GetDeviceStates(ZK.Device);
    ZK.SetDefaultRenderState();
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DSurface9* surfaces[NumToneMaps] = {};
    HRESULT result = S_OK;
    for (int i = 0; i < NumToneMaps && SUCCEEDED(result); ++i)
        result = ToneMapTextures[i]->GetSurfaceLevel(0, &surfaces[i]);
    const CoordRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    if (SUCCEEDED(result)) {
        // Nine samples are spread a third of a destination cell apart. For the 64 x 64 target a
        // cell is 1/64 of the scene wide and the step is 1/192, so the 3x3 grid covers the cell
        // evenly whatever the size of the scaled scene.
        const D3DSURFACE_DESC desc = LevelDesc(ToneMapTextures[NumToneMaps - 1]);
        const float tu = 1.0f / (3.0f * static_cast<float>(desc.Width));
        const float tv = 1.0f / (3.0f * static_cast<float>(desc.Height));
        D3DXVECTOR2 offsets[MaxSamples] = {};
        int index = 0;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                offsets[index++] = {static_cast<float>(x) * tu, static_cast<float>(y) * tv};
        SetOffsets(offsets);
        if (!SelectTechnique("SampleAvgLum"))
            result = E_FAIL;
        else {
            SetTarget(surfaces[NumToneMaps - 1]);
            BindTexture(0, ScaledTexture);
            SetFilter(0, D3DTEXF_LINEAR);
            SetFilter(1, D3DTEXF_LINEAR);
            result = DrawTechnique(whole);
        }
    }
    // Reduces 64 to 16 and then 16 to 4, reading level i + 1 and writing level i. The values
    // remain logarithms here. Level 0 is excluded because the last step also applies exp and needs
    // another technique.
    for (int i = NumToneMaps - 2; i > 0 && SUCCEEDED(result); --i) {
        const D3DSURFACE_DESC desc = LevelDesc(ToneMapTextures[i + 1]);
        D3DXVECTOR2 offsets[MaxSamples] = {};
        GetSampleOffsets_DownScale4x4(desc.Width, desc.Height, offsets);
        SetOffsets(offsets);
        if (!SelectTechnique("ResampleAvgLum")) {
            result = E_FAIL;
            break;
        }
        SetTarget(surfaces[i]);
        BindTexture(0, ToneMapTextures[i + 1]);
        SetFilter(0, D3DTEXF_POINT);
        result = DrawTechnique(whole);
    }
    if (SUCCEEDED(result)) {
        SetFilter(0, D3DTEXF_LINEAR);
        D3DXVECTOR2 offsets[MaxSamples] = {};
        // The literal 4, 4 is the size of ToneMapTargets[1], the source of this step. Its 16
        // texels are averaged into the single texel that CalculateAdaptation reads.
        GetSampleOffsets_DownScale4x4(4, 4, offsets);
        SetOffsets(offsets);
        if (!SelectTechnique("ResampleAvgLumExp"))
            result = E_FAIL;
        else {
            SetTarget(surfaces[0]);
            BindTexture(0, ToneMapTextures[1]);
            SetFilter(0, D3DTEXF_POINT);
            result = DrawTechnique(whole);
            SetFilter(0, D3DTEXF_LINEAR);
        }
    }
    // Runs on success and failure alike. Slots that were not reached are still null and are
    // skipped.
    for (IDirect3DSurface9*& surface : surfaces)
        Release(surface);
    return result;
}

HRESULT ZKHighDynamicRange::CalculateAdaptation(bool targetsAreNew) {
    // Last frame's result becomes the input and the older texture is reused as output, since a
    // texture must not be read while it is being drawn into. Targets and cached texture pointers
    // have to be swapped together. New targets hold no result yet, so they are left in place.
    if (!targetsAreNew) {
        std::swap(AdaptedLuminanceCur, AdaptedLuminanceLast);
        std::swap(AdaptedLuminanceCurTexture, AdaptedLuminanceLastTexture);
    }
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = AdaptedLuminanceCurTexture->GetSurfaceLevel(0, &surface);
    if (FAILED(result))
        return result;
    if (!SelectTechnique("CalculateAdaptedLum")) {
        Release(surface);
        return E_FAIL;
    }
    // A timer without a frequency counts as no time passed, which leaves the adapted value where
    // it was. The effect closes 1 - 0.999^(30 * seconds) of the gap: about 3% after a full second
    // and 0.05% in a frame of 1/60 s.
    const float seconds =
        ZK.Timer.TicksPerSecond > 0.0f ? ZK.Timer.LastTicks / ZK.Timer.TicksPerSecond : 0.0f;
    Effect->Effect->SetFloat("g_fElapsedTime", seconds);
    // The flag multiplies the measured luminance in the effect, so zero keeps a measurement out of
    // the result while the targets are new.
    Effect->Effect->SetFloat("gNewRTFlag", targetsAreNew ? 0.0f : 1.0f);
    SetTarget(surface);
    BindTexture(0, AdaptedLuminanceLastTexture);
    BindTexture(1, ToneMapTextures[0]);
    // Both sources are single texels read at their centre, so point sampling returns the stored
    // value unchanged.
    SetFilter(0, D3DTEXF_POINT);
    SetFilter(1, D3DTEXF_POINT);
    result = DrawTechnique({0.0f, 0.0f, 1.0f, 1.0f});
    SetFilter(0, D3DTEXF_LINEAR);
    SetFilter(1, D3DTEXF_LINEAR);
    Release(surface);
    return result;
}

HRESULT ZKHighDynamicRange::SceneScaled_To_BrightPass() {
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = BrightPassTexture->GetSurfaceLevel(0, &surface);
    if (FAILED(result))
        return result;
    // Both rectangles leave out a one-texel edge. The scaled scene's own outer row is dropped, and
    // the border of the bright-pass target keeps the black it was cleared to.
    const RECT source = Inset(LevelDesc(ScaledTexture));
    const RECT destination = Inset(LevelDesc(BrightPassTexture));
    CoordRect coords;
    GetTextureCoords(ScaledTexture, &source, BrightPassTexture, &destination, &coords);
    if (!SelectTechnique("BrightPassFilter")) {
        Release(surface);
        return E_FAIL;
    }
    BrightPassTarget->SetActive();
    BindTexture(0, ScaledTexture);
    // Uses the luminance adapted in this frame, so CalculateAdaptation has to run first; its swap
    // decides which texture this pointer names.
    BindTexture(1, AdaptedLuminanceCurTexture);
    // Comes after the target is made active, for the same reason as in DrawPointClamped.
    ZK.Device->SetScissorRect(&destination);
    ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    SetFilter(0, D3DTEXF_POINT);
    SetFilter(1, D3DTEXF_POINT);
    result = DrawTechnique(coords);
    ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    SetFilter(0, D3DTEXF_LINEAR);
    SetFilter(1, D3DTEXF_LINEAR);
    Release(surface);
    return result;
}

HRESULT ZKHighDynamicRange::BrightPass_To_StarSource() {
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = StarSourceTexture->GetSurfaceLevel(0, &surface);
    if (FAILED(result))
        return result;
    const RECT destination = Inset(LevelDesc(StarSourceTexture));
    CoordRect coords;
    // No source rectangle is given, so the whole bright-pass texture is mapped, border included,
    // onto the inside of the star source.
    GetTextureCoords(BrightPassTexture, nullptr, StarSourceTexture, &destination, &coords);
    const D3DSURFACE_DESC bright = LevelDesc(BrightPassTexture);
    D3DXVECTOR2 offsets[MaxSamples] = {};
    D3DXVECTOR4 weights[MaxSamples] = {};
    GetSampleOffsets_GaussBlur5x5(bright.Width, bright.Height, offsets, weights, 1.0f);
    SetOffsets(offsets);
    SetWeights(weights, MaxSamples);
    if (!SelectTechnique("GaussBlur5x5")) {
        Release(surface);
        return E_FAIL;
    }
    SetTarget(surface);
    BindTexture(0, BrightPassTexture);
    result = DrawPointClamped(coords, destination);
    Release(surface);
    return result;
}

HRESULT ZKHighDynamicRange::StarSource_To_BloomSource() {
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = BloomSourceTexture->GetSurfaceLevel(0, &surface);
    if (FAILED(result))
        return result;
    const RECT source = Inset(LevelDesc(StarSourceTexture));
    const RECT destination = Inset(LevelDesc(BloomSourceTexture));
    CoordRect coords;
    GetTextureCoords(StarSourceTexture, &source, BloomSourceTexture, &destination, &coords);
    const D3DSURFACE_DESC bright = LevelDesc(BrightPassTexture);
    D3DXVECTOR2 offsets[MaxSamples] = {};
    // The bright pass and the star source are created with equal sizes, so the texel size taken
    // from the first is valid for sampling the second.
    GetSampleOffsets_DownScale2x2(bright.Width, bright.Height, offsets);
    SetOffsets(offsets);
    if (!SelectTechnique("DownScale2x2")) {
        Release(surface);
        return E_FAIL;
    }
    SetTarget(surface);
    BindTexture(0, StarSourceTexture);
    result = DrawPointClamped(coords, destination);
    Release(surface);
    return result;
}

HRESULT ZKHighDynamicRange::RenderBloom() {
    IDirect3DSurface9* surfaces[NumBlooms] = {};
    HRESULT result = S_OK;
    // Stops at the first failure and leaves the remaining slots null, which the release loops
    // accept.
    for (int i = 0; i < NumBlooms && SUCCEEDED(result); ++i)
        result = BloomTextures[i]->GetSurfaceLevel(0, &surfaces[i]);
    if (FAILED(result)) {
        for (IDirect3DSurface9*& s : surfaces)
            Release(s);
        return result;
    }
    // Cleared before the early return below, so a glare without bloom leaves black here and the
    // final pass adds nothing instead of an old picture.
    ZK.Device->ColorFill(surfaces[0], nullptr, 0);
    if (GlareDef.GlareLuminance <= 0.0f || GlareDef.BloomLuminance <= 0.0f) {
        for (IDirect3DSurface9*& s : surfaces)
            Release(s);
        return S_OK;
    }
    RECT source = Inset(LevelDesc(BloomSourceTexture));
    const RECT destination = Inset(LevelDesc(BloomTextures[2]));
    CoordRect coords;
    // BloomSource and BloomTextures[1] and [2] have the same size, so the insets cancel and the
    // coordinates are 0 to 1. This is why the horizontal pass can reuse both coords and
    // destination.
    GetTextureCoords(BloomSourceTexture, &source, BloomTextures[2], &destination, &coords);
    D3DXVECTOR2 offsets[MaxSamples] = {};
    D3DXVECTOR4 weights[MaxSamples] = {};
    const D3DSURFACE_DESC bloomSource = LevelDesc(BloomSourceTexture);
    GetSampleOffsets_GaussBlur5x5(bloomSource.Width, bloomSource.Height, offsets, weights, 1.0f);
    SetOffsets(offsets);
    SetWeights(weights, MaxSamples);
    if (SelectTechnique("GaussBlur5x5")) {
        SetTarget(surfaces[2]);
        BindTexture(0, BloomSourceTexture);
        ZK.Device->SetScissorRect(&destination);
        ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        SetFilter(0, D3DTEXF_POINT);
        result = DrawTechnique(coords);
        ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    } else
        result = E_FAIL;

    float line[15] = {};
    if (SUCCEEDED(result)) {
        const D3DSURFACE_DESC bloom2 = LevelDesc(BloomTextures[2]);
        // The blur is split into a horizontal and a vertical pass of 15 samples, which equals a 15
        // x 15 kernel at 30 samples instead of 225. Here the line lies along x, in texels of the
        // width.
        GetSampleOffsets_Bloom(bloom2.Width, line, weights, 3.0f, 2.0f);
        // The kernel has 15 entries but SetOffsets copies 16, so the last one is padded with zero
        // and not read from beyond the array.
        for (int i = 0; i < MaxSamples; ++i)
            offsets[i] = {i < 15 ? line[i] : 0.0f, 0.0f};
        SetOffsets(offsets);
        SetWeights(weights, MaxSamples);
        if (SelectTechnique("Bloom")) {
            SetTarget(surfaces[1]);
            BindTexture(0, BloomTextures[2]);
            ZK.Device->SetScissorRect(&destination);
            ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
            SetFilter(0, D3DTEXF_POINT);
            result = DrawTechnique(coords);
            ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        } else
            result = E_FAIL;
    }
    if (SUCCEEDED(result)) {
        const D3DSURFACE_DESC bloom1 = LevelDesc(BloomTextures[1]);
        GetSampleOffsets_Bloom(bloom1.Height, line, weights, 3.0f, 2.0f);
        for (int i = 0; i < MaxSamples; ++i)
            offsets[i] = {0.0f, i < 15 ? line[i] : 0.0f};
        SetOffsets(offsets);
        SetWeights(weights, MaxSamples);
        // The vertical pass also removes the border. The inside of a 172-wide texture, 1/172 to
        // 171/172, fills the 170-wide BloomTextures[0] texel for texel, so no scissor is needed.
        source = Inset(bloom1);
        GetTextureCoords(BloomTextures[1], &source, BloomTextures[0], nullptr, &coords);
        if (SelectTechnique("Bloom")) {
            SetTarget(surfaces[0]);
            BindTexture(0, BloomTextures[1]);
            SetFilter(0, D3DTEXF_POINT);
            result = DrawTechnique(coords);
        } else
            result = E_FAIL;
    }
    SetFilter(0, D3DTEXF_LINEAR);
    for (IDirect3DSurface9*& s : surfaces)
        Release(s);
    return result;
}

HRESULT ZKHighDynamicRange::RenderStar() {
    IDirect3DSurface9* first = nullptr;
    HRESULT result = StarTextures[0]->GetSurfaceLevel(0, &first);
    if (FAILED(result))
        return result;
    // As with the bloom, a glare without a star, or one refused by the checks below, leaves black
    // for the final pass to add.
    ZK.Device->ColorFill(first, nullptr, 0);
    Release(first);
    const ZKStarDefinition& star = GlareDef.StarDef;
    if (GlareDef.GlareLuminance <= 0.0f || GlareDef.StarLuminance <= 0.0f)
        return S_OK;
    // The merge has one technique per line count from 1 to 8, and the colour
    // table has a row per pass for up to 3 passes: other stars draw nothing.
    if (star.LineCount < 1 || star.LineCount > 8)
        return S_OK;
    for (int d = 0; d < star.LineCount; ++d)
        if (star.Lines[d].Passes > 3)
            return S_OK;
    if (!StarWhiteSet) {
        StarWhite = {0.63f, 0.63f, 0.63f, 0.0f};
        StarWhiteSet = true;
    }
    ZK.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    ZK.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    IDirect3DSurface9* surfaces[NumStars] = {};
    for (int i = 0; i < NumStars && SUCCEEDED(result); ++i)
        result = StarTextures[i]->GetSurfaceLevel(0, &surfaces[i]);
    if (FAILED(result)) {
        for (IDirect3DSurface9*& s : surfaces)
            Release(s);
        return result;
    }
    const D3DSURFACE_DESC sourceDesc = LevelDesc(StarSourceTexture);
    const float srcW = static_cast<float>(sourceDesc.Width);
    const float srcH = static_cast<float>(sourceDesc.Height);
    auto lerp = [](const D3DXVECTOR4& a, const D3DXVECTOR4& b, float t) {
        return D3DXVECTOR4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                           a.w + (b.w - a.w) * t);
    };
    // Row 0 is two thirds chromatic and one third white, row 2 is plain white. The glare's
    // ChromaticAberration then scales the tint: at 0 the whole table is StarWhite.
    for (int p = 0; p < 3; ++p) {
        const float ratio = static_cast<float>(p + 1) / 3.0f;
        for (int s = 0; s < 8; ++s) {
            const D3DXVECTOR4 chromatic(ZKStarDefinition::ChromaticAberrationColors[s]);
            const D3DXVECTOR4 c = lerp(chromatic, StarWhite, ratio);
            StarColors[p][s] = lerp(StarWhite, c, GlareDef.ChromaticAberration);
        }
    }
    const float angleOffset = GlareDef.StarInclination + star.Inclination;
    // The fall-off per sample is inversely proportional to the source size, so a streak fades over
    // a similar part of the picture at different resolutions. For a 342 x 194 source the value is
    // about 159.3 / 536 = 0.30.
    const float baseScale = (std::atan(3.14159265f / 8.0f) + 0.1f) * 280.0f / (srcW + srcH) * 1.2f;
    const CoordRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    for (int d = 0; d < star.LineCount && SUCCEEDED(result); ++d) {
        const ZKStarLine& line = star.Lines[d];
        IDirect3DTexture9* source = StarSourceTexture;
        const float angle = angleOffset + line.Inclination;
        // One sample step in texture coordinates, SampleLength texels long. Sine goes to x and
        // cosine to y, so an angle of 0 runs straight down the texture.
        D3DXVECTOR2 step(std::sin(angle) / srcW * line.SampleLength,
                         std::cos(angle) / srcH * line.SampleLength);
        float scale = baseScale;
        // The streak passes must overwrite their targets. The two work targets still hold the
        // previous line's picture, and blending would add it to this one.
        ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        int work = 1;
        for (int p = 0; p < line.Passes && SUCCEEDED(result); ++p) {
            // The last pass goes to the line's own target, 4 to 11 for up to 8 lines; earlier ones
            // alternate between targets 1 and 2. With three passes the route is source, 1, 2, then
            // d + 4, so no pass reads the texture it writes.
            IDirect3DSurface9* destination =
                p == line.Passes - 1 ? surfaces[d + 4] : surfaces[work];
            D3DXVECTOR2 offsets[MaxSamples] = {};
            D3DXVECTOR4 weights[MaxSamples] = {};
            for (int i = 0; i < 8; ++i) {
                const float lum = std::pow(line.Attenuation, scale * static_cast<float>(i));
                // The colour rows are taken in reverse: with three passes the first uses white row
                // 2 and the last uses row 0, the most tinted. The pass factor grows as 0.5, 1.0,
                // 1.5.
                weights[i] = StarColors[line.Passes - 1 - p][i] * lum *
                             (static_cast<float>(p) + 1.0f) * 0.5f;
                offsets[i] = step * static_cast<float>(i);
                // A sample nine tenths of the texture away or more on either axis gets no weight,
                // which matters once the step has been multiplied by 8 or 64.
                if (std::fabs(offsets[i].x) >= 0.9f || std::fabs(offsets[i].y) >= 0.9f) {
                    offsets[i] = {0.0f, 0.0f};
                    weights[i] = {0.0f, 0.0f, 0.0f, 0.0f};
                }
            }
            if (!SelectTechnique("Star")) {
                result = E_FAIL;
                break;
            }
            SetOffsets(offsets);
            SetWeights(weights, 8);
            SetTarget(destination);
            BindTexture(0, source);
            SetFilter(0, D3DTEXF_LINEAR);
            result = DrawTechnique(whole);
            // Eight samples of a result that already covers eight steps reach eight times as far.
            // The offsets are 0 to 7 steps, then 0 to 56, then 0 to 448, so three passes cover 512
            // positions with 24 samples. The fall-off exponent grows by the same factor to keep
            // the decay continuous along the streak.
            step *= 8.0f;
            scale *= 8.0f;
            // Must precede the change of work, because it names the target just written as the
            // next pass's source.
            source = StarTextures[work];
            work = work == 2 ? 1 : work + 1;
        }
    }
    if (SUCCEEDED(result)) {
        D3DXVECTOR4 weights[MaxSamples] = {};
        for (int i = 0; i < star.LineCount; ++i) {
            BindTexture(static_cast<DWORD>(i), StarTextures[i + 4]);
            SetFilter(static_cast<DWORD>(i), D3DTEXF_LINEAR);
            // Equal weights that add up to 1, so the result is the average of the lines: with four
            // lines each counts 0.25.
            const float w = 1.0f / static_cast<float>(star.LineCount);
            weights[i] = {w, w, w, w};
        }
        char name[32];
        // The line count was limited to 1 to 8 above, so the name matches one of the effect's
        // merge techniques and fits the buffer. The technique reads one stage per line, in the
        // order they were bound.
        std::snprintf(name, sizeof name, "MergeTextures_%d", star.LineCount);
        if (SelectTechnique(name)) {
            SetWeights(weights, star.LineCount);
            SetTarget(surfaces[0]);
            result = DrawTechnique(whole);
        } else
            result = E_FAIL;
    }
    for (IDirect3DSurface9*& s : surfaces)
        Release(s);
    return result;
}

} // namespace Zelkor
