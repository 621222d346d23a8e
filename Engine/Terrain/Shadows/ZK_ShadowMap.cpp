// ZKShadowMap: set-up, the caster pass into the depth texture, the receiver
// pass and the texture transforms that carry the receivers' camera-space
// positions into the map. The render methods are in
// Rendering/Methods/ZK_RenderMethodsShadow.cpp.
#include "Terrain/Shadows/ZK_ShadowMap.h"

#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

// The render methods are static and have no object, so they find their map here. Render and
// DrawShadowPass set it before installing a method, and the destructor clears it if it still names
// the dying map.
ZKShadowMap* ZKShadowMap::Current = nullptr;
D3DMATERIAL9 ZKShadowMap::Material = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

namespace {

// Shutdown empties the object and entity lists before the shadow maps: a
// resource no longer listed has already been deleted.
bool Listed(const ZKResourceList& list, const ZKEngineResource* resource) {
    // Compares addresses without reading through the pointer, so it can be asked about a resource
    // that has already been deleted.
    bool found = false;
    list.Iterate([&](ZKEngineResource* r) { found = found || r == resource; });
    return found;
}

} // namespace

// D3DXMATRIX does not initialise itself, so the matrices start as identity.
ZKShadowMap::ZKShadowMap() {
    D3DXMatrixIdentity(&LightView);
    D3DXMatrixIdentity(&SavedCameraView);
    D3DXMatrixIdentity(&ViewMatrix);
    D3DXMatrixIdentity(&ProjectionMatrix);
    D3DXMatrixIdentity(&LightViewProjection);
    D3DXMatrixIdentity(&CameraToLight);
    D3DXMatrixIdentity(&ShadowTextureMatrix);
}

ZKShadowMap::~ZKShadowMap() {
    // The entity was created from the sprite, so it goes first.
    if (SpotlightEntity && Listed(ZK.Entities, SpotlightEntity))
        ZK.DeleteResource(SpotlightEntity);
    if (SpotlightSprite && Listed(ZK.Meshes, SpotlightSprite))
        ZK.DeleteResource(SpotlightSprite);
    // The light camera was made here, never listed: deleted here.
    if (ZK.CurrentCamera == LightCamera)
        ZK.CurrentCamera = nullptr;
    delete LightCamera;
    SavedDepthSurface.Release();
    if (Current == this)
        Current = nullptr;
}

// Resets the colour, depth bias and field of view, so SetColor, SetZBias and SetFOV take effect
// only when called afterwards. A null or empty texture name means no spotlight.
void ZKShadowMap::Initialize(long width, long height, const char* spotlightTexture) {
    Color = ZKColor{0, 0, 0, Color.a};
    PackedColor = 0xFF000000u;
    ZBias = -250.0f;
    MapWidth = static_cast<std::int32_t>(width);
    MapHeight = static_cast<std::int32_t>(height);
    if (spotlightTexture && *spotlightTexture) {
        SpotlightTextureName = spotlightTexture;
        InitializeSpotlightMaterial();
    }
    MapViewport.Open(0, 0, MapWidth - 1, MapHeight - 1);
    RenderTarget = ZK.CreateShadowMapTexture(MapWidth, MapHeight, "shadowmap");
    if (!RenderTarget)
        ZK.FatalError(
            "Device does not support rendering to texture which is required by this demo.", " ");
    // Initialising again replaces the camera, and on the first call the pointer is null, which
    // delete accepts.
    delete LightCamera;
    LightCamera = new ZKCamera;
    LightCamera->SetFieldOfView(FOV);
    LightCamera->SetAspectRatio(1.0f);
    LightCamera->SetPosition(D3DXVECTOR3(100.0f, 500.0f, 100.0f));
    LightCamera->SetTarget(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    LightCamera->SetMode(1);
    // 60 degrees is about 1.047 radians. SetProjectionMatrix reads this same field, so the camera
    // and the receivers' projection agree.
    FOV = ZK.Math.Deg2Rad(60.0f);
    LightCamera->SetFieldOfView(FOV);
}

// SpotlightEntity is set only once the material and texture both exist. A failure on the way
// leaves it null, and the plain shadow method is then used without a second texture transform.
void ZKShadowMap::InitializeSpotlightMaterial() {
    ZK.SetTextureFormat(0);
    auto* material = static_cast<ZKMaterial*>(
        ZK.CreateResource(SpotlightTextureName.c_str(), ZK_RESOURCE_MATERIAL));
    if (!material)
        return;
    material->SetRenderMethod(70);
    material->SetColor(255, 255, 255);
    ZKTexture* texture = ZK.LoadTexture(SpotlightTextureName.c_str(), 0);
    if (!texture)
        return;
    material->SetTexture(0, texture);
    material->SetEnvironmentMap(0);
    material->SetAlpha(255);
    SpotlightSprite = ZK.AllocSprite(material);
    SpotlightEntity = ZK.CreateEntity(SpotlightSprite, "spotlight");
    SpotlightTexture = texture;
}

void ZKShadowMap::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Color.b = blue;
    Color.g = green;
    Color.r = red;
    // Packs opaque ARGB, so 255, 128, 0 becomes 0xFFFF8000.
    PackedColor = 0xFF000000u + red * 65536u + green * 256u + blue;
}

