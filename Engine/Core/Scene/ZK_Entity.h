// ZKEntity: a placed instance of an engine mesh (ZKObject). It keeps what
// differs per instance: its own placement, one ZKTransformation per segment
// (placement, keyframe pose, cached matrices), segment flags and local
// matrices, and the screen rectangle of its last selection. ZK_Entity.cpp
// holds placement and animation, ZK_EntityRender.cpp transform, selection,
// lighting and drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Math/ZK_Quaternion.h"
#include "Core/Scene/ZK_RenderElement.h"

namespace Zelkor {

class ZKMaterial;
class ZKObject;
class ZKSegment;

// Bits of ZKEntity::SegmentFlags.
enum : std::uint32_t {
    ZK_SEGFLAG_VISIBLE = 0x40,  // passed the last visibility test
    ZK_SEGFLAG_CHANGED = 0x1000 // the local matrix must be rebuilt
};

class ZKEntity : public ZKRenderElement {
public:
    ZKEntity();
    ~ZKEntity() override = default;
    ZKEntity(const ZKEntity&) = delete;
    ZKEntity& operator=(const ZKEntity&) = delete;

    // ---- Placement of the whole entity ----
    void Move(D3DXVECTOR3 delta) override;
    void Rotate(D3DXVECTOR3 delta) override;
    void Scale(D3DXVECTOR3 factors) override;
    void SetPosition(D3DXVECTOR3 position) override;
    void SetRotation(D3DXVECTOR3 angles) override;
    void SetScale(D3DXVECTOR3 scale) override;

    // ---- Placement of single segments (indices outside the object are ignored) ----
    void SetSegmentPosition(long segment, D3DXVECTOR3 position);
    void MoveSegment(long segment, D3DXVECTOR3 delta);
    void SetSegmentScale(long segment, D3DXVECTOR3 scale);
    void ScaleSegment(long segment, D3DXVECTOR3 factors);
    void SetSegmentRotation(long segment, D3DXVECTOR3 angles);
    void RotateSegment(long segment, D3DXVECTOR3 delta);

    // ---- Keyframe animation ----
    void Animate(float frame) override;
    void AnimateStore(float frame, ZKQuaternion* rotations, D3DXVECTOR3* positions,
                      D3DXVECTOR3* scales);
    void AnimateBlend(float frame, ZKQuaternion* rotations, D3DXVECTOR3* positions,
                      D3DXVECTOR3* scales, float factor);

    // ---- Screen overlays of a sprite object ----
    void ShowOverlay(long left, long top, long right, long bottom, float depth);
    void ShowOverlayExact(long left, long top, long right, long bottom, float depth);
    void ShowOverlayQuad(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 p3,
                         D3DXVECTOR3 uv0, D3DXVECTOR3 uv1, D3DXVECTOR3 uv2, D3DXVECTOR3 uv3);

    // ---- Boxes ----
    void GetBBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);
    ZKBoundingBox* GetBoundingBox() override;
    ZKBoundingSphere* GetBoundingSphere() override;

    // ---- Transform, selection, lighting and drawing (ZK_EntityRender.cpp) ----
    void Transform() override;
    void Render() override;
    // The object's collision octree as wire boxes, one line list per node
    // (Models/Collision/ZK_OctTree.cpp); nothing without collision data.
    void DrawOctTree();
    void RenderWithInstances(D3DXMATRIX* matrices, long count);
    void TransformToWorldSpace();
    void DrawBoundingBoxes() override;
    void SetSegmentLighting(ZKSegment* segment, ZKTransformation* transformation);

    std::vector<std::uint32_t> SegmentFlags;
    std::vector<D3DXMATRIX> SegmentMatrices;
    std::vector<ZKTransformation> SegmentTransformations;
    ZKObject* Object = nullptr; // not referenced: the object must outlive the entity
    // The material a particle system draws the entity with (recorded only).
    ZKMaterial* Material = nullptr;
    std::int32_t SelectionRect[4] = {};

private:
    friend class ZKEngine;

    bool ValidSegment(long segment) const {
        return segment >= 0 && std::size_t(segment) < SegmentTransformations.size();
    }
    void KF_BuildRotMatrix();
    // One pose step per segment; rotations etc. may be null (plain Animate).
    void Pose(float frame, ZKQuaternion* rotations, D3DXVECTOR3* positions, D3DXVECTOR3* scales,
              float factor, bool blend);
    void FillOverlayCorner(int vertex, float x, float y, float depth);

    void TransformSegment(ZKSegment* segment, const D3DXMATRIX& parent,
                          const D3DXMATRIX& parentRotation, const D3DXMATRIX& camera);
    void TransformSprite(ZKSegment* segment, const D3DXMATRIX& parent,
                         const D3DXMATRIX& parentRotation, const D3DXMATRIX& camera);
    void TransformAny(ZKSegment* segment, const D3DXMATRIX& parent,
                      const D3DXMATRIX& parentRotation, const D3DXMATRIX& camera);
    void TransformSelection();
    int PassTriangleSelection();
    void D3D_SetSegmentLighting(ZKSegment* segment, ZKTransformation* transformation);
    void RenderSegment(ZKSegment* segment);
    void RenderSegmentTnL(ZKSegment* segment);
    void RenderSegmentTnLWithInstances(ZKSegment* segment, D3DXMATRIX* matrices, long count);
    void RenderTnL();
    void RenderTnLWithInstances(D3DXMATRIX* matrices, long count);
    static int ScaledMatrix(const D3DXMATRIX& m);
};

} // namespace Zelkor
