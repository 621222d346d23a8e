// The particle engine's pools and its update: live emitters and particles are
// pool slots handed out from free-slot stacks (last freed, first reused), so
// nothing is allocated per particle once the pools exist. The emitter phase
// spawns along each emitter's path; the particle phase moves, fades, animates
// and ages particles and queues the visible ones into draw batches.
#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_DrawingRandom.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"

namespace Zelkor {

ZKParticleEngine::ZKParticleEngine() {
    Batches.reserve(128);
}

ZKParticleEngine::~ZKParticleEngine() {
    FreeParticles();
    FreeEmitters();
}

namespace {

// Slot numbers are 16 bits wide (RemoveParticle and RemoveEmitter take them
// so): a larger pool could not name its slots.
constexpr long kMaxPoolSlots = 65536;

// The sprite's size comes from the material's first texture: a type
// without one has nothing to draw.
bool Spawnable(const ZKParticle* type) {
    // The order matters: each test guards the pointer that the next one follows.
    return type && type->Material && type->Material->StageTextures[0];
}

// No real update comes near this many emissions of one emitter; past it only
// full pools would be tried again.
constexpr long kMaxEmissionsPerUpdate = 1L << 20;

} // namespace

void ZKParticleEngine::AllocParticles(long numParticles, long quads) {
    // A second allocation replaces the first rather than mixing its slots
    // with released records.
    FreeParticles();
    numParticles = std::clamp(numParticles, 0L, kMaxPoolSlots);
    if (!ParticleRecords.Make(std::size_t(numParticles)))
        numParticles = 0; // no memory: an empty pool spawns nothing
    ParticlePool.reserve(std::size_t(numParticles));
    // A slot is on this stack at most once, so later pushes fit in the reserved space. With three
    // slots it is filled 2, 1, 0, and back() hands out 0 first.
    FreeParticleSlots.reserve(std::size_t(numParticles));
    ParticlePoolSize = std::int32_t(numParticles);
    LiveParticles = 0;
    // One block for every record: the update walks them in slot order.
    for (long i = 0; i < numParticles; ++i) {
        ZKParticle* particle = &ParticleRecords[std::size_t(i)];
        particle->SlotNumber = std::uint16_t(i);
        ParticlePool.push_back(particle);
    }
    // Pushed from the top down so that the first slots handed out ascend.
    for (long i = numParticles - 1; i >= 0; --i)
        FreeParticleSlots.push_back(std::int32_t(i));
    // No batch holds more quads than the pool has particles to give.
    QuadCapacity = std::int32_t(std::clamp(quads, 0L, kMaxPoolSlots));
    CreateVertexBuffer();
}

void ZKParticleEngine::AllocEmitters(long numEmitters) {
    FreeEmitters();
    numEmitters = std::clamp(numEmitters, 0L, kMaxPoolSlots);
    if (!EmitterRecords.Make(std::size_t(numEmitters)))
        numEmitters = 0;
    EmitterPool.reserve(std::size_t(numEmitters));
    FreeEmitterSlots.reserve(std::size_t(numEmitters));
    EmitterPoolSize = std::int32_t(numEmitters);
    LiveEmitters = 0;
    for (long i = 0; i < numEmitters; ++i) {
        ZKEmitter* emitter = &EmitterRecords[std::size_t(i)];
        // Numbers above 32767 are stored as negative: slot 40000 becomes -25536. Converting back
        // to unsigned short, the type RemoveEmitter takes, gives 40000 again.
        emitter->SlotNumber = std::int16_t(i);
        EmitterPool.push_back(emitter);
    }
    for (long i = numEmitters - 1; i >= 0; --i)
        FreeEmitterSlots.push_back(std::int32_t(i));
}

void ZKParticleEngine::FreeParticles() {
    ParticlePool.clear();
    ParticleRecords.reset();
    FreeParticleSlots.clear();
    ReleaseDeviceBuffers();
    // Batches hold pointers into the records just destroyed, so they cannot outlive them.
    for (ZK_PARTICLE_BATCH* batch : Batches)
        delete batch;
    Batches.clear();
    LastBatch = nullptr;
    BatchesReady = 0;
}

void ZKParticleEngine::ReleaseDeviceBuffers() {
    if (VertexBuffer)
        VertexBuffer->Release();
    // Nulling each pointer lets this run again without a second release, as happens when
    // FreeParticles follows an earlier call.
    VertexBuffer = nullptr;
    if (IndexBuffer)
        IndexBuffer->Release();
    IndexBuffer = nullptr;
    if (VertexDeclaration)
        VertexDeclaration->Release();
    VertexDeclaration = nullptr;
}

void ZKParticleEngine::FreeEmitters() {
    EmitterPool.clear();
    EmitterRecords.reset();
    FreeEmitterSlots.clear();
}

void ZKParticleEngine::FreeActiveParticles() {
    // Slots that are not live are ignored by RemoveParticle. Live ones are pushed in rising order,
    // so after emptying a full pool of three the stack is 0, 1, 2 and slot 2 is handed out next.
    for (std::size_t i = 0; i < ParticlePool.size(); ++i)
        RemoveParticle(static_cast<unsigned short>(i));
}

void ZKParticleEngine::FreeActiveEmitters() {
    for (std::size_t i = 0; i < EmitterPool.size(); ++i)
        RemoveEmitter(static_cast<unsigned short>(i));
}

long ZKParticleEngine::CreateEmitter(long type, const D3DXVECTOR3* pos, const D3DXVECTOR3* vel,
                                     D3DXMATRIX rotmat) {
    if (FreeEmitterSlots.empty() || !ActiveSystem || type < 0 ||
        std::size_t(type) >= ActiveSystem->EmitterTypes.size())
        return -1;
    const std::int32_t slot = FreeEmitterSlots.back();
    ZKEmitter* emitterType = ActiveSystem->EmitterTypes[std::size_t(type)];
    ZKEmitter* emitter = EmitterPool[std::size_t(slot)];
    *emitter = *emitterType;
    // The record copy has overwritten the whole slot, its slot number included, with the type's
    // values. Everything that belongs to this one emitter has to be set after it.
    emitter->EmitterType = emitterType;
    const D3DXVECTOR3 position = pos ? *pos : D3DXVECTOR3(0, 0, 0);
    emitter->Origin = emitter->PreviousPosition = emitter->CurrentPosition = position;
    emitter->Velocity = vel ? *vel : D3DXVECTOR3(0, 0, 0);
    emitter->Orientation = rotmat;
    emitter->BouncesLeft = emitter->MaxBounces;
    emitter->Life = emitter->TimeLimit;
    emitter->EmissionTime = 0;
    // The first update of a moving emitter then starts its path where it stands. Without this, an
    // emitter tied to a bone would strew particles between the given position and the bone.
    emitter->Flags |= ZK_EMIT_RESTART;
    emitter->ParticleSystem = ActiveSystem;
    // The type's default bone is 0, which UpdateEmitters would take for a real bone; -1 selects
    // movement by velocity until the caller attaches the emitter to an entity.
    emitter->Bone = -1;
    emitter->CharacterEntity = nullptr;
    emitter->Active = 1;
    emitter->SlotNumber = std::int16_t(slot);
    FreeEmitterSlots.pop_back();
    ++LiveEmitters;
    return slot;
}

ZKParticle* ZKParticleEngine::CreateParticle(ZKParticle* type, const D3DXVECTOR3* pos,
                                             const D3DXVECTOR3* vel) {
    if (FreeParticleSlots.empty() || !Spawnable(type))
        return nullptr;
    const std::int32_t slot = FreeParticleSlots.back();
    ZKParticle* particle = ParticlePool[std::size_t(slot)];
    *particle = *type;
    // The copy brought in the type's slot number, so the slot's own is put back. It also replaced
    // the Emitter pointer, which is why UpdateEmitters links a particle after this call.
    particle->SlotNumber = std::uint16_t(slot);
    particle->Alpha = type->InitialAlpha;
    particle->Position = pos ? *pos : D3DXVECTOR3(0, 0, 0);
    particle->Velocity = vel ? *vel : D3DXVECTOR3(0, 0, 0);
    particle->Scale = type->InitialScale;
    particle->Angle = GetDrawingRandomMinMax(ZK.Math, 0, type->RotationRange);
    // Life is the number of ticks left, and CycleColor reads it as well. A type whose TimeLimit is
    // 0 therefore shows a colour cycle as black.
    particle->Life = type->TimeLimit;
    if (type->Flags & ZK_PART_ANIMATION) {
        particle->Frame = type->FirstFrame;
        particle->FrameTime = 0;
        particle->ParticleSystem = ActiveSystem;
    }
    particle->Active = 1;
    FreeParticleSlots.pop_back();
    ++LiveParticles;
    return particle;
}

void ZKParticleEngine::RemoveEmitter(unsigned short emitNum) {
    // A second removal must do nothing: pushing the slot twice would later hand it to two emitters
    // and lower the live count twice.
    if (emitNum >= EmitterPool.size() || !EmitterPool[emitNum]->Active)
        return;
    // The record's other values stay until the slot is reused, so UpdateEmitters may still touch
    // the emitter after removing it.
    EmitterPool[emitNum]->Active = 0;
    FreeEmitterSlots.push_back(emitNum);
    --LiveEmitters;
}

void ZKParticleEngine::RemoveParticle(unsigned short partNum) {
    if (partNum >= ParticlePool.size() || !ParticlePool[partNum]->Active)
        return;
    ParticlePool[partNum]->Active = 0;
    FreeParticleSlots.push_back(partNum);
    --LiveParticles;
}

void ZKParticleEngine::SetActiveParticleSystem(ZKParticleSystem* system) {
    if (!system)
        ZK.FatalError("Particle System not initialized in SetActiveParticleSystem", " ");
    ActiveSystem = system;
}

void ZKParticleEngine::EmitterBoneLocation(ZKEmitter* emitter) {
    // An emitter without a carrying entity (or bone) stays where it is.
    D3DXMATRIX carry;
    if (!emitter || !emitter->CharacterEntity ||
        !emitter->CharacterEntity->BoneCarrier(emitter->Bone, &carry))
        return;
    // The offset is given in the bone's space. PreviousPosition is left alone, so the caller still
    // sees the path travelled since the last update.
    D3DXVec3TransformCoord(&emitter->Origin, &emitter->BoneOffset, &carry);
    emitter->CurrentPosition = emitter->Origin;
}

void ZKParticleEngine::UpdateEmitterType(ZKEmitter* type) {
    if (!type)
        return;
    constexpr std::uint32_t copied = ZK_EMIT_RANDOM_VELOCITY | ZK_EMIT_RANDOM_DISTANCE |
                                     ZK_EMIT_TIME_LIMIT | ZK_EMIT_SINGLE_BURST | ZK_EMIT_KEEP |
                                     ZK_EMIT_DISABLED | ZK_EMIT_ROTATION | ZK_EMIT_SPRAY;
    for (ZKEmitter* emitter : EmitterPool) {
        // Emitters are matched by the address of their type, so the argument must be the system's
        // own record and not a copy of it.
        if (!emitter->Active || emitter->EmitterType != type)
            continue;
        emitter->SetNumParticles(short(type->NumParticles));
        emitter->SetRandomVelocity(type->RandomVelocity);
        emitter->SetRandomDistance(type->RandomDistance);
        emitter->SetDelay(short(type->Delay));
        // For a limit of two or more this also refills Life, so each live emitter of the type
        // starts its time over.
        emitter->SetTimeLimit(type->TimeLimit);
        // Movement is not among the copied flags: a type can switch it on in live emitters, but
        // clearing it in the type does not stop them.
        if (type->Flags & ZK_EMIT_MOVEMENT)
            emitter->SetMovement(true);
        emitter->SetRotation(type->BaseRotation, type->AngularRotation, type->RotationDistance);
        emitter->SetSpray(type->SprayAngle, type->SpraySpread, type->SprayVelocity);
        // This has to come last, because the setters above raise their flags whatever the type
        // says. For a type without spray, SetSpray sets ZK_EMIT_SPRAY and this line clears it
        // again. Flags outside the mask, such as the restart and link flags, keep the emitter's
        // own state.
        emitter->Flags = (emitter->Flags & ~copied) | (type->Flags & copied);
    }
}

void ZKParticleEngine::Update(float ticksPassed) {
    // Emitters go first, so a particle spawned now is moved, aged and queued for drawing in the
    // same update.
    UpdateEmitters(ticksPassed);
    UpdateParticles(ticksPassed);
}

void ZKParticleEngine::UpdateEmitters(float dt) {
    // The walk stops once the emitters live at the start have been met: with three of them in
    // slots 0, 2 and 5, no slot after 5 is looked at.
    const int live = LiveEmitters;
    int seen = 0;
    for (std::size_t slot = 0; slot < EmitterPool.size() && seen < live; ++slot) {
        ZKEmitter* e = EmitterPool[slot];
        if (!e->Active)
            continue;
        ++seen;
        if (e->SkipUpdate == 1 || e->Freeze == 1 || (e->Flags & ZK_EMIT_DISABLED)) {
            // A paused emitter gathers no emission time and loses no life. The restart flag keeps
            // a moving one from spreading particles over the distance it was carried meanwhile.
            e->Flags |= ZK_EMIT_RESTART;
            continue;
        }
        if (e->Flags & ZK_EMIT_GRAVITY)
            e->Velocity.y += e->Gravity * dt;
        if (e->Flags & ZK_EMIT_MOVEMENT) {
            if (e->Bone >= 0) {
                EmitterBoneLocation(e);
            } else {
                // One velocity per update, not scaled by the step.
                e->Origin += e->Velocity;
                e->CurrentPosition = e->Origin;
            }
            if (e->Flags & ZK_EMIT_RESTART) {
                e->PreviousPosition = e->CurrentPosition;
                e->Flags &= ~std::uint32_t(ZK_EMIT_RESTART);
            }
        }
        // The procedure runs after the move and before the path is measured, so a position it
        // changes shapes where this update's particles appear.
        if ((e->Flags & ZK_EMIT_COLLISION_PROC) && e->CollisionProc)
            e->CollisionProc(e);
        e->EmissionTime += dt;

        const D3DXVECTOR3 path = e->CurrentPosition - e->PreviousPosition;
        // A step far beyond any frame's (or one too large for the float to
        // count down) emits a bounded number of times, keeping the remainder.
        const long maxEmissions = kMaxEmissionsPerUpdate;
        const float due = e->Delay > 0 ? e->EmissionTime / e->Delay : 0;
        // The bound is tested before the conversion because a float too large for a long has no
        // defined result; a NaN fails both tests and gives 0. With EmissionTime 7, Delay 3 and
        // four particles, due is 2.33, so there are 2 emissions and 8 steps along the path, and 1
        // tick is left over.
        const long emissions = due >= float(maxEmissions) ? maxEmissions : due >= 1 ? long(due) : 0;
        const long n = emissions * long(e->NumParticles);
        D3DXVECTOR3 step(0, 0, 0);
        if (n > 0)
            step = path / float(n);
        else
            e->PreviousPosition = e->CurrentPosition;

        bool removed = false;
        long emitted = 0;
        // The fields are public, so a delay of zero or less can get past SetDelay; subtracting it
        // would never end this loop.
        while (e->Delay > 0 && e->Delay <= e->EmissionTime) {
            if (emitted++ == maxEmissions) {
                // The remainder keeps the emission rhythm, as if all the rounds had been run. An
                // infinite time has no remainder, and fmod would turn it into NaN, so it becomes
                // 0.
                e->EmissionTime =
                    std::isfinite(e->EmissionTime) ? std::fmod(e->EmissionTime, e->Delay) : 0;
                break;
            }
            if (e->Flags & ZK_EMIT_ROTATION) {
                D3DXMATRIX turned;
                // The turn advances once per emission, not per tick: with a delay of 5 it moves on
                // every fifth tick.
                D3DXMatrixMultiply(&turned, &e->StepRotation, &e->CurrentRotation);
                e->CurrentRotation = turned;
                D3DXVECTOR3 offset;
                D3DXVec3TransformNormal(&offset, &e->RotationDistance, &e->CurrentRotation);
                // Both ends of the path move to the turned point, so all particles of this
                // emission start there, apart from a random distance.
                e->PreviousPosition = e->CurrentPosition = e->Origin + offset;
            }
            e->EmissionTime -= e->Delay;
            for (unsigned k = 0; k < e->NumParticles; ++k) {
                // With every slot taken (the emitter phase frees none), or a
                // type that never spawns, the rest is not tried.
                if (FreeParticleSlots.empty() || !Spawnable(e->ParticleType))
                    break;
                // Stepping before the spawn puts the last particle exactly on CurrentPosition and
                // leaves the start of the path empty, since the previous update ended there.
                if (!(e->Flags & ZK_EMIT_ROTATION) && n > 0)
                    e->PreviousPosition += step;
                D3DXVECTOR3 position = e->PreviousPosition;
                if (e->Flags & ZK_EMIT_RANDOM_DISTANCE)
                    position += GetDrawingRandomVector(ZK.Math) * e->RandomDistance;
                D3DXVECTOR3 velocity(0, 0, 0);
                // Random velocity wins when an emitter has both flags.
                if (e->Flags & ZK_EMIT_RANDOM_VELOCITY) {
                    velocity = GetDrawingRandomVector(ZK.Math) * e->RandomVelocity;
                } else if (e->Flags & ZK_EMIT_SPRAY) {
                    // The spray runs along the local z axis at SprayVelocity, with up to
                    // SpraySpread of sideways speed in x and y; Orientation then turns it into the
                    // world.
                    const D3DXVECTOR3 local(
                        GetDrawingRandomMinMax(ZK.Math, -e->SpraySpread, e->SpraySpread),
                        GetDrawingRandomMinMax(ZK.Math, -e->SpraySpread, e->SpraySpread),
                        e->SprayVelocity);
                    D3DXVec3TransformNormal(&velocity, &local, &e->Orientation);
                }
                // CreateParticle stores the active system in animated particles, so it must be the
                // emitter's own. The change outlasts the update: a caller should set its system
                // again before CreateEmitter or SetParticleType.
                ActiveSystem = e->ParticleSystem;
                ZKParticle* particle = CreateParticle(e->ParticleType, &position, &velocity);
                // The link makes the particle obey its emitter's SkipUpdate and Freeze in
                // UpdateParticles.
                if (particle && (e->Flags & ZK_EMIT_LINK_PARTICLES))
                    particle->Emitter = e;
            }
            // One emission ends a burst even if the elapsed time would allow more. A kept emitter
            // holds on to its slot, disabled, and SetEnabled(1) lets it burst again.
            if (e->Flags & ZK_EMIT_SINGLE_BURST) {
                if (e->Flags & ZK_EMIT_KEEP) {
                    e->Flags |= ZK_EMIT_DISABLED;
                    break;
                }
                RemoveEmitter(static_cast<unsigned short>(slot));
                removed = true;
                break;
            }
        }
        // Life is counted after spawning, so an emitter still emits in the update in which its
        // time runs out.
        if (!removed && !(e->Flags & ZK_EMIT_SINGLE_BURST) && (e->Flags & ZK_EMIT_TIME_LIMIT)) {
            e->Life -= dt;
            if (e->Life <= 0) {
                if (e->Flags & ZK_EMIT_KEEP)
                    e->Flags |= ZK_EMIT_DISABLED;
                else
                    RemoveEmitter(static_cast<unsigned short>(slot));
            }
        }
        // The next path begins here even if nothing was emitted, so particles are spread over the
        // movement of a single update and not over the whole delay.
        e->PreviousPosition = e->CurrentPosition;
    }
}

namespace {

// The colour of a colour cycle at the particle's remaining life. Keys run
// from the largest time down; the search stays within the keys in use.
void CycleColor(const ZKParticle& p, ZKMaterial* material) {
    if (p.Life <= 0) {
        material->SetColor(0, 0, 0);
        return;
    }
    const int count = std::clamp<int>(p.NumColors, 1, ZKParticle::MaxColorKeys);
    int i = 0;
    // This finds the first key whose time lies below the remaining life. With key times 100, 50, 0
    // and a life of 75 it stops at key 1.
    while (i < count && !(p.KeyTimes[i] < p.Life))
        ++i;
    if (i == count) {
        // Every key lies at or above the remaining life: the last key holds.
        i = count - 1;
        material->SetColor(p.RedKeys[i], p.GreenKeys[i], p.BlueKeys[i]);
        return;
    }
    // The life is still above the first key's time, so there is no earlier key to blend from.
    if (i == 0) {
        material->SetColor(p.RedKeys[0], p.GreenKeys[0], p.BlueKeys[0]);
        return;
    }
    const float span = p.KeyTimes[i - 1] - p.KeyTimes[i];
    // Here KeyTimes[i - 1] >= Life > KeyTimes[i], so u lies above 0 and reaches 1 at the earlier
    // key. For times 100 and 50 and a life of 60, u is 0.2: a fifth of the earlier colour and four
    // fifths of the later one.
    const float u = span != 0 ? (p.Life - p.KeyTimes[i]) / span : 1.0f;
    auto mix = [u](std::uint8_t now, std::uint8_t before) {
        return (1 - u) * float(now) + u * float(before);
    };
    material->SetColor(mix(p.RedKeys[i], p.RedKeys[i - 1]), mix(p.GreenKeys[i], p.GreenKeys[i - 1]),
                       mix(p.BlueKeys[i], p.BlueKeys[i - 1]));
}

// Frame steps one update may walk one by one; a 16-bit frame number passes
// any last frame within this many.
constexpr float kMaxFrameSteps = 65536.0f;

// Takes a looping animation past whole frame steps at once.
void SkipLoopFrames(ZKParticle* p) {
    const double delay = p->AnimationDelay;
    double steps = 0, rest = 0;
    // An infinite or NaN frame time counts as no steps and no rest, so the frame stays where it is
    // if it lies in range.
    if (std::isfinite(p->FrameTime)) {
        steps = std::floor(double(p->FrameTime) / delay);
        rest = std::clamp(double(p->FrameTime) - steps * delay, 0.0, delay);
    }
    // Rounding to float could bring the rest up to the full delay; staying just below it keeps the
    // caller's loop from taking another step.
    p->FrameTime = std::min(float(rest), std::nextafter(p->AnimationDelay, 0.0f));
    const long period = long(p->LastFrame) - long(p->FirstFrame) + 1;
    if (period <= 0 || p->Frame < p->FirstFrame || p->Frame > p->LastFrame) {
        p->Frame = p->FirstFrame;
        return;
    }
    // The steps are reduced first so that the sum stays small and exact. With frames 2 to 5 the
    // period is 4; from frame 4, 70001 steps leave 1, which gives offset 3 and frame 5.
    const double at = std::fmod(double(p->Frame - p->FirstFrame) + std::fmod(steps, double(period)),
                                double(period));
    p->Frame = std::int16_t(p->FirstFrame + long(at));
}

void CopyColor(ZKParticle* p, const ZKMaterial* material) {
    // Particles of one type share the material, and the next one overwrites its colour, so each
    // particle keeps its own copy.
    p->Red = material->Color.r;
    p->Green = material->Color.g;
    p->Blue = material->Color.b;
}

} // namespace

void ZKParticleEngine::UpdateParticles(float dt) {
    // DrawParticle sets this again as soon as one particle is queued, so it stays 0 when nothing
    // is visible.
    BatchesReady = 0;
    if (LiveParticles <= 0)
        return;
    BeginQueueing();
    const int live = LiveParticles;
    int handled = 0;
    ZKParticle* const records = ParticleRecords.get();
    const std::size_t slots = ParticlePool.size();
    for (std::size_t slot = 0; slot < slots && handled < live; ++slot) {
        ZKParticle* p = &records[slot];
        if (!p->Active)
            continue;
        ZKEmitter* emitter = p->Emitter;
        // Such a particle is neither aged nor queued, so it is not drawn in this update. It is not
        // counted as handled either, and the walk then runs on to the end of the pool.
        if (emitter && emitter->SkipUpdate == 1)
            continue;
        ++handled;
        const auto remove = [&] { RemoveParticle(static_cast<unsigned short>(slot)); };
        ZKMaterial* material = p->Material;
        if (!material) { // a draw procedure took it away: nothing left to draw
            remove();
            continue;
        }
        // Frozen particles, unlike skipped ones, are still drawn, but they do not move, fade,
        // animate or age.
        if (emitter && emitter->Freeze) {
            CopyColor(p, material);
            if (p->DrawProc)
                p->DrawProc(p);
            DrawParticle(p, p->Material);
            continue;
        }
        // The flags are read once, so a change made by one of the procedures below takes effect in
        // the next update.
        const std::uint32_t f = p->Flags;
        if (f & ZK_PART_SCALE) {
            p->Scale += p->ScaleDelta * dt;
            if (p->Scale <= 0) {
                remove();
                continue;
            }
        }
        if (f & ZK_PART_ROTATION)
            p->Angle += p->RotationSpeed * dt;
        if (f & ZK_PART_ALPHA) {
            // The step comes before the test, so a particle may fade in from nothing: an initial
            // alpha of 0 with a delta of 10 is at 10 after one tick and lives on.
            p->Alpha += p->AlphaDelta * dt;
            if (p->Alpha <= 0) {
                remove();
                continue;
            }
            p->Alpha = std::min(p->Alpha, 255.0f);
            material->Color.a = p->Alpha;
        }
        if (f & ZK_PART_GRAVITY)
            p->Velocity.y += p->Gravity * dt;
        if (f & ZK_PART_DRAG) {
            // Drag is the share of horizontal speed left after five ticks: 0.5 halves it in that
            // time, however the ticks are split into updates. It must not be negative, since pow
            // then gives NaN for most steps. The vertical speed is left to gravity.
            const float damping = std::pow(p->Drag, 0.2f * dt);
            p->Velocity.x *= damping;
            p->Velocity.z *= damping;
        }
        // Gravity and drag have already changed the velocity for this step. Unlike an emitter's
        // movement, this one is scaled by the step.
        if (f & ZK_PART_MOVEMENT)
            p->Position += p->Velocity * dt;
        // A negative delay would never let the frame time run down.
        if ((f & ZK_PART_ANIMATION) && p->AnimationDelay > 0) {
            p->FrameTime += dt;
            if (!(p->FrameTime < p->AnimationDelay * kMaxFrameSteps)) {
                // More steps than a 16-bit frame number spans: a one-shot
                // animation has passed its last frame, a loop lands where
                // the steps take it.
                if (!(f & ZK_PART_ANIM_LOOP)) {
                    remove();
                    continue;
                }
                SkipLoopFrames(p);
            }
            bool ended = false;
            // A long step may pass several frames: with a frame time of 5 and a delay of 2, two
            // frames go by and 1 tick is kept. A one-shot animation that passes LastFrame removes
            // its particle, even without a time limit.
            while (p->FrameTime >= p->AnimationDelay) {
                ++p->Frame;
                p->FrameTime -= p->AnimationDelay;
                if (p->Frame > p->LastFrame) {
                    if (!(f & ZK_PART_ANIM_LOOP)) {
                        ended = true;
                        break;
                    }
                    p->Frame = p->FirstFrame;
                }
            }
            if (ended) {
                remove();
                continue;
            }
        }
        if ((f & ZK_PART_COLLISION_PROC) && p->CollisionProc)
            p->CollisionProc(p);
        if (f & ZK_PART_COLOR_CYCLE) {
            CycleColor(*p, material);
            CopyColor(p, material);
        } else {
            // The shared material may still hold the cycle colour of another particle, so a
            // particle without a cycle sets white itself.
            material->Color.r = material->Color.g = material->Color.b = 255.0f;
            p->Red = p->Green = p->Blue = 255.0f;
        }
        // The procedure comes after the colours so that it can change them before drawing. It may
        // also clear the material: the particle is then not drawn, and the next update removes it.
        if (p->DrawProc)
            p->DrawProc(p);
        if (p->Material)
            DrawParticle(p, p->Material);
        // The particle was queued first and is removed after. Its record stays whole until
        // CreateParticle reuses the slot, so the pointer in the batch still shows this last state.
        if (f & ZK_PART_SINGLE_UPDATE) {
            remove();
        } else if (f & ZK_PART_TIME_LIMIT) {
            p->Life -= dt;
            if (p->Life <= 0)
                remove();
        }
    }
}

void ZKParticleEngine::DrawEntityX(ZKParticle* particle, ZKMaterial* material) {
    ZKEntityX* entity = particle->EntityX;
    // Many particles may share one entity, so it is placed, coloured and rendered at once, before
    // the next particle moves it. These particles never enter the batches.
    entity->SetPosition(particle->Position);
    entity->SetScale({particle->Scale, particle->Scale, particle->Scale});
    if (entity->Object)
        for (ZKMaterial* m : entity->Object->m_Materials) {
            m->SetColor(material->Color.r, material->Color.g, material->Color.b);
            m->SetAlpha(material->Color.a);
        }
    entity->Animate(0);
    entity->Render();
}

void ZKParticleEngine::BeginQueueing() {
    // Forgetting the last batch makes the first queued particle search the current list.
    LastBatch = nullptr;
    View = {};
    View.Camera = ZK.CurrentCamera;
    if (View.Camera)
        View.CameraPosition = *View.Camera->GetPosition();
    if (Terrain) {
        // With a patch size of 16 and a world scale of 4, for instance, a patch is 64 units wide.
        View.PatchWorld = float(Terrain->PatchSize) * float(Terrain->WorldScale);
        View.PatchesPerSide = Terrain->GetPatchWidth();
        View.Patches = Terrain->GetVBufferList();
    }
}

inline void ZKParticleEngine::DrawParticle(ZKParticle* particle, ZKMaterial* material) {
    if (particle->EntityX) {
        DrawEntityX(particle, material);
        return;
    }
    // The texture was present at spawning, but a draw procedure may have swapped the material
    // since.
    ZKTexture* texture = material->StageTextures[0];
    if (!texture)
        return;
    if (Terrain) {
        if (View.PatchWorld <= 0 || !View.Patches)
            return;
        // With patches 64 units wide, x = 200 gives 3.125, which is column 3.
        const float cx = particle->Position.x / View.PatchWorld;
        const float rz = particle->Position.z / View.PatchWorld;
        // Truncation toward zero would fold -0.5 into column 0: anything left
        // of the grid is outside.
        if (cx < 0 || rz < 0)
            return;
        const int column = int(cx), row = int(rz);
        // The range tests must come before the lookup, as they keep the index inside the patch
        // list. With a terrain, the patch's visibility alone decides and the camera's frustum is
        // not asked; a particle left out here has still been moved and is aged as usual.
        if (column >= View.PatchesPerSide || row >= View.PatchesPerSide ||
            !View.Patches[column + row * View.PatchesPerSide].Visible)
            return;
    } else if (View.Camera) {
        // The sphere is in world space already: its transformed form is itself.
        ZKBoundingSphere sphere;
        sphere.Center = particle->Position;
        // The larger texture side covers both directions: at scale 0.5, a 64 by 32 texture gives a
        // radius of 32.
        sphere.Radius = particle->Scale * float(std::max(texture->Width, texture->Height));
        sphere.TransformedCenter = {sphere.Center.x, sphere.Center.y, sphere.Center.z, 1.0f};
        sphere.TransformedRadius[0] = sphere.TransformedRadius[1] = sphere.TransformedRadius[2] =
            sphere.Radius;
        sphere.TransformedRadius[3] = 1.0f;
        if (!View.Camera->Frustum.ContainsBoundingSphere(sphere))
            return;
    }
    std::int32_t cell = 0;
    // Distances are cut down to whole cells: with a cell size of 10, a particle 37 units away
    // falls into cell 3. Without a camera or a positive size, all particles share cell 0.
    if (View.Camera && SortingCellSize > 0) {
        const D3DXVECTOR3 d = particle->Position - View.CameraPosition;
        cell = std::int32_t(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / SortingCellSize);
    }
    const std::int32_t method = material->RenderMethod;
    BatchesReady = 1;
    // Neighbouring particles mostly share a batch: the last one is tried
    // first. Keys are unique in the list, so this finds what the search would.
    ZK_PARTICLE_BATCH* batch = LastBatch;
    if (!batch || batch->Cell != cell || batch->RenderMethod != method || batch->Texture != texture)
        batch = LastBatch = FindBatch(cell, method, texture);
    batch->Particles.push_back(particle);
}

ZK_PARTICLE_BATCH* ZKParticleEngine::FindBatch(std::int32_t cell, std::int32_t method,
                                               ZKTexture* texture) {
    for (ZK_PARTICLE_BATCH* batch : Batches)
        if (batch->Cell == cell && batch->RenderMethod == method && batch->Texture == texture)
            return batch;
    // The list holds pointers, so inserting moves no batch, and the one LastBatch names stays
    // valid.
    auto* batch = new ZK_PARTICLE_BATCH;
    batch->Cell = cell;
    batch->RenderMethod = method;
    batch->Texture = texture;
    batch->Particles.reserve(512);
    // Refraction first (newest first), then by falling cell; within a cell a
    // new batch joins the run of its own method, alpha before additive.
    auto before = std::find_if(Batches.begin(), Batches.end(), [&](const ZK_PARTICLE_BATCH* b) {
        if (method == MethodRefraction)
            return true;
        if (b->RenderMethod == MethodRefraction)
            return false;
        // Far cells come first, so nearer particles blend over them. If cell 5 is followed by an
        // additive batch in cell 3, a new alpha batch of cell 3 goes between the two, while a new
        // batch of cell 2 goes to the end.
        return b->Cell < cell || (b->Cell == cell && b->RenderMethod == method) ||
               (b->Cell == cell && b->RenderMethod == MethodAdd && method == MethodAlpha);
    });
    Batches.insert(before, batch);
    return batch;
}

} // namespace Zelkor
