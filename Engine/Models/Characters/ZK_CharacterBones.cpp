// Turning motion data into a posed mesh: installing a motion's keys into a
// mesh or skeleton, bone matrices down the bone tree (with caller-supplied
// bone matrices), software skinning with normals, morph-frame choice and
// weight, and the per-frame Direct3D buffers of morphing layers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"

namespace Zelkor {

namespace {

// D3DX matrices here act on row vectors, so the offset sits in the fourth row and a product
// applies its left factor first. The products in the bone code are to be read from left to right.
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

// Takes its matrix by value, so the caller's copy keeps its offset. Clearing the fourth row leaves
// rotation and scale, which is what a direction such as a normal needs.
D3DXMATRIX WithoutTranslation(D3DXMATRIX m) {
    m._41 = m._42 = m._43 = 0;
    return m;
}

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts are needed since tolower is undefined for a negative char, which letters beyond
// ASCII can be.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Calls write(vertexBuffer, floats of vertex k, source vertex) for every
// Direct3D vertex of every buffer of a segment's chains whose source vertex
// lies within `count`.
template <typename Write>
void ForEachBufferVertex(ZK_SEGMENTBUFFER& segment, int count, Write write) {
    for (int m = 0; m < segment.NumMaterialBuffers; ++m)
        for (ZKVertexBuffer* b = segment.MaterialBuffers[m].Buffers; b; b = b->Next) {
            IDirect3DVertexBuffer9* vb = b->GetVertexBuffer();
            // 24 bytes are six floats, the position and normal that DeformMesh writes at the start
            // of a vertex. With a smaller stride that write would run into the next vertex, or
            // past the end of the buffer at the last one.
            if (!vb || !b->VertexMap || b->Stride < 24)
                continue;
            auto* bytes = static_cast<unsigned char*>(ZK.LockVertexBuffer(vb));
            if (!bytes)
                continue;
            for (int k = 0; k < b->NumVertices; ++k) {
                const int source = b->VertexMap[k];
                if (source >= 0 && source < count)
                    write(reinterpret_cast<float*>(bytes + std::size_t(k) * std::size_t(b->Stride)),
                          source);
            }
            ZK.UnlockVertexBuffer(vb);
        }
}

} // namespace

// ---- Keyframes --------------------------------------------------------------------

long ZKCharacter::FindKeyframeSet(const std::string& name, long layer) const {
    // The first set whose name matches wins, whatever its case. The result is -1 when the layer,
    // its movement set or the name is missing, and InitializeKeyframes turns that -1 into set 0.
    const ZK_CHARACTER_MESHLAYER* l = Layer(layer);
    if (!l || !l->MotionData.MovementSet)
        return -1;
    const auto& sets = l->MotionData.MovementSet->KeyframeSets;
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (SameNoCase(sets[i]->Name, name))
            return long(i);
    return -1;
}

// Installs a motion by pointing the segments of the entity's object at the motion's key lists.
// Nothing is copied, so entities that share an object also share its installed motion, and the key
// lists must outlive their use by the segments.
void ZKCharacter::InitializeKeyframes(long layer, ZKEntity* entity, long motion) {
    const ZK_CHARACTER_MESHLAYER* l = Layer(layer);
    if (!l || !entity || !entity->Object)
        return;
    ZKObject* target = entity->Object;
    // Animate calls this for its keyed layers on each step, so a repeated request for the same
    // motion has to end here cheaply. The record is kept per object, since several objects can be
    // posed in turn.
    auto installed = InstalledMotions.find(target);
    if (installed != InstalledMotions.end() && installed->second == motion)
        return;
    InstalledMotion = std::int32_t(motion);
    // Recorded before the checks below, so a motion without a key set is not looked up again on
    // the next step. In that case the object keeps the keys it already had.
    InstalledMotions[target] = std::int32_t(motion);
    const ZK_CHARACTER_ANMMOVEMENTSET* set = l->MotionData.MovementSet;
    if (!set || motion >= long(set->KeyframeSets.size()))
        return;
    if (motion < 0)
        motion = 0;
    if (set->KeyframeSets.empty())
        return;
    const ZK_CHARACTER_KEYFRAMESET& keys = *set->KeyframeSets[std::size_t(motion)];
    target->LastKeyframe = keys.NumFrames;
    // Keys and segments are paired by position, and the smaller count bounds the loop. With 20 key
    // entries and 18 segments, the last two entries go unused.
    const std::size_t count = std::min(keys.Keys.size(), target->Segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        ZKSegment* segment = target->Segments[i];
        if (!keys.Keys[i] || !segment->Keyframes)
            continue;
        // Only at the first installation does a segment still hold lists of its own, and those are
        // deleted. Later its pointers lead into a motion set, and deleting them would destroy keys
        // that other segments or later steps still use.
        if (std::find(InstalledSegments.begin(), InstalledSegments.end(), segment) ==
            InstalledSegments.end()) {
            // The segment's own lists give way to the motion's.
            delete segment->Keyframes->PositionKeys;
            delete segment->Keyframes->RotationKeys;
            delete segment->Keyframes->ScaleKeys;
            InstalledSegments.push_back(segment);
        }
        segment->Keyframes->PositionKeys = keys.Keys[i]->PositionKeys;
        segment->Keyframes->RotationKeys = keys.Keys[i]->RotationKeys;
        segment->Keyframes->ScaleKeys = keys.Keys[i]->ScaleKeys;
    }
}

// Gives the segments fresh empty lists, after which none of those recorded here points into a
// motion set. The old pointers are not deleted, because the lists belong to the motion data.
// Clearing both records makes the next InitializeKeyframes install from scratch.
void ZKCharacter::ReleaseInstalledKeys() {
    for (ZKSegment* segment : InstalledSegments) {
        if (!segment->Keyframes)
            continue;
        segment->Keyframes->PositionKeys = new ZKPositionKeyframeList;
        segment->Keyframes->RotationKeys = new ZKRotationKeyframeList;
        segment->Keyframes->ScaleKeys = new ZKScaleKeyframeList;
    }
    InstalledSegments.clear();
    InstalledMotions.clear();
}

// Does for one object what ReleaseInstalledKeys does for all. The entity destructor calls it
// before deleting a duplicated object, so that the object goes away with lists of its own instead
// of the motion's.
void ZKCharacter::ReleaseKeysOf(const ZKObject* mesh) {
    if (!mesh)
        return;
    // Without this, a later object created at the same address would be taken for one that already
    // has the motion installed.
    InstalledMotions.erase(mesh);
    for (auto it = InstalledSegments.begin(); it != InstalledSegments.end();) {
        ZKSegment* segment = *it;
        if (std::find(mesh->Segments.begin(), mesh->Segments.end(), segment) ==
            mesh->Segments.end()) {
            ++it;
            continue;
        }
        if (segment->Keyframes) {
            segment->Keyframes->PositionKeys = new ZKPositionKeyframeList;
            segment->Keyframes->RotationKeys = new ZKRotationKeyframeList;
            segment->Keyframes->ScaleKeys = new ZKScaleKeyframeList;
        }
        // erase returns the following element, so the iterator is advanced here or in the branch
        // above, but not in both.
        it = InstalledSegments.erase(it);
    }
}

// ---- Bones ------------------------------------------------------------------------

void ZKCharacter::CalculateBipedMatrices(ZKEntity* bones, D3DXMATRIX* user, D3DXMATRIX* absolute,
                                         long useUser, long useAbsolute) {
    if (!bones || !bones->Object)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The walk starts at segments without the child flag. Their children are reached through the
    // Child and Sibling links, so that a parent's matrix is ready before a child needs it.
    for (ZKSegment* segment : bones->Object->Segments)
        if (!(segment->Flags & ZK_SEGMENT_CHILD))
            TransformBoneSegment(bones, segment, identity, identity, user, absolute, useUser,
                                 useAbsolute);
}

// Poses one bone and, by recursion, its siblings and children. A sibling gets the same parent
// matrix as this bone, while a child gets the matrix computed here.
void ZKCharacter::TransformBoneSegment(ZKEntity* bones, ZKSegment* segment,
                                       const D3DXMATRIX& parent, const D3DXMATRIX& parentRotation,
                                       D3DXMATRIX* user, D3DXMATRIX* absolute, long useUser,
                                       long useAbsolute) {
    const std::size_t c = std::size_t(segment->Index);
    // An index without a transformation ends this branch, including the siblings and children that
    // hang on the segment. Bones outside the array therefore keep no matrix at all.
    if (c >= bones->SegmentTransformations.size())
        return;
    if (segment->Sibling)
        TransformBoneSegment(bones, segment->Sibling, parent, parentRotation, user, absolute,
                             useUser, useAbsolute);
    ZKTransformation& t = bones->SegmentTransformations[c];
    D3DXMATRIX bone;
    D3DXMATRIX childRotation = parentRotation;
    // An absolute matrix replaces both the local pose and the parent's. The parent is not read
    // here, so in this mode a user matrix moves its own bone and does not pass down to the
    // children.
    if (useAbsolute && absolute) {
        bone = (useUser && user) ? user[c] * absolute[c] : absolute[c];
        t.NormalMatrix = WithoutTranslation(bone);
    } else {
        // Scale and rotation act around the pivot, so it is moved to the origin first and back
        // afterwards. With pivot (0,10,0) and a half turn about x, the point (0,12,0) becomes
        // (0,2,0), then (0,-2,0), and ends at (0,8,0).
        const D3DXMATRIX local = Translation(-segment->Pivot) * Scaling(t.Scale) *
                                 t.RotationMatrix * Translation(segment->Pivot) *
                                 Translation(t.Position);
        // The user matrix stands on the left and so acts before the bone's own pose. As the
        // product is handed to the children as their parent, they follow the user's change.
        bone = (useUser && user) ? user[c] * local * parent : local * parent;
        t.NormalMatrix = parentRotation;
        childRotation = t.RotationMatrix * parentRotation;
    }
    if (segment->Child)
        TransformBoneSegment(bones, segment->Child, bone, childRotation, user, absolute, useUser,
                             useAbsolute);
    t.WorldMatrix = bone;
}

// ---- Skinning and normals -------------------------------------------------------------

void ZKCharacter::DeformMesh(ZKObject* mesh, ZKEntity* bones, ZK_DEFORMED_MESH* weights,
                             long keepNormals) {
    if (!mesh || !bones || !weights)
        return;
    const std::size_t numBones = bones->SegmentTransformations.size();
    // Weight layers and mesh segments are paired by index, and the smaller count bounds the loop.
    const int count = std::min(weights->NumLayers, mesh->GetNumSegments());
    for (int i = 0; i < count; ++i) {
        ZKSegment* segment = mesh->Segments[std::size_t(i)];
        const ZK_DEFORMED_LAYER& layer = weights->Layers[i];
        // The weights are addressed by vertex number, so a differing count would pair them with
        // the wrong vertices or read past an array. The error is reported and the remaining
        // segments are left as they were.
        if (segment->NumVertices != layer.NumVertices) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Number of vertices in mesh doesn't match animation data.  Was "
                          "expecting %i but got %i from segment %s.",
                          int(layer.NumVertices), int(segment->NumVertices), segment->Name.c_str());
            ZK.FatalError(text, "CHR_DeformMesh");
            return;
        }
        for (int v = 0; v < layer.NumVertices; ++v) {
            const ZK_VERTEX_INFO& info = layer.VertexInfo[v];
            // An influence holds its own position for the vertex, which its bone's matrix carries
            // to the posed place. Weights 0.75 and 0.25 with results x = 4 and x = 8 give 3 + 2 =
            // 5. An influence with an unknown bone adds nothing.
            D3DXVECTOR3 sum(0, 0, 0);
            for (int k = 0; k < info.NumInfluences; ++k) {
                const ZK_VERTEX_INFLUENCE& w = info.Influences[k];
                if (w.Bone < 0 || std::size_t(w.Bone) >= numBones)
                    continue;
                D3DXVECTOR3 p;
                D3DXVec3TransformCoord(
                    &p, &w.Position,
                    &bones->SegmentTransformations[std::size_t(w.Bone)].WorldMatrix);
                sum += p * w.Weight;
            }
            ZK_VERTEX& out = segment->Vertices[v];
            out.x = sum.x, out.y = sum.y, out.z = sum.z;
        }
        if (!keepNormals) {
            // Vertex normals are averaged from face normals, so the faces come first. Both must be
            // done before the copy below, which sends the normals to the Direct3D buffers together
            // with the positions.
            InitializeFaceNormals(mesh);
            InitializeVertexNormals(mesh);
        }
        // Several Direct3D vertices may map to one source vertex, and all of them receive its
        // values. Data behind the first 24 bytes, if the format has more, is left untouched.
        if (mesh->SegmentBuffers)
            ForEachBufferVertex(mesh->SegmentBuffers[i], segment->NumVertices,
                                [&](float* out, int source) {
                                    const ZK_VERTEX& v = segment->Vertices[source];
                                    const float values[6] = {v.x, v.y, v.z, v.nx, v.ny, v.nz};
                                    std::memcpy(out, values, sizeof values);
                                });
    }
}

