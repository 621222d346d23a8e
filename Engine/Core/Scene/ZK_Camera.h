// ZKCamera (resource type 8): placement, lens, an optional keyframe path and
// the world-space frustum. SetActive builds the view and projection, sends
// them to the device and publishes the camera and its matrices on ZK.
#pragma once

#include "Core/Math/ZK_Frustum.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Core/Base/ZK_Resource.h"
#include "D3DX/Math/D3DX9Math.h"

#include <cstdint>

namespace Zelkor {

class ZKEntity;

class ZKCamera : public ZKEngineResource {
public:
    ZKCamera();

    // Setters only store; the values take effect at the next SetActive.
    void SetPosition(D3DXVECTOR3 position) { Position = position; }
    D3DXVECTOR3* GetPosition() { return &Position; }
    void SetTarget(D3DXVECTOR3 target) { Target = target; }
    D3DXVECTOR3* GetTarget() { return &Target; }
    void SetRotation(D3DXVECTOR3 rotation) { Rotation = rotation; }
    void SetUpVector(D3DXVECTOR3 up) { UpVector = up; }
    void SetFieldOfView(float fieldOfView) { FieldOfView = fieldOfView; }
    void SetAspectRatio(float aspectRatio) { AspectRatio = aspectRatio; }
    void SetNearClip(float nearClip) { NearClip = nearClip; }
    void SetFarClip(float farClip) { FarClip = farClip; }
    void SetMode(long mode) { Mode = std::int32_t(mode); }
    void SetEntity(ZKEntity* entity) { Entity = entity; }
    void MoveSource(D3DXVECTOR3 delta) { Position += delta; }
    void MoveTarget(D3DXVECTOR3 delta) { Target += delta; }
    // Along the Direction of the last SetActive; the target follows in mode 1.
    void Dolly(float distance);
    // Places the camera on its path; a looping path wraps by the last frame.
    void Animate(long frame);
    void SetActive();
    // Rebuilds Frustum from the clip box through inverse(view x projection).
    void CalculatePlanes(int normalize, const D3DXMATRIX* view, const D3DXMATRIX* projection);

    float AspectRatio = 1.6f;
    D3DXVECTOR3 Side{0, 0, 0};
    D3DXVECTOR3 Direction{0, 0, 0};
    float LookDistance = 5000.0f;
    float FarClip = 65535.0f;
    float FieldOfView = 1.0471976f; // 60 degrees, horizontal
    ZKEntity* Entity = nullptr;
    std::uint8_t Loop = 0; // bit 0: the path wraps around
    std::int32_t Mode = 1; // 1 look-at, 0 angles, others keep the view
    float NearClip = 10.0f;
    ZKCameraKeyframeList Keyframes;
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 Rotation{0, 0, 0}; // degrees: x pitch, y yaw, z roll
    D3DXVECTOR3 Target{0, 0, 0};
    float Roll = 0; // degrees about the view axis (mode 0)
    D3DXVECTOR3 UpVector{0, 1, 0};
    D3DXMATRIX ViewMatrix;
    std::int32_t KeyCache = 0;
    ZKFrustum Frustum;

private:
    // Left-handed projection; degenerate lenses leave out unchanged.
    void MakeProjectionMatrix(D3DMATRIX* out, float fov, float aspect, float nearClip,
                              float farClip);
};

} // namespace Zelkor
