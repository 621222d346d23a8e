// The per-frame work of an entity: Transform places it, walks the segment
// tree for every segment's world matrix, culls against the current camera,
// adds segment lights, transforms software-drawn vertices (and sprite
// corners) into the software pipeline's camera space and runs the selection
// test; Render draws from the segment buffers (hardware path) or through
// ZKEngine::AddElement (software path).
#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Collision/ZK_Ray.h"

namespace Zelkor {

namespace {

// Carries an entity from placement to drawn triangles once per frame. Transform must run first: it
// fills in the world matrices, the visibility bits and, for software drawing, the vertex data that
// Render then relies on. The segment tree is walked recursively, with each child receiving its
// parent's matrices and each sibling the same ones as its neighbour. Drawing sets lights and
// texture sets on ZK just before handing a segment over, so those values hold for one segment at a
// time. Segments, lights and ZK are shared, so their working fields hold the results of the latest
// entity processed.
constexpr std::uint16_t kCornerState = 0xFBFF;

D3DXMATRIX Translation(const D3DXVECTOR3& v) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, v.x, v.y, v.z);
    return m;
}

D3DXMATRIX Scaling(const D3DXVECTOR3& v) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, v.x, v.y, v.z);
    return m;
}

// The device light indices: the engine's cache covers the first 16, higher
// ones are switched without a cached value.
void EnableLight(int index, int on) {
    if (index < 0)
        return;
    if (index < ZKEngine::NumStages) {
        // Skips a device call that would change nothing. This relies on the first 16 lights being
        // switched through here, so that the table matches the device.
        if (ZK.LightEnabled[index] == on)
            return;
        ZK.LightEnabled[index] = on;
    }
    if (ZK.Device)
        ZK.Device->LightEnable(DWORD(index), on ? TRUE : FALSE);
}

} // namespace

// ---- Transform ----------------------------------------------------------------------

void ZKEntity::Transform() {
    // Cleared first; a segment that passes culling sets it again. An entity excluded from
    // transforming therefore counts as not visible.
    Visible = 0;
    LateList = 0; // engine meshes are transformed into camera space
    if (Flags & ZK_ELEMENT_NOTRANSFORM)
        return;
    if (Flags & ZK_ELEMENT_DIRTY) {
        // Row vectors: scale, then rotation, then translation. Another order would scale the
        // position or swing the entity around the origin.
        WorldMatrix = Scaling(Transformation.Scale) * Transformation.RotationMatrix *
                      Translation(Transformation.Position);
        Flags &= ~ZK_ELEMENT_DIRTY;
    }
    const D3DXMATRIX e = ZK.ScratchMatrix * WorldMatrix * ZK.ScratchMatrix2;
    if (Object && !Object->Segments.empty() && Object->Segments[0]) {
        // Children are left to their parent, which reaches them through Child and Sibling with its
        // own matrix. Starting them here would place them relative to the entity instead.
        for (ZKSegment* segment : Object->Segments)
            if (!(segment->Flags & ZK_SEGMENT_CHILD))
                TransformAny(segment, e, Transformation.RotationMatrix, ZK.CameraMatrix);
    }

    ZKSelectionTest& selection = ZK.Selection;
    if (!(Flags & ZK_ELEMENT_SELECTABLE) || !selection.Test)
        return;
    D3DXVECTOR3 lo, hi;
    GetBBox(&lo, &hi);
    bool selected = false;
    if (selection.Mode == 0) {
        // The point must lie strictly inside the box. The triangle test comes after the cheap box
        // comparisons, so it runs just for entities under the point.
        if (lo.x < selection.PointX && selection.PointX < hi.x && lo.y < selection.PointY &&
            selection.PointY < hi.y && PassTriangleSelection() &&
            lo.z <= selection.ClosestDistance) {
            // With the triangle test on, PassTriangleSelection has already stored the depth of the
            // hit, which is more exact than the front of the box.
            if (selection.TriangleTest == 0)
                selection.ClosestDistance = lo.z;
            if (selection.List) {
                // Slot 0 is overwritten by each nearer entity, so the nearest one is left at the
                // end of the frame.
                selection.List[0] = this;
                selection.EntityCount = 1;
            }
            selected = true;
        }
    } else {
        const float c1[3] = {selection.PointX, selection.PointY, selection.RegionMinZ};
        const float c2[3] = {selection.RegionMaxX, selection.RegionMaxY, selection.RegionMaxZ};
        const float mins[3] = {lo.x, lo.y, lo.z}, maxs[3] = {hi.x, hi.y, hi.z};
        bool inside = true;
        // Tests overlap on x, y and depth, with about one unit of slack. For a box from 150 to
        // 180, a region from 100 to 200 passes: 100 >= 49 and 100 <= 181. A region starting at 182
        // fails.
        for (int a = 0; a < 3 && inside; ++a)
            inside = c1[a] >= mins[a] - std::trunc(c2[a] - c1[a] + 1) &&
                     c1[a] <= mins[a] + std::trunc(maxs[a] - mins[a] + 1);
        // The capacity check comes before the write, so a full list takes no more entities and
        // keeps those it has.
        if (inside && selection.EntityCount < selection.MaxEntities && selection.List &&
            PassTriangleSelection()) {
            selection.List[selection.EntityCount++] = this;
            selected = true;
        }
    }
    if (selected) {
        // Written on a hit only; an entity that is not selected keeps the rectangle of its last
        // selection.
        SelectionRect[0] = std::int32_t(lo.x), SelectionRect[1] = std::int32_t(lo.y);
        SelectionRect[2] = std::int32_t(hi.x), SelectionRect[3] = std::int32_t(hi.y);
    }
}

