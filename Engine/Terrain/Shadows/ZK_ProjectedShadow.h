// Projected shadows: each caster draws itself, flat in the (inverted) shadow
// colour, into a small texture of its own from a camera along the light; the
// texture is then projected onto the receivers, which are darkened where it is
// coloured (destination x (1 - texel x alpha)). ZKProjectedShadowEngine, one in
// ZK, holds the shared colours, callbacks and render methods; ZKProjectedShadow
// is one caster's shadow, owned by the application.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKCamera;
class ZKEntity;
class ZKObject;
class ZKProjectedShadow;
class ZKRenderTarget;
class ZKTexture;
class ZKViewport;

class ZKProjectedShadowEngine {
public:
    using Callback = void (*)(ZKProjectedShadow*);

    ZKProjectedShadowEngine();
    ~ZKProjectedShadowEngine();
    ZKProjectedShadowEngine(const ZKProjectedShadowEngine&) = delete;
    ZKProjectedShadowEngine& operator=(const ZKProjectedShadowEngine&) = delete;

    void Initialize();
    void InitializeSpotlight(const char* fileName);
    void SetShadowColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void SetBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void GetViewMatrix();
    void SetCasterCallback(Callback callback) { CasterCallback = callback; }
    void SetReceiverCallback(Callback callback) { ReceiverCallback = callback; }
    void BeginCasters();
    void EndCasters();
    void BeginReceivers();
    void EndReceivers();
    // Shutdown deletes every listed resource: the spotlight is forgotten then.
    void ForgetSpotlight();

    static void ZK_LightFunc_PROJECTED_SHADOW_GREYSCALE();
    static void ZK_LightFunc_PROJECTED_SHADOW();

    // The shadow being drawn, read by the render methods.
    static ZKProjectedShadow* Current;

    ZKRenderTarget* CurrentTarget = nullptr; // not owned
    D3DXMATRIX ViewMatrix;
    std::uint32_t ShadowColor = 0;     // 0x00RRGGBB, inverted
    std::uint32_t BackgroundColor = 0; // packed 0xRRGGBBAA, inverted
    ZKObject* SpotlightSprite = nullptr;
    ZKEntity* SpotlightEntity = nullptr;
    D3DXMATRIX TextureMatrix;
    D3DXVECTOR3 CameraPosition{0, 0, 0};
    Callback CasterCallback = nullptr;
    Callback ReceiverCallback = nullptr;
    ZKCamera* SavedCamera = nullptr;
    ZKViewport* SavedViewport = nullptr;
};

class ZKProjectedShadow {
public:
    ZKProjectedShadow();
    ~ZKProjectedShadow();
    ZKProjectedShadow(const ZKProjectedShadow&) = delete;
    ZKProjectedShadow& operator=(const ZKProjectedShadow&) = delete;

    void Initialize(long width, long height);
    void SetCamera(D3DXVECTOR3 position, D3DXVECTOR3 target);
    void SetEntity(void* entity, D3DXVECTOR3* position) {
        Entity = entity;
        Position = position;
    }
    void SetLightVector(D3DXVECTOR3 vector) { LightVector = vector; }
    void SetGroundHeight(float height) { GroundHeight = height; }
    void SetAlpha(std::uint8_t a) { Alpha = a * 0x01010101u; }
    void SetFadeDistances(float nearDistance, float farDistance);
    float GetDistanceFromCamera() const;
    void GenerateShadow();
    void DrawReceivers();

    std::uint32_t Alpha = 0;
    std::int32_t Width = 256, Height = 256;
    ZKCamera* Camera = nullptr; // owned resource
    D3DXVECTOR3 CameraPosition{0, 0, 0}, CameraTarget{0, 0, 0};
    D3DXVECTOR3 LightVector{0, 0, 0};
    ZKTexture* Texture = nullptr;     // the target's texture
    ZKRenderTarget* Target = nullptr; // owned
    void* Entity = nullptr;
    D3DXVECTOR3* Position = nullptr;
    float GroundHeight = 0.0f;
    float FadeNear = 0.0f, FadeFar = 0.0f;
    std::int32_t FadeEnabled = 0;
    D3DXMATRIX ViewMatrix;
    D3DXMATRIX ProjectionMatrix;
    float FadeScale = 0.0f;
    float Distance = 0.0f;

    static HRESULT SetAdjustedProjectionMatrix(D3DXMATRIX* out, float fov, float aspect,
                                               float nearPlane, float farPlane, float dx, float dy,
                                               float width, float height);
    static void SetFrustumMatrix(D3DXMATRIX* out, float left, float right, float top, float bottom,
                                 float nearPlane, float farPlane);
    HRESULT SetProjectionMatrix();
    void AdjustFading();
    // Whether fading has put the shadow beyond its far distance.
    bool FadedOut() const { return FadeEnabled && Distance > FadeFar; }
};

} // namespace Zelkor
