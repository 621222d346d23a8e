// Projected shadows: the engine's colours and frame brackets, and each
// shadow's texture, camera, fading and receiver projection. The two render
// methods are in Rendering/Methods/ZK_RenderMethodsShadow.cpp.
#include "Terrain/Shadows/ZK_ProjectedShadow.h"
#include "Terrain/Shadows/ZK_ShadowMap.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

// The render methods take no arguments, so they find their shadow here. GenerateShadow and
// DrawReceivers set it, and it keeps pointing at the last shadow until another takes over or that
// shadow is destroyed.
ZKProjectedShadow* ZKProjectedShadowEngine::Current = nullptr;

namespace {

// The caller's 2D colour between BeginCasters and EndCasters (the engine
// object holds the one projected-shadow engine).
std::uint32_t g_callersDrawingColor = 0;

// Only addresses are compared, so the pointer may belong to a resource that is already deleted.
bool Listed(const ZKResourceList& list, const ZKEngineResource* resource) {
    bool found = false;
    list.Iterate([&](ZKEngineResource* r) { found = found || r == resource; });
    return found;
}

} // namespace

// ---- The engine -----------------------------------------------------------------------

ZKProjectedShadowEngine::ZKProjectedShadowEngine() {
    D3DXMatrixIdentity(&ViewMatrix);
    D3DXMatrixIdentity(&TextureMatrix);
}

ZKProjectedShadowEngine::~ZKProjectedShadowEngine() {
    ForgetSpotlight();
}

void ZKProjectedShadowEngine::ForgetSpotlight() {
    // Shutdown may have deleted them with their lists already.
    if (SpotlightEntity && Listed(ZK.Entities, SpotlightEntity))
        ZK.DeleteResource(SpotlightEntity);
    // The sprite goes after the entity that shows it.
    if (SpotlightSprite && Listed(ZK.Meshes, SpotlightSprite))
        ZK.DeleteResource(SpotlightSprite);
    SpotlightEntity = nullptr;
    SpotlightSprite = nullptr;
}

void ZKProjectedShadowEngine::Initialize() {
    // Stored inverted: the same value as SetShadowColor(128, 128, 128), since 255 - 128 = 127 =
    // 0x7F. The black background adds no darkening on receivers.
    ShadowColor = 0x7F7F7F;
    BackgroundColor = ZKGraphics::MakeColor(0, 0, 0);
    ZK.RegisterRenderMethod(202, &ZKProjectedShadowEngine::ZK_LightFunc_PROJECTED_SHADOW, 0);
    // Turns clip coordinates into texture coordinates: u = 0.5x + 0.5w, v = -0.5y + 0.5w, with w
    // in the third and fourth outputs. For x = 2, y = 2, w = 4 that is 3, 1, 4, 4, and the
    // division by w gives u = 0.75, v = 0.25. The sign of v flips because texture rows run
    // downwards.
    std::fill_n(TextureMatrix.m[0], 16, 0.0f);
    TextureMatrix._11 = 0.5f;
    TextureMatrix._22 = -0.5f;
    TextureMatrix._41 = 0.5f;
    TextureMatrix._42 = 0.5f;
    TextureMatrix._43 = 1.0f;
    TextureMatrix._44 = 1.0f;
}

void ZKProjectedShadowEngine::InitializeSpotlight(const char* fileName) {
    ZK.SetTextureFormat(16);
    auto* material =
        static_cast<ZKMaterial*>(ZK.CreateResource("ProjectedShadow_Spot", ZK_RESOURCE_MATERIAL));
    if (!material)
        return;
    material->SetRenderMethod(40);
    material->SetColor(255, 255, 255);
    material->SetTexture(0, ZK.LoadTexture(fileName));
    material->SetEnvironmentMap(0);
    material->SetAlpha(255);
    // The old pair is dropped only once the new material exists, and before its pointers are
    // overwritten. If the material cannot be created, the earlier spotlight stays in use.
    ForgetSpotlight();
    SpotlightSprite = ZK.AllocSprite(material);
    SpotlightEntity = SpotlightSprite ? ZK.CreateEntity(SpotlightSprite, "spotlight") : nullptr;
}

