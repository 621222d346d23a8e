// ZKShadowMapEngine: the shadow map the game renders every frame, one depth map
// seen from a directional light through an orthographic box, drawn with the
// techniques of the effect file the game names and published as a texture and
// the matrix that carries world positions into the map. Held by value in ZK.
#pragma once

#include <cstdint>

#include "Core/Base/ZK_Color.h"
#include "Core/State/ZK_Viewport.h"
#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "Rendering/Textures/ZK_Surface.h"

namespace Zelkor {

class ZKMaterialEffect;
class ZKPixelShader;
class ZKTexture;

class ZKShadowMapEngine {
public:
    using Callback = void (*)(int);

    ZKShadowMapEngine();
    ~ZKShadowMapEngine();
    ZKShadowMapEngine(const ZKShadowMapEngine&) = delete;
    ZKShadowMapEngine& operator=(const ZKShadowMapEngine&) = delete;

    // A failed effect load or a missing render target leaves the engine
    // disabled after the report: the later calls then do nothing.
    void Initialize(const char* effectFile, long width, long height, int forceColorTarget);
    void RenderShadowMap();
    void EnableRendering();
    void DisableRendering();
    IDirect3DTexture9* GetDepthTexture() const;
    ZKTexture* GetRenderTarget() const { return RenderTarget; }
    const D3DXMATRIX* GetShadowmapMatrixPtr() const { return &ShadowMatrix; }
    bool IsEnabled() const { return Enabled; }

    void SetLightPosition(D3DXVECTOR3 position) { LightPosition = position; }
    void SetLightTarget(D3DXVECTOR3 target) { LightTarget = target; }
    void SetLightRange(float nearPlane, float farPlane) {
        LightNear = nearPlane;
        LightFar = farPlane;
    }
    void SetFOV(float value);
    void SetZBias(float bias) { ZBias = bias; }
    void SetStage(long stage) { Stage = static_cast<std::int32_t>(stage); }
    void SetCasterCallback(Callback callback) { CasterCallback = callback; }
    void SetReceiverCallback(Callback callback) { ReceiverCallback = callback; }
    void SetAmbient(ZKColor color);

    void Make_ShowShadowMapPS();
    void MakeVertexBuffers();
    void CreateFullVB();
    void DisplayEndResult();

    void StartTechnique_MeshShadow();
    void StartTechnique_TweenShadow();
    void StartTechnique_SkinShadow();
    void StartTechnique_MeshRender();
    void StartTechnique_TweenRender();
    void StartTechnique_SkinRender();
    void StartTechnique_TerrainRender();

    // ---- Parallel splits (ZK_ShadowMapSplits.cpp): one map per slice of the
    // current camera's depth range, casters then receivers for each.
    void Render();
    void CalculateSplitDistances();
    void CalculateFrustumCorners(D3DXVECTOR3* corners, const D3DXVECTOR3& eye,
                                 const D3DXVECTOR3& target, const D3DXVECTOR3& up, float nearPlane,
                                 float farPlane, float fov, float aspect, float scale);
    void CalculateLightForFrustum(const D3DXVECTOR3* corners);
    void RenderFrustum(const D3DXVECTOR3* corners, D3DXMATRIX& view, D3DXMATRIX& projection);
    void RenderScene(int split, D3DXMATRIX& view, D3DXMATRIX& projection, int casterPass);
    void CalculateViewProj(D3DXMATRIX& view, D3DXMATRIX& projection, D3DXVECTOR3 eye,
                           D3DXVECTOR3 target, D3DXVECTOR3 up, float halfSize, float nearPlane,
                           float farPlane, float unused);
    void AdjustCameraPlanes() {}
    static void LightFunc_GREYSCALE();
    static void LightFunc_SHADOWMAP();
    static void LightFunc_SHADOWMAPBLEND();

    // The debug display's shader text, eight lines ended by CR LF.
    static const char ShowShadowMapText[];

    // Public: the game reads the width and the shadow matrix and writes the
    // split count, the depth bias, the map size, the adjustment and viewport.
    std::int32_t MapWidth = 0;
    std::int32_t MapHeight = 0;
    D3DXVECTOR3 LightPosition{0, 0, 0};
    D3DXVECTOR3 LightTarget{0, 0, 0};
    float ZBias = 0.0f;
    std::int32_t SplitScheme = 1;
    std::int32_t SplitCount = 4;
    float SplitBlend = 0.64f;
    float SplitExponent = 1.5f;
    float* SplitDistances = nullptr; // owned, SplitCount + 1 entries
    bool HardwareMap = false;
    bool SlopeBiasSupported = false;
    float SlopeScaleDepthBias = 2.5f;
    float DepthBias = 0.00039f;
    ZKMaterialEffect* Effect = nullptr;
    ID3DXEffect* EffectInterface = nullptr; // borrowed from Effect
    float LightNear = 1000.0f;
    float FittedFar = 0.0f;
    float LightFar = 3590.0f;
    float FOVValue = 90.0f; // half-extent of the light's box in world units
    float FOVRadians = 0.0f;
    D3DXVECTOR4 LightDirection{0, 0, 0, 0};
    D3DXVECTOR4 LightColor{1, 1, 1, 1};
    D3DXVECTOR4 Ambient{0.5f, 0.5f, 0.5f, 1.0f};
    std::int32_t Stage = 0;
    Callback CasterCallback = nullptr;
    Callback ReceiverCallback = nullptr;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr; // the debug display's screen quad
    D3DXMATRIX CameraView;
    D3DXMATRIX CameraProjection;
    D3DXMATRIX LightView;
    D3DXMATRIX LightProjection;
    D3DXMATRIX ShadowMatrix;
    D3DXMATRIX TextureAdjustment;
    ZKViewport* SavedViewport = nullptr;
    ZKSurface SavedDepthSurface;
    ZKSurface SavedColorSurface;
    ZKViewport MapViewport;
    ZKTexture* RenderTarget = nullptr;
    ZKPixelShader* DebugShader = nullptr;

private:
    void SelectTechnique(const char* name);

    bool Enabled = false;
};

} // namespace Zelkor
