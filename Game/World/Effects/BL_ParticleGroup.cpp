/*
 * Keeps the members of a particle group in parallel lists and turns their local matrices and the
 * group matrix into emitter placement. AddSystem fills the lists and leaves the emitter paused;
 * UpdateTransforms must follow before the local matrices take effect. Restart only rearms the
 * delays, and the manager's Update counts them down and lifts the pause. Matrices use row vectors,
 * so local x group applies the member's own placement first, and the translation sits in the
 * fourth row.
 */
#include "World/Effects/BL_ParticleGroup.h"

#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace {

D3DXVECTOR3 TranslationOf(const D3DXMATRIX& m) {
    return D3DXVECTOR3(m._41, m._42, m._43);
}

D3DXMATRIX WithoutTranslation(D3DXMATRIX m) {
    m._41 = m._42 = m._43 = 0.0f;
    return m;
}

void SetRotationPart(D3DXMATRIX& target, const D3DXMATRIX& source) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            target.m[row][column] = source.m[row][column];
}

D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

D3DXMATRIX Rotation(float pitch, float yaw, float roll) {
    D3DXMATRIX m;
    Zelkor::ZK.MatrixRotate(&m, D3DXVECTOR3(pitch, yaw, roll));
    return m;
}

// R(0, 0, roll) x R(pitch, 0, 0) x R(0, yaw, 0) x base: roll, then pitch,
// then yaw applied over what the base already does.
D3DXMATRIX Turned(const D3DXVECTOR3& a, const D3DXMATRIX& base) {
    return Product(Product(Product(Rotation(0, 0, a.z), Rotation(a.x, 0, 0)), Rotation(0, a.y, 0)),
                   base);
}

// Consumes the bone offset: it becomes the current position and is then cleared. With the zero
// offset AddSystem stores, the position becomes zero and the member's place is carried by the
// translation in Orientation, which the callers set just before.
void SettleOffset(Zelkor::ZKEmitter* emitter) {
    emitter->CurrentPosition = emitter->BoneOffset;
    emitter->BoneOffset = D3DXVECTOR3(0, 0, 0);
}

bool HasMember(const BLParticleGroup* group, int member) {
    return group && member >= 0 && std::size_t(member) < group->m_Emitters.size();
}

} // namespace

BLParticleGroup::BLParticleGroup() {
    D3DXMatrixIdentity(&m_Transform);
}

BLParticleGroup::~BLParticleGroup() {
    // The group does not delete its emitters, because they belong to the engine's pool.
    // RemoveEmitter ignores null entries and the shared dummy.
    if (g_pBLParticleSystemManager)
        for (Zelkor::ZKEmitter* emitter : m_Emitters)
            g_pBLParticleSystemManager->RemoveEmitter(emitter);
}

void BLParticleGroup::AddSystem(BLParticleGroup* group, Zelkor::ZKEmitter* emitter, float startTime,
                                const D3DXMATRIX& local) {
    if (!group)
        return;
    if (emitter) {
        emitter->CurrentPosition = TranslationOf(group->m_Transform);
        emitter->Orientation = group->m_Transform;
        emitter->BoneOffset = D3DXVECTOR3(0, 0, 0);
        emitter->Flags |= Zelkor::ZK_EMIT_KEEP | Zelkor::ZK_EMIT_DISABLED;
    }
    // A null emitter is still appended, because the lists are read with one common index and must
    // stay equally long.
    group->m_Emitters.push_back(emitter);
    group->m_StartTimes.push_back(startTime);
    group->m_TimeLeft.push_back(startTime);
    group->m_LocalTransforms.push_back(local);
}

void BLParticleGroup::Restart(BLParticleGroup* group) {
    if (!group)
        return;
    group->m_bRunning = true;
    for (std::size_t i = 0; i < group->m_Emitters.size(); ++i) {
        // The delay is restored from the start time, since the countdown has used up the old
        // value. Pausing again makes a replay wait for each member's delay instead of emitting at
        // once.
        group->m_TimeLeft[i] = group->m_StartTimes[i];
        if (Zelkor::ZKEmitter* emitter = group->m_Emitters[i])
            emitter->Flags |= Zelkor::ZK_EMIT_DISABLED;
    }
}

void BLParticleGroup::UpdateTransforms(BLParticleGroup* group) {
    if (!group)
        return;
    for (std::size_t i = 0; i < group->m_Emitters.size(); ++i)
        if (Zelkor::ZKEmitter* emitter = group->m_Emitters[i]) {
            emitter->Orientation = Product(group->m_LocalTransforms[i], group->m_Transform);
            SettleOffset(emitter);
        }
}

void BLParticleGroup::Move(const D3DXVECTOR3& offset, BLParticleGroup* group) {
    if (!group)
        return;
    group->m_Transform._41 += offset.x;
    group->m_Transform._42 += offset.y;
    group->m_Transform._43 += offset.z;
    UpdateTransforms(group);
}

void BLParticleGroup::Rotate(const D3DXVECTOR3& angles, BLParticleGroup* group) {
    if (!group)
        return;
    // The new turn stands left of the old rotation, so it acts about the group's own axes. Only
    // the 3x3 part is written back, which turns the group where it stands.
    SetRotationPart(group->m_Transform, Turned(angles, WithoutTranslation(group->m_Transform)));
    UpdateTransforms(group);
}

void BLParticleGroup::ScaleOffsets(BLParticleGroup* group, const D3DXVECTOR3& f) {
    if (!group)
        return;
    for (std::size_t i = 0; i < group->m_Emitters.size(); ++i) {
        D3DXMATRIX& local = group->m_LocalTransforms[i];
        // The factor is a relative change, not a new scale: 0.5 takes an offset of 100 to 150, 0
        // leaves it, and -1 brings the member to the group's centre.
        local._41 += local._41 * f.x;
        local._42 += local._42 * f.y;
        local._43 += local._43 * f.z;
        if (Zelkor::ZKEmitter* emitter = group->m_Emitters[i]) {
            emitter->Orientation = Product(local, group->m_Transform);
            SettleOffset(emitter);
        }
    }
}

void BLParticleGroup::MoveSystem(int member, BLParticleGroup* group, const D3DXVECTOR3& offset) {
    if (!HasMember(group, member))
        return;
    D3DXMATRIX& local = group->m_LocalTransforms[std::size_t(member)];
    local._41 += offset.x;
    local._42 += offset.y;
    local._43 += offset.z;
    if (Zelkor::ZKEmitter* emitter = group->m_Emitters[std::size_t(member)]) {
        // The changed offset is a point in group space; the group matrix takes it to the world
        // position.
        const D3DXVECTOR3 at = TranslationOf(local);
        D3DXVECTOR3 placed;
        D3DXVec3TransformCoord(&placed, &at, &group->m_Transform);
        emitter->CurrentPosition = placed;
    }
}

void BLParticleGroup::RotateSystem(BLParticleGroup* group, const D3DXVECTOR3& angles, int member) {
    if (!HasMember(group, member))
        return;
    D3DXMATRIX& local = group->m_LocalTransforms[std::size_t(member)];
    const D3DXMATRIX turned = Turned(angles, WithoutTranslation(local));
    SetRotationPart(local, turned);
    if (Zelkor::ZKEmitter* emitter = group->m_Emitters[std::size_t(member)])
        emitter->Orientation = Product(turned, WithoutTranslation(group->m_Transform));
}
