// ZKHighDynamicRange: the object's life cycle (Initialize, Free, the glare) and
// the frame (BeginFrame redirects the scene into "RT_Main", EndFrame runs the
// passes and the final tone-mapping pass into the back buffer).
#include "HDR/ZK_HDR.h"

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "HDR/ZK_CompiledEffect.h"
#include "Rendering/Textures/ZK_Texture.h"

#include <string>

namespace Zelkor {

// On any failure Effect ends up null, which BeginFrame and EndFrame test before doing anything.
// Without a device the call returns at once and changes nothing.
void ZKHighDynamicRange::Initialize(ZKViewport* viewport) {
    if (!ZK.Device)
        return;
    if (Effect) { // a second Initialize starts again from nothing
        ZK.DeleteResource(Effect);
        Effect = nullptr;
    }
    ID3DXBuffer* errors = nullptr;
    HRESULT result = D3D_OK;
    Effect =
        ZKCompiledEffect::FromMemory("HDREffect", EffectText, EffectTextLength, &errors, &result);
    if (!Effect) {
        const std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        ZK.MessageBoxA(ZK.WindowHandle, text.c_str(), "HDR effect error",
                       MB_OK | MB_SYSTEMMODAL | MB_SETFOREGROUND);
        if (errors)
            errors->Release();
        // A null effect can come with a success code, so E_FAIL stands in to keep the reported
        // error a real failure.
        ZK.FatalError(ZK.GetErrorString(FAILED(result) ? result : E_FAIL), "Initialize HDR");
        return;
    }
    if (errors)
        errors->Release();
    Viewport = viewport;
    if (!MakeRenderTargets()) {
        // Without its targets the object stays uninitialised and the frame
        // stays on the back buffer.
        ZK.DeleteResource(Effect);
        Effect = nullptr;
        ZK.LogMessage(0, "HDR: the render targets cannot be made");
        return;
    }
    // The description starts zeroed, so a missing back buffer is recorded as size 0 by 0 with a
    // null surface. Render compares these three values with the current ones to notice a changed
    // display mode or device.
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* back = ZK.BackBufferRenderTarget.Surface.Surface;
    if (back)
        back->GetDesc(&desc);
    BackBufferWidth = desc.Width;
    BackBufferHeight = desc.Height;
    BackBufferSurface = back;
}

void ZKHighDynamicRange::SetGlareType(ZK_HDRGlareType type) {
    // An unknown type is ignored and the current glare stays in force.
    if (type < 0 || type >= ZKGlareDefinition::LibrarySize)
        return;
    ZKGlareDefinition::InitializeStaticLibrary();
    GlareType = type;
    // Copies the whole entry, star lines included, so changes to GlareDef do not reach the shared
    // table.
    GlareDef = ZKGlareDefinition::StaticLibrary[type];
}

void ZKHighDynamicRange::Free() {
    FreeRenderTargets();
    if (Effect) {
        ZK.DeleteResource(Effect);
        Effect = nullptr;
    }
    BackBufferWidth = BackBufferHeight = 0;
    BackBufferSurface = nullptr;
}

void ZKHighDynamicRange::BeginFrame() {
    if (!IsInitialized() || !Effect)
        return;
    // The back buffer has to be saved before the main target replaces it, because Render later
    // restores it for the final pass.
    MainTarget->SaveBackBuffer();
    MainTarget->SetActive();
    MainTarget->Viewport.SetActive();
    MainTarget->Viewport.Clear();
    ID3DXEffect* effect = Effect->Effect;
    effect->SetBool("EnableToneMap", EnableToneMap != 0);
    effect->SetBool("EnableBlueShift", EnableBlueShift != 0);
    effect->SetBool("EnableManualExposure", EnableManualExposure != 0);
}

void ZKHighDynamicRange::EndFrame() {
    if (!IsInitialized() || !Effect)
        return;
    ZK.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    ZK.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Render();
    ZK.SetRenderState(D3DRS_SPECULARENABLE, TRUE);
}

// Runs the passes in dependency order: the scene is scaled down, luminance is measured and
// adapted, then the bright pass feeds the star source, which feeds the bloom source. The last pass
// combines the scene, bloom, star and adapted luminance in the back buffer.
void ZKHighDynamicRange::Render() {
    ID3DXEffect* effect = Effect->Effect;
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* back = ZK.BackBufferRenderTarget.Surface.Surface;
    if (back)
        back->GetDesc(&desc);
    bool targetsAreNew = false;
    // The surface pointer is compared as well as the size, since a recreated back buffer can have
    // the same dimensions as the old one.
    if (desc.Width == BackBufferWidth && desc.Height == BackBufferHeight &&
        back == BackBufferSurface) {
        GetRenderTargetPointers();
    } else {
        // A new display mode or device: the scene already drawn into the old
        // "RT_Main" is lost with it, but the back buffer must be current again
        // before the rebuild.
        MainTarget->RestoreBackBuffer();
        if (!MakeRenderTargets()) {
            ZK.LogMessage(0, "HDR: the render targets cannot be made");
            // The stored size and surface are still the old ones here, so the next call that
            // reaches this comparison tries the rebuild again.
            return;
        }
        BackBufferWidth = desc.Width;
        BackBufferHeight = desc.Height;
        BackBufferSurface = back;
        GetRenderTargetPointers();
        // New render targets have undefined contents, and adaptation would otherwise start from
        // whatever they happen to hold.
        ClearTexture(AdaptedLuminanceCurTexture);
        ClearTexture(AdaptedLuminanceLastTexture);
        targetsAreNew = true;
        // Saves the back buffer again after the rebuild, so that the restore before the final pass
        // has the current surface to return to.
        MainTarget->SaveBackBuffer();
    }
    // Clears these intermediates so that nothing from the previous frame remains where a pass does
    // not draw.
    for (IDirect3DTexture9* texture : {BloomSourceTexture, BrightPassTexture, StarSourceTexture,
                                       BloomTextures[0], BloomTextures[1], BloomTextures[2]})
        ClearTexture(texture);
    ZK.SetDefaultRenderState();
    AdaptationPending = 1;
    Scene_To_SceneScaled();
    if (AutoLuminance)
        MeasureLuminance();
    // The flag was raised before the scaling pass. If it is still set here, adaptation runs now,
    // also when AutoLuminance is off and no measurement was made.
    if (AdaptationPending) {
        AdaptationPending = 0;
        CalculateAdaptation(targetsAreNew);
    }
    SceneScaled_To_BrightPass();
    BrightPass_To_StarSource();
    StarSource_To_BloomSource();
    RenderBloom();
    RenderStar();

    SelectTechnique("FinalScenePass");
    effect->SetFloat("g_fMiddleGray", MiddleGray);
    effect->SetFloat("g_fManualExposure", ManualExposure);
    // The restore comes before the viewport calls because Direct3D 9 resets the viewport to the
    // full surface whenever a render target is set.
    MainTarget->RestoreBackBuffer();
    if (Viewport) {
        Viewport->SetActive();
        Viewport->Clear();
    }
    BindTexture(0, MainTexture);
    BindTexture(1, BloomTextures[0]);
    BindTexture(2, StarTextures[0]);
    BindTexture(3, AdaptedLuminanceCurTexture);
    SetFilter(0, D3DTEXF_POINT);
    SetFilter(1, D3DTEXF_LINEAR);
    SetFilter(2, D3DTEXF_LINEAR);
    SetFilter(3, D3DTEXF_POINT);
    DrawTechnique({0.0f, 0.0f, 1.0f, 1.0f});
    // Blending stays disabled, so these factors have no effect until later drawing turns it on.
    ZK.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    ZK.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Returns the two samplers that the final pass switched to point filtering to linear; samplers
    // 1 and 2 are linear already.
    SetFilter(0, D3DTEXF_LINEAR);
    SetFilter(3, D3DTEXF_LINEAR);
}

} // namespace Zelkor
