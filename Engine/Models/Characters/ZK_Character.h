// Characters and character entities: types loaded from a ".chr" archive and
// its ".scr" script (ZK_CharacterType.cpp), their motion lists with animation
// events (ZK_CharacterMotions.cpp), particle definitions
// (ZK_CharacterParticles.cpp), motion data files (ZK_CharacterMotionData.cpp),
// keyframes, bones, skinning and morphing (ZK_CharacterBones.cpp), and the
// placed, animated entities (ZK_CharacterEntity.cpp); also the skinned-layer
// records that the engine-mesh conversion and the bone palette read.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Core/Base/ZK_Resource.h"
#include "Core/Math/ZK_Quaternion.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Core/Pipeline/ZK_Vertex.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKEntity;
class ZKCharacter;
class ZKFile;
class ZKKeyframeSet;
class ZKObject;
class ZKSegment;
class ZKParticleSystem;
class ZKSoundFile;
class ZKVertexBuffer;
struct ZK_DEFORMED_MESH;

enum : std::int32_t {
    ZK_MOTION_ANM = 0,
    ZK_MOTION_ANS = 1,
    ZK_MOTION_MRP = 2,
    ZK_MOTION_ANB = 3,
    ZK_MOTION_ATTACHED = 4,
};

// One morph frame: the 40-byte software vertices of one mesh segment.
struct ZK_CHARACTER_MORPHSET {
    std::int32_t FrameNumber = 0;
    std::vector<ZK_VERTEX> Vertices;
    ZKVertexBuffer* VertexBuffer = nullptr;      // this frame's own buffer
    IDirect3DVertexBuffer9* OwnBuffer = nullptr; // first frame: the segment's buffer
};

// The morph frames of one mesh segment (MRP, MR2).
struct ZK_CHARACTER_MRPMOVEMENTSET {
    // The index of the morph frame at or before `frame` (see the bones file).
    long FindMorphFrame(long frame) const;
    // How far `frame` lies from frame `index` towards frame `index` + 1.
    float GetMorphValue(long index, float frame) const;

    std::int32_t NumFrames = 0;
    std::int32_t NumVertices = 0;
    std::vector<ZK_CHARACTER_MORPHSET> Frames;
};

// One motion's keys (ANM, ANB): one keyframe set per segment or bone.
struct ZK_CHARACTER_KEYFRAMESET {
    ZK_CHARACTER_KEYFRAMESET() = default;
    ~ZK_CHARACTER_KEYFRAMESET();
    ZK_CHARACTER_KEYFRAMESET(const ZK_CHARACTER_KEYFRAMESET&) = delete;
    ZK_CHARACTER_KEYFRAMESET& operator=(const ZK_CHARACTER_KEYFRAMESET&) = delete;

    std::string Name;
    std::int32_t NumSegments = 0;
    std::int32_t NumFrames = 0;
    std::vector<ZKKeyframeSet*> Keys; // owned
};

struct ZK_CHARACTER_ANMMOVEMENTSET {
    ZK_CHARACTER_ANMMOVEMENTSET() = default;
    ~ZK_CHARACTER_ANMMOVEMENTSET();
    ZK_CHARACTER_ANMMOVEMENTSET(const ZK_CHARACTER_ANMMOVEMENTSET&) = delete;
    ZK_CHARACTER_ANMMOVEMENTSET& operator=(const ZK_CHARACTER_ANMMOVEMENTSET&) = delete;

    std::vector<ZK_CHARACTER_KEYFRAMESET*> KeyframeSets; // owned
    std::int32_t NumKeyframeSets = 0;
};

// The motion data of one layer: morph sets (MRP) or one movement set (ANM, ANB).
struct ZK_CHARACTER_MOTIONDATA {
    std::int32_t Kind = 0;
    std::int32_t NumSets = 0;
    std::vector<ZK_CHARACTER_MRPMOVEMENTSET> MorphSets;
    ZK_CHARACTER_ANMMOVEMENTSET* MovementSet = nullptr;
    bool SharedMovementSet = false; // ShareMotionData: the source owns it
};

