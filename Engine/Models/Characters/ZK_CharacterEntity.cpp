// Character entities: one mesh entity per layer (and a bones entity per
// skinned layer), motions played one after another with looping, holding
// and a queue, the pose of every layer per animation step, the animation
// events of the current motion (sounds, emitters, speed changes), entities
// carried on bones, and drawing through the layer entities.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"
#include "Services/Sound/ZK_Sound.h"
#include "Services/Sound/ZK_SoundFile.h"

namespace Zelkor {

namespace {

constexpr char kInitCaption[] = "InitializeCharacterData";

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX WithoutTranslation(D3DXMATRIX m) {
    m._41 = m._42 = m._43 = 0;
    return m;
}

} // namespace

// The list is allocated once and not destroyed, so an entity that dies during program shutdown can
// still remove itself from it.
std::vector<ZKCharacterEntity*>& ZKCharacterEntity::LiveEntities() {
    static auto* live = new std::vector<ZKCharacterEntity*>;
    return *live;
}

ZKCharacterEntity::ZKCharacterEntity() {
    LiveEntities().push_back(this);
    InitializePlacement();
    // -1 stands for no motion yet. Negative values make MotionRecord return null and keep
    // StoreBlendPose and PlayAnimationEvents from using the number as an index.
    CurrentMotion = -1;
    PreviousMotion = -1;
}

// Cuts the ties from sounds and emitters first, then deletes the layer and bones entities, and
// last the duplicated objects those entities refer to.
ZKCharacterEntity::~ZKCharacterEntity() {
    std::erase(LiveEntities(), this);
    MotionQueue.clear();
    // Nothing may keep pointing at this entity or its layers.
    for (ZKSound* sound : ZK.Media.SoundEngine.Sounds)
        if (sound && sound->Owner == this) {
            // PlaySound attaches a sound to the address of a position inside the first layer
            // entity. That address becomes invalid when the entity is deleted below, so it is
            // cleared beforehand.
            sound->AttachedPosition = nullptr;
            sound->Owner = nullptr;
        }
    for (ZKEmitter* emitter : ZK.ParticleEngine.EmitterPool)
        if (emitter && emitter->CharacterEntity == this) {
            // StartEmitter left this entity's address in the emitter so that it could follow a
            // bone. With no entity and bone -1 the emitter is no longer tied to this character.
            emitter->CharacterEntity = nullptr;
            emitter->Bone = -1;
        }
    for (ZKEntity* entity : LayerEntities)
        ZK.DeleteResource(entity);
    for (ZKEntity* entity : BonesEntities)
        ZK.DeleteResource(entity);
    for (ZKObject* object : OwnedObjects) {
        // The object's segments may point at key lists of the character's motions. They must be
        // given lists of their own before the object is deleted, or the deletion could reach keys
        // still in use elsewhere.
        if (Character)
            Character->ReleaseKeysOf(object);
        ZK.DeleteResource(object);
    }
    // Deletes the attachment records alone. The carried entities were passed in from outside and
    // are not deleted here.
    for (ZK_CHARACTER_ATTACHMENT* attachment : Attachments)
        delete attachment;
}

ZKCharacterMotionList* ZKCharacterEntity::Motions() const {
    if (!Character || Character->Layers.empty())
        return nullptr;
    // The motion list of layer 0 sets the motion numbers for the entire entity. SetMotion looks up
    // the other layers' records under the same number in their own lists.
    return Character->Layers[0]->MotionList;
}

ZK_CHARACTER_MOTION* ZKCharacterEntity::MotionRecord(long motion) const {
    const ZKCharacterMotionList* motions = Motions();
    // Null covers an entity without motions as well as the values -1 and -2 of CurrentMotion, so
    // callers need just one check.
    if (!motions || motion < 0 || std::size_t(motion) >= motions->size())
        return nullptr;
    return (*motions)[std::size_t(motion)];
}

long ZKCharacterEntity::FindBone(const std::string& name) const {
    const ZKEntity* bones = FirstBones();
    if (!bones || !bones->Object)
        return -1;
    // The result is the segment's Index, which serves as the position in SegmentTransformations
    // and in the user matrices. It is -1 without a bones entity or a match.
    const ZKSegment* segment = bones->Object->FindSegment(name.c_str());
    return segment ? long(segment->Index) : -1;
}

// ---- Set-up -----------------------------------------------------------------------

void ZKCharacterEntity::InitializeCharacterData(ZKCharacter* character) {
    // -2 means that no motion is running. As it is negative, StoreBlendPose finds no old pose to
    // blend from when the first motion is set below.
    CurrentMotion = -2;
    Character = character;
    if (!character || character->Layers.empty()) {
        ZK.Log.AddString("A character entity needs a character type with layers\n");
        return;
    }
    const std::size_t n = character->Layers.size();
    LayerEntities.assign(n, nullptr);
    BonesEntities.assign(n, nullptr);
    const ZK_CHARACTER_MESHLAYER* first = character->Layers[0];
    MeshObject = first->Mesh;
    BonesObject = first->Bones;
    // Keys are installed into the object itself, so entities sharing one take turns with it.
    // Duplicates give this entity a mesh and skeleton of its own, which are kept in OwnedObjects
    // for the destructor to delete.
    if (RenderFlags & DUPLICATE_OBJECTS) {
        if (MeshObject)
            OwnedObjects.push_back(MeshObject = MeshObject->Duplicate(MeshObject->Name.c_str()));
        if (BonesObject)
            OwnedObjects.push_back(BonesObject = BonesObject->Duplicate(BonesObject->Name.c_str()));
    }
    const bool skinned = first->MotionData.Kind == ZK_MOTION_ANB;
    // The blend arrays and the user and absolute matrices are sized for the skeleton of layer 0.
    // When that layer is not skinned the size is 0, and the size checks elsewhere then turn these
    // features off.
    const std::size_t numBones = (skinned && BonesObject) ? BonesObject->Segments.size() : 0;
    StoredRotations.assign(numBones, ZKQuaternion(1, 0, 0, 0));
    StoredPositions.assign(numBones, D3DXVECTOR3(0, 0, 0));
    StoredScales.assign(numBones, D3DXVECTOR3(1, 1, 1));

    D3DXMATRIX rotation;
    ZK.MatrixRotate(&rotation, character->Rotation);
    for (std::size_t i = 0; i < n; ++i) {
        ZK_CHARACTER_MESHLAYER* layer = character->Layers[i];
        // Layer 0 uses the member because it may have been replaced by a duplicate above. The
        // other layers use the character's mesh directly.
        ZKObject* mesh = i == 0 ? MeshObject : layer->Mesh;
        if (!mesh) {
            ZK.FatalError("Cannot create entity.  Object was probably not loaded", kInitCaption);
            // The slot stays null after a missing mesh, so the indices of layers and entities keep
            // matching. That is why loops over LayerEntities test for null.
            continue;
        }
        ZKEntity* entity = ZK.CreateEntity(mesh, "Character");
        LayerEntities[i] = entity;
        if (layer->MotionData.Kind == ZK_MOTION_ANB) {
            for (ZKTransformation& t : entity->SegmentTransformations) {
                t.Position = D3DXVECTOR3(0, 0, 0);
                t.Scale = D3DXVECTOR3(1, 1, 1);
                t.RotationMatrix = rotation;
            }
            std::fill(entity->SegmentFlags.begin(), entity->SegmentFlags.end(),
                      std::uint32_t(ZK_SEGFLAG_CHANGED));
            ZKObject* skeleton = i == 0 ? BonesObject : layer->Bones;
            if (skeleton)
                BonesEntities[i] = ZK.CreateEntity(skeleton, "Character");
            else
                ZK.FatalError("Cannot create bones entity.  Bones Object was probably not loaded",
                              kInitCaption);
        }
        entity->SetScale(character->Scale);
        if (layer->MotionData.Kind != ZK_MOTION_ATTACHED) {
            entity->Rotate(character->Rotation);
        } else {
            const long bone = FindBone(layer->AttachBone);
            // FindBone searches a bones entity made earlier in this loop, so the skinned layer has
            // to come before the layers attached to it.
            if (bone < 0) {
                ZK.FatalError("Cannot find requested bone", layer->AttachBone.c_str());
                // -1 makes Animate skip the attachment. The index is stored in the character's
                // layer and is therefore shared by the entities of this character.
                layer->AttachSegment = -1;
                continue;
            }
            layer->AttachSegment = std::int32_t(bone);
            entity->SetSegmentPosition(0, layer->MeshLocationOffset);
        }
    }

    // Each entity gets its own copy of the active flags, so switching a layer does not affect
    // other entities of the character. It must be filled before InitiateMotion and Animate below,
    // which index it.
    LayerActive.clear();
    for (const ZK_CHARACTER_MESHLAYER* layer : character->Layers)
        LayerActive.push_back(layer->Active);
    UseUserMatrices = 0;
    // Identity leaves a pose unchanged in the product, so a bone without a matrix from the caller
    // moves as its motion says.
    UserMatrices.assign(numBones, Identity());
    AbsoluteMatrices.assign(numBones, Identity());

    Animating = 1;
    character->InstalledMotion = -1;
    InitiateMotion(0, ZKAnimationMode(0), 1, 1.0f);
    // Fills the blend arrays with the first pose of motion 0, replacing the neutral values set
    // above. The motion has to be started first, since this reads the keys it installs.
    if (Blending && FirstBones())
        FirstBones()->AnimateStore(float(Frame), StoredRotations.data(), StoredPositions.data(),
                                   StoredScales.data());
    // Zero ticks pose the layers without moving the frame on, so the entity can be drawn before
    // its first real step.
    Animate(0);
}

// ---- Motions ----------------------------------------------------------------------

void ZKCharacterEntity::InitiateMotion(long motion, ZKAnimationMode mode, int loop, float speed) {
    const ZKCharacterMotionList* motions = Motions();
    // A number outside the list falls back to motion 0, both for an immediate start and for a
    // queued one.
    if (!motions || motion < 0 || std::size_t(motion) >= motions->size())
        motion = 0;
    // Mode 0 replaces the current motion at once and leaves the queue alone, so motions already
    // waiting still follow when this one ends without looping. Other modes append to the queue,
    // which Animate reads at the end of a motion.
    if (mode == 0) {
        SetMotion(motion);
        Speed = speed;
        Loop = loop;
    } else {
        MotionQueue.push_back({std::int32_t(motion), std::int32_t(speed), loop});
    }
}

void ZKCharacterEntity::SetMotion(long motion) {
    const ZKCharacterMotionList* motions = Motions();
    if (!motions || motion < 0 || std::size_t(motion) >= motions->size())
        motion = 0;
    // The order matters here: the old pose is read with the old CurrentMotion and Frame, and both
    // are overwritten in the lines that follow.
    StoreBlendPose();
    // A speed given by an event of the old motion ends with it in x and z, while y keeps its
    // value.
    SpeedVector.x = SpeedVector.z = 0;
    PreviousMotion = CurrentMotion;
    CurrentMotion = std::int32_t(motion);
    const ZK_CHARACTER_MOTION* record = MotionRecord(motion);
    const bool morphing = Character && !Character->Layers.empty() &&
                          Character->Layers[0]->MotionData.Kind == ZK_MOTION_MRP;
    // The motions of a morphing character are ranges on one common frame line, so they begin at
    // their FirstFrame. Keyed motions have their own key sets and begin at 0.
    Frame = (morphing && record) ? record->FirstFrame : 0;
    if (!Character)
        return;
    for (std::size_t i = 0; i < Character->Layers.size() && i < LayerEntities.size(); ++i) {
        if (!LayerActive[i])
            continue;
        ZK_CHARACTER_MESHLAYER* layer = Character->Layers[i];
        // A layer may have fewer motions than layer 0. Without a record under this number it is
        // passed over and keeps the keys it has.
        ZK_CHARACTER_MOTION* own =
            (layer->MotionList && std::size_t(motion) < layer->MotionList->size())
                ? (*layer->MotionList)[std::size_t(motion)]
                : nullptr;
        if (!own)
            continue;
        if (own->Block)
            Blocking = 1;
        const std::int32_t kind = layer->MotionData.Kind;
        // Keys go into the layer's own mesh for ANM and into its skeleton for ANB. The other kinds
        // have no keys to install and leave the loop here.
        ZKEntity* target = kind == ZK_MOTION_ANM   ? LayerEntities[i]
                           : kind == ZK_MOTION_ANB ? BonesEntities[i]
                                                   : nullptr;
        if (!target || !target->Object)
            continue;
        Character->InitializeKeyframes(long(i), target,
                                       Character->FindKeyframeSet(own->Name, long(i)));
        // Whatever was cached for the old key lists need not fit the new ones, so the lookups
        // start again from 0.
        for (ZKTransformation& t : target->SegmentTransformations)
            t.PositionKeyCache = t.RotationKeyCache = t.ScaleKeyCache = 0;
        // The length is known once the keys are installed, because InitializeKeyframes copies the
        // set's frame count into the object. Animate compares Frame with it to detect the end.
        own->LastFrame = target->Object->LastKeyframe;
    }
}

// The pose the new motion blends from is the one being shown: taken with the
// old motion's keys at the old frame, before the new keys replace them (taken
// after, it was the new motion's first frame and blending did nothing).
void ZKCharacterEntity::StoreBlendPose() {
    ZKEntity* bones = FirstBones();
    if (!Blending || !bones || !Character || Character->Layers.empty() ||
        Character->Layers[0]->MotionData.Kind != ZK_MOTION_ANB || CurrentMotion < 0 ||
        bones->SegmentTransformations.size() > StoredRotations.size())
        return;
    // The skeleton may be shared and hold another entity's motion at the moment, so the old
    // motion's keys are installed again before the pose is read.
    Character->InitializeKeyframes(0, bones, CurrentMotion);
    bones->AnimateStore(float(Frame), StoredRotations.data(), StoredPositions.data(),
                        StoredScales.data());
}

// Shows morphing layer i at the current frame, either by exchanging vertex buffers or by blending
// vertices in memory. Animate has checked Character before calling it, as it is used here without
// a test.
void ZKCharacterEntity::MorphLayer(std::size_t i) {
    ZK_CHARACTER_MESHLAYER* layer = Character->Layers[i];
    const ZK_CHARACTER_MOTION* record = MotionRecord(CurrentMotion);
    ZKObject* mesh = LayerEntities[i] ? LayerEntities[i]->Object : nullptr;
    if (!record || !mesh)
        return;
    auto& sets = layer->MotionData.MorphSets;
    for (std::size_t s = 0; s < sets.size() && s < mesh->Segments.size(); ++s) {
        const ZK_CHARACTER_MRPMOVEMENTSET& set = sets[s];
        const long n = long(set.Frames.size());
        if (n == 0)
            continue;
        const long a = set.FindMorphFrame(long(Frame));
        long b = a + 1;
        // When the next frame is the motion's last, the first one takes its place so that the
        // cycle closes. With frames 0, 10 and 20 for a motion from 0 to 20, Frame 15 gives a = 1
        // and b = 0, half-way from frame 10 back to frame 0.
        if (b < n && set.Frames[std::size_t(b)].FrameNumber == record->LastFrame)
            b = set.FindMorphFrame(record->FirstFrame);
        // A set with one frame has no successor, so the frame is blended with itself and stays
        // still.
        if (b >= n)
            b = a;
        // The weight comes from a and the frame after it in the set, even when b was moved to the
        // start. It therefore still runs from 0 to 1 up to the motion's last frame.
        const float u = set.GetMorphValue(a, float(Frame));
        const ZK_CHARACTER_MORPHSET& from = set.Frames[std::size_t(a)];
        const ZK_CHARACTER_MORPHSET& to = set.Frames[std::size_t(b)];
        ZKVertexBuffer* buffer = nullptr;
        if (mesh->SegmentBuffers && mesh->SegmentBuffers[s].NumMaterialBuffers > 0)
            buffer = mesh->SegmentBuffers[s].MaterialBuffers[0].Buffers;
        if (ZK.Settings.HardwarePipeline && buffer && from.VertexBuffer && to.VertexBuffer) {
            // Both frames are bound as streams and the blend is left to the vertex shader, with
            // the weights in constant 9. The mesh now refers to buffers of the motion data until
            // RestoreMorphBuffers puts its own back.
            buffer->VertexBuffer = from.VertexBuffer->VertexBuffer;
            buffer->SecondStream = to.VertexBuffer->VertexBuffer;
            MorphWeights[0] = u;
            MorphWeights[1] = 1 - u;
            const float constant[4] = {u, 1 - u, 0, 0};
            ZK.SetVertexShaderConstant(9, constant, 1);
            continue;
        }
        ZKSegment* segment = mesh->Segments[s];
        // The smallest of the three counts keeps the blend within both frames and the segment,
        // should their sizes differ.
        const int count =
            std::min({segment->NumVertices, int(from.Vertices.size()), int(to.Vertices.size())});
        if (!segment->Vertices || count <= 0)
            continue;
        ZK.Math.Morph(from.Vertices.data(), to.Vertices.data(), segment->Vertices, count, u);
        // Morph normals are unit vectors: blended as they are.
        for (int v = 0; v < count; ++v) {
            const ZK_VERTEX &p = from.Vertices[std::size_t(v)], &q = to.Vertices[std::size_t(v)];
            ZK_VERTEX& out = segment->Vertices[v];
            out.nx = p.nx + (q.nx - p.nx) * u;
            out.ny = p.ny + (q.ny - p.ny) * u;
            out.nz = p.nz + (q.nz - p.nz) * u;
        }
    }
}

// Poses the active layers at the current Frame and advances Frame afterwards, so a step shows the
// frame reached by the step before. The ends of motions are dealt with after the advance.
void ZKCharacterEntity::Animate(float ticks) {
    if (!Character || Character->Layers.empty())
        return;
    const auto& layers = Character->Layers;
    const bool skinnedFirst = layers[0]->MotionData.Kind == ZK_MOTION_ANB;
    const long useUser = UseUserMatrices, useAbsolute = UseAbsoluteMatrices;
    // The user and absolute matrices are sized for the first skeleton.
    auto pose = [&](std::size_t i, ZKEntity* bones) {
        // A skeleton with more bones than the first one would read beyond these arrays. It is
        // posed without user and absolute matrices instead.
        const bool fits = bones->SegmentTransformations.size() <= UserMatrices.size();
        Character->CalculateBipedMatrices(bones, fits ? UserMatrices.data() : nullptr,
                                          fits ? AbsoluteMatrices.data() : nullptr,
                                          fits ? useUser : 0, fits ? useAbsolute : 0);
        // Hardware skinning works from the bone matrices alone. Otherwise the vertices are
        // deformed here, after the matrices have been calculated, since DeformMesh reads them.
        if (!(Character->Flags & ZKCharacter::HARDWARE_SKINNING) && LayerEntities[i])
            Character->DeformMesh(LayerEntities[i]->Object, bones, layers[i]->DeformedMesh,
                                  (Character->Flags & ZKCharacter::OMIT_NORMALS) ? 1 : 0);
    };

    // A motion that ended without a successor is held. Skinned layers are still posed again from
    // PreviousMotion, so changes to the user matrices show, and Frame does not advance. Other
    // characters keep their last state.
    if (CurrentMotion == -2) {
        if (!skinnedFirst)
            return;
        for (std::size_t i = 0; i < layers.size() && i < BonesEntities.size(); ++i) {
            ZKEntity* bones = BonesEntities[i];
            if (!LayerActive[i] || !bones)
                continue;
            Character->InitializeKeyframes(long(i), bones, PreviousMotion);
            bones->Animate(float(Frame));
            pose(i, bones);
        }
        return;
    }

    for (std::size_t i = 0; i < layers.size() && i < LayerEntities.size(); ++i) {
        if (!LayerActive[i])
            continue;
        ZK_CHARACTER_MESHLAYER* layer = layers[i];
        ZKEntity* entity = LayerEntities[i];
        switch (layer->MotionData.Kind) {
        case ZK_MOTION_ANM:
            if (!entity || !entity->Object)
                break;
            // Another entity may have installed a different motion into the same object since the
            // last step, so the keys are requested again. If nothing changed, the call returns at
            // once.
            Character->InitializeKeyframes(long(i), entity, CurrentMotion);
            if (ZK_CHARACTER_MOTION* record = MotionRecord(CurrentMotion))
                record->LastFrame = entity->Object->LastKeyframe;
            entity->Animate(float(Frame));
            break;
        case ZK_MOTION_MRP:
            MorphLayer(i);
            break;
        case ZK_MOTION_ANB: {
            ZKEntity* bones = BonesEntities[i];
            if (!bones)
                break;
            Character->InitializeKeyframes(long(i), bones, CurrentMotion);
            const bool stored = bones->SegmentTransformations.size() <= StoredRotations.size();
            if (Blending && stored) {
                // The stored pose gives way to the motion in step with the frame: Frame 2 with a
                // BlendTime of 8 passes a share of 0.25. A BlendTime of 0 does not enter this
                // branch, so there is no division by zero.
                if (Frame < BlendTime)
                    bones->AnimateBlend(float(Frame), StoredRotations.data(),
                                        StoredPositions.data(), StoredScales.data(),
                                        float(Frame / BlendTime));
                else
                    bones->AnimateStore(float(Frame), StoredRotations.data(),
                                        StoredPositions.data(), StoredScales.data());
            } else {
                bones->Animate(float(Frame));
            }
            pose(i, bones);
            ZK.CurrentBoneEntity = bones;
            break;
        }
        case ZK_MOTION_ATTACHED: {
            const ZKObject* skeleton = layers[0]->Bones;
            const ZKEntity* bones = FirstBones();
            const long bone = layer->AttachSegment;
            if (!entity || entity->SegmentTransformations.empty() || !skeleton || !bones ||
                bone < 0 || std::size_t(bone) >= skeleton->Segments.size() ||
                std::size_t(bone) >= bones->SegmentTransformations.size())
                break;
            // The first factor loses its offset while the bone's WorldMatrix keeps its own, so the
            // layer is moved along with the bone as well as turned. The bone is up to date if the
            // skinned layer was handled earlier in this loop.
            entity->SegmentTransformations[0].RotationMatrix =
                WithoutTranslation(skeleton->Segments[std::size_t(bone)]->Matrix) *
                bones->SegmentTransformations[std::size_t(bone)].WorldMatrix;
            entity->SegmentFlags[0] |= ZK_SEGFLAG_CHANGED;
            break;
        }
        default:
            break;
        }
    }

    // Speed scales the step: 2 ticks at a Speed of 1.5 move the motion on by 3 frames. Speed 0
    // freezes it, though the layers are still posed.
    Frame += double(ticks) * double(Speed);
    const ZK_CHARACTER_MOTION* record = MotionRecord(CurrentMotion);
    if (!record)
        return;
    // A blocking motion runs up to BlockFrame and waits there until Blocking is cleared. With
    // BlockFrame 12, a step to 14 is set back to 12.
    if (record->Block && Blocking && Frame > record->BlockFrame)
        Frame = record->BlockFrame;
    const double last = record->LastFrame;
    if (Frame > last - 1) {
        Wrapped = 1;
        const bool morphing = layers[0]->MotionData.Kind == ZK_MOTION_MRP;
        auto wrap = [&] {
            // The part beyond the end is carried over, so the timing does not depend on the step
            // size: Frame 31.5 with a last frame of 30 goes on at 1.5. A length of 0 is handled
            // apart because fmod by zero gives no valid number.
            Frame = last > 0 ? std::fmod(Frame, last) : 0.0;
            if (morphing)
                Frame += record->FirstFrame;
        };
        if (Loop) {
            wrap();
        } else if (MotionQueue.empty()) {
            // PreviousMotion remembers whose keys the branch for -2 has to install, and Frame
            // stands at the end, so the last pose stays visible. InitiateMotion with mode 0 starts
            // the entity again.
            PreviousMotion = CurrentMotion;
            CurrentMotion = -2;
            Frame = last;
        } else {
            const ZK_QUEUED_MOTION next = MotionQueue.front();
            MotionQueue.pop_front();
            wrap();
            PreviousMotion = CurrentMotion;
            CurrentMotion = next.Motion;
            Speed = float(next.Speed);
            Loop = next.Loop;
            SetMotion(CurrentMotion);
        }
    } else {
        Wrapped = 0;
    }
}

// ---- Events -----------------------------------------------------------------------

void ZKCharacterEntity::PlayAnimationEvents(long layer, float ticks) {
    ZK_CHARACTER_MESHLAYER* l = Character ? Character->Layer(layer) : nullptr;
    if (!l || !l->MotionList || CurrentMotion < 0 ||
        std::size_t(CurrentMotion) >= l->MotionList->size())
        return;
    // Without a particle system of its own the layer starts no emitters.
    if (l->ParticleSystem)
        ZK.ParticleEngine.SetActiveParticleSystem(l->ParticleSystem);
    // After a wrap the search begins at 0, so events that the carried-over part has already passed
    // are found. At Frame 1.5 with 1 tick it covers 0 up to 2.5.
    const double start = Wrapped ? 0.0 : Frame;
    const double end = Frame + double(ticks);
    for (ZK_CHARACTER_EVENT* event : (*l->MotionList)[std::size_t(CurrentMotion)]->Events) {
        // The start belongs to the span and the end does not, so neighbouring spans do not share
        // an event. From Frame 10 with 2 ticks, an event at 10 or 11.5 starts now and one at 12
        // does not.
        if (!event || event->Frame < start || event->Frame >= end)
            continue;
        if (event->Kind == ZK_EVENT_SOUND && event->Sound)
            PlaySound(*event->Sound);
        else if (event->Kind == ZK_EVENT_EMITTER && event->Emitter && l->ParticleSystem)
            StartEmitter(std::size_t(layer), *event->Emitter);
        else if (event->Kind == ZK_EVENT_SPEED && event->Speed)
            SpeedVector = event->Speed->Speed;
    }
}

void ZKCharacterEntity::PlaySound(const ZK_CHARACTER_EVENT_SOUND& event) {
    auto* file =
        static_cast<ZKSoundFile*>(ZK.FindResource(event.Name.c_str(), ZK_RESOURCE_SOUNDFILE));
    ZKSoundEngine& engine = ZK.Media.SoundEngine;
    // An unknown name or a failed set-up leaves no sound, and the event passes silently.
    ZKSound* sound = file ? engine.Initialize3DSound(file, false) : nullptr;
    if (!sound)
        return;
    if (engine.Use3D && !LayerEntities.empty() && LayerEntities[0]) {
        // The sound is handed the address of the layer's position, not a copy. The entity is
        // passed as owner so that the destructor can find the sound and clear that address.
        sound->Attach(&LayerEntities[0]->Transformation.Position, this);
        sound->SetDistance(event.MinDistance, event.MaxDistance);
        sound->SetVolume(1.0f);
    } else {
        sound->SetPosition(D3DXVECTOR3(0, 0, 0));
        sound->SetVelocity(D3DXVECTOR3(0, 0, 0));
    }
    sound->Play(true);
}

// Starts an emitter of the active particle system, which PlayAnimationEvents has set to the
// layer's own just before. If the event names a known bone, the emitter is then tied to it.
void ZKCharacterEntity::StartEmitter(std::size_t layer, const ZK_CHARACTER_EVENT_EMITTER& event) {
    ZKEntity* entity = layer < LayerEntities.size() ? LayerEntities[layer] : nullptr;
    ZKParticleSystem* system = ZK.ParticleEngine.ActiveSystem;
    if (!entity || !system)
        return;
    const long bone = event.BoneName.empty() ? -1 : FindBone(event.BoneName);
    // Events without a bone, with an unknown one or set to the opposite side
    // all start at the layer entity.
    D3DXMATRIX matrix;
    entity->GetMatrix(&matrix);
    const D3DXVECTOR3& scale = entity->Transformation.Scale;
    // The offset is given in unscaled units and is scaled per axis before being transformed. With
    // scale 2, a location of (0,3,0) becomes (0,6,0).
    const D3DXVECTOR3 local(scale.x * event.Location.x, scale.y * event.Location.y,
                            scale.z * event.Location.z);
    D3DXVECTOR3 turned, velocity;
    D3DXVec3TransformCoord(&turned, &local, &matrix);
    D3DXVec3TransformCoord(&velocity, &event.Velocity, &matrix);
    const D3DXVECTOR3 position = entity->Transformation.Position + turned;
    D3DXMATRIX orientation = Identity();
    if (event.EmitterType >= 0 && std::size_t(event.EmitterType) < system->EmitterTypes.size()) {
        const ZKEmitter* type = system->EmitterTypes[std::size_t(event.EmitterType)];
        // A spray type has an angle of its own, which is applied before the entity's matrix and so
        // turns with the entity. Other types keep the identity orientation.
        if (type && (type->Flags & ZK_EMIT_SPRAY)) {
            D3DXMATRIX spray;
            ZK.MatrixRotate(&spray, type->SprayAngle);
            orientation = spray * matrix;
        }
    }
    const long slot =
        ZK.ParticleEngine.CreateEmitter(event.EmitterType, &position, &velocity, orientation);
    // A negative slot means that no emitter was made. Without a bone the emitter stays where it
    // was created, and nothing links it to this entity.
    if (slot < 0 || bone < 0 || std::size_t(slot) >= ZK.ParticleEngine.EmitterPool.size())
        return;
    ZKEmitter* emitter = ZK.ParticleEngine.EmitterPool[std::size_t(slot)];
    emitter->CharacterEntity = this;
    emitter->Bone = std::int32_t(bone);
    // Called after the entity and bone are stored, since both tell which bone the location is to
    // be taken from.
    ZK.ParticleEngine.EmitterBoneLocation(emitter);
}

// Builds the matrix from bone space to the world: the bone's pose, then the layer's rotation, then
// its position. On failure it returns false and leaves the output untouched. The pose is the one
// left by the last Animate.
bool ZKCharacterEntity::BoneCarrier(long bone, D3DXMATRIX* out) const {
    const ZKEntity* bones = FirstBones();
    const ZKEntity* layer = LayerEntities.empty() ? nullptr : LayerEntities[0];
    if (!out || !bones || !layer || bone < 0 ||
        std::size_t(bone) >= bones->SegmentTransformations.size())
        return false;
    D3DXMATRIX translation;
    const D3DXVECTOR3& p = layer->Transformation.Position;
    D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
    *out = bones->SegmentTransformations[std::size_t(bone)].WorldMatrix *
           layer->Transformation.RotationMatrix * translation;
    return true;
}

// ---- Bones and attachments ------------------------------------------------------------

void ZKCharacterEntity::SetUserMatrix(long bone, const D3DXMATRIX& matrix) {
    // A bone outside the first skeleton is ignored. The matrix takes effect at the next Animate,
    // provided UseUserMatrices is set, and stays until it is replaced or the entity is initialized
    // again.
    if (bone >= 0 && std::size_t(bone) < UserMatrices.size())
        UserMatrices[std::size_t(bone)] = matrix;
}

void ZKCharacterEntity::AttachEntityToBone(ZKEntity* entity, const std::string& bone,
                                           D3DXVECTOR3 offset, D3DXVECTOR3 rotation) {
    if (!entity)
        return;
    // The name is resolved once here, so the character must have its bones entity already, and
    // Render can use the stored index without searching.
    const long segment = FindBone(bone);
    if (segment < 0) {
        ZK.FatalError("Bone not found", bone.c_str());
        return;
    }
    auto* attachment = new ZK_CHARACTER_ATTACHMENT;
    // The entity is referenced and not owned. Its owner must call RemoveAttachedEntity before
    // deleting it, because Render goes on using the pointer.
    attachment->Entity = entity;
    attachment->BoneName = bone;
    attachment->Offset = offset;
    attachment->Rotation = rotation;
    attachment->BoneSegment = std::int32_t(segment);
    Attachments.push_back(attachment);
}

void ZKCharacterEntity::RemoveAttachedEntity(ZKEntity* entity) {
    // Removes all records of the entity, as the same one may have been attached to several bones.
    // The entity itself is not deleted.
    for (auto it = Attachments.begin(); it != Attachments.end();) {
        if ((*it)->Entity == entity) {
            delete *it;
            it = Attachments.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Placement --------------------------------------------------------------------

void ZKCharacterEntity::GetPosition(D3DXVECTOR3* out) {
    // Layer 0 stands for the whole entity. Without it the output is left unchanged, so callers
    // should give it a value beforehand.
    if (out && !LayerEntities.empty() && LayerEntities[0])
        *out = LayerEntities[0]->Transformation.Position;
}

void ZKCharacterEntity::GetMatrix(D3DXMATRIX* out) {
    if (out && !LayerEntities.empty() && LayerEntities[0])
        LayerEntities[0]->GetMatrix(out);
}

void ZKCharacterEntity::Move(D3DXVECTOR3 delta) {
    for (ZKEntity* entity : LayerEntities)
        if (entity)
            entity->Move(delta);
}

void ZKCharacterEntity::Rotate(D3DXVECTOR3 delta) {
    for (ZKEntity* entity : LayerEntities)
        if (entity)
            entity->Rotate(delta);
}

void ZKCharacterEntity::Scale(D3DXVECTOR3 factors) {
    for (ZKEntity* entity : LayerEntities)
        if (entity)
            entity->Scale(factors);
}

void ZKCharacterEntity::SetPosition(D3DXVECTOR3 position) {
    for (std::size_t i = 0; i < LayerEntities.size(); ++i)
        if (LayerEntities[i])
            LayerEntities[i]->SetPosition(position + Character->Layers[i]->MeshLocationOffset);
}

void ZKCharacterEntity::SetRotation(D3DXVECTOR3 angles) {
    for (ZKEntity* entity : LayerEntities)
        if (entity)
            entity->SetRotation(angles);
}

void ZKCharacterEntity::SetScale(D3DXVECTOR3 scale) {
    for (ZKEntity* entity : LayerEntities)
        if (entity)
            entity->SetScale(scale);
}

// ---- Drawing ----------------------------------------------------------------------

void ZKCharacterEntity::Render() {
    // Draws the layers first and then the carried entities. It uses the matrices left by the last
    // Animate and does not advance any motion.
    if (!Character)
        return;
    for (std::size_t i = 0; i < LayerEntities.size() && i < Character->Layers.size(); ++i) {
        ZKEntity* entity = LayerEntities[i];
        if (!LayerActive[i] || !entity)
            continue;
        // The engine reads the current weights and skeleton from these globals, so they are set
        // before the layer is transformed and drawn.
        ZK.CurrentDeformedMesh = Character->Layers[i]->DeformedMesh;
        if (BonesEntities[i])
            ZK.CurrentBoneEntity = BonesEntities[i];
        entity->Transform();
        entity->Render();
    }
    // Cleared so that the carried entities below, and whatever is drawn after this character, are
    // not drawn with the last layer's weights.
    ZK.CurrentDeformedMesh = nullptr;

    const ZKObject* skeleton = Character->Layers.empty() ? nullptr : Character->Layers[0]->Bones;
    const ZKEntity* bones = FirstBones();
    const ZKEntity* first = LayerEntities.empty() ? nullptr : LayerEntities[0];
    for (ZK_CHARACTER_ATTACHMENT* attachment : Attachments) {
        const std::size_t bone = std::size_t(attachment->BoneSegment);
        ZKEntity* carried = attachment->Entity;
        // The stored index is checked against the skeleton and the bones entity on each draw, and
        // an attachment that does not fit is passed over.
        if (!skeleton || !bones || !first || !carried || attachment->BoneSegment < 0 ||
            bone >= skeleton->Segments.size() || bone >= bones->SegmentTransformations.size())
            continue;
        D3DXMATRIX segment, turn;
        D3DXMatrixTranspose(&segment, &skeleton->Segments[bone]->Matrix);
        ZK.MatrixRotate(&turn, attachment->Rotation);
        const D3DXMATRIX carry =
            WithoutTranslation(segment) * turn * bones->SegmentTransformations[bone].WorldMatrix;
        carried->Transformation.RotationMatrix = first->Transformation.RotationMatrix;
        D3DXVECTOR3 offset = attachment->Offset;
        if (!carried->SegmentTransformations.empty())
            D3DXVec3TransformNormal(&offset, &attachment->Offset,
                                    &carried->SegmentTransformations[0].RotationMatrix);
        carried->SetPosition(first->Transformation.Position + offset);
        carried->Flags |= ZK_ELEMENT_DIRTY; // uses the engine's attachment matrix
        ZK.ScratchMatrix = carry;
        carried->Transform();
        carried->Render();
        // The scratch matrix is shared by the whole engine. Left as it is, it would carry the next
        // entity that uses it along with this bone.
        D3DXMatrixIdentity(&ZK.ScratchMatrix);
    }
    if (ZK.Settings.HardwarePipeline)
        ZK.SetD3DPipeline(1);
}

} // namespace Zelkor
