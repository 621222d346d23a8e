// ZKShadowMapEngine: loading the effect and the map, rendering the casters from
// the light into it, switching render targets, the technique selectors and the
// debug display of the map in the top-left quarter of the screen.
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Textures/ZK_Texture.h"

#include <cstring>

namespace Zelkor {

const char ZKShadowMapEngine::ShowShadowMapText[] = "ps.2.0\r\n"
                                                    "dcl t0.xy\r\n"
                                                    "dcl_2d s0\r\n"
                                                    "// Sample shadow map\r\n"
                                                    "texld r0, t0, s0\r\n"
                                                    "// Output shadow map\r\n"
                                                    "mov r0, r0.x\r\n"
                                                    "mov oC0, r0\r\n";

namespace {

// Positions are already in screen pixels, with rhw 1. The field order must match kQuadFvf, and the
// struct's size is the stream stride.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

} // namespace

// D3DXMATRIX's default constructor leaves its values unset, so the matrices start as identity
// here. The 90 degrees match the initial FOVValue.
ZKShadowMapEngine::ZKShadowMapEngine() {
    FOVRadians = ZK.Math.Deg2Rad(90.0f);
    D3DXMatrixIdentity(&CameraView);
    D3DXMatrixIdentity(&CameraProjection);
    D3DXMatrixIdentity(&LightView);
    D3DXMatrixIdentity(&LightProjection);
    D3DXMatrixIdentity(&ShadowMatrix);
    D3DXMatrixIdentity(&TextureAdjustment);
}

// Only the split array, the quad and the saved surfaces are let go here; Effect, RenderTarget and
// DebugShader are left alone.
ZKShadowMapEngine::~ZKShadowMapEngine() {
    delete[] SplitDistances;
    SplitDistances = nullptr;
    if (VertexBuffer) {
        VertexBuffer->Release();
        VertexBuffer = nullptr;
    }
    SavedDepthSurface.Release();
    SavedColorSurface.Release();
}

void ZKShadowMapEngine::Initialize(const char* effectFile, long width, long height,
                                   int forceColorTarget) {
    // Stays false until the last line, so an early exit leaves the rendering and display calls
    // doing nothing.
    Enabled = false;
    Effect = ZK.LoadMaterialEffect(effectFile, 0);
    EffectInterface = Effect ? Effect->D3DEffect : nullptr;
    ZBias = -250.0f;
    MapWidth = static_cast<std::int32_t>(width);
    MapHeight = static_cast<std::int32_t>(height);
    const float o = 0.5f - 0.5f / static_cast<float>(MapWidth);
    // Takes clip coordinates to texture coordinates: x and y are halved and moved by o, and y is
    // flipped because v grows downwards. Depth passes unchanged.
    TextureAdjustment = D3DXMATRIX(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   1.0f, 0.0f, o, o, 0.0f, 1.0f);
    // A nonzero forceColorTarget picks the colour map even where hardware shadow maps exist. This
    // flag then decides which texture is sampled and which techniques are chosen.
    HardwareMap = forceColorTarget == 0 && ZK.Caps.GetShadowMapSupport();
    // An index outside the driver table falls back to entry 0.
    const int driver =
        ZK.CurrentDriver >= 0 && ZK.CurrentDriver < ZKEngine::MaxDrivers ? ZK.CurrentDriver : 0;
    SlopeBiasSupported = HardwareMap && (ZK.Drivers[driver].Caps.RasterCaps &
                                         D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS) != 0;
    MapViewport.Open(0, 0, MapWidth - 1, MapHeight - 1);
    RenderTarget = HardwareMap ? ZK.CreateShadowMapTexture(MapWidth, MapHeight, "shadowmap")
                               : ZK.CreateShadowMapPSTexture(MapWidth, MapHeight, "shadowmap");
    if (!RenderTarget) {
        ZK.FatalError("Device does not support rendering to texture.", " ");
        return;
    }
    // The debug display's shader and quad are made for the colour map alone; with a hardware map
    // VertexBuffer stays null and DisplayEndResult returns at once.
    if (!HardwareMap) {
        Make_ShowShadowMapPS();
        MakeVertexBuffers();
    }
    // Without its effect the map cannot be drawn (the load has told the user).
    Enabled = EffectInterface != nullptr && RenderTarget->D3DTexture != nullptr;
}

// The one value is used in two ways: RenderShadowMap takes it as the box's half-extent, so 90
// gives a box 180 units wide, while FOVRadians holds it as an angle.
void ZKShadowMapEngine::SetFOV(float value) {
    FOVValue = value;
    FOVRadians = ZK.Math.Deg2Rad(value);
}

void ZKShadowMapEngine::SetAmbient(ZKColor color) {
    Ambient.x = color.r;
    Ambient.y = color.g;
    Ambient.z = color.b;
}

// With a hardware map the depth texture itself is sampled; otherwise the depths were written into
// the colour texture. Null until a render target exists.
IDirect3DTexture9* ZKShadowMapEngine::GetDepthTexture() const {
    if (!RenderTarget)
        return nullptr;
    return HardwareMap ? RenderTarget->DepthTexture : RenderTarget->D3DTexture;
}

void ZKShadowMapEngine::RenderShadowMap() {
    if (!Enabled)
        return;
    // The light must not look straight up or down, or this vector would lie along its view line.
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&LightView, &LightPosition, &LightTarget, &up);
    D3DXMatrixOrthoOffCenterLH(&LightProjection, -FOVValue, FOVValue, -FOVValue, FOVValue,
                               LightNear, LightFar);
    // Has to come before MapViewport is activated: it remembers the current viewport for the way
    // back, and setting a render target resets the device's viewport.
    EnableRendering();
    MapViewport.Open(0, 0, MapWidth - 1, MapHeight - 1);
    MapViewport.SetActive();
    // The whole map, border included, is cleared to white and to the farthest depth. In a map 1024
    // wide the casters then reach columns 2 to 1021, so the outer two on each side keep the far
    // value.
    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    // Casters are drawn inside a 2-pixel border that keeps the cleared values.
    MapViewport.Open(2, 2, MapWidth - 3, MapHeight - 3);
    MapViewport.SetActive();
    // Kept by value, since the calls below replace the engine's transforms. The camera's planes
    // are recalculated from the light's matrices too, so culling in the caster callback follows
    // the light instead of the viewer.
    const D3DXMATRIX savedView = ZK.ViewMatrix;
    const D3DXMATRIX savedProjection = ZK.ProjectionMatrix;
    ZK.SetViewTransform(&LightView);
    ZK.SetProjectionTransform(&LightProjection);
    if (ZK.CurrentCamera)
        ZK.CurrentCamera->CalculatePlanes(1, &LightView, &LightProjection);
    if (CasterCallback)
        CasterCallback(0);
    DisableRendering();
    D3DXMATRIX lightViewProjection;
    D3DXMatrixMultiply(&lightViewProjection, &LightView, &LightProjection);
    // World to light view, to clip space, to texture coordinates; receivers use this matrix until
    // the next map is drawn.
    D3DXMatrixMultiply(&ShadowMatrix, &lightViewProjection, &TextureAdjustment);
    ZK.SetViewTransform(&savedView);
    ZK.SetProjectionTransform(&savedProjection);
    // Reads the engine's matrices, so it must follow the two restoring calls above.
    if (ZK.CurrentCamera)
        ZK.CurrentCamera->CalculatePlanes(1, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
}

void ZKShadowMapEngine::EnableRendering() {
    if (!Enabled)
        return;
    // Only the pointer is kept, so the viewport object has to outlive the pass.
    SavedViewport = ZK.CurrentViewport;
    // Both Get calls below add a reference; dropping older ones first keeps a repeated call from
    // leaking surfaces.
    SavedDepthSurface.Release();
    SavedColorSurface.Release();
    ZK.Device->GetDepthStencilSurface(&SavedDepthSurface.Surface);
    ZK.Device->GetRenderTarget(0, &SavedColorSurface.Surface);
    IDirect3DSurface9* color = nullptr;
    RenderTarget->D3DTexture->GetSurfaceLevel(0, &color);
    IDirect3DSurface9* depth = nullptr;
    if (HardwareMap) {
        if (RenderTarget->DepthTexture)
            RenderTarget->DepthTexture->GetSurfaceLevel(0, &depth);
    } else {
        // This surface is borrowed from the render target, whereas GetSurfaceLevel adds a
        // reference. That is why the release at the end covers depth for hardware maps only; the
        // device holds its own references to what is bound.
        depth = RenderTarget->DepthSurface.Surface;
    }
    HRESULT result = ZK.Device->SetRenderTarget(0, color);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set render target");
    result = ZK.Device->SetDepthStencilSurface(depth);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set ZBuffer");
    if (color)
        color->Release();
    if (HardwareMap && depth)
        depth->Release();
}

void ZKShadowMapEngine::DisableRendering() {
    if (!Enabled)
        return;
    // Undoes EnableRendering and relies on the surfaces saved there, so the two calls must be
    // paired.
    if (SavedViewport)
        SavedViewport->SetActive();
    HRESULT result = ZK.Device->SetRenderTarget(0, SavedColorSurface.Surface);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set render target");
    result = ZK.Device->SetDepthStencilSurface(SavedDepthSurface.Surface);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set ZBuffer");
    // Setting the target reset the device viewport: the remembered one again.
    if (SavedViewport)
        SavedViewport->SetActive();
    // References still held on the back buffer or the depth buffer would make a later device reset
    // fail.
    SavedDepthSurface.Release();
    SavedColorSurface.Release();
}

void ZKShadowMapEngine::Make_ShowShadowMapPS() {
    auto* shader =
        static_cast<ZKPixelShader*>(ZK.CreateResource("PS_SHOWSHADOWMAP", ZK_RESOURCE_PIXELSHADER));
    if (!shader)
        return;
    shader->Profile = 4; // pixel shader 2.0
    shader->Language = ZKPixelShader::Assembly;
    // sizeof counts the closing zero, so the copy below stays a terminated string.
    shader->CodeLength = static_cast<std::int32_t>(sizeof ShowShadowMapText);
    shader->Code = static_cast<char*>(ZK.malloc(sizeof ShowShadowMapText));
    if (shader->Code)
        std::memcpy(shader->Code, ShowShadowMapText, sizeof ShowShadowMapText);
    shader->Initialize();
    // If the resource could not be created, DebugShader stays null and the display falls back to
    // the fixed-function stages.
    DebugShader = shader;
}

void ZKShadowMapEngine::MakeVertexBuffers() {
    if (!ZK.Device)
        return;
    if (VertexBuffer) {
        VertexBuffer->Release();
        VertexBuffer = nullptr;
    }
    // Managed memory lets the quad survive a device reset without being filled again.
    if (FAILED(ZK.Device->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadFvf,
                                             D3DPOOL_MANAGED, &VertexBuffer, nullptr)))
        return;
    CreateFullVB();
}