enum : std::int32_t {
    ZK_EVENT_SOUND = 0,
    ZK_EVENT_EMITTER = 1,
    ZK_EVENT_COLLISION = 2,
    ZK_EVENT_SPEED = 3,
    ZK_EVENT_TRAIL_COLOR = 4,
    ZK_EVENT_TRAIL = 5,
};

struct ZK_CHARACTER_EVENT_SOUND {
    std::string Name; // upper-cased
    float MinDistance = 0;
    float MaxDistance = 1000;
};

struct ZK_CHARACTER_EVENT_EMITTER {
    std::int32_t EmitterType = 0;
    D3DXVECTOR3 Location{0, 0, 0};
    D3DXVECTOR3 Velocity{0, 0, 0};
    std::int32_t Opposite = 0;
    std::int32_t Reserved[3] = {};
    std::string BoneName;
    std::int32_t BoneSegment = 0; // found when the event fires
};

struct ZK_CHARACTER_EVENT_COLLISION {
    std::int32_t Height = 0; // 1 low, 2 medium, 3 high
    float HitDistance = 0;
    float Damage = 0;
};

struct ZK_CHARACTER_EVENT_SPEED {
    D3DXVECTOR3 Speed{0, 0, 0};
};

struct ZK_CHARACTER_EVENT_COLOR {
    std::uint32_t Color = 0; // ZKGraphics::MakeColor
};

struct ZK_CHARACTER_EVENT_TRAIL {
    std::int32_t Values[5] = {};
};

// One animation event: its kind's record is set, the others are null.
struct ZK_CHARACTER_EVENT {
    ZK_CHARACTER_EVENT() = default;
    ~ZK_CHARACTER_EVENT();
    ZK_CHARACTER_EVENT(const ZK_CHARACTER_EVENT&) = delete;
    ZK_CHARACTER_EVENT& operator=(const ZK_CHARACTER_EVENT&) = delete;
    // Drops the record of the former kind and makes a new one of `kind`.
    void SetKind(std::int32_t kind, float hitDistance);

    std::int32_t Kind = 0;
    std::int32_t Frame = 0;
    ZK_CHARACTER_EVENT_SOUND* Sound = nullptr;
    ZK_CHARACTER_EVENT_EMITTER* Emitter = nullptr;
    ZK_CHARACTER_EVENT_COLLISION* Collision = nullptr;
    ZK_CHARACTER_EVENT_SPEED* Speed = nullptr;
    ZK_CHARACTER_EVENT_COLOR* Color = nullptr;
    ZK_CHARACTER_EVENT_TRAIL* Trail = nullptr;
};

// One motion of a layer: a named frame range, its gameplay values and events.
struct ZK_CHARACTER_MOTION {
    ZK_CHARACTER_MOTION() = default;
    ~ZK_CHARACTER_MOTION();
    ZK_CHARACTER_MOTION(const ZK_CHARACTER_MOTION&) = delete;
    ZK_CHARACTER_MOTION& operator=(const ZK_CHARACTER_MOTION&) = delete;

    std::string Name;
    std::uint32_t Input = 0;
    std::int32_t FirstFrame = 0;
    std::int32_t LastFrame = 0;
    std::int32_t NumEvents = 0;
    std::uint32_t Block = 0;
    std::int32_t BlockFrame = 0;
    float MinDistance = 0;
    float MaxDistance = 0;
    float Strength = 0;
    std::string ReactName;
    std::vector<ZK_CHARACTER_EVENT*> Events;
};

using ZKCharacterMotionList = std::vector<ZK_CHARACTER_MOTION*>;

// A fixed box of one mesh segment, set by the script.
struct ZK_CHARACTER_BBOX {
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
    std::int32_t Set = 0;
};