void ZKCharacter::InitializeFaceNormals(ZKObject* mesh) {
    if (!mesh)
        return;
    for (ZKSegment* segment : mesh->Segments)
        for (int f = 0; f < segment->NumFaces; ++f) {
            ZK_FACE& face = segment->Faces[f];
            const ZK_VERTEX *a = face.Vertices[0], *b = face.Vertices[1], *c = face.Vertices[2];
            if (!a || !b || !c)
                continue;
            const D3DXVECTOR3 ab(b->x - a->x, b->y - a->y, b->z - a->z);
            const D3DXVECTOR3 bc(c->x - b->x, c->y - b->y, c->z - b->z);
            D3DXVECTOR3 n;
            // The corner order decides which way the normal points: (0,0,0), (1,0,0), (1,1,0)
            // gives edges (1,0,0) and (0,1,0), and so the normal (0,0,1).
            D3DXVec3Cross(&n, &ab, &bc);
            const float length = D3DXVec3Length(&n);
            // A face whose corners lie on one line has a cross product of zero length. It gets a
            // zero normal, as the division would fill it with invalid numbers.
            if (length > 0)
                n /= length;
            else
                n = D3DXVECTOR3(0, 0, 0);
            face.FaceNormal[0] = n.x, face.FaceNormal[1] = n.y, face.FaceNormal[2] = n.z;
        }
}

