// Particle and emitter types (value records that double as live pool slots),
// the particle-system resource that owns them, and the particle engine that
// spawns, advances, batches and draws live particles through one effect
// (ZK_Particle.cpp: types and systems; ZK_ParticleEngine.cpp: pools and the
// update; ZK_ParticleEngineRender.cpp: batches and drawing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "Core/Base/ZK_Resource.h"
#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "System/LargeBlocks.h"

namespace Zelkor {

class ZKCamera;
class ZKCharacterEntity;
class ZKEntity;
class ZKEmitter;
class ZKEntityX;
class ZKMaterial;
class ZKMaterialEffect;
class ZKObject;
class ZKParticleSystem;
class ZKTerrain;
class ZKTexture;
struct ZK_TERRAIN_VBUFFER;

// Procedures the game registers: each takes the particle's or emitter's address.
using ZKParticleProc = void (*)(void*);

enum : std::uint32_t {
    ZK_PART_MOVEMENT = 0x001,
    ZK_PART_GRAVITY = 0x002,
    ZK_PART_ALPHA = 0x004,
    ZK_PART_SINGLE_UPDATE = 0x008,
    ZK_PART_TIME_LIMIT = 0x010,
    ZK_PART_ANIMATION = 0x020,
    ZK_PART_ANIM_LOOP = 0x040,
    ZK_PART_SCALE = 0x080,
    ZK_PART_DRAG = 0x100,
    ZK_PART_COLLISION_PROC = 0x200,
    ZK_PART_COLOR_CYCLE = 0x400,
    ZK_PART_ROTATION = 0x800,
};

enum : std::uint32_t {
    ZK_EMIT_MOVEMENT = 0x0001,
    ZK_EMIT_ROTATION = 0x0002,
    ZK_EMIT_GRAVITY = 0x0004,
    ZK_EMIT_COLLISION_PROC = 0x0008,
    ZK_EMIT_LINK_PARTICLES = 0x0040,
    ZK_EMIT_RANDOM_DISTANCE = 0x0080,
    ZK_EMIT_RANDOM_VELOCITY = 0x0100,
    ZK_EMIT_SINGLE_BURST = 0x0200,
    ZK_EMIT_TIME_LIMIT = 0x0400,
    ZK_EMIT_BOUNCE = 0x0800,
    ZK_EMIT_SPRAY = 0x1000,
    ZK_EMIT_KEEP = 0x2000,
    ZK_EMIT_DISABLED = 0x4000,
    ZK_EMIT_RESTART = 0x8000,
};

// A pool's records, made together in one large zeroed block: the pools hold
// megabytes, and the block's huge pages spare the start-up thousands of page
// faults. Empty (null) when the system has no memory for it.
template <class Record> class ZKRecordBlock {
public:
    ZKRecordBlock() = default;
    ZKRecordBlock(const ZKRecordBlock&) = delete;
    ZKRecordBlock& operator=(const ZKRecordBlock&) = delete;
    ~ZKRecordBlock() { reset(); }

    // `count` records made afresh (the old ones destroyed); false without memory.
    bool Make(std::size_t count) {
        reset();
        if (count == 0)
            return true;
        void* block = Platform::AllocateLargeBlock(count * sizeof(Record));
        if (!block)
            return false;
        Records = static_cast<Record*>(block);
        for (Count = 0; Count < count; ++Count)
            new (Records + Count) Record();
        return true;
    }
    void reset() {
        for (std::size_t i = 0; i < Count; ++i)
            Records[i].~Record();
        Platform::FreeLargeBlock(Records, Count * sizeof(Record));
        Records = nullptr;
        Count = 0;
    }
    Record* get() const { return Records; }
    Record& operator[](std::size_t i) const { return Records[i]; }

private:
    Record* Records = nullptr;
    std::size_t Count = 0;
};

// One particle type, or one live particle in the engine's pool. Times count
// ticks of the step given to ZKParticleEngine::Update; colours run 0 to 255.
class ZKParticle {
public:
    static constexpr int MaxColorKeys = 8;

    ZKParticle() = default;