void ZKEntity::TransformAny(ZKSegment* segment, const D3DXMATRIX& parent,
                            const D3DXMATRIX& parentRotation, const D3DXMATRIX& camera) {
    if (segment->Flags & ZK_SEGMENT_SPRITE)
        TransformSprite(segment, parent, parentRotation, camera);
    else
        TransformSegment(segment, parent, parentRotation, camera);
}

void ZKEntity::TransformSegment(ZKSegment* segment, const D3DXMATRIX& p, const D3DXMATRIX& q,
                                const D3DXMATRIX& v) {
    // A negative index becomes a huge unsigned value, so the one comparison below rejects both
    // ends.
    const std::size_t i = std::size_t(segment->Index);
    if (i >= SegmentTransformations.size())
        return; // not a segment of this entity's object
    ZKTransformation& t = SegmentTransformations[i];
    const bool hw = (segment->Flags & ZK_SEGMENT_HARDWARE) && ZK.Settings.HardwarePipeline;
    if (!hw)
        t.NormalMatrix = q;
    // Sibling and child are visited before the culling below can return, so a segment outside the
    // view does not take the rest of the tree with it.
    if (segment->Sibling)
        TransformAny(segment->Sibling, p, q, v);
    D3DXMATRIX local;
    if (SegmentFlags[i] & ZK_SEGFLAG_CHANGED) {
        // Scale and rotation act about the pivot. With pivot (0, 10, 0), scale 2 and no rotation
        // or offset, the pivot stays put and (0, 12, 0) goes to (0, 14, 0).
        local = Translation(-segment->Pivot) * Scaling(t.Scale) * t.RotationMatrix *
                Translation(segment->Pivot) * Translation(t.Position);
        // Kept for the following frames, so an unmoved segment costs no matrix products for its
        // local placement.
        SegmentMatrices[i] = local;
        SegmentFlags[i] &= ~ZK_SEGFLAG_CHANGED;
    } else {
        local = SegmentMatrices[i];
    }
    const D3DXMATRIX m = local * p;
    // Rotation only, without scale or translation, so normals keep their length.
    const D3DXMATRIX n = t.RotationMatrix * q;
    if (segment->Child)
        TransformAny(segment->Child, m, n, v);
    const D3DXMATRIX c = m * v;
    t.WorldMatrix = m;
    for (ZKLight* light : segment->Lights.Lights)
        ZK.Math.Transform(light->TransformedPosition, light->Position, c);
    // Done before culling: a lamp outside the view can still light what is inside it.
    segment->Lights.AddToScene();
    // The box corners are needed here just for picking, so the work is spared when no selection is
    // running.
    if ((Flags & ZK_ELEMENT_SELECTABLE) && ZK.Selection.Test) {
        std::int32_t outcodes[8];
        segment->BoundingBox.Transform(outcodes, 8, c, 1);
    }
    // Uses the world matrix, not the camera one, because the frustum planes are in world space.
    segment->BoundingSphere.Transform(m);
    // Without a current camera there is nothing to cull against, and the segment counts as
    // visible.
    const bool visible = (segment->Flags & ZK_SEGMENT_ALWAYSVISIBLE) || !ZK.CurrentCamera ||
                         ZK.CurrentCamera->Frustum.ContainsBoundingSphere(
                             segment->BoundingSphere) != ZKFrustum::Outside;
    if (!visible) {
        SegmentFlags[i] &= ~ZK_SEGFLAG_VISIBLE;
        return;
    }
    SegmentFlags[i] |= ZK_SEGFLAG_VISIBLE;
    // Every visible segment counts, so software-drawn entities are seen too.
    Visible = 1;
    // In the hardware path the device transforms the vertices from the segment buffer, so the
    // software copy is not filled.
    if (hw || !segment->Vertices || !segment->VertexData)
        return;
    ZK.Math.TransformVertexList(segment->Vertices, segment->VertexData, segment->NumVertices, c);
    if (segment->Flags & ZK_SEGMENT_TURNEDNORMALS) {
        for (int k = 0; k < segment->NumVertices; ++k) {
            ZK_VERTEX& vertex = segment->Vertices[k];
            const D3DXVECTOR3 normal(vertex.nx, vertex.ny, vertex.nz);
            D3DXVECTOR3 turned;
            D3DXVec3TransformNormal(&turned, &normal, &n);
            // The turned normals go into separate fields. Writing over the originals would add up
            // the rotation frame after frame.
            vertex.nx2 = turned.x, vertex.ny2 = turned.y, vertex.nz2 = turned.z;
        }
    }
}

