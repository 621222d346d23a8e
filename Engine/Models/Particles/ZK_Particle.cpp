// Particle and emitter type setters and the particle-system resource that owns
// the types. Setters only add flags; the engine copies whole records into its
// pool slots, so a type's later changes reach live copies only through
// ZKParticleEngine::UpdateEmitterType.
#include "Models/Particles/ZK_Particle.h"

#include <algorithm>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

// ---- ZKParticle ----

void ZKParticle::SetMovement(long action) {
    // Zero leaves the flag as it was, so this can turn movement on but not off again.
    if (action)
        Flags |= ZK_PART_MOVEMENT;
}

void ZKParticle::SetGravity(float gravity) {
    Gravity = gravity;
    Flags |= ZK_PART_GRAVITY;
}

void ZKParticle::SetDrag(float drag) {
    Drag = drag;
    Flags |= ZK_PART_DRAG;
}

void ZKParticle::SetRotation(float range, float speed) {
    RotationRange = range;
    RotationSpeed = speed;
    Flags |= ZK_PART_ROTATION;
}

void ZKParticle::SetAlpha(float initial, float delta) {
    InitialAlpha = initial;
    AlphaDelta = delta;
    Flags |= ZK_PART_ALPHA;
}

void ZKParticle::SetColorCycle(long numColors) {
    // The count is kept as given; CycleColor clamps it to 1..MaxColorKeys when it reads the keys.
    NumColors = std::int32_t(numColors);
    Flags |= ZK_PART_COLOR_CYCLE;
}

void ZKParticle::SetColor(long num, long r, long g, long b, float time) {
    if (num < 0 || num >= MaxColorKeys)
        return;
    // Channels are narrowed to 8 bits, so 256 would become 0. Keys must be numbered from the
    // largest time down, because CycleColor compares them in that order with the remaining life.
    RedKeys[num] = std::uint8_t(r);
    GreenKeys[num] = std::uint8_t(g);
    BlueKeys[num] = std::uint8_t(b);
    KeyTimes[num] = time;
}

void ZKParticle::SetTimeLimit(long numFrames) {
    // Below two frames there is no countdown: UpdateParticles draws the particle once and removes
    // it. It tests this flag before the time limit, so a type carrying both gets the single
    // update.
    if (numFrames < 2) {
        Flags |= ZK_PART_SINGLE_UPDATE;
        return;
    }
    TimeLimit = std::int16_t(numFrames);
    Flags |= ZK_PART_TIME_LIMIT;
}

void ZKParticle::SetAnimation(long start, long end, long delay, unsigned char loop) {
    FirstFrame = std::int16_t(start);
    LastFrame = std::int16_t(end);
    // The delay is kept as 16 bits, signed, before it becomes a float.
    AnimationDelay = float(std::int16_t(std::uint16_t(delay)));
    Flags |= ZK_PART_ANIMATION;
    if (loop)
        Flags |= ZK_PART_ANIM_LOOP;
}

void ZKParticle::SetScale(float initial, float delta) {
    InitialScale = initial;
    ScaleDelta = delta;
    Flags |= ZK_PART_SCALE;
}

void ZKParticle::SetCollisionProc(ZKParticleProc proc) {
    CollisionProc = proc;
    Flags |= ZK_PART_COLLISION_PROC;
}

// ---- ZKEmitter ----

ZKEmitter::ZKEmitter() {
    // A D3DXMATRIX starts with unset elements; identity makes an emitter that never had
    // SetRotation called turn by nothing.
    D3DXMatrixIdentity(&StepRotation);
    D3DXMatrixIdentity(&CurrentRotation);
}

void ZKEmitter::SetMovement(bool action) {
    if (action)
        Flags |= ZK_EMIT_MOVEMENT;
}

void ZKEmitter::SetGravity(float gravity) {
    Gravity = gravity;
    Flags |= ZK_EMIT_GRAVITY;
}

void ZKEmitter::SetCollisionProc(ZKParticleProc proc) {
    CollisionProc = proc;
    Flags |= ZK_EMIT_COLLISION_PROC;
}