// One mesh layer of a character type (the members its files fill).
struct ZK_CHARACTER_MESHLAYER {
    std::int32_t Active = 0;
    std::string MeshFile;
    std::string BonesFile;
    std::string AnimFile;
    std::string PartFile;
    std::string MotFile;
    std::string WeightFile;
    std::string AttachBone;
    std::int32_t AttachSegment = 0;
    ZK_CHARACTER_MOTIONDATA MotionData;
    ZKParticleSystem* ParticleSystem = nullptr;
    ZKObject* Mesh = nullptr;
    ZKObject* Bones = nullptr;
    ZK_DEFORMED_MESH* DeformedMesh = nullptr;
    ZKCharacterMotionList* MotionList = nullptr;
    bool SharedMotionList = false; // the source type owns MotionList
    D3DXVECTOR3 MeshLocationOffset{0, 0, 0};
    static constexpr int MaxBoxes = 256;
    ZK_CHARACTER_BBOX Boxes[MaxBoxes];
};

class ZKCharacter : public ZKEngineResource {
public:
    enum : std::uint32_t {
        OMIT_NORMALS = 0x1,
        SHARE_ANIMATIONS = 0x2,
        HARDWARE_SKINNING = 0x4,
    };

    ZKCharacter();
    ~ZKCharacter() override;
    // An object about to be destroyed: no character keeps its segments among
    // the installed ones (their key lists are the motions' and are given back
    // first), and no character entity keeps it among its own objects.
    static void ForgetObject(const ZKObject* object);
    ZKCharacter(const ZKCharacter&) = delete;
    ZKCharacter& operator=(const ZKCharacter&) = delete;

    // Appends layers up to `count` (each with its own empty motion list).
    void AddLayers(long count);
    // Fills the motion list of layer `layer` from a motion list file.
    void ParseCharacterMotions(const std::string& file, long layer);
    // The number of the first motion named exactly `name`, or -1.
    long FindMotion(const std::string& name, long layer) const;
    // Builds the layer's particle system from a particle definition file.
    void ReadParticleTypes(long layer, const std::string& file);

    // ---- Motion data files (ZK_CharacterMotionData.cpp) ----
    // Each reader refuses a file whose counts do not fit its bytes with the
    // fatal error "Incorrect Motion data file", leaving the data empty.
    void LoadMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file, long layer);
    void LoadMRPMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file, long layer);
    void LoadANMMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file);
    void LoadANBMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file);
    void ShareMotionData(ZK_CHARACTER_MOTIONDATA* data, long layer);
    ZK_DEFORMED_MESH* LoadWeights(const std::string& file);
    void LoadBindMatrices(ZK_DEFORMED_MESH* mesh);
    void ConvertMRPToD3D(ZK_CHARACTER_MOTIONDATA* data, long layer);

    // ---- The type and its script (ZK_CharacterType.cpp) ----
    // Reads the ".scr" keyword text of the open archive; always 0.
    long ParseCharacterScript(ZKFile* file, long size);
    // Loads the type named by a SHARE_ANIMATIONS line of `name`'s script
    // before `name` itself; a cycle of sources is refused.
    static void SearchForSharedAnimation(const std::string& name);
    // Replaces the segment's box (and its sphere radii) by the fixed box.
    void SetBBox(ZKSegment* segment, ZK_CHARACTER_BBOX* box);

    // ---- Keyframes, bones, skinning, morphing (ZK_CharacterBones.cpp) ----
    long FindKeyframeSet(const std::string& name, long layer) const;
    // Installs keyframe set `motion` of the layer into the entity's mesh; a
    // mesh that already holds that motion is left alone.
    void InitializeKeyframes(long layer, ZKEntity* entity, long motion);
    void CalculateBipedMatrices(ZKEntity* bones, D3DXMATRIX* user, D3DXMATRIX* absolute,
                                long useUser, long useAbsolute);
    void TransformBoneSegment(ZKEntity* bones, ZKSegment* segment, const D3DXMATRIX& parent,
                              const D3DXMATRIX& parentRotation, D3DXMATRIX* user,
                              D3DXMATRIX* absolute, long useUser, long useAbsolute);
    void DeformMesh(ZKObject* mesh, ZKEntity* bones, ZK_DEFORMED_MESH* weights, long keepNormals);
    static void InitializeFaceNormals(ZKObject* mesh);
    static void InitializeVertexNormals(ZKObject* mesh);

    D3DXVECTOR3 Scale{1, 1, 1};
    D3DXVECTOR3 Rotation{0, 0, 0};
    float HitDistance = 0;
    float MaxHealth = 0;
    std::uint32_t Flags = 0;
    std::int32_t NumLayers = 0;
    std::vector<ZK_CHARACTER_MESHLAYER*> Layers;
    std::int32_t InstalledMotion = -1;
    std::string SharedSource;
    std::int32_t MaxInfluences = 0;

    ZK_CHARACTER_MESHLAYER* Layer(long layer) const;
    // Before a mesh that holds our keys goes away: its segments get empty
    // lists of their own again.
    void ReleaseKeysOf(const ZKObject* mesh);

