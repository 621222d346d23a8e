// Entities: creation, placement of the whole entity and of single segments,
// keyframe animation of the segments, screen overlays and the box query.
#include "Core/Scene/ZK_Entity.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"

namespace Zelkor {

namespace {

// Creates entities over a shared mesh object and keeps their per-segment placement up to date, by
// direct calls or from keyframes. The segment setters and the pose code write
// SegmentTransformations, and the changed bit in SegmentFlags tells the later transform to rebuild
// a cached local matrix. The overlay calls skip the transform: they write screen corners straight
// into the object's first segment and draw at once. Vertices, faces and keyframe lists belong to
// the object, so what is written there is seen by every entity that uses it.
constexpr int kOrthonormalizeInterval = 2000;
constexpr std::uint16_t kOverlayState = 0xFBFF;

} // namespace

ZKEntity* ZKEngine::CreateEntity(ZKObject* object, const char* name) {
    auto* entity = static_cast<ZKEntity*>(CreateResource(name, ZK_RESOURCE_ENTITY));
    if (!entity)
        return nullptr;
    entity->Object = object;
    // The three arrays run parallel to the object's segments. Without an object they stay empty,
    // and the segment setters then reject every index.
    const std::size_t count = object ? object->Segments.size() : 0;
    entity->SegmentTransformations.assign(count, ZKTransformation{});
    entity->SegmentFlags.assign(count, 0);
    entity->SegmentMatrices.assign(count, D3DXMATRIX{});
    for (std::size_t i = 0; i < count; ++i) {
        ZKTransformation& t = entity->SegmentTransformations[i];
        t.Position = D3DXVECTOR3(0, 0, 0);
        D3DXMatrixIdentity(&t.RotationMatrix);
        D3DXMatrixIdentity(&t.WorldMatrix);
        D3DXMatrixIdentity(&t.NormalMatrix);
        D3DXMatrixIdentity(&entity->SegmentMatrices[i]);
        const D3DXMATRIX& stored = object->Segments[i]->Matrix;
        // The stored offset sits in the fourth column of the segment's matrix, not in the fourth
        // row where Direct3D matrices keep a translation.
        t.Position += D3DXVECTOR3(stored._14, stored._24, stored._34);
        t.Scale = D3DXVECTOR3(1, 1, 1);
        // Makes the first transform build the real local matrix; the identity stored above is just
        // a placeholder.
        entity->SegmentFlags[i] |= ZK_SEGFLAG_CHANGED;
    }
    entity->SetScale(D3DXVECTOR3(1, 1, 1));
    if (object && object->LastKeyframe >= 0) {
        // The rotation keys must be accumulated before the first pose reads them, and the arrays
        // above must have their size because Pose stops at the shorter count.
        entity->KF_BuildRotMatrix();
        entity->Animate(0);
    }
    return entity;
}

ZKEntity::ZKEntity() {
    InitializePlacement();
}

// ---- Placement ----------------------------------------------------------------------

void ZKEntity::Move(D3DXVECTOR3 delta) {
    ZKRenderElement::Move(delta);
}

void ZKEntity::Rotate(D3DXVECTOR3 delta) {
    D3DXVECTOR3& angles = Transformation.Rotation;
    angles += delta;
    // fmod keeps the sign: 350 + 20 becomes 10, and -350 - 20 becomes -10.
    angles = D3DXVECTOR3(std::fmod(angles.x, 360.0f), std::fmod(angles.y, 360.0f),
                         std::fmod(angles.z, 360.0f));
    D3DXMATRIX y, x, z;
    ZK.MatrixRotate(&y, D3DXVECTOR3(0, delta.y, 0));
    ZK.MatrixRotate(&x, D3DXVECTOR3(delta.x, 0, 0));
    ZK.MatrixRotate(&z, D3DXVECTOR3(0, 0, delta.z));
    // With row vectors the leftmost factor acts first, so the new turn (roll, pitch, yaw) happens
    // in the entity's own axes before the old orientation. The summed angles above are a record
    // and need not rebuild this matrix.
    Transformation.RotationMatrix = z * x * y * Transformation.RotationMatrix;
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKEntity::Scale(D3DXVECTOR3 factors) {
    ZKRenderElement::Scale(factors);
}

void ZKEntity::SetPosition(D3DXVECTOR3 position) {
    ZKRenderElement::SetPosition(position);
}

void ZKEntity::SetRotation(D3DXVECTOR3 angles) {
    ZKRenderElement::SetRotation(angles);
}

void ZKEntity::SetScale(D3DXVECTOR3 scale) {
    ZKRenderElement::SetScale(scale);
}

void ZKEntity::SetSegmentPosition(long segment, D3DXVECTOR3 position) {
    if (!ValidSegment(segment))
        return;
    SegmentTransformations[std::size_t(segment)].Position = position;
    // Without this bit TransformSegment would go on using the cached matrix and the new position
    // would not show.
    SegmentFlags[std::size_t(segment)] |= ZK_SEGFLAG_CHANGED;
}

void ZKEntity::MoveSegment(long segment, D3DXVECTOR3 delta) {
    if (!ValidSegment(segment))
        return;
    SegmentTransformations[std::size_t(segment)].Position += delta;
    SegmentFlags[std::size_t(segment)] |= ZK_SEGFLAG_CHANGED;
}

void ZKEntity::SetSegmentScale(long segment, D3DXVECTOR3 scale) {
    if (!ValidSegment(segment))
        return;
    SegmentTransformations[std::size_t(segment)].Scale = scale;
    SegmentFlags[std::size_t(segment)] |= ZK_SEGFLAG_CHANGED;
}

void ZKEntity::ScaleSegment(long segment, D3DXVECTOR3 factors) {
    if (!ValidSegment(segment))
        return;
    D3DXVECTOR3& s = SegmentTransformations[std::size_t(segment)].Scale;
    // Factors accumulate: two calls with 2 give a scale of 4. A factor of 0 sticks until
    // SetSegmentScale stores a new value.
    s = D3DXVECTOR3(s.x * factors.x, s.y * factors.y, s.z * factors.z);
    SegmentFlags[std::size_t(segment)] |= ZK_SEGFLAG_CHANGED;
}

void ZKEntity::SetSegmentRotation(long segment, D3DXVECTOR3 angles) {
    if (!ValidSegment(segment))
        return;
    ZKTransformation& t = SegmentTransformations[std::size_t(segment)];
    // Builds the orientation afresh from the angles, dropping turns that RotateSegment or a
    // keyframe pose had put into the matrix.
    ZK.MatrixRotate(&t.RotationMatrix, angles);
    t.Rotation = angles;
    SegmentFlags[std::size_t(segment)] |= ZK_SEGFLAG_CHANGED;
}

void ZKEntity::RotateSegment(long segment, D3DXVECTOR3 delta) {
    if (!ValidSegment(segment))
        return;
    ZKTransformation& t = SegmentTransformations[std::size_t(segment)];
    t.Rotation += delta;
    D3DXMATRIX y, x, z;
    ZK.MatrixRotate(&y, D3DXVECTOR3(0, delta.y, 0));
    ZK.MatrixRotate(&x, D3DXVECTOR3(delta.x, 0, 0));
    ZK.MatrixRotate(&z, D3DXVECTOR3(0, 0, delta.z));
    t.RotationMatrix = z * x * y * t.RotationMatrix;
    // Repeated products slowly pull the axes out of square and unit length, so the matrix is
    // repaired each time the countdown runs out, then again after 2000 more calls.
    if (--t.OrthonormalizeCountdown <= 0) {
        ZK.MatrixOrthonormalize(&t.RotationMatrix);
        t.OrthonormalizeCountdown = kOrthonormalizeInterval;
    }
    SegmentFlags[std::size_t(segment)] |= ZK_SEGFLAG_CHANGED;
}

// ---- Animation ----------------------------------------------------------------------

void ZKEntity::KF_BuildRotMatrix() {
    // Turns rotation keys that are relative to their predecessor into absolute ones: turns of 30,
    // 30 and 30 degrees about one axis become 30, 60 and 90. Rotation2 stays untouched and
    // Converted marks the list as done, so later entities of the same object skip the work.
    if (!Object)
        return;
    for (ZKSegment* segment : Object->Segments) {
        ZKRotationKeyframeList* list = segment->Keyframes->RotationKeys;
        if (list->Converted)
            continue;
        for (int j = 0; j < list->GetNumKeys(); ++j) {
            ZKRotationKeyframe* key = list->GetKey(j);
            key->Rotation =
                j == 0 ? key->Rotation2 : list->GetKey(j - 1)->Rotation * key->Rotation2;
        }
        list->Converted = 1;
    }
}

void ZKEntity::Animate(float frame) {
    Pose(frame, nullptr, nullptr, nullptr, 0, false);
}

void ZKEntity::AnimateStore(float frame, ZKQuaternion* rotations, D3DXVECTOR3* positions,
                            D3DXVECTOR3* scales) {
    // Poses the segments and also saves the result. Each array that is given needs an element per
    // segment, since Pose indexes it by segment.
    Pose(frame, rotations, positions, scales, 0, false);
}

void ZKEntity::AnimateBlend(float frame, ZKQuaternion* rotations, D3DXVECTOR3* positions,
                            D3DXVECTOR3* scales, float factor) {
    // Mixes the pose at this frame with one saved earlier, for example by AnimateStore. The arrays
    // are read and not updated, so the same saved pose can serve a whole series of factors.
    Pose(frame, rotations, positions, scales, factor, true);
}

void ZKEntity::Pose(float frame, ZKQuaternion* rotations, D3DXVECTOR3* positions,
                    D3DXVECTOR3* scales, float factor, bool blend) {
    if (!Object)
        return;
    const bool store = rotations || positions || scales;
    // Bounded by both counts, because Object can be exchanged without resizing the entity's
    // arrays.
    for (std::size_t i = 0; i < Object->Segments.size() && i < SegmentTransformations.size(); ++i) {
        ZKSegment* segment = Object->Segments[i];
        ZKKeyframeSet& keys = *segment->Keyframes;
        ZKTransformation& t = SegmentTransformations[i];
        // The longest of the three lists sets the segment's length, so position, rotation and
        // scale wrap together.
        const int last =
            std::max({keys.PositionKeys->GetMaxFrame(), keys.RotationKeys->GetMaxFrame(),
                      keys.ScaleKeys->GetMaxFrame()});
        float at = frame;
        // With a last frame of 30, frame 45.7 becomes 15 on a looping segment, the fraction being
        // dropped, and 30 on others. Frames up to the last keep their fraction.
        if (frame > float(last) && last > 0)
            at = (segment->Flags & ZK_SEGMENT_LOOP) ? float(long(frame) % last) : float(last);
        int a = 0, b = 0;

        if (keys.RotationKeys->GetNumKeys() > 0) {
            if (store)
                keys.RotationKeys->HermiteParameter = -1;
            keys.RotationKeys->GetInterpolateKeys(at, &t.RotationKeyCache, &a, &b);
            ZKQuaternion q(1, 0, 0, 0);
            keys.RotationKeys->Interpolate(at, a, b, &q);
            if (blend && rotations) {
                ZKQuaternion mixed = q;
                rotations[i].Slerp(&mixed, q, factor, 0);
                q = mixed;
            } else if (rotations) {
                rotations[i] = q;
            }
            // Replaces the matrix only; the angles in t.Rotation stay as they were.
            q.ToMatrix(&t.RotationMatrix);
        }
        if (keys.PositionKeys->GetNumKeys() > 0) {
            keys.PositionKeys->GetInterpolateKeys(at, &t.PositionKeyCache, &a, &b);
            D3DXVECTOR3 p(0, 0, 0);
            keys.PositionKeys->Interpolate(at, a, b, &p);
            if (blend && positions)
                p = ZK.Math.LinearInterpolate(positions[i], p, factor);
            else if (positions)
                positions[i] = p;
            // The local matrix turns about the pivot and then adds Position, so this subtraction
            // puts the pivot exactly on the keyed point. Pivot (0, 10, 0) and key (5, 10, 0) give
            // Position (5, 0, 0).
            t.Position = p - segment->Pivot;
            SegmentFlags[i] |= ZK_SEGFLAG_CHANGED;
        }
        // A segment without keys of a kind keeps the value that the setters gave it.
        if (keys.ScaleKeys->GetNumKeys() > 0) {
            keys.ScaleKeys->GetInterpolateKeys(at, &t.ScaleKeyCache, &a, &b);
            D3DXVECTOR3 s(1, 1, 1);
            keys.ScaleKeys->Interpolate(at, a, b, &s);
            if (blend && scales)
                s = ZK.Math.LinearInterpolate(scales[i], s, factor);
            else if (scales)
                scales[i] = s;
            t.Scale = s;
            SegmentFlags[i] |= ZK_SEGFLAG_CHANGED;
        }
    }
}

// ---- Overlays -----------------------------------------------------------------------

void ZKEntity::FillOverlayCorner(int vertex, float x, float y, float depth) {
    ZKSegment* segment = Object->Segments[0];
    ZK_VERTEX_DATA& d = segment->VertexData[vertex];
    d.sx = x;
    d.sy = y;
    d.z = depth;
    d.State = kOverlayState;
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (viewport && viewport->HalfWidth != 0 && viewport->HalfHeight != 0) {
        // Works back from the screen to the camera-space point that would project there. With
        // centre 400, half width 400, x 600 and depth 10, cx is 5. The y term is reversed because
        // screen y grows downwards.
        d.cx = (x - viewport->CenterX) * depth / viewport->HalfWidth;
        d.cy = (viewport->CenterY - y) * depth / viewport->HalfHeight;
    }
    const float farClip = ZK.CurrentCamera ? ZK.CurrentCamera->FarClip : 65535.0f;
    ZK.Math.clipcheck(d, &farClip);
}

void ZKEntity::ShowOverlay(long left, long top, long right, long bottom, float depth) {
    // A sprite object: a centre vertex and four corners.
    if (!Object || Object->Segments.empty() || Object->Segments[0]->NumVertices < 5 ||
        !Object->Segments[0]->VertexData || SegmentFlags.empty())
        return;
    // No transform has run to set this bit, and without it the segment drawing would skip the
    // overlay.
    SegmentFlags[0] |= ZK_SEGFLAG_VISIBLE;
    FillOverlayCorner(1, float(left), float(bottom), depth);
    FillOverlayCorner(2, float(right), float(bottom), depth);
    FillOverlayCorner(3, float(right), float(top), depth);
    FillOverlayCorner(4, float(left), float(top), depth);
    Render();
}

void ZKEntity::ShowOverlayExact(long left, long top, long right, long bottom, float depth) {
    if (!Object || Object->Segments.empty() || Object->Segments[0]->NumVertices < 5 ||
        !Object->Segments[0]->VertexData || SegmentFlags.empty())
        return;
    SegmentFlags[0] |= ZK_SEGFLAG_VISIBLE;
    FillOverlayCorner(1, float(left), float(bottom), depth);
    FillOverlayCorner(2, float(right), float(bottom), depth);
    FillOverlayCorner(3, float(right), float(top), depth);
    FillOverlayCorner(4, float(left), float(top), depth);
    ZK.TexFilterMode(0, 0);
    Render();
    // Transparent triangles still in the queue are drawn here, before the filter setting goes back
    // to 1, 1; later they would be drawn with the wrong one.
    ZK.RenderAlphaPolys();
    ZK.TexFilterMode(1, 1);
}

void ZKEntity::ShowOverlayQuad(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 p3,
                               D3DXVECTOR3 uv0, D3DXVECTOR3 uv1, D3DXVECTOR3 uv2, D3DXVECTOR3 uv3) {
    if (!Object || Object->Segments.empty() || Object->Segments[0]->NumVertices < 5 ||
        Object->Segments[0]->NumFaces < 2 || !Object->Segments[0]->VertexData ||
        SegmentFlags.empty())
        return;
    SegmentFlags[0] |= ZK_SEGFLAG_VISIBLE;
    // The points run opposite to the vertex numbers: p0 is corner 4 and p3 is corner 1. The
    // half-pixel shift lines texels up with Direct3D 9 pixels, so an edge at 256 goes to 255.5.
    FillOverlayCorner(4, p0.x - 0.5f, p0.y - 0.5f, p0.z);
    FillOverlayCorner(3, p1.x - 0.5f, p1.y - 0.5f, p1.z);
    FillOverlayCorner(2, p2.x - 0.5f, p2.y - 0.5f, p2.z);
    FillOverlayCorner(1, p3.x - 0.5f, p3.y - 0.5f, p3.z);
    ZK_FACE* faces = Object->Segments[0]->Faces;
    // This order fits faces that list vertices 2, 1, 3 and then 3, 1, 4. The coordinates are
    // written into the object's faces and remain there after the draw.
    const D3DXVECTOR3 first[3] = {uv2, uv3, uv1};
    const D3DXVECTOR3 second[3] = {uv1, uv3, uv0};
    for (int c = 0; c < 3; ++c) {
        faces[0].u[c] = first[c].x, faces[0].v[c] = first[c].y;
        faces[1].u[c] = second[c].x, faces[1].v[c] = second[c].y;
    }
    Render();
}

// ---- Boxes --------------------------------------------------------------------------

void ZKEntity::GetBBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
    *minimum = {999999, 999999, 999999};
    *maximum = {-999999, -999999, -999999};
    // Without an object or segments the box stays inverted, minimum above maximum, so a
    // containment test against it fails.
    if (!Object)
        return;
    for (ZKSegment* segment : Object->Segments) {
        D3DXVECTOR3 lo, hi;
        segment->GetBBox(&lo, &hi);
        D3DXVec3Minimize(minimum, minimum, &lo);
        D3DXVec3Maximize(maximum, maximum, &hi);
    }
}

ZKBoundingBox* ZKEntity::GetBoundingBox() {
    // Points into the object, so it is null without one, and a write through it reaches every
    // entity sharing that object.
    return Object ? &Object->BoundingBox : nullptr;
}

ZKBoundingSphere* ZKEntity::GetBoundingSphere() {
    return Object ? &Object->BoundingSphere : nullptr;
}

} // namespace Zelkor