    void SetMovement(long action);
    void SetGravity(float gravity);
    void SetDrag(float drag);
    void SetRotation(float range, float speed);
    void SetAlpha(float initial, float delta);
    void SetColorCycle(long numColors);
    void SetColor(long num, long r, long g, long b, float time);
    void SetTimeLimit(long numFrames);
    void SetAnimation(long start, long end, long delay, unsigned char loop);
    void SetScale(float initial, float delta);
    void SetEntity(ZKEntity* entity) { Entity = entity; }
    void SetEntityX(ZKEntityX* entity) { EntityX = entity; }
    void SetMaterial(ZKMaterial* material) { Material = material; }
    void SetCollisionProc(ZKParticleProc proc);
    void SetDrawProc(ZKParticleProc proc) { DrawProc = proc; }

    float AlphaDelta = 0;
    ZKParticleProc CollisionProc = nullptr;
    std::uint8_t BlueKeys[MaxColorKeys] = {};
    std::uint8_t GreenKeys[MaxColorKeys] = {};
    std::uint8_t RedKeys[MaxColorKeys] = {};
    float KeyTimes[MaxColorKeys] = {};
    float Alpha = 0;
    float Red = 0, Green = 0, Blue = 0;
    std::int16_t Frame = 0;
    float Scale = 1.0f;
    float Angle = 0;
    float RotationSpeed = 0;
    float RotationRange = 0;
    float Drag = 0;
    ZKParticleProc DrawProc = nullptr;
    std::int16_t LastFrame = 0;
    ZKEntity* Entity = nullptr;
    ZKEntityX* EntityX = nullptr;
    ZKMaterial* Material = nullptr;
    std::uint32_t Flags = 0;
    float Gravity = 0;
    std::uint16_t SlotNumber = 0;
    float InitialAlpha = 0;
    float InitialScale = 1.0f;
    float Unused[3] = {};
    D3DXVECTOR3 Position{0, 0, 0};
    std::int16_t TimeLimit = 0;
    float AnimationDelay = 0;
    std::int32_t NumColors = 0;
    ZKParticleSystem* ParticleSystem = nullptr;
    ZKEmitter* Emitter = nullptr;
    float ScaleDelta = 0;
    std::int16_t FirstFrame = 0;
    float Life = 0;
    float FrameTime = 0;
    D3DXVECTOR3 Velocity{0, 0, 0};
    std::uint8_t Active = 0;
    std::int32_t UserWords[8] = {};
};

// One emitter type, or one live emitter in the engine's pool.
class ZKEmitter {
public:
    ZKEmitter();

    void SetMovement(bool action);
    void SetGravity(float gravity);
    void SetCollisionProc(ZKParticleProc proc);
    void SetSpawnProc(ZKParticleProc proc) { SpawnProc = proc; }
    void SetCollisionAction(long action) { Flags |= std::uint32_t(action); }
    void SetRandomDistance(float radius);
    void SetRandomVelocity(float speed);
    void SetTimeLimit(long numFrames);
    void SetBounceParameters(const D3DXVECTOR3& vector, long maxBounce);
    void SetDelay(short delay);
    void SetNumParticles(short number) { NumParticles = std::uint16_t(number); }
    void SetRotation(const D3DXVECTOR3& baseRotation, const D3DXVECTOR3& angularVelocity,
                     const D3DXVECTOR3& distance);
    void SetSpray(const D3DXVECTOR3& angle, float spread, float velocity);
    void SetRotationMatrix(const D3DXMATRIX& matrix);
    // Takes the type from the engine's active system; an index outside it
    // (or no active system) leaves the emitter as it was.
    void SetParticleType(long particleType);
    void SetEnabled(int enabled);
    void SetFreeze(bool freeze) { Freeze = freeze ? 1 : 0; }
    void SetSkipUpdate(bool skip) { SkipUpdate = skip ? 1 : 0; }