// Stores radians, so 90 becomes about 1.571. The receivers' transform follows at the next
// SetProjectionMatrix call.
void ZKShadowMap::SetFOV(float degrees) {
    FOV = ZK.Math.Deg2Rad(degrees);
    if (LightCamera)
        LightCamera->SetFieldOfView(FOV);
}

void ZKShadowMap::SetTargets(IDirect3DSurface9* color, IDirect3DSurface9* depth) {
    HRESULT result = ZK.Device->SetRenderTarget(0, color);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set render target");
    result = ZK.Device->SetDepthStencilSurface(depth);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set ZBuffer");
}

// Draws the casters from the light into the depth texture, then returns to the back buffer. The
// view, viewport and depth surface are saved first because the steps after them replace all three.
void ZKShadowMap::Render() {
    // Without its target or camera (a reported failure) there is nothing to draw into.
    if (!RenderTarget || !RenderTarget->D3DTexture || !RenderTarget->DepthTexture || !LightCamera ||
        !ZK.Device)
        return;
    SavedCameraView = ZK.ViewMatrix;
    SavedViewport = ZK.CurrentViewport;
    Current = this;
    // Drops any surface still held, because GetDepthStencilSurface stores a new reference over it.
    SavedDepthSurface.Release();
    ZK.Device->GetDepthStencilSurface(&SavedDepthSurface.Surface);
    IDirect3DSurface9 *color = nullptr, *depth = nullptr;
    RenderTarget->D3DTexture->GetSurfaceLevel(0, &color);
    RenderTarget->DepthTexture->GetSurfaceLevel(0, &depth);
    SetTargets(color, depth);
    // GetSurfaceLevel added a reference, and the device holds its own once the surface is set.
    if (color)
        color->Release();
    if (depth)
        depth->Release();

    // Comes after SetTargets because Direct3D 9 resets the viewport to the full target whenever
    // the render target changes.
    MapViewport.SetActive();
    ZK.SaveRenderMethods();
    ZK.ChangeRenderMethods(&ZKShadowMap::LightFunc_GREYSCALE);
    LightCamera->SetPosition(LightPosition);
    LightCamera->SetTarget(LightTarget);
    LightCamera->SetActive();
    // Needs the light camera active, since it takes the engine's current view as the light's view.
    SetProjectionMatrix();
    // Depth 1.0 is the farthest value, so texels that no caster covers cast no shadow.
    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
    // Only depth is needed from the casters. The value 15 further down turns all four colour
    // channels on again.
    ZK.SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    ZK.NewFrame();
    // The caster method records id 5, which the Gouraud method records too:
    // no method's states may be taken for its own.
    ZK.LastRenderMethod = -1;
    if (CasterCallback)
        CasterCallback();
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    ZK.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    ZK.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    ZK.SetRenderState(D3DRS_AMBIENT, 0);
    ZK.SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    // Runs before the render methods are restored and while the map is still the target.
    ZK.RenderAlphaPolys();
    ZK.RestoreRenderMethods();
    ZK.RenderFrame();

    ZK.CurrentViewport = SavedViewport;
    // The saved surface is released only after it is bound again, so it stays alive through the
    // switch.
    SetTargets(ZK.BackBufferRenderTarget.Surface.Surface, SavedDepthSurface.Surface);
    SavedDepthSurface.Release();
}

// Expects Render to have filled the map and its texture transforms. Scene lights and ambient are
// cleared so that they add nothing to the shaded receivers, and neither is put back here.
void ZKShadowMap::DrawShadowPass() {
    Current = this;
    ZK.SceneLights.Clear();
    ZK.SetRenderState(D3DRS_AMBIENT, 0);
    ZK.SaveRenderMethods();
    ZK.ChangeRenderMethods(SpotlightEntity ? &ZKShadowMap::LightFunc_SHADOWMAP_SPOT
                                           : &ZKShadowMap::LightFunc_SHADOWMAP);
    if (ReceiverCallback)
        ReceiverCallback();
    ZK.RestoreRenderMethods();
}

