// Mesh-hierarchy entities: creation with a clone of the object's controller,
// placement, motions with their cross-fade, the per-entity frame snapshot,
// culling and drawing, and the frame lookups.
#include "Models/Formats/ZK_EntityX.h"

#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_ObjectX.h"

namespace Zelkor {

// Lets many entities pose and draw one shared hierarchy, whose frames hold a single pose at a
// time. Animate advances the entity's own controller and ends in Transform, which combines the
// shared frames under this entity's world matrix and copies the matrices and bounds into the
// entity. Render culls with those copies and writes the matrices back into the frames before it
// draws. SetRotation and Rotate only mark the element dirty; the next Transform rebuilds the world
// matrix and clears the mark.
ZKEntityX* ZKEngine::CreateEntityX(ZKObjectX* object, const char* name) {
    if (!object)
        return nullptr;
    auto* entity = new ZKEntityX;
    entity->Name = name ? name : "";
    entity->Type = ZK_RESOURCE_ENTITY;
    Entities.Add(entity);
    entity->Object = object;
    // An object without a controller, or one whose clone fails, still gives an entity:
    // AnimController stays null and Animate goes straight to Transform.
    if (object->GetAnimController()) {
        if (ID3DXAnimationController* clone = object->CloneAnimController())
            entity->SetupAnimController(clone);
        if (entity->AnimController)
            entity->InitiateMotion(0, ZKAnimationMode(0), 1, 1.0f);
    }
    entity->BoundingBox = object->m_BoundingBox;
    entity->BoundingSphere = object->m_BoundingSphere;
    entity->ResizeTransformationsArray(object->GetFramesCount());
    return entity;
}

ZKEntityX::ZKEntityX() {
    InitializePlacement();
    MotionTime = 0;
    PreviousMotion = 0;
    MotionSpeed = 1;
    MotionFlag = 0;
    // -2 means no motion: InitiateMotion takes it to stop the tracks, and Animate sets it when a
    // one-shot motion ends.
    CurrentMotion = -2;
}

ZKEntityX::~ZKEntityX() {
    if (AnimController)
        AnimController->Release();
}

int ZKEntityX::SetupAnimController(ID3DXAnimationController* controller) {
    AnimController = controller;
    if (controller)
        for (UINT track = 0, n = controller->GetMaxNumTracks(); track < n; ++track)
            controller->SetTrackEnable(track, FALSE);
    return 0;
}

// Keeps NumFrames equal to the vector's size, because the loops over the frames index
// FrameMatrices by NumFrames without a further check.
void ZKEntityX::ResizeTransformationsArray(int count) {
    count = count < 0 ? 0 : count;
    FrameMatrices.resize(std::size_t(count));
    NumFrames = count;
}

// ---- Placement ----------------------------------------------------------------------------

void ZKEntityX::Move(D3DXVECTOR3 delta) {
    ZKRenderElement::Move(delta);
}

void ZKEntityX::Scale(D3DXVECTOR3 factors) {
    ZKRenderElement::Scale(factors);
}

void ZKEntityX::SetPosition(D3DXVECTOR3 position) {
    ZKRenderElement::SetPosition(position);
}

void ZKEntityX::SetScale(D3DXVECTOR3 scale) {
    ZKRenderElement::SetScale(scale);
}

void ZKEntityX::SetRotation(D3DXVECTOR3 angles) {
    Transformation.Rotation = angles; // the matrix is built by Transform
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKEntityX::Rotate(D3DXVECTOR3 delta) {
    D3DXVECTOR3& angles = Transformation.Rotation;
    angles += delta;
    // fmod keeps the sign, so the angles stay between -360 and 360: 350 + 20 becomes 10, and -350
    // - 20 becomes -10.
    angles = D3DXVECTOR3(std::fmod(angles.x, 360.0f), std::fmod(angles.y, 360.0f),
                         std::fmod(angles.z, 360.0f));
    Flags |= ZK_ELEMENT_DIRTY;
}

// ---- Motions ------------------------------------------------------------------------------

void ZKEntityX::Animate(float elapsed) {
    if (AnimController) {
        float advance = elapsed * MotionSpeed;
        // Only a motion started with repeat 0 is counted down. MotionRemaining begins as the set's
        // period and falls by the scaled step, so a higher MotionSpeed ends it sooner.
        if (Repeat == 0) {
            MotionRemaining -= advance;
            if (MotionRemaining <= 0) {
                // Stop just short of the end so that the last pose holds.
                CurrentMotion = -2;
                // Speed 0 makes later steps advance by nothing, and Repeat 1 keeps this branch
                // from running again.
                MotionSpeed = 0;
                Repeat = 1;
                MotionTime = 0;
                // MotionRemaining is now zero or negative, so adding it takes off the overshoot:
                // with 0.01 left and a step of 0.03 it is -0.02, and the step becomes 0.009.
                advance = float(advance + MotionRemaining - 0.001);
            }
        }
        MotionTime += advance;
        AnimController->AdvanceTime(advance, nullptr);
    }
    // Must follow AdvanceTime at once, since the pose has to be combined and copied before another
    // entity uses the shared frames.
    Transform();
}

void ZKEntityX::InitiateMotion(long motion, ZKAnimationMode, int repeat, float speed) {
    if (!AnimController)
        return;
    if (motion == -2) {
        for (UINT track = 0, n = AnimController->GetMaxNumTracks(); track < n; ++track)
            AnimController->SetTrackEnable(track, FALSE);
        MotionRemaining = 0;
        CurrentTrack = 0;
    } else {
        // Motions alternate between tracks 0 and 1, so the old one can fade out on its track while
        // the new one fades in on the other.
        const UINT newTrack = CurrentTrack == 0 ? 1 : 0;
        ID3DXAnimationSet* set = nullptr;
        // Leaves before any state changes, so an unknown motion number lets the running motion go
        // on.
        if (motion < 0 || FAILED(AnimController->GetAnimationSet(UINT(motion), &set)) || !set)
            return;
        MotionRemaining = set->GetPeriod();
        AnimController->SetTrackAnimationSet(newTrack, set);
        // GetAnimationSet added a reference for the caller, and the track holds its own.
        set->Release();
        const UINT oldTrack = UINT(CurrentTrack);
        // Events left from an earlier fade would hit the reused track. If a motion at 1.00 keys
        // track 0 off at 1.15 and the next one at 1.05 takes track 0 again, that event would
        // silence it.
        AnimController->UnkeyAllTrackEvents(oldTrack);
        AnimController->UnkeyAllTrackEvents(newTrack);
        const double now = AnimController->GetTime();
        AnimController->KeyTrackEnable(oldTrack, FALSE, now + CrossFadeTime);
        AnimController->KeyTrackSpeed(oldTrack, 0.0f, now, CrossFadeTime, D3DXTRANSITION_LINEAR);
        AnimController->KeyTrackWeight(oldTrack, 0.0f, now, CrossFadeTime, D3DXTRANSITION_LINEAR);
        AnimController->SetTrackEnable(newTrack, TRUE);
        AnimController->KeyTrackSpeed(newTrack, 1.0f, now, CrossFadeTime, D3DXTRANSITION_LINEAR);
        AnimController->KeyTrackWeight(newTrack, 1.0f, now, CrossFadeTime, D3DXTRANSITION_LINEAR);
        AnimController->SetTrackPosition(newTrack, 0.0);
        CurrentTrack = std::int32_t(newTrack);
    }
    MotionTime = 0;
    Repeat = repeat;
    CurrentMotion = std::int32_t(motion);
    MotionSpeed = speed;
}

// ---- Transform and drawing ----------------------------------------------------------------

void ZKEntityX::Transform() {
    // Serves as the mark that the stored matrices belong to WorldMatrix; it stays 0 on the early
    // returns, and Render then does not shift the pose.
    LateList = 0;
    if (Flags & ZK_ELEMENT_NOTRANSFORM)
        return;
    if (Flags & ZK_ELEMENT_DIRTY) {
        ZK.MatrixRotate(&Transformation.RotationMatrix, Transformation.Rotation);
        WorldMatrix = PlacedWorld(Transformation.RotationMatrix);
        Flags &= ~ZK_ELEMENT_DIRTY;
    }
    if (!Object)
        return;
    Object->Transform(WorldMatrix, false, false);
    // The hierarchy's frames now hold world matrices.
    LateList = 1;
    // The bounds are copied along with the matrices because the object's own are overwritten when
    // the next entity transforms it.
    BoundingBox = Object->m_BoundingBox;
    BoundingSphere = Object->m_BoundingSphere;
    for (std::int32_t i = 0; i < NumFrames; ++i)
        if (D3DXFRAME_DERIVED* frame = Object->GetFrame(i))
            FrameMatrices[std::size_t(i)] = frame->CombinedMatrix;
}

D3DXMATRIX ZKEntityX::PlacedWorld(const D3DXMATRIX& rotation) const {
    D3DXMATRIX scale, translation;
    const D3DXVECTOR3& s = Transformation.Scale;
    const D3DXVECTOR3& p = Transformation.Position;
    D3DXMatrixScaling(&scale, s.x, s.y, s.z);
    D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
    // Vectors are rows, so the leftmost matrix acts first. With scale 2, no rotation and position
    // x = 10, a point at x = 1 lands at 12; translating first would give 22.
    return scale * rotation * translation;
}

void ZKEntityX::Render() {
    // Placed anew since its matrices were built (a unit steps after its pose
    // was taken): drawn where it stands now, its pose carried along. The
    // stored matrices wait for the next Animate, so nothing that reads them
    // depends on whether the entity was drawn.
    bool moved = false;
    D3DXMATRIX shift;
    ZKBoundingBox box = BoundingBox;
    ZKBoundingSphere sphere = BoundingSphere;
    if ((Flags & ZK_ELEMENT_DIRTY) && !(Flags & ZK_ELEMENT_NOTRANSFORM) && LateList) {
        D3DXMATRIX inverse;
        // A matrix without an inverse, such as one with a zero scale, leaves moved false, and the
        // pose is drawn where it was last built.
        if (D3DXMatrixInverse(&inverse, nullptr, &WorldMatrix)) {
            D3DXMATRIX rotation;
            ZK.MatrixRotate(&rotation, Transformation.Rotation);
            const D3DXMATRIX now = PlacedWorld(rotation);
            // Each stored matrix already ends in the old world matrix. The inverse cancels that
            // and the new placement takes its place, without touching the frames' own matrices.
            shift = inverse * now;
            moved = true;
            const D3DXVECTOR3 delta(now._41 - WorldMatrix._41, now._42 - WorldMatrix._42,
                                    now._43 - WorldMatrix._43);
            box.Min += delta;
            box.Max += delta;
            sphere.Center += delta;
        }
    }
    if (Flags & ZK_ELEMENT_NOCULL) {
        Visible = 1;
    } else if (const ZKCamera* camera = ZK.CurrentCamera) {
        const int inside = (Flags & ZK_ELEMENT_SPHERECULL)
                               ? camera->Frustum.ContainsBoundingSphere(sphere)
                               : camera->Frustum.ContainsBoundingBox(box);
        Visible = inside ? 1 : 0;
    } else {
        Visible = 1; // nothing to cull against
    }
    if (Visible != 1 || !Object)
        return;
    // Another entity may have used the frames since this one's Transform, so they are filled again
    // from the snapshot.
    for (std::int32_t i = 0; i < NumFrames; ++i)
        if (D3DXFRAME_DERIVED* frame = Object->GetFrame(i))
            frame->CombinedMatrix =
                moved ? FrameMatrices[std::size_t(i)] * shift : FrameMatrices[std::size_t(i)];
    Object->Render();
}

void ZKEntityX::DrawBoundingBoxes() {
    if (!Object)
        return;
    // Rebuilds the shared frames under this entity's placement, which overwrites whatever combined
    // matrices they held.
    Object->Transform(WorldMatrix, false, false);
    Object->DrawBoundingBoxes(Object->GetRootFrame());
}

D3DXFRAME_DERIVED* ZKEntityX::GetFrameByName(const char* name) {
    return Object ? Object->GetFrameByName(name) : nullptr;
}

D3DXMATRIX* ZKEntityX::GetFrameMatrixByName(const char* name) {
    return Object ? Object->GetFrameMatrixByName(name, Object->GetRootFrame()) : nullptr;
}

// Frames match by exact, case-sensitive name and the first match wins. The pointer goes into
// FrameMatrices, so a call to ResizeTransformationsArray can invalidate it.
D3DXMATRIX* ZKEntityX::GetFrameCombinedMatrixByName(const char* name) {
    if (!Object || !name)
        return nullptr;
    for (std::int32_t i = 0; i < NumFrames; ++i) {
        D3DXFRAME_DERIVED* frame = Object->GetFrame(i);
        if (frame && frame->Name && std::strcmp(frame->Name, name) == 0)
            return &FrameMatrices[std::size_t(i)];
    }
    return nullptr;
}

bool ZKEntityX::IsRayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                               float* distance) {
    // A step of 0 moves no time but applies this entity's pose to the shared frames again, so the
    // object's test sees this entity.
    Animate(0);
    return Object && Object->IsRayIntersect(origin, direction, distance);
}

} // namespace Zelkor