    D3DXMATRIX StepRotation;
    D3DXVECTOR3 AngularRotation{0, 0, 0};
    std::int32_t Bone = 0;
    std::int16_t BouncesLeft = 0;
    D3DXVECTOR3 BounceVector{0, 0, 0};
    ZKCharacterEntity* CharacterEntity = nullptr;
    ZKParticleProc CollisionProc = nullptr;
    D3DXMATRIX CurrentRotation;
    D3DXVECTOR3 BaseRotation{0, 0, 0};
    D3DXVECTOR3 RotationDistance{0, 0, 0};
    std::uint32_t Flags = 0;
    float Gravity = 0;
    std::int16_t SlotNumber = 0;
    D3DXVECTOR3 PreviousPosition{0, 0, 0};
    D3DXVECTOR3 CurrentPosition{0, 0, 0};
    std::int16_t MaxBounces = 0;
    float RandomDistance = 0;
    float RandomVelocity = 0;
    std::int16_t TimeLimit = 0;
    float Delay = 1.0f;
    std::uint16_t NumParticles = 1;
    D3DXVECTOR3 BoneOffset{0, 0, 0};
    D3DXVECTOR3 Origin{0, 0, 0};
    ZKParticleSystem* ParticleSystem = nullptr;
    ZKParticle* ParticleType = nullptr;
    D3DXMATRIX Orientation; // left unset: starting an emitter always supplies it
    ZKParticleProc SpawnProc = nullptr;
    D3DXVECTOR3 SprayAngle{0, 0, 0};
    float SpraySpread = 0;
    float SprayVelocity = 0;
    float Life = 0;
    float EmissionTime = 0;
    D3DXVECTOR3 Velocity{0, 0, 0};
    std::uint8_t SkipUpdate = 0;
    std::uint8_t Active = 0;
    std::uint8_t Freeze = 0;
    ZKEmitter* EmitterType = nullptr;
};

// The types of one effect family: owns its emitter and particle types, lists
// (without owning) the entities, materials and meshes they draw with.
class ZKParticleSystem : public ZKEngineResource {
public:
    ZKParticleSystem() = default;
    ~ZKParticleSystem() override;
    ZKParticleSystem(const ZKParticleSystem&) = delete;
    ZKParticleSystem& operator=(const ZKParticleSystem&) = delete;

    ZKParticle* AllocateParticleType();
    ZKEmitter* AllocateEmitterType();
    void AddMaterial(ZKMaterial* material) { Materials.push_back(material); }
    void AddObject(ZKObject* object) { Objects.push_back(object); }
    void AddEntity(ZKEntity* entity) { Entities.push_back(entity); }

    std::vector<ZKEmitter*> EmitterTypes;
    std::vector<ZKEntity*> Entities;
    std::vector<ZKMaterial*> Materials;
    std::vector<ZKObject*> Objects;
    std::vector<ZKParticle*> ParticleTypes;
};

// Particles of one distance cell, render method and texture, drawn together.
struct ZK_PARTICLE_BATCH {
    std::int32_t Cell = 0;
    std::int32_t RenderMethod = 0;
    ZKTexture* Texture = nullptr;
    std::vector<ZKParticle*> Particles;
};

// One particle vertex: position and angle, corner (u, v) and its offset in
// world units, colour 0..1; the effect's vertex program builds the quad.
struct ZK_PARTICLE_VERTEX {
    float X, Y, Z, Angle;
    float U, V, OffsetX, OffsetY;
    float R, G, B, A;
};
static_assert(sizeof(ZK_PARTICLE_VERTEX) == 48);

class ZKParticleEngine {
public:
    // Render methods with a fixed place in the draw order.
    static constexpr int MethodRefraction = 106;
    static constexpr int MethodAlpha = 40;
    static constexpr int MethodAdd = 134;

    ZKParticleEngine();
    ~ZKParticleEngine();
    ZKParticleEngine(const ZKParticleEngine&) = delete;
    ZKParticleEngine& operator=(const ZKParticleEngine&) = delete;

    // Pools (and the quad capacity) hold at most 65536 slots, what a 16-bit
    // slot number names; allocating again replaces the earlier pool.
    void AllocParticles(long numParticles, long quads);
    void AllocEmitters(long numEmitters);
    void FreeParticles();
    // Releases the vertex and index buffers and the declaration (drawing
    // makes them again): the engine's shutdown calls it while the device
    // still exists, so nothing is released through it at exit.
    void ReleaseDeviceBuffers();
    void FreeEmitters();
    void FreeActiveParticles();
    void FreeActiveEmitters();