// Builds the matrix from the viewer's camera space to map coordinates: back to world space, into
// the light's view, through its projection, then scaled to texture range. Render must have saved
// the camera view and activated the light camera first.
HRESULT ZKShadowMap::SetProjectionMatrix() {
    // Maps clip x from -1..1 to 0..1 and adds half a texel, as Direct3D 9 addresses texel centres.
    // A 512-wide map gives 0.5009765625.
    const float ox = 0.5f + 0.5f / static_cast<float>(MapWidth);
    const float oy = 0.5f + 0.5f / static_cast<float>(MapHeight);
    // Expresses the bias in steps of a 24-bit depth range, so -250 is about -0.0000149. A negative
    // value moves receivers towards the light, which keeps a surface from shadowing itself.
    const float bias = ZBias / 16777215.0f;
    // The y scale is negative because texture v runs downwards. The last row is multiplied by w,
    // so the offsets and bias survive the perspective division unchanged.
    const D3DXMATRIX scale(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, ox, oy, bias, 1);
    D3DXMATRIX inverseView;
    ZK.MatrixInvert(&SavedCameraView, &inverseView);
    LightView = ZK.ViewMatrix;
    D3DXMATRIX projection;
    const float nearClip = LightCamera ? LightCamera->NearClip : 1.0f;
    const float farClip = LightCamera ? LightCamera->FarClip : 65535.0f;
    // A lens without a projection leaves the transforms as they were.
    if (FAILED(SetAdjustedProjectionMatrix(&projection, FOV, 1.0f, nearClip, farClip, 0, 0,
                                           static_cast<float>(MapWidth),
                                           static_cast<float>(MapHeight))))
        return E_FAIL;
    D3DXMATRIX toLight;
    // Vectors are rows, so the transform applied first stands on the left.
    D3DXMatrixMultiply(&toLight, &inverseView, &LightView);
    D3DXMatrixMultiply(&CameraToLight, &toLight, &projection);
    D3DXMatrixMultiply(&ShadowTextureMatrix, &CameraToLight, &scale);
    if (!ZK.Device || FAILED(ZK.Device->SetTransform(D3DTS_TEXTURE0, &ShadowTextureMatrix)))
        return E_FAIL;
    if (SpotlightEntity) {
        // The same mapping without the half texel or the depth: z comes out equal to w, a constant
        // 1 after division.
        const D3DXMATRIX spot(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1);
        D3DXMATRIX spotlight;
        D3DXMatrixMultiply(&spotlight, &CameraToLight, &spot);
        if (FAILED(ZK.Device->SetTransform(D3DTS_TEXTURE1, &spotlight)))
            return E_FAIL;
    }
    return D3D_OK;
}

HRESULT ZKShadowMap::SetAdjustedProjectionMatrix(D3DXMATRIX* out, float fov, float aspect,
                                                 float nearPlane, float farPlane, float dx,
                                                 float dy, float width, float height) {
    // Equal planes would divide by zero in the depth terms, and a field of view near zero in the
    // cotangent. The output is left unwritten.
    if (std::fabs(farPlane - nearPlane) < 0.01f || std::fabs(std::sin(fov / 2.0f)) < 0.01f)
        return E_INVALIDARG;
    // This is near * tan(fov / 2): a near plane of 1 and 60 degrees give about 0.577.
    const float top = nearPlane / (std::cos(fov / 2.0f) / std::sin(fov / 2.0f));
    const float right = top * aspect;
    const float left = -right, bottom = -top;
    // dx and dy are offsets in pixels, so dx = 1 moves the window by one pixel's share of its
    // width. SetProjectionMatrix passes zero for both.
    const float xShift = -(right - left) * dx / width;
    const float yShift = -(top - bottom) * dy / height;
    SetFrustumMatrix(out, left + xShift, right + xShift, top + yShift, bottom + yShift, nearPlane,
                     farPlane);
    return D3D_OK;
}

void ZKShadowMap::SetFrustumMatrix(D3DXMATRIX* out, float left, float right, float top,
                                   float bottom, float nearPlane, float farPlane) {
    // Scales depth so that near maps to 0 and far to 1. With near 1 and far 5, q is 1.25, and z =
    // 5 gives (6.25 - 1.25) / 5 = 1. The two planes must differ, as must each pair of edges.
    const float q = farPlane / (farPlane - nearPlane);
    *out = D3DXMATRIX(2 * nearPlane / (right - left), 0, 0, 0, 0, 2 * nearPlane / (top - bottom), 0,
                      0, (right + left) / (right - left), (top + bottom) / (top - bottom), q, 1, 0,
                      0, -nearPlane * q, 0);
}

// Without a current camera the earlier Near and Far stay, while the slide-back still returns to
// zero.
void ZKShadowMap::ComputeVirtualCameraParameters() {
    if (ZK.CurrentCamera) {
        Near = ZK.CurrentCamera->NearClip;
        Far = ZK.CurrentCamera->FarClip;
    }
    SlideBack = 0.0f;
}

} // namespace Zelkor