// Relies on the face normals already stored, so InitializeFaceNormals has to run first after
// vertices have moved.
void ZKCharacter::InitializeVertexNormals(ZKObject* mesh) {
    if (!mesh)
        return;
    for (ZKSegment* segment : mesh->Segments) {
        if (!segment->Vertices)
            continue;
        std::vector<int> faces(std::size_t(std::max(segment->NumVertices, 0)), 0);
        for (int v = 0; v < segment->NumVertices; ++v)
            segment->Vertices[v].nx = segment->Vertices[v].ny = segment->Vertices[v].nz = 0;
        for (int f = 0; f < segment->NumFaces; ++f) {
            const ZK_FACE& face = segment->Faces[f];
            for (ZK_VERTEX* corner : face.Vertices) {
                // The corner's index is its distance from the start of the vertex array. A null
                // corner counts as -1 and is skipped, as is one outside the segment, because
                // neither has a slot in the face counts.
                const long v = corner ? long(corner - segment->Vertices) : -1;
                if (v < 0 || v >= segment->NumVertices)
                    continue;
                corner->nx += face.FaceNormal[0];
                corner->ny += face.FaceNormal[1];
                corner->nz += face.FaceNormal[2];
                ++faces[std::size_t(v)];
            }
        }
        for (int v = 0; v < segment->NumVertices; ++v)
            if (faces[std::size_t(v)] > 0) {
                // The sum becomes a mean over the faces that share the vertex: normals (1,0,0) and
                // (0,1,0) leave (0.5,0.5,0). A vertex without faces keeps the zero set above, and
                // the check avoids dividing by 0.
                ZK_VERTEX& vertex = segment->Vertices[v];
                const float n = float(faces[std::size_t(v)]);
                vertex.nx /= n, vertex.ny /= n, vertex.nz /= n;
            }
    }
}