    // Slot number, or -1 when every slot is live or the type number is not
    // one of the active system's.
    long CreateEmitter(long type, const D3DXVECTOR3* pos, const D3DXVECTOR3* vel,
                       D3DXMATRIX rotmat);
    ZKParticle* CreateParticle(ZKParticle* type, const D3DXVECTOR3* pos, const D3DXVECTOR3* vel);
    void RemoveEmitter(unsigned short emitNum);
    void RemoveParticle(unsigned short partNum);

    void SetActiveParticleSystem(ZKParticleSystem* system);
    ZKParticleSystem* GetActiveParticleSystem() const { return ActiveSystem; }
    void SetEffect(ZKMaterialEffect* effect);
    void AddEffectTechnique(long method, const char* name);
    void SetRefractionTexture(ZKTexture* texture) { RefractionTexture = texture; }
    void SetDepthTexture(ZKTexture* texture) { DepthTexture = texture; }
    void SetSortingCellSize(float size) { SortingCellSize = size; }
    void SetTerrain(ZKTerrain* terrain) { Terrain = terrain; }

    void EmitterBoneLocation(ZKEmitter* emitter);
    void UpdateEmitterType(ZKEmitter* type);
    void Update(float ticksPassed);
    void Render();

    int GetNumLiveEmitters() const { return LiveEmitters; }
    int GetNumLiveParticles() const { return LiveParticles; }
    const std::vector<ZK_PARTICLE_BATCH*>& GetBatches() const { return Batches; }
    const std::vector<ZKParticle*>& GetParticlePool() const { return ParticlePool; }

    ZKParticleSystem* ActiveSystem = nullptr;
    std::vector<ZKEmitter*> EmitterPool;
    std::uint8_t BatchesReady = 0;
    float SortingCellSize = 1.0f;
    std::vector<std::int32_t> FreeEmitterSlots;
    std::int32_t EmitterPoolSize = 0;
    std::int32_t LiveEmitters = 0;
    std::vector<ZKParticle*> ParticlePool;
    std::vector<std::int32_t> FreeParticleSlots;
    std::int32_t ParticlePoolSize = 0;
    std::int32_t LiveParticles = 0;
    std::int32_t QuadCapacity = 0;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* IndexBuffer = nullptr;
    IDirect3DVertexDeclaration9* VertexDeclaration = nullptr;
    std::vector<ZK_PARTICLE_BATCH*> Batches;
    ZKMaterialEffect* Effect = nullptr;
    std::map<long, D3DXHANDLE> Techniques;
    D3DXHANDLE RefractionParam = nullptr;
    D3DXHANDLE DepthParam = nullptr;
    D3DXHANDLE SoftParticleSwitch = nullptr;
    D3DXHANDLE TextureParam = nullptr;
    ZKTexture* RefractionTexture = nullptr;
    ZKTexture* DepthTexture = nullptr;
    ZKTerrain* Terrain = nullptr;

private:
    ZKRecordBlock<ZKParticle> ParticleRecords; // the pool's records, slot order
    ZKRecordBlock<ZKEmitter> EmitterRecords;
    ZK_PARTICLE_BATCH* LastBatch = nullptr; // the batch the last queued particle joined
    // What queueing reads for every particle, taken once per update.
    struct QueueView {
        ZKCamera* Camera = nullptr;
        D3DXVECTOR3 CameraPosition{0, 0, 0};
        float PatchWorld = 0; // world size of one terrain patch
        int PatchesPerSide = 0;
        const ZK_TERRAIN_VBUFFER* Patches = nullptr;
    } View;

    void UpdateEmitters(float dt);
    void UpdateParticles(float dt);
    void BeginQueueing();
    void DrawParticle(ZKParticle* particle, ZKMaterial* material);
    void DrawEntityX(ZKParticle* particle, ZKMaterial* material);
    ZK_PARTICLE_BATCH* FindBatch(std::int32_t cell, std::int32_t method, ZKTexture* texture);
    bool CreateVertexBuffer();
    void DrawQuads(int quads, unsigned passes);
};

} // namespace Zelkor