void ZKProjectedShadowEngine::SetShadowColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Inverted because receivers are multiplied by one minus the texel. Grey 200 is stored as 55,
    // and at full alpha the receiver keeps 1 - 55/255 = 200/255 of its colour.
    ShadowColor = (std::uint32_t(255 - r) << 16) | (std::uint32_t(255 - g) << 8) | (255u - b);
}

void ZKProjectedShadowEngine::SetBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    BackgroundColor = ZKGraphics::MakeColor(255 - r, 255 - g, 255 - b);
}

void ZKProjectedShadowEngine::GetViewMatrix() {
    // SetProjectionMatrix inverts this copy to get from the viewer's space back to the world. Take
    // it while the viewer's camera is active, not a shadow's, and before DrawReceivers.
    ViewMatrix = ZK.ViewMatrix;
}

void ZKProjectedShadowEngine::BeginCasters() {
    SavedCamera = ZK.CurrentCamera;
    SavedViewport = ZK.CurrentViewport;
    ZK.SceneLights.Clear();
    // One save serves the whole bracket: GenerateShadow restores from it after each shadow it
    // draws, and EndCasters does so once more.
    ZK.SaveRenderMethods();
    // The 2D colour is also what every viewport is cleared with: the caller
    // gets its own back in EndCasters.
    g_callersDrawingColor = ZK.Graphics.Color;
    ZK.Graphics.SetColor(BackgroundColor);
    // Null means that no shadow has drawn yet in this bracket; the first one that does saves the
    // back buffer.
    CurrentTarget = nullptr;
    // Kept for fading, which must measure from the viewer after the shadows' own cameras have
    // become active.
    if (ZK.CurrentCamera)
        CameraPosition = ZK.CurrentCamera->Position;
}

void ZKProjectedShadowEngine::EndCasters() {
    if (SavedCamera)
        SavedCamera->SetActive();
    if (SavedViewport)
        SavedViewport->SetActive();
    ZK.SetRenderState(D3DRS_AMBIENT, 0);
    ZK.RestoreRenderMethods();
    ZK.SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Still null when no shadow drew, for instance when all had faded out; the back buffer was
    // then never replaced.
    if (CurrentTarget)
        CurrentTarget->RestoreBackBuffer();
    CurrentTarget = nullptr;
    ZK.Graphics.SetColor(g_callersDrawingColor);
}

void ZKProjectedShadowEngine::BeginReceivers() {
    ZK.SaveRenderMethods();
    ZK.ChangeRenderMethods(&ZKProjectedShadowEngine::ZK_LightFunc_PROJECTED_SHADOW);
}

void ZKProjectedShadowEngine::EndReceivers() {
    ZK.RestoreRenderMethods();
}

// ---- One shadow -----------------------------------------------------------------------

ZKProjectedShadow::ZKProjectedShadow() {
    D3DXMatrixIdentity(&ViewMatrix);
    D3DXMatrixIdentity(&ProjectionMatrix);
}

ZKProjectedShadow::~ZKProjectedShadow() {
    if (Camera && Listed(ZK.Cameras, Camera)) {
        // The engine must not be left with a current camera that is about to be deleted.
        if (ZK.CurrentCamera == Camera)
            ZK.CurrentCamera = nullptr;
        ZK.DeleteResource(Camera);
    }
    Camera = nullptr;
    // The target deletes its texture resource, unless Shutdown already has.
    if (Target && Target->Texture && !Listed(ZK.Textures, Target->Texture))
        Target->Texture = nullptr;
    delete Target;
    if (ZKProjectedShadowEngine::Current == this)
        ZKProjectedShadowEngine::Current = nullptr;
    Texture = nullptr;
    Target = nullptr;
    Entity = nullptr;
    Position = nullptr;
}