private:
    // Gives every segment that holds our keys empty lists of its own again,
    // and every MRP segment its own vertex buffer back.
    void ReleaseInstalledKeys();
    void RestoreMorphBuffers();

    // The motion installed into each mesh or skeleton, and the segments
    // whose key lists are ours (the lists belong to the motion data).
    std::map<const ZKObject*, std::int32_t> InstalledMotions;
    std::vector<ZKSegment*> InstalledSegments;
};

// The draw procedure of a character's particle types: shows the object of
// the current frame (animated types) and draws the particle's entity.
void ZKCharacterParticleDraw(void* particle);

// An entity carried on a bone of a character entity.
struct ZK_CHARACTER_ATTACHMENT {
    ZKEntity* Entity = nullptr;
    std::string BoneName;
    D3DXVECTOR3 Offset{0, 0, 0};
    D3DXVECTOR3 Rotation{0, 0, 0}; // Euler degrees
    std::int32_t BoneSegment = 0;
};

// Declared for weapon-trail events; nothing builds or draws trails.
struct ZK_TRAIL_INFO {
    std::int32_t Values[6] = {};
    D3DXVECTOR3 Start{0, 0, 0};
    D3DXVECTOR3 End{0, 0, 0};
    std::int32_t Last = 0;
};
struct ZK_TRAIL_PIECE {
    std::int32_t First = 0;
    D3DXVECTOR3 Position{0, 0, 0};
    std::int32_t Alpha = 255;
};

struct ZK_QUEUED_MOTION {
    std::int32_t Motion = 0;
    std::int32_t Speed = 1; // whole frames per tick
    std::int32_t Loop = 0;
};

// A placed, animated instance of a character type.
class ZKCharacterEntity : public ZKRenderElement {
public:
    enum : std::uint32_t { DUPLICATE_OBJECTS = 0x1 };

    ZKCharacterEntity();
    ~ZKCharacterEntity() override;
    // Every character entity alive, for ZKCharacter::ForgetObject.
    static std::vector<ZKCharacterEntity*>& LiveEntities();
    ZKCharacterEntity(const ZKCharacterEntity&) = delete;
    ZKCharacterEntity& operator=(const ZKCharacterEntity&) = delete;

    void InitializeCharacterData(ZKCharacter* character);
    // Mode 0 starts the motion now; any other mode queues it.
    void InitiateMotion(long motion, ZKAnimationMode mode, int loop, float speed) override;
    void SetMotion(long motion);
    // With blending: the pose shown now, kept for the next motion to blend from.
    void StoreBlendPose();
    void ClearAnimationQueue() { MotionQueue.clear(); }
    void Animate(float ticks) override;
    void PlayAnimationEvents(long layer, float ticks);

    void EnableUserMatrices(bool on) { UseUserMatrices = on ? 1 : 0; }
    void SetUserMatrix(long bone, const D3DXMATRIX& matrix);
    void AttachEntityToBone(ZKEntity* entity, const std::string& bone, D3DXVECTOR3 offset,
                            D3DXVECTOR3 rotation);
    void RemoveAttachedEntity(ZKEntity* entity);

