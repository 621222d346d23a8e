// Characters and character entities, their motion lists with animation
// events (ZK_CharacterMotions.cpp), their particle definitions
// (ZK_CharacterParticles.cpp), and the skinned-layer records that the
// engine-mesh conversion and the bone palette read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/ZK_Resource.h"
#include "Core/Pipeline/ZK_Vertex.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKKeyframeSet;
class ZKObject;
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
    D3DXVECTOR3 MeshLocationOffset{0, 0, 0};
};

class ZKCharacter : public ZKEngineResource {
public:
    enum : std::uint32_t {
        OMIT_NORMALS = 0x1,
        SHARE_ANIMATIONS = 0x2,
        HARDWARE_SKINNING = 0x4,
    };

    ZKCharacter() = default;
    ~ZKCharacter() override;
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

private:
    ZK_CHARACTER_MESHLAYER* Layer(long layer) const;
};

// The draw procedure of a character's particle types: shows the object of
// the current frame (animated types) and draws the particle's entity.
void ZKCharacterParticleDraw(void* particle);

class ZKCharacterEntity : public ZKEngineResource {};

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