// ---- Morphing ---------------------------------------------------------------------

long ZK_CHARACTER_MRPMOVEMENTSET::FindMorphFrame(long frame) const {
    const long n = long(Frames.size());
    if (n < 2)
        return 0;
    // Finds the frame that begins the interval around the given number. With frames 0, 10 and 20,
    // number 15 stops at index 2 and returns 1. Number 10 returns 0, as an exact hit counts as the
    // end of its interval. Numbers beyond the last frame use the last interval.
    long index = n - 1;
    for (long i = 0; i < n; ++i)
        if (Frames[std::size_t(i)].FrameNumber >= frame) {
            index = i;
            break;
        }
    return std::max(index - 1, 0L);
}

float ZK_CHARACTER_MRPMOVEMENTSET::GetMorphValue(long index, float frame) const {
    // The last frame has no successor to blend with, so its weight is 0, and the same holds for an
    // index out of range.
    if (index < 0 || std::size_t(index) + 1 >= Frames.size())
        return 0;
    const float a = float(Frames[std::size_t(index)].FrameNumber);
    const float b = float(Frames[std::size_t(index) + 1].FrameNumber);
    // The share of the way from one frame to the next: 15 between 10 and 20 gives 5 / 10 = 0.5.
    // Two frames with the same number give 0 instead of a division by zero.
    return b != a ? (frame - a) / (b - a) : 0.0f;
}

