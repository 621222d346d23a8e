// ZKEntityX: a placed instance of a mesh hierarchy (ZKObjectX). Many share one
// object; each keeps its own placement, its own clone of the object's
// animation controller (motions on two tracks with a short cross-fade), its
// own snapshot of every frame's combined matrix and its own bounds, and puts
// its snapshot back into the shared frames just before the object is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Scene/ZK_RenderElement.h"
#include "D3DX/Mesh/D3DX9Anim.h"

namespace Zelkor {

class ZKObjectX;
class D3DXFRAME_DERIVED;

class ZKEntityX : public ZKRenderElement {
public:
    // Seconds a new motion takes to fade in over the old one.
    static constexpr double CrossFadeTime = 0.15;

    ZKEntityX();
    ~ZKEntityX() override;
    ZKEntityX(const ZKEntityX&) = delete;
    ZKEntityX& operator=(const ZKEntityX&) = delete;

    // Takes the controller's reference and disables every track.
    int SetupAnimController(ID3DXAnimationController* controller);
    void ResizeTransformationsArray(int count);

    void Move(D3DXVECTOR3 delta) override;
    void Render() override;
    void Rotate(D3DXVECTOR3 delta) override;
    void Scale(D3DXVECTOR3 factors) override;
    void SetPosition(D3DXVECTOR3 position) override;
    void SetRotation(D3DXVECTOR3 angles) override;
    void SetScale(D3DXVECTOR3 scale) override;
    void Animate(float elapsed) override;
    // Motion -2 stops every track; the mode is not used.
    void InitiateMotion(long motion, ZKAnimationMode mode, int repeat, float speed) override;
    void Transform() override;
    // Scale, then the rotation given, then translation, of the placement.
    D3DXMATRIX PlacedWorld(const D3DXMATRIX& rotation) const;
    ZKBoundingBox* GetBoundingBox() override { return &BoundingBox; }
    ZKBoundingSphere* GetBoundingSphere() override { return &BoundingSphere; }
    void SetBoundingBox(const ZKBoundingBox& box) { BoundingBox = box; }
    void SetBoundingSphere(const ZKBoundingSphere& sphere) { BoundingSphere = sphere; }
    void DrawBoundingBoxes() override;

    D3DXFRAME_DERIVED* GetFrameByName(const char* name);
    // The frame's own matrix in the shared object (the same for every entity).
    D3DXMATRIX* GetFrameMatrixByName(const char* name);
    // This entity's combined matrix of the frame from its last Transform.
    D3DXMATRIX* GetFrameCombinedMatrixByName(const char* name);
    // Transforms the shared object with this entity's placement first.
    bool IsRayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* distance);

    ZKBoundingBox BoundingBox;
    ZKBoundingSphere BoundingSphere;
    std::vector<D3DXMATRIX> FrameMatrices;
    std::int32_t NumFrames = 0;
    ZKObjectX* Object = nullptr; // not referenced: the object must outlive the entity
    std::int32_t CurrentTrack = 0;
    double MotionRemaining = 0;
    std::int32_t Repeat = 0;
    ID3DXAnimationController* AnimController = nullptr;
};

} // namespace Zelkor