void ZKEntity::TransformSprite(ZKSegment* segment, const D3DXMATRIX& p, const D3DXMATRIX& q,
                               const D3DXMATRIX& v) {
    const std::size_t i = std::size_t(segment->Index);
    if (i >= SegmentTransformations.size())
        return;
    ZKTransformation& t = SegmentTransformations[i];
    t.NormalMatrix = q;
    if (segment->Sibling)
        TransformAny(segment->Sibling, p, q, v);
    const D3DXMATRIX n = t.RotationMatrix * q;
    // Sprites take no pivot and no segment scale; the corners get the entity's scale further down.
    const D3DXMATRIX m = t.RotationMatrix * Translation(t.Position) * p;
    if (segment->Child)
        TransformAny(segment->Child, m, n, v);
    const D3DXMATRIX c = m * v;
    t.WorldMatrix = m;
    if (!segment->Lights.Lights.empty()) {
        for (ZKLight* light : segment->Lights.Lights)
            ZK.Math.Transform(light->TransformedPosition, light->Position, c);
        segment->Lights.AddToScene();
    }
    if (!segment->Vertices || !segment->VertexData || segment->NumVertices < 5)
        return; // not a sprite quad
    ZK_VERTEX_DATA& centreData = segment->VertexData[0];
    // Only the centre goes through the full matrix. The corners are offset from it in camera
    // space, which keeps the quad facing the viewer whatever the entity's orientation.
    ZK.Math.TransformVertex(segment->Vertices[0], c, centreData);
    const float cx = centreData.cx, cy = centreData.cy, cz = centreData.z;
    segment->SpriteCenter = D3DXVECTOR3(cx, cy, cz);
    const ZKCamera* camera = ZK.CurrentCamera;
    const float nearClip = camera ? camera->NearClip : 0.0f;
    const float farClip = camera ? camera->FarClip : 65535.0f;
    if (!(segment->Flags & ZK_SEGMENT_ALWAYSVISIBLE)) {
        const float r = segment->BoundingSphere.Radius;
        // Tests depth only, with the sphere's radius as margin. With near at 10 and radius 5, a
        // centre at depth 6 stays and one at 5 is dropped.
        if (!(nearClip < cz + r && farClip > cz - r)) {
            SegmentFlags[i] &= ~ZK_SEGFLAG_VISIBLE;
            return;
        }
    }
    SegmentFlags[i] |= ZK_SEGFLAG_VISIBLE;
    Visible = 1;
    std::int32_t outcodes[8];
    segment->BoundingBox.Transform(outcodes, 8, c, 1);

    // Roll is the one rotation a viewer-facing quad can show: the camera's roll less the input
    // offset, plus the segment's own z angle, in degrees.
    const float roll = (camera ? camera->Roll : 0.0f) - ZK.Input.RollOffset + t.Rotation.z;
    const float radians = ZK.Math.Deg2Rad(roll);
    const float cs = std::cos(radians), sn = std::sin(radians);
    const D3DXMATRIX z(cs, sn, 0, 0, -sn, cs, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The centre already carries the perspective scale from the camera matrix, so the corner
    // offsets need the same factors before they are added to it.
    const D3DXMATRIX k = z *
                         Scaling(D3DXVECTOR3(Transformation.Scale.x, Transformation.Scale.y, 1)) *
                         ZK.PerspectiveMatrix;
    const ZKViewport* viewport = ZK.CurrentViewport;
    for (int corner = 1; corner <= 4; ++corner) {
        const ZK_VERTEX& local = segment->Vertices[corner];
        ZK_VERTEX_DATA& d = segment->VertexData[corner];
        d.cx = k._11 * local.x + k._21 * local.y + cx;
        d.cy = k._12 * local.x + k._22 * local.y + cy;
        d.z = cz;
        d.State = kCornerState;
        // All four corners share the centre's depth, so they fail this test together. The screen
        // position is not computed for them.
        if (d.z < nearClip) {
            d.Outcode = ZK_CLIP_NEAR;
            continue;
        }
        ZK.Math.clipcheck(d, &farClip);
        if (d.Outcode == 0 && viewport) {
            d.rhw2 = d.rhw;
            // With rhw 0.1, cx 5, half width 400 and centre 400 this gives 600. The clamp keeps
            // rounding from pushing a corner past the viewport edge; it needs Left not above
            // Right, and Top not above Bottom.
            d.sx = std::clamp(d.rhw * d.cx * viewport->HalfWidth + viewport->CenterX,
                              float(viewport->Left), float(viewport->Right));
            d.sy = std::clamp(viewport->CenterY - d.rhw * d.cy * viewport->HalfHeight,
                              float(viewport->Top), float(viewport->Bottom));
        }
    }
}

void ZKEntity::TransformSelection() {
    if (!Object)
        return;
    const D3DXMATRIX e = WorldMatrix * ZK.ScratchMatrix2;
    for (ZKSegment* segment : Object->Segments) {
        if (!segment)
            break;
        if (!(segment->Flags & ZK_SEGMENT_CHILD))
            TransformAny(segment, e, Transformation.RotationMatrix, ZK.CameraMatrix);
    }
}

int ZKEntity::PassTriangleSelection() {
    ZKSelectionTest& selection = ZK.Selection;
    // Without a triangle test or vertex data to test, the caller's box result stands.
    if (selection.TriangleTest == 0 || !Object || Object->Segments.empty() ||
        !Object->Segments[0] || !Object->Segments[0]->VertexData)
        return 1;
    if (ZK.Settings.HardwarePipeline == 1) {
        // Written directly: no device state changes for this pass.
        ZK.Settings.HardwarePipeline = 0;
        // Hardware segments have no software vertices from the normal pass, so the tree is walked
        // again with the pipeline switched off to give the picking below current positions.
        TransformSelection();
        ZK.Settings.HardwarePipeline = 1;
    }
    ZKRay ray;
    ray.FromScreenCoordinates(int(selection.PointX), int(selection.PointY));
    float depth = 0;
    if (Object->PickTriangle(&depth, &ray) < 0)
        return 0;
    // Strictly nearer hits win, so of two entities hit at the same depth the first one tested is
    // kept. This also updates the record that later entities must beat.
    if (depth < selection.ClosestDistance) {
        selection.ClosestDistance = depth;
        return 1;
    }
    return 0;
}

void ZKEntity::TransformToWorldSpace() {
    if (!Object)
        return;
    ZK.SetD3DPipeline(0);
    // Together with the software pipeline this makes the transform fill the vertices of every
    // segment, even those outside the view.
    for (ZKSegment* segment : Object->Segments)
        segment->Flags |= ZK_SEGMENT_ALWAYSVISIBLE;
    const D3DXMATRIX saved = ZK.CameraMatrix;
    // With an identity camera the combined matrix equals the world matrix, so the vertex data
    // comes out in world space. The real matrix is shared by the whole engine and is put back
    // below.
    D3DXMatrixIdentity(&ZK.CameraMatrix);
    Transform();
    for (ZKSegment* segment : Object->Segments)
        segment->Flags &= ~ZK_SEGMENT_ALWAYSVISIBLE;
    ZK.SetD3DPipeline(1);
    ZK.CameraMatrix = saved;
}

void ZKEntity::DrawBoundingBoxes() {
    TransformToWorldSpace();
    if (!Object)
        return;
    for (ZKSegment* segment : Object->Segments)
        segment->BoundingBox.RenderTransformed();
}

// ---- Lighting -----------------------------------------------------------------------

void ZKEntity::SetSegmentLighting(ZKSegment*, ZKTransformation* t) {
    const D3DXVECTOR3 p = Transformation.Position + t->Position;
    const D3DXMATRIX& w = t->WorldMatrix;
    for (ZKLight* light : ZK.SceneLights.Lights) {
        if (!light || !light->Active)
            continue;
        D3DXVECTOR3 l;
        // Types 0 and 3 get a light vector here; for the others the stored one is left alone.
        if (light->Type == 0)
            l = light->Position - p;
        else if (light->Type == 3)
            l = -light->Direction; // towards the light, against the way it shines
        else
            continue;
        // Dot products with the rows of the world matrix apply its transpose, which for a pure
        // rotation is its inverse, so the vector ends up in the segment's own axes. If the first
        // row is (0, 0, -1), a light towards (0, 0, -1) lies along local x.
        const D3DXVECTOR3 local(l.x * w._11 + l.y * w._12 + l.z * w._13,
                                l.x * w._21 + l.y * w._22 + l.z * w._23,
                                l.x * w._31 + l.y * w._32 + l.z * w._33);
        const float squared = D3DXVec3LengthSq(&local);
        // A light exactly at the reference point has no direction; skipping it avoids a division
        // by zero and leaves its former values.
        if (squared > 0) {
            light->Distance = std::sqrt(squared);
            light->LightVector = local / light->Distance;
        }
    }
}

void ZKEntity::D3D_SetSegmentLighting(ZKSegment* segment, ZKTransformation* t) {
    SetSegmentLighting(segment, t);
    // A device that reports no limit is treated as allowing 256.
    const int maxLights = ZK.Caps.MaxLights > 0 ? ZK.Caps.MaxLights : 256;
    const auto& lights = ZK.SceneLights.Lights;
    // Uncached indices above the table are switched off only where a scene
    // light can sit.
    for (int index = 0; index < maxLights; ++index)
        if (index < ZKEngine::NumStages ? ZK.LightEnabled[index] != 0
                                        : std::size_t(index) < lights.size())
            EnableLight(index, 0);
    const D3DXVECTOR3 p = Transformation.Position + t->Position;
    int set = 0;
    for (std::size_t j = 0; j < lights.size(); ++j) {
        ZKLight* light = lights[j];
        // The limit counts lights that were set, not their indices. With a limit of 8 and 10
        // active lights the first 8 are set and the last two switched off; an inactive one uses up
        // no place.
        if (!light || !light->Active || set >= maxLights) {
            EnableLight(int(j), 0);
            continue;
        }
        // Each light starts from a clear record, so no light inherits the
        // values of the one set before it.
        D3DLIGHT9 record{};
        // Strength scales the colour, since the device record has no separate intensity.
        record.Diffuse.r = light->Color.r * light->Strength;
        record.Diffuse.g = light->Color.g * light->Strength;
        record.Diffuse.b = light->Color.b * light->Strength;
        switch (light->Type) {
        case 0: {
            // There is no direction to normalize from here. The light stays off, as the loop above
            // left it, and does not count towards the limit.
            if (light->Position == p)
                continue;
            // A type 0 light goes out as directional, aimed from its position at this segment's
            // reference point. It therefore has to be worked out anew for each segment and does
            // not fade across one.
            record.Type = D3DLIGHT_DIRECTIONAL;
            record.Specular = {1, 1, 1, 0};
            D3DXVECTOR3 direction = p - light->Position;
            light->Distance = D3DXVec3Length(&direction);
            D3DXVec3Normalize(&direction, &direction);
            record.Direction = direction;
            light->WorkDirection = direction;
            break;
        }
        case 1:
            record.Type = D3DLIGHT_POINT;
            record.Position = light->Position;
            record.Range = light->Falloff;
            record.Attenuation0 = light->Attenuation.x;
            record.Attenuation1 = light->Attenuation.y;
            record.Attenuation2 = light->Attenuation.z;
            break;
        case 2: {
            record.Type = D3DLIGHT_SPOT;
            record.Specular = {1, 1, 1, 0};
            record.Position = light->Position;
            record.Theta = light->ConeInner;
            record.Phi = light->ConeOuter;
            record.Range = light->Falloff;
            record.Falloff = 1;
            record.Attenuation0 = light->Attenuation.x;
            record.Attenuation1 = light->Attenuation.y;
            record.Attenuation2 = light->Attenuation.z;
            D3DXVECTOR3 direction = light->Target - light->Position;
            light->Distance = D3DXVec3Length(&direction);
            // A target equal to the position leaves a zero direction instead of dividing by zero.
            if (light->Distance > 0)
                direction /= light->Distance;
            record.Direction = direction;
            light->WorkDirection = direction;
            break;
        }
        case 3:
            record.Type = D3DLIGHT_DIRECTIONAL;
            record.Specular = {1, 1, 1, 0};
            record.Direction = light->Direction;
            light->WorkDirection = light->Direction;
            break;
        default:
            continue;
        }
        if (ZK.Device)
            ZK.Device->SetLight(DWORD(j), &record);
        // Enabled after its record was sent, under the light's index in the scene list, so the
        // switching-off above addresses the same slots.
        EnableLight(int(j), 1);
        ++set;
    }
}

// ---- Drawing ------------------------------------------------------------------------

void ZKEntity::Render() {
    if (ZK.Settings.HardwarePipeline && Object && Object->SegmentBuffers) {
        // RenderTnL checks the hidden flag itself, so hidden entities are not drawn on this path
        // either.
        RenderTnL();
        return;
    }
    if ((Flags & ZK_ELEMENT_HIDDEN) || !Object)
        return;
    // Remembered because software segments must be drawn with the hardware pipeline off; the
    // caller's setting is put back after the loop.
    const int hardware = ZK.Settings.HardwarePipeline;
    if (hardware)
        ZK.SetD3DPipeline(0);
    for (ZKSegment* segment : Object->Segments)
        RenderSegment(segment);
    ZK.SetD3DPipeline(hardware);
}

void ZKEntity::RenderWithInstances(D3DXMATRIX* matrices, long count) {
    if (ZK.Settings.HardwarePipeline && Object && Object->SegmentBuffers) {
        RenderTnLWithInstances(matrices, count);
        return;
    }
    // Without segment buffers the entity is drawn once at its own placement, and the matrices are
    // not used.
    Render();
}

void ZKEntity::RenderSegment(ZKSegment* segment) {
    const std::size_t i = std::size_t(segment->Index);
    // The bit comes from the last transform or from an overlay call, so a segment culled there
    // costs nothing here.
    if (i >= SegmentFlags.size() || !(SegmentFlags[i] & ZK_SEGFLAG_VISIBLE))
        return;
    // Light vectors and texture sets are passed through shared state, so they have to be in place
    // before AddElement.
    SetSegmentLighting(segment, &SegmentTransformations[i]);
    ZK.TexCoordSetCount = segment->NumTexCoordSets;
    ZK.TexCoordSets = segment->NumTexCoordSets > 0 ? segment->TexCoords : nullptr;
    ZK.AddElement(segment->Faces, segment->Vertices, segment->VertexData, segment->NumFaces);
}

void ZKEntity::RenderTnL() {
    if (Flags & ZK_ELEMENT_HIDDEN)
        return;
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Colours then come from the material and the lights, not from the vertices.
    ZK.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    ZK.SetRenderState(D3DRS_LIGHTING, TRUE);
    ZK.LastRenderMethod = -1;
    for (ZKSegment* segment : Object->Segments)
        RenderSegmentTnL(segment);
}

void ZKEntity::RenderTnLWithInstances(D3DXMATRIX* matrices, long count) {
    if (Flags & ZK_ELEMENT_HIDDEN)
        return;
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    ZK.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    ZK.SetRenderState(D3DRS_LIGHTING, TRUE);
    ZK.LastRenderMethod = -1;
    for (ZKSegment* segment : Object->Segments)
        RenderSegmentTnLWithInstances(segment, matrices, count);
}

void ZKEntity::RenderSegmentTnL(ZKSegment* segment) {
    const std::size_t i = std::size_t(segment->Index);
    if (i >= SegmentFlags.size() || !(SegmentFlags[i] & ZK_SEGFLAG_VISIBLE))
        return;
    ZKTransformation& t = SegmentTransformations[i];
    ZK.TexCoordSetCount = segment->NumTexCoordSets;
    ZK.TexCoordSets = segment->NumTexCoordSets > 0 ? segment->TexCoords : nullptr;
    D3D_SetSegmentLighting(segment, &t);
    ZK.SetWorldTransform(&t.WorldMatrix);
    bool normalizing = false;
    // A scaled world matrix also stretches the normals, which would make the device's lighting too
    // bright or too dark. The state is turned on only where needed, and turned off again only if
    // it was switched here.
    if (ScaledMatrix(t.WorldMatrix) && ZK.RenderStates[D3DRS_NORMALIZENORMALS] != TRUE) {
        ZK.SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        normalizing = true;
    }
    ZK.DrawSegmentBuffer(&Object->SegmentBuffers[i]);
    if (normalizing && ZK.RenderStates[D3DRS_NORMALIZENORMALS] == TRUE)
        ZK.SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
}

void ZKEntity::RenderSegmentTnLWithInstances(ZKSegment* segment, D3DXMATRIX* matrices, long count) {
    const std::size_t i = std::size_t(segment->Index);
    // The visibility bit is not checked: it describes the entity's own placement, while the copies
    // stand where their matrices put them.
    if (i >= SegmentTransformations.size())
        return;
    ZKTransformation& t = SegmentTransformations[i];
    ZK.TexCoordSetCount = segment->NumTexCoordSets;
    ZK.TexCoordSets = segment->NumTexCoordSets > 0 ? segment->TexCoords : nullptr;
    // Lights are worked out once, for the entity's own placement, and serve all the copies.
    D3D_SetSegmentLighting(segment, &t);
    bool normalizing = false;
    if (ScaledMatrix(t.WorldMatrix) && ZK.RenderStates[D3DRS_NORMALIZENORMALS] != TRUE) {
        ZK.SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        normalizing = true;
    }
    ZK.DrawSegmentBufferWithInstances(&Object->SegmentBuffers[i], matrices, count);
    if (normalizing && ZK.RenderStates[D3DRS_NORMALIZENORMALS] == TRUE)
        ZK.SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
}

int ZKEntity::ScaledMatrix(const D3DXMATRIX& m) {
    for (int row = 0; row < 3; ++row) {
        const float x = m.m[row][0], y = m.m[row][1], z = m.m[row][2];
        // Compares the squared length of each axis row with 1. A scale of 1.01 gives 1.0201 and
        // counts as scaled, while the tolerance lets the rounding of a plain rotation pass.
        if (std::fabs(x * x + y * y + z * z - 1.0f) >= 0.000001f)
            return 1;
    }
    return 0;
}

} // namespace Zelkor