void ZKProjectedShadow::Initialize(long width, long height) {
    Width = static_cast<std::int32_t>(width);
    Height = static_cast<std::int32_t>(height);
    // A repeated call replaces the target, and Texture must then be taken again, as it belongs to
    // the target.
    delete Target;
    Target = new ZKRenderTarget(0, Width, Height, "RTBuffer", D3DFMT_R5G6B5, 0);
    Texture = Target->Texture;
    Camera = static_cast<ZKCamera*>(ZK.CreateResource("ProjectedShadowCamera", ZK_RESOURCE_CAMERA));
    if (Camera) {
        Camera->SetPosition(D3DXVECTOR3(0, 20, 0));
        Camera->SetTarget(D3DXVECTOR3(0, 0, 0));
        Camera->SetMode(1);
        Camera->SetNearClip(1);
        Camera->SetFarClip(65535);
        Camera->SetFieldOfView(1.5707964f);
        Camera->SetAspectRatio(1);
    }
    Alpha = 0xFFFFFFFF;
    // This must describe the same lens as the camera above, 90 degrees with planes at 1 and 65535.
    // The caster is drawn through the camera but projected onto receivers through this matrix, so
    // a difference would shift or scale the shadow.
    SetAdjustedProjectionMatrix(&ProjectionMatrix, 1.57075f, 1, 1, 65535, 0, 0,
                                static_cast<float>(Width), static_cast<float>(Height));
    FadeNear = 0;
    FadeEnabled = 0;
    FadeFar = 65535;
}

void ZKProjectedShadow::SetCamera(D3DXVECTOR3 position, D3DXVECTOR3 target) {
    CameraPosition = position;
    CameraTarget = target;
    if (Camera) {
        Camera->SetPosition(position);
        Camera->SetTarget(target);
    }
}

void ZKProjectedShadow::SetFadeDistances(float nearDistance, float farDistance) {
    FadeEnabled = 1;
    FadeNear = nearDistance;
    FadeFar = farDistance;
    // An empty or reversed range gives 0 and avoids dividing by zero; the shadow then disappears
    // abruptly past FadeFar. Distances of 100 and 300 give 1/200 = 0.005.
    FadeScale = farDistance - nearDistance > 0 ? 1.0f / (farDistance - nearDistance) : 0.0f;
}

float ZKProjectedShadow::GetDistanceFromCamera() const {
    // Without a position the distance is 0. Otherwise it is measured from where the viewer stood
    // at BeginCasters.
    return Position ? ZK.Math.Distance3D(*Position, ZK.ProjectedShadows.CameraPosition) : 0.0f;
}

void ZKProjectedShadow::AdjustFading() {
    if (!FadeEnabled)
        return;
    Distance = GetDistanceFromCamera();
    float f;
    // Rounding in the product could push the fraction just above 1, and the byte below would then
    // come from a negative number; hence the limit.
    if (Distance > FadeFar)
        f = 1.0f;
    else if (Distance <= FadeNear)
        f = 0.0f;
    else
        f = std::min(1.0f, (Distance - FadeNear) * FadeScale);
    // The multiplication repeats the byte in all four channels. With fading from 100 to 300 and a
    // distance of 250, f is 0.75, the byte is 63 (0x3F) and Alpha becomes 0x3F3F3F3F. While fading
    // is on, this replaces what SetAlpha stored.
    const auto byte = static_cast<std::uint32_t>((1.0f - f) * 255.0f);
    Alpha = byte * 0x01010101u;
}