void ZKShadowMapEngine::CreateFullVB() {
    if (!VertexBuffer)
        return;
    // The size is read once, so the quad must be refilled when the viewport changes. With no
    // viewport it collapses to nothing.
    const float w = ZK.CurrentViewport ? ZK.CurrentViewport->Width : 0.0f;
    const float h = ZK.CurrentViewport ? ZK.CurrentViewport->Height : 0.0f;
    // Strip order: bottom left, top left, bottom right, top right. A 1024 by 768 viewport gives a
    // quad of 512 by 384 pixels.
    const QuadVertex quad[4] = {{0.0f, h / 2, 0.5f, 1.0f, 0.0f, 1.0f},
                                {0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f},
                                {w / 2, h / 2, 0.5f, 1.0f, 1.0f, 1.0f},
                                {w / 2, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f}};
    void* data = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, &data, 0)) || !data)
        return;
    std::memcpy(data, quad, sizeof quad);
    VertexBuffer->Unlock();
}

void ZKShadowMapEngine::DisplayEndResult() {
    if (!Enabled || !VertexBuffer || !ZK.Device)
        return;
    IDirect3DTexture9* map = GetDepthTexture();
    // BoundTextures mirrors what the device has on each stage, so the bind is skipped when the map
    // is already there.
    if (ZK.BoundTextures[0] != map) {
        ZK.BoundTextures[0] = map;
        ZK.Device->SetTexture(0, map);
    }
    ZK.Device->SetPixelShader(DebugShader ? DebugShader->Shader : nullptr);
    ZK.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    ZK.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ZK.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ZK.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ZK.Config.Trilinear = 0;
    ZK.TexFilterMode(0, 0);
    ZK.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
    ZK.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ZK.SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Depth testing is off so that the quad covers the scene. Only the depth states are put back
    // after the draw; lighting, blending and shading stay as set here, and later draws must set
    // their own.
    ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ZK.Device->SetStreamSource(0, VertexBuffer, 0, sizeof(QuadVertex));
    ZK.Device->SetFVF(kQuadFvf);
    ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ZK.Config.Trilinear = 0;
    ZK.TexFilterMode(1, 1);
    ZK.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ZK.SetRenderState(D3DRS_ZENABLE, TRUE);
    // The debug shader is not left on the device for the next draw.
    ZK.Device->SetPixelShader(nullptr);
    // The record and the device are cleared together; otherwise the next bind of this map would be
    // skipped.
    ZK.BoundTextures[0] = nullptr;
    ZK.Device->SetTexture(0, nullptr);
}

