// ZKShadowMap (resource type 15): a self-contained shadow map for the
// fixed-function pipeline. It owns a light camera, draws the casters' depth
// into a hardware depth texture and shades the receivers by projecting their
// camera-space positions into the map (an optional spotlight texture rides the
// same projection). The projection builders that fit the light's projection to
// the view live in ZK_ShadowMapBuilders.cpp, their geometry in ZK_ShadowGeometry.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/ZK_Color.h"
#include "Core/Base/ZK_Resource.h"
#include "Core/State/ZK_Viewport.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "Rendering/Textures/ZK_Surface.h"
#include "Terrain/Shadows/ZK_ShadowGeometry.h"

namespace Zelkor {

class ZKCamera;
class ZKEntity;
class ZKObject;
class ZKTexture;

class ZKShadowMap : public ZKEngineResource {
public:
    using Callback = void (*)();

    ZKShadowMap();
    ~ZKShadowMap() override;
    ZKShadowMap(const ZKShadowMap&) = delete;
    ZKShadowMap& operator=(const ZKShadowMap&) = delete;

    // The render target is a texture resource that handles device loss itself.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    void Initialize(long width, long height, const char* spotlightTexture);
    void Render();
    void DrawShadowPass();
    void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetLightPosition(D3DXVECTOR3 position) { LightPosition = position; }
    void SetLightTarget(D3DXVECTOR3 target) { LightTarget = target; }
    void SetFOV(float degrees);
    void SetZBias(float bias) { ZBias = bias; }
    void SetCasterCallback(Callback callback) { CasterCallback = callback; }
    void SetReceiverCallback(Callback callback) { ReceiverCallback = callback; }
    // D3D_OK, or E_FAIL when the device refuses a texture transform or the
    // light camera's lens gives no projection (the transforms are then kept).
    HRESULT SetProjectionMatrix();
    static HRESULT SetAdjustedProjectionMatrix(D3DXMATRIX* out, float fov, float aspect,
                                               float nearPlane, float farPlane, float dx, float dy,
                                               float width, float height);
    static void SetFrustumMatrix(D3DXMATRIX* out, float left, float right, float top, float bottom,
                                 float nearPlane, float farPlane);
    void ComputeVirtualCameraParameters();
    void InitializeSpotlightMaterial();

    static void LightFunc_GREYSCALE();
    static void LightFunc_SHADOWMAP();
    static void LightFunc_SHADOWMAP_SPOT();

    // ---- The projection builders' inputs (ours: the class gives no other way
    // in). Setting the view or the light direction recomputes the cosine
    // between the light and the view direction.
    void SetViewMatrix(const D3DXMATRIX& view);
    void SetEyeProjectionMatrix(const D3DXMATRIX& projection) { ProjectionMatrix = projection; }
    void SetLightDirection(const D3DXVECTOR3& direction);
    void SetCasterBoxes(std::vector<ShadowBox> boxes) { CasterBoxes = std::move(boxes); }
    void SetReceiverBoxes(std::vector<ShadowBox> boxes) { ReceiverBoxes = std::move(boxes); }
    void SetAspectFactor(float factor) { AspectFactor = factor; }

    void BuildOrthoShadowProjectionMatrix();
    void BuildTSMProjectionMatrix();
    void BuildPSMProjectionMatrix();
    void BuildLSPSMProjectionMatrix();

    // The shadow map the render methods serve, and their device material.
    static ZKShadowMap* Current;
    static D3DMATERIAL9 Material;

    // ---- Fields, in declaration order ----
    Callback CasterCallback = nullptr;
    ZKColor Color{0, 0, 0, 0}; // the light colour, 0 to 255
    std::uint32_t PackedColor = 0;
    float FOV = 0.0f; // radians
    std::int32_t MapHeight = 0;
    ZKCamera* LightCamera = nullptr; // owned
    D3DXVECTOR3 LightPosition{0, 0, 0};
    D3DXVECTOR3 LightTarget{0, 0, 0};
    D3DXMATRIX LightView;
    Callback ReceiverCallback = nullptr;
    ZKSurface SavedDepthSurface;
    ZKTexture* RenderTarget = nullptr;
    ZKViewport MapViewport;
    ZKEntity* SpotlightEntity = nullptr;
    std::string SpotlightTextureName;
    ZKObject* SpotlightSprite = nullptr;
    ZKTexture* SpotlightTexture = nullptr;
    D3DXMATRIX SavedCameraView;
    ZKViewport* SavedViewport = nullptr;
    std::int32_t MapWidth = 0;
    float ZBias = 0.0f;
    // The builders' scalars and matrices.
    bool UnitCubeClip = true;
    bool SlideBackEnabled = true;
    bool Inverted = false;
    float AspectFactor = 1.0f;
    float Near = 0.0f, Far = 0.0f;
    float PostPerspectiveNear = 0.0f, PostPerspectiveFar = 0.0f;
    float SlideBack = 0.0f;
    float LightSpaceNear = 0.0f;
    float LightAngleCosine = 0.0f;
    float MinInfinityDepth = 1.5f;
    float LightSpaceWeight = 1.0f;
    float FocusDistance = 0.52f;
    D3DXMATRIX ViewMatrix;
    D3DXMATRIX ProjectionMatrix;
    D3DXMATRIX LightViewProjection;
    D3DXMATRIX CameraToLight;
    D3DXMATRIX ShadowTextureMatrix;
    std::vector<ShadowBox> CasterBoxes;
    std::vector<ShadowBox> ReceiverBoxes;
    D3DXVECTOR3 LightDirection{0, 0, 0};

private:
    void UpdateLightAngleCosine();
    void UnitCubeCrop(D3DXMATRIX* matrix) const;
    D3DXVECTOR3 EyeLightDirection() const;
    void SetTargets(IDirect3DSurface9* color, IDirect3DSurface9* depth);
};

} // namespace Zelkor