    void GetPosition(D3DXVECTOR3* out);
    void GetMatrix(D3DXMATRIX* out) override;
    void Move(D3DXVECTOR3 delta) override;
    void Rotate(D3DXVECTOR3 delta) override;
    void Scale(D3DXVECTOR3 factors) override;
    void SetPosition(D3DXVECTOR3 position) override;
    void SetRotation(D3DXVECTOR3 angles) override;
    void SetScale(D3DXVECTOR3 scale) override;
    void Render() override;
    void Transform() override {}

    // The segment number of a bone of the first layer's skeleton, or -1.
    long FindBone(const std::string& name) const;
    // The matrix that carries a point in the space of a bone of the first
    // skeleton into the world; false for a bone the skeleton lacks.
    bool BoneCarrier(long bone, D3DXMATRIX* out) const;

    std::uint8_t Blending = 0;
    float Speed = 1;
    // The current and previous motion are the base's CurrentMotion (-1 before
    // initialisation, -2 while holding the last pose) and PreviousMotion.
    double Frame = 0;
    ZKCharacter* Character = nullptr;
    std::vector<ZKEntity*> LayerEntities;
    std::vector<ZKEntity*> BonesEntities; // ANB characters only
    std::vector<std::int32_t> LayerActive;
    ZKObject* MeshObject = nullptr;
    ZKObject* BonesObject = nullptr;
    std::int32_t Loop = 1;
    std::int32_t Blocking = 0;
    D3DXVECTOR3 SpeedVector{0, 0, 0};
    std::int32_t Animating = 0;
    std::vector<D3DXMATRIX> UserMatrices;
    std::vector<D3DXMATRIX> AbsoluteMatrices;
    std::uint8_t UseUserMatrices = 0;
    std::uint8_t UseAbsoluteMatrices = 0;
    std::list<ZK_CHARACTER_ATTACHMENT*> Attachments;
    std::deque<ZK_QUEUED_MOTION> MotionQueue;
    std::int32_t BlendTime = 5;
    std::int32_t Wrapped = 0;
    float MorphWeights[2] = {0, 0};
    std::vector<ZKQuaternion> StoredRotations;
    std::vector<D3DXVECTOR3> StoredPositions;
    std::vector<D3DXVECTOR3> StoredScales;
    std::uint32_t RenderFlags = 0; // DUPLICATE_OBJECTS, read by InitializeCharacterData

private:
    ZK_CHARACTER_MOTION* MotionRecord(long motion) const;
    ZKCharacterMotionList* Motions() const;
    ZKEntity* FirstBones() const { return BonesEntities.empty() ? nullptr : BonesEntities[0]; }
    void MorphLayer(std::size_t layer);
    void StartEmitter(std::size_t layer, const ZK_CHARACTER_EVENT_EMITTER& event);
    void PlaySound(const ZK_CHARACTER_EVENT_SOUND& event);
    std::vector<ZKObject*> OwnedObjects; // duplicates made for this entity

    friend class ZKCharacter; // ForgetObject
};

// One bone's pull on a vertex.
struct ZK_VERTEX_INFLUENCE {
    std::int32_t Bone; // below 256
    float Weight;
    // In the bone's space; last, after the weight, so that {bone, weight}
    // records built by the mesh conversion's callers stay valid.
    D3DXVECTOR3 Position{0, 0, 0};
};

// The bones that move one vertex.
struct ZK_VERTEX_INFO {
    std::int32_t NumInfluences;
    ZK_VERTEX_INFLUENCE* Influences;
};

// One layer of a skinned mesh: influences indexed by source vertex number.
struct ZK_DEFORMED_LAYER {
    ZK_VERTEX_INFO* VertexInfo;
    std::int32_t NumVertices;
};

// The skinned copy of a character: layers indexed by segment index, and one
// offset matrix per bone number.
struct ZK_DEFORMED_MESH {
    ZK_DEFORMED_LAYER* Layers;
    std::int32_t NumLayers;
    D3DXMATRIX* OffsetMatrices;
    std::int32_t NumBones;
};

// Frees what LoadWeights and LoadBindMatrices allocated, and the record.
void FreeDeformedMesh(ZK_DEFORMED_MESH* mesh);

} // namespace Zelkor