// ---- Technique selectors ---------------------------------------------------------------

void ZKShadowMapEngine::SelectTechnique(const char* name) {
    if (EffectInterface)
        EffectInterface->SetTechnique(EffectInterface->GetTechniqueByName(name));
}

void ZKShadowMapEngine::StartTechnique_MeshShadow() {
    // Initialize grants slope bias only along with a hardware map, but both flags are public, so
    // both are tested. The tween and skin casters choose in the same way.
    SelectTechnique(SlopeBiasSupported && HardwareMap ? "RenderShadowMapSSDB" : "RenderShadowMap");
}

void ZKShadowMapEngine::StartTechnique_TweenShadow() {
    SelectTechnique(SlopeBiasSupported && HardwareMap ? "TweenRenderShadowMapSSDB"
                                                      : "TweenRenderShadowMap");
}

void ZKShadowMapEngine::StartTechnique_SkinShadow() {
    SelectTechnique(SlopeBiasSupported && HardwareMap ? "SkinRenderShadowMapSSDB"
                                                      : "SkinRenderShadowMap");
}

void ZKShadowMapEngine::StartTechnique_MeshRender() {
    // Receivers depend on the kind of map alone, because the technique must read what the casters
    // wrote; slope bias matters only while the map is drawn.
    SelectTechnique(HardwareMap ? "ShadowedHWDS_1Tex" : "Shadowed_1Tex");
}

void ZKShadowMapEngine::StartTechnique_TweenRender() {
    SelectTechnique(HardwareMap ? "TweenShadowedHWDS_1Tex" : "TweenShadowed_1Tex");
}

void ZKShadowMapEngine::StartTechnique_SkinRender() {
    SelectTechnique(HardwareMap ? "SkinShadowedHWDS_1Tex" : "SkinShadowed_1Tex");
}

void ZKShadowMapEngine::StartTechnique_TerrainRender() {
    SelectTechnique(HardwareMap ? "ShadowedHWDS_NoTex" : "Shadowed_NoTex");
}

} // namespace Zelkor