void ZKEmitter::SetRandomDistance(float radius) {
    RandomDistance = radius;
    Flags |= ZK_EMIT_RANDOM_DISTANCE;
}

void ZKEmitter::SetRandomVelocity(float speed) {
    RandomVelocity = speed;
    Flags |= ZK_EMIT_RANDOM_VELOCITY;
}

void ZKEmitter::SetTimeLimit(long numFrames) {
    if (numFrames < 2) {
        Flags |= ZK_EMIT_SINGLE_BURST;
        return;
    }
    TimeLimit = std::int16_t(numFrames);
    // UpdateEmitterType calls this on live emitters too, so their countdown starts again from the
    // full limit.
    Life = TimeLimit;
    Flags |= ZK_EMIT_TIME_LIMIT;
}

void ZKEmitter::SetBounceParameters(const D3DXVECTOR3& vector, long maxBounce) {
    BounceVector = vector;
    MaxBounces = std::int16_t(maxBounce);
    Flags |= ZK_EMIT_BOUNCE;
}

void ZKEmitter::SetDelay(short delay) {
    // At least one tick, because UpdateEmitters divides by the delay and subtracts it until the
    // emission time runs out.
    Delay = float(std::max<short>(delay, 1));
}

void ZKEmitter::SetRotation(const D3DXVECTOR3& baseRotation, const D3DXVECTOR3& angularVelocity,
                            const D3DXVECTOR3& distance) {
    BaseRotation = baseRotation;
    AngularRotation = angularVelocity;
    RotationDistance = distance;
    // The turn starts at the base rotation, and each emission multiplies one StepRotation into it.
    // Calling this again therefore sends a live emitter back to its base rotation.
    ZK.MatrixRotate(&CurrentRotation, baseRotation);
    ZK.MatrixRotate(&StepRotation, angularVelocity);
    Flags |= ZK_EMIT_ROTATION;
}

void ZKEmitter::SetSpray(const D3DXVECTOR3& angle, float spread, float velocity) {
    SprayAngle = angle;
    SpraySpread = spread;
    SprayVelocity = velocity;
    Flags |= ZK_EMIT_SPRAY;
}

void ZKEmitter::SetRotationMatrix(const D3DXMATRIX& matrix) {
    Orientation = matrix;
    // The matrix is meant to turn spray directions only, so its translation row is cleared; the
    // emitter's place is kept in Origin.
    Orientation._41 = Orientation._42 = Orientation._43 = 0;
    Orientation._44 = 1;
}

void ZKEmitter::SetParticleType(long particleType) {
    const ZKParticleSystem* system = ZK.ParticleEngine.ActiveSystem;
    if (!system || particleType < 0 || std::size_t(particleType) >= system->ParticleTypes.size())
        return;
    // The system still owns the type, so the pointer holds only as long as that system lives.
    ParticleType = system->ParticleTypes[std::size_t(particleType)];
}

void ZKEmitter::SetEnabled(int enabled) {
    // Only 1 enables; any other value, 2 included, disables.
    if (enabled == 1)
        Flags &= ~std::uint32_t(ZK_EMIT_DISABLED);
    else
        Flags |= ZK_EMIT_DISABLED;
}

// ---- ZKParticleSystem ----

ZKParticleSystem::~ZKParticleSystem() {
    // Live pool slots keep EmitterType and ParticleType pointers to these records, so they must be
    // removed before their system is destroyed.
    for (ZKEmitter* type : EmitterTypes)
        delete type;
    for (ZKParticle* type : ParticleTypes)
        delete type;
    EmitterTypes.clear();
    ParticleTypes.clear();
    Entities.clear();
    Materials.clear();
    Objects.clear();
}

ZKParticle* ZKParticleSystem::AllocateParticleType() {
    // A type's number is its position in this list, which SetParticleType looks up, so the order
    // of allocation fixes the numbering.
    ParticleTypes.push_back(new ZKParticle);
    return ParticleTypes.back();
}

ZKEmitter* ZKParticleSystem::AllocateEmitterType() {
    EmitterTypes.push_back(new ZKEmitter);
    return EmitterTypes.back();
}

} // namespace Zelkor