// Builds a vertex buffer for each morph frame of a segment, so that MorphLayer can switch buffers
// instead of rewriting vertices. Segments are handled through the first buffer of their first
// material.
void ZKCharacter::ConvertMRPToD3D(ZK_CHARACTER_MOTIONDATA* data, long layer) {
    ZK_CHARACTER_MESHLAYER* l = Layer(layer);
    if (!data || !l || !l->Mesh || !l->Mesh->SegmentBuffers)
        return;
    ZKObject* mesh = l->Mesh;
    const std::size_t sets = std::min(data->MorphSets.size(), mesh->Segments.size());
    for (std::size_t i = 0; i < sets; ++i) {
        ZK_SEGMENTBUFFER& segment = mesh->SegmentBuffers[i];
        ZKVertexBuffer* source =
            segment.NumMaterialBuffers > 0 ? segment.MaterialBuffers[0].Buffers : nullptr;
        IDirect3DVertexBuffer9* own = source ? source->GetVertexBuffer() : nullptr;
        if (!own || source->Mesh || source->Stride < 24)
            continue;
        ZK_CHARACTER_MRPMOVEMENTSET& set = data->MorphSets[i];
        const std::size_t bytes = std::size_t(source->Stride) * std::size_t(source->NumVertices);
        for (std::size_t f = 0; f < set.Frames.size(); ++f) {
            ZK_CHARACTER_MORPHSET& frame = set.Frames[f];
            // Frame 0 remembers the mesh's own buffer, since MorphLayer later overwrites the
            // mesh's pointer. RestoreMorphBuffers depends on this to put it back.
            if (f == 0)
                frame.OwnBuffer = own;
            auto* copy = new ZKVertexBuffer;
            copy->VertexFormat = source->VertexFormat;
            copy->Stride = source->Stride;
            copy->NumVertices = source->NumVertices;
            copy->VertexBuffer =
                ZK.MakeVertexBuffer(source->VertexFormat, source->Stride, source->NumVertices,
                                    ZK.SoftwareVertexProcessing > 0 ? 1 : 0);
            frame.VertexBuffer = copy;
            if (!copy->VertexBuffer)
                continue;
            auto* to = static_cast<unsigned char*>(ZK.LockVertexBuffer(copy->VertexBuffer));
            const auto* from = static_cast<unsigned char*>(ZK.LockVertexBuffer(own));
            if (to && from) {
                // The whole buffer is copied first, so whatever follows position and normal in a
                // vertex stays as in the mesh. The loop then replaces the first six floats with
                // those of the morph frame.
                std::memcpy(to, from, bytes);
                for (int k = 0; k < source->NumVertices && source->VertexMap; ++k) {
                    const int v = source->VertexMap[k];
                    // A table entry beyond the frame's vertices keeps the mesh's vertex.
                    if (v < 0 || v >= int(frame.Vertices.size()))
                        continue;
                    const ZK_VERTEX& m = frame.Vertices[std::size_t(v)];
                    const float values[6] = {m.x, m.y, m.z, m.nx, m.ny, m.nz};
                    std::memcpy(to + std::size_t(k) * std::size_t(source->Stride), values,
                                sizeof values);
                }
            }
            // The two locks can fail independently, so each is released only if it was obtained.
            if (from)
                ZK.UnlockVertexBuffer(own);
            if (to)
                ZK.UnlockVertexBuffer(copy->VertexBuffer);
        }
    }
}

void ZKCharacter::RestoreMorphBuffers() {
    for (ZK_CHARACTER_MESHLAYER* layer : Layers) {
        ZKObject* mesh = layer->Mesh;
        // The mesh may have been deleted before the character, so its pointer is looked up among
        // the living meshes before anything is read through it.
        const bool meshLives = mesh && ZK.Meshes.Contains(mesh);
        for (std::size_t i = 0; i < layer->MotionData.MorphSets.size(); ++i) {
            ZK_CHARACTER_MRPMOVEMENTSET& set = layer->MotionData.MorphSets[i];
            if (set.Frames.empty())
                continue;
            // The mesh may still show a morph frame's buffer. Its own buffer goes back before the
            // copies are deleted below, so that the mesh is not left pointing at one of them.
            if (meshLives && set.Frames[0].OwnBuffer && mesh->SegmentBuffers &&
                i < mesh->Segments.size()) {
                ZK_SEGMENTBUFFER& segment = mesh->SegmentBuffers[i];
                if (segment.NumMaterialBuffers > 0 && segment.MaterialBuffers[0].Buffers) {
                    segment.MaterialBuffers[0].Buffers->VertexBuffer = set.Frames[0].OwnBuffer;
                    segment.MaterialBuffers[0].Buffers->SecondStream = nullptr;
                }
            }
            for (ZK_CHARACTER_MORPHSET& frame : set.Frames) {
                delete frame.VertexBuffer;
                frame.VertexBuffer = nullptr;
                frame.OwnBuffer = nullptr;
            }
        }
    }
}

} // namespace Zelkor