// Call between BeginCasters and EndCasters, which supply the clear colour, the viewer's position
// and the saved methods and put the back buffer back.
void ZKProjectedShadow::GenerateShadow() {
    ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    ZKProjectedShadowEngine::Current = this;
    // The position is read through the caller's pointer each time, so it must stay valid. The
    // camera stands one light vector behind it: position (10, 0, 0) and light (30, -50, 0) put it
    // at (-20, 50, 0). Fading comes next because FadedOut tests the distance it stores.
    if (Position) {
        SetCamera(*Position - LightVector, *Position);
        AdjustFading();
    }
    if (FadedOut() || !Target || !Camera)
        return;
    if (!engine.CurrentTarget) {
        Target->SaveBackBuffer();
        engine.CurrentTarget = Target;
    }
    Target->SetActive();
    Camera->SetActive();
    Target->Viewport.Clear();
    ZK.ChangeRenderMethods(&ZKProjectedShadowEngine::ZK_LightFunc_PROJECTED_SHADOW_GREYSCALE);
    // The caster method skips its states after id 5, which the Gouraud method
    // records as well: whatever drew last must not stand in for them.
    ZK.LastRenderMethod = -1;
    if (engine.CasterCallback)
        engine.CasterCallback(this);
    if (Entity) {
        // The caster is already drawn; now the camera slides, with the same direction, until it
        // looks at the ground below its target. A target of (10, 30, 5) with ground height 0
        // becomes (10, 0, 5). The second SetActive is needed so that the view recorded below is
        // the moved one.
        const D3DXVECTOR3 ground(Camera->Target.x, GroundHeight, Camera->Target.z);
        SetCamera(ground - LightVector, ground);
        Camera->SetActive();
    }
    ViewMatrix = ZK.ViewMatrix;
    ZK.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ZK.SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    ZK.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    ZK.SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    ZK.RenderAlphaPolys();
    ZK.RestoreRenderMethods();
    // Laid over the whole texture one unit beyond the near plane, after the normal render methods
    // are back, so it shows its own material and not the flat shadow colour.
    if (engine.SpotlightEntity) {
        engine.SpotlightEntity->ShowOverlay(0, 0, Width, Height, Camera->NearClip + 1.0f);
        ZK.RenderAlphaPolys();
    }
}

void ZKProjectedShadow::DrawReceivers() {
    // Uses the distance stored by GenerateShadow, so a shadow skipped there is skipped here too
    // and its old texture is not projected.
    if (FadedOut())
        return;
    SetProjectionMatrix();
    ZKProjectedShadowEngine::Current = this;
    if (ZK.ProjectedShadows.ReceiverCallback)
        ZK.ProjectedShadows.ReceiverCallback(this);
}

HRESULT ZKProjectedShadow::SetProjectionMatrix() {
    const ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    D3DXMATRIX inverseView, m;
    // Row vectors multiply from the left, so the product reads in order: viewer space to world,
    // world to the shadow camera's view, then its projection, then texture coordinates. It
    // therefore expects positions in the viewer's camera space as input.
    ZK.MatrixInvert(&engine.ViewMatrix, &inverseView);
    D3DXMatrixMultiply(&m, &inverseView, &ViewMatrix);
    D3DXMatrixMultiply(&m, &m, &ProjectionMatrix);
    D3DXMatrixMultiply(&m, &m, &engine.TextureMatrix);
    if (!ZK.Device || FAILED(ZK.Device->SetTransform(D3DTS_TEXTURE0, &m)))
        return E_FAIL;
    return D3D_OK;
}

// The projection is the shadow map's own.
HRESULT ZKProjectedShadow::SetAdjustedProjectionMatrix(D3DXMATRIX* out, float fov, float aspect,
                                                       float nearPlane, float farPlane, float dx,
                                                       float dy, float width, float height) {
    return ZKShadowMap::SetAdjustedProjectionMatrix(out, fov, aspect, nearPlane, farPlane, dx, dy,
                                                    width, height);
}

void ZKProjectedShadow::SetFrustumMatrix(D3DXMATRIX* out, float left, float right, float top,
                                         float bottom, float nearPlane, float farPlane) {
    ZKShadowMap::SetFrustumMatrix(out, left, right, top, bottom, nearPlane, farPlane);
}

} // namespace Zelkor
