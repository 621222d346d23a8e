// Motion data files of character layers: morph frames (MRP, MR2), keyframed
// segment tracks with spline parameters (ANM), compact bone tracks (ANB),
// skinning weights and the bind matrices of "matrices.dat". Every count is
// checked against the bytes left before anything is allocated.
#include <cstring>
#include <limits>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_ByteOrder.h"
#include "Core/Files/ZK_File.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Models/Characters/ZK_Character.h"

namespace Zelkor {

namespace {

// Little-endian reading within the bytes of one file; a read past the end
// fails the reader instead of producing values.
class Reader {
public:
    // The reader keeps a pointer and copies nothing, so the byte vector behind it must outlive it
    // and must not be resized meanwhile. An empty vector gives size 0, and the first real read
    // then fails.
    Reader(const unsigned char* data, std::size_t size) : Data(data), Size(size) {}
    std::size_t Left() const { return Size - At; }
    // A read is all or nothing: when too few bytes are left, neither the output nor the position
    // changes. With 3 bytes left, a 4-byte read fails and Left() stays 3, so a later smaller read
    // can still succeed while Failed remains set.
    bool Bytes(void* out, std::size_t count) {
        if (count > Left())
            return Fail();
        std::memcpy(out, Data + At, count);
        At += count;
        return true;
    }
    bool I32(std::int32_t* out) {
        std::uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        *out = std::int32_t(ByteOrder::Get32(b));
        return true;
    }
    // Going through uint16 first keeps the bit pattern, so the bytes FF FF become 65535 and then
    // -1.
    bool I16(std::int16_t* out) {
        std::uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        *out = std::int16_t(std::uint16_t(b[0] | (b[1] << 8)));
        return true;
    }
    bool U16(std::uint16_t* out) {
        std::int16_t v = 0;
        if (!I16(&v))
            return false;
        *out = std::uint16_t(v);
        return true;
    }
    bool F32(float* out) {
        std::int32_t bits = 0;
        if (!I32(&bits))
            return false;
        // The bits are copied rather than the pointer cast, which keeps the read within the
        // language's aliasing rules.
        std::memcpy(out, &bits, 4);
        return true;
    }
    // A count of records of `recordSize` bytes that must fit in what is left.
    bool Count(std::int32_t* out, std::size_t recordSize) {
        if (!I32(out) || *out < 0)
            return Fail();
        // Dividing what is left avoids the overflow that multiplying an untrusted count could
        // cause. With 100 bytes left and 12-byte records, 8 passes and 9 fails. A record size of 0
        // skips the test.
        if (recordSize && std::size_t(*out) > Left() / recordSize)
            return Fail();
        return true;
    }
    bool Fail() {
        Failed = true;
        return false;
    }
    // Nothing resets this flag, so a caller can run a series of reads without testing each one and
    // check once at the end.
    bool Failed = false;

private:
    const unsigned char* Data;
    std::size_t Size;
    std::size_t At = 0;
};

constexpr char kIncorrect[] = "Incorrect Motion data file";

// Reads the whole file; false (with nothing read) when it cannot be opened.
bool ReadFile(const std::string& name, std::vector<unsigned char>* bytes) {
    ZKFile file;
    if (!file.fopen(name.c_str()))
        return false;
    // An opened but empty file leaves the vector as it was and still returns true; the loaders
    // then reject it when their first read fails. The bytes are copied out before the file is
    // closed.
    if (file.Data && file.Size > 0)
        bytes->assign(file.Data, file.Data + file.Size);
    file.fclose();
    return true;
}

// Three characters are compared without a terminator, and they are consumed even when they do not
// match, so a second call would test the next three bytes.
bool Magic(Reader& in, const char* magic) {
    char read[3] = {};
    return in.Bytes(read, 3) && std::memcmp(read, magic, 3) == 0;
}

// One MRP set from its frame count on: frames of a frame number and V
// vertices of 9 bytes (three int16 positions, three signed-byte normals).
bool ReadMorphSet(Reader& in, ZK_CHARACTER_MRPMOVEMENTSET* set) {
    std::int32_t frames = 0, vertices = 0;
    if (!in.I32(&frames) || !in.I32(&vertices) || frames < 0 || vertices < 0)
        return in.Fail();
    // For 100 vertices this is 4 + 900 = 904 bytes. The 4-byte frame number keeps the size above
    // zero even without vertices, so the division below has a valid divisor.
    const std::size_t frameBytes = 4 + 9 * std::size_t(vertices);
    // Both counts are checked together before any resize. Once this passes, every read in the
    // loops below has its bytes, which is why their results are not tested one by one.
    if (std::size_t(frames) > in.Left() / frameBytes)
        return in.Fail();
    set->NumFrames = frames;
    set->NumVertices = vertices;
    set->Frames.resize(std::size_t(frames));
    for (ZK_CHARACTER_MORPHSET& frame : set->Frames) {
        in.I32(&frame.FrameNumber);
        frame.Vertices.resize(std::size_t(vertices));
        for (ZK_VERTEX& v : frame.Vertices) {
            std::int16_t p[3] = {};
            std::int8_t n[3] = {};
            for (std::int16_t& c : p)
                in.I16(&c);
            in.Bytes(n, 3);
            v = ZK_VERTEX{};
            v.x = p[0], v.y = p[1], v.z = p[2];
            // The factor is 1/128, so a stored 64 becomes 0.5, -128 becomes -1 and 127 stays just
            // below 1.
            v.nx = n[0] * 0.0078125f, v.ny = n[1] * 0.0078125f, v.nz = n[2] * 0.0078125f;
        }
    }
    return !in.Failed;
}

// One ANM or ANB motion: name, segment count, frame count and one track of
// rotation, position and scale keys per segment.
bool ReadKeyframeSet(Reader& in, bool splines, ZK_CHARACTER_KEYFRAMESET* set) {
    // The name field is 25 bytes and may fill them all; the 26th stays zero and ends the string.
    char name[26] = {};
    if (!in.Bytes(name, 25))
        return false;
    set->Name = name;
    std::int32_t segments = 0;
    // Every track holds at least its three key counts.
    if (!in.Count(&segments, 12) || !in.I32(&set->NumFrames))
        return in.Fail();
    set->NumSegments = segments;
    // A plain key starts with its 4-byte frame number. A spline key adds 2 bytes of flags and five
    // floats, giving 26. Rotation keys therefore take 42 or 20 bytes and vector keys 38 or 16.
    // These sizes must follow any change to the reads below, because Count relies on them.
    const std::size_t header = splines ? 26 : 4;
    const std::size_t rotationBytes = header + 16, vectorBytes = header + 12;
    set->Keys.reserve(std::size_t(segments));
    for (std::int32_t s = 0; s < segments; ++s) {
        auto* keys = new ZKKeyframeSet;
        // The track joins the set before its keys are read, so an early return leaves it owned and
        // the set's destructor frees it.
        set->Keys.push_back(keys);
        // Reads the part that all three key types share. Without splines only the frame number is
        // in the file, and the spline fields keep what AddKey gave them.
        const auto head = [&](ZKKeyframe* key) {
            in.I32(&key->Frame);
            if (!splines)
                return;
            std::uint16_t flags = 0;
            in.U16(&flags);
            key->Flags = flags;
            in.F32(&key->Tension);
            in.F32(&key->Continuity);
            in.F32(&key->Bias);
            in.F32(&key->EaseTo);
            in.F32(&key->EaseFrom);
        };
        std::int32_t count = 0;
        if (!in.Count(&count, rotationBytes))
            return false;
        ZKQuaternion absolute(1, 0, 0, 0);
        for (std::int32_t k = 0; k < count; ++k) {
            ZKRotationKeyframe* key = keys->RotationKeys->AddKey();
            head(key);
            float q[4] = {};
            for (float& c : q)
                in.F32(&c);
            // The file stores the scalar part last, while the constructor takes it first, as the
            // identity above shows.
            const ZKQuaternion read(q[3], q[0], q[1], q[2]);
            if (splines) {
                // Keys are relative: each turns on from the one before.
                absolute = k == 0 ? read : absolute * read;
                // Rotation2 keeps the turn as stored and Rotation the running product. For the
                // third key that is first * second * third, so the keys must be read in file order
                // and the multiplication order kept.
                key->Rotation2 = read;
                key->Rotation = absolute;
            } else {
                key->Rotation = key->Rotation2 = read;
            }
        }
        // A track without rotation keys is left unmarked.
        if (count > 0)
            keys->RotationKeys->Converted = 1;
        if (!in.Count(&count, vectorBytes))
            return false;
        for (std::int32_t k = 0; k < count; ++k) {
            ZKPositionKeyframe* key = keys->PositionKeys->AddKey();
            head(key);
            in.F32(&key->Position.x), in.F32(&key->Position.y), in.F32(&key->Position.z);
        }
        if (!in.Count(&count, vectorBytes))
            return false;
        for (std::int32_t k = 0; k < count; ++k) {
            ZKScaleKeyframe* key = keys->ScaleKeys->AddKey();
            head(key);
            in.F32(&key->Scale.x), in.F32(&key->Scale.y), in.F32(&key->Scale.z);
        }
    }
    return !in.Failed;
}

} // namespace

ZK_CHARACTER_KEYFRAMESET::~ZK_CHARACTER_KEYFRAMESET() {
    for (ZKKeyframeSet* keys : Keys)
        delete keys;
}

// The movement set owns its motions, and each motion owns its tracks, so deleting the set frees
// the whole tree. The loaders rely on this when a file fails halfway.
ZK_CHARACTER_ANMMOVEMENTSET::~ZK_CHARACTER_ANMMOVEMENTSET() {
    for (ZK_CHARACTER_KEYFRAMESET* set : KeyframeSets)
        delete set;
}

// Also takes a half-built mesh from LoadWeights. Its arrays are value-initialised and each count
// is set right after its array, so parts not yet read hold null pointers, which delete[] accepts.
void FreeDeformedMesh(ZK_DEFORMED_MESH* mesh) {
    if (!mesh)
        return;
    for (int l = 0; l < mesh->NumLayers; ++l) {
        for (int v = 0; v < mesh->Layers[l].NumVertices; ++v)
            delete[] mesh->Layers[l].VertexInfo[v].Influences;
        delete[] mesh->Layers[l].VertexInfo;
    }
    delete[] mesh->Layers;
    delete[] mesh->OffsetMatrices;
    delete mesh;
}

// Data->Kind must be set before the call, since it alone picks the reader; other kinds leave the
// data untouched. The layer matters only to morph data, whose conversion needs it.
void ZKCharacter::LoadMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file,
                                 long layer) {
    if (!data)
        return;
    switch (data->Kind) {
    case ZK_MOTION_ANM:
        LoadANMMotionData(data, file);
        break;
    case ZK_MOTION_MRP:
        LoadMRPMotionData(data, file, layer);
        break;
    case ZK_MOTION_ANB:
        LoadANBMotionData(data, file);
        break;
    default:
        break;
    }
}

void ZKCharacter::LoadMRPMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file,
                                    long layer) {
    std::vector<unsigned char> bytes;
    // The result is not tested: a file that cannot be opened leaves no bytes, matches neither
    // magic and is reported with the same message as a malformed one.
    ReadFile(file, &bytes);
    Reader in(bytes.data(), bytes.size());
    char magic[3] = {};
    in.Bytes(magic, 3);
    bool ok = false;
    if (std::memcmp(magic, "MRP", 3) == 0) {
        // An MRP file holds one set with no set count in front, whereas MR2 starts with the number
        // of sets.
        data->MorphSets.resize(1);
        ok = ReadMorphSet(in, &data->MorphSets[0]);
    } else if (std::memcmp(magic, "MR2", 3) == 0) {
        std::int32_t sets = 0;
        // Each set holds at least its frame and vertex counts.
        if (in.Count(&sets, 8)) {
            data->MorphSets.resize(std::size_t(sets));
            ok = true;
            for (ZK_CHARACTER_MRPMOVEMENTSET& set : data->MorphSets)
                if (!(ok = ReadMorphSet(in, &set)))
                    break;
        }
    }
    // One bad set discards them all, so no partly read morph data remains. An MR2 file with a
    // count of 0 is accepted and goes on to the conversion with NumSets 0.
    if (!ok) {
        data->MorphSets.clear();
        data->NumSets = 0;
        ZK.FatalError(kIncorrect, file.c_str());
        return;
    }
    data->NumSets = std::int32_t(data->MorphSets.size());
    ConvertMRPToD3D(data, layer);
}

void ZKCharacter::LoadANMMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file) {
    std::vector<unsigned char> bytes;
    ReadFile(file, &bytes);
    Reader in(bytes.data(), bytes.size());
    // The new set is built apart from the data and installed only after the whole file has been
    // read, so a failed load leaves the previous movement set in place.
    auto* set = new ZK_CHARACTER_ANMMOVEMENTSET;
    // The 33 bytes used below are the 25-byte name plus the 4-byte segment and frame counts.
    std::int32_t motions = 0;
    // A motion holds at least its name and two counts.
    bool ok = Magic(in, "ANM") && in.Count(&motions, 33);
    for (std::int32_t m = 0; ok && m < motions; ++m) {
        set->KeyframeSets.push_back(new ZK_CHARACTER_KEYFRAMESET);
        ok = ReadKeyframeSet(in, true, set->KeyframeSets.back());
    }
    if (!ok) {
        delete set;
        ZK.FatalError(kIncorrect, file.c_str());
        return;
    }
    set->NumKeyframeSets = std::int32_t(set->KeyframeSets.size());
    // A shared set belongs to another character and must not be deleted here. Clearing the flag
    // afterwards makes this character the owner of the new set, so its destructor will free it.
    if (!data->SharedMovementSet)
        delete data->MovementSet;
    data->MovementSet = set;
    data->SharedMovementSet = false;
}

void ZKCharacter::LoadANBMotionData(ZK_CHARACTER_MOTIONDATA* data, const std::string& file) {
    std::vector<unsigned char> bytes;
    // Unlike the ANM loader, this returns without a message when the file cannot be opened, and
    // the data keeps its current movement set.
    if (!ReadFile(file, &bytes))
        return;
    Reader in(bytes.data(), bytes.size());
    auto* set = new ZK_CHARACTER_ANMMOVEMENTSET;
    std::int32_t motions = 0;
    bool ok = Magic(in, "ANB") && in.Count(&motions, 33);
    for (std::int32_t m = 0; ok && m < motions; ++m) {
        set->KeyframeSets.push_back(new ZK_CHARACTER_KEYFRAMESET);
        ok = ReadKeyframeSet(in, false, set->KeyframeSets.back());
    }
    if (!ok) {
        delete set;
        ZK.FatalError(kIncorrect, file.c_str());
        return;
    }
    set->NumKeyframeSets = std::int32_t(set->KeyframeSets.size());
    if (!data->SharedMovementSet)
        delete data->MovementSet;
    data->MovementSet = set;
    data->SharedMovementSet = false;
}

// Borrows the movement set of the same layer index in the character named by SharedSource. That
// character must already have loaded its motion data.
void ZKCharacter::ShareMotionData(ZK_CHARACTER_MOTIONDATA* data, long layer) {
    if (!data)
        return;
    if (data->Kind != ZK_MOTION_ANB) {
        ZK.FatalError("Error: Only skinned animations may be shared!", " ");
        return;
    }
    auto* source =
        static_cast<ZKCharacter*>(ZK.FindResource(SharedSource.c_str(), ZK_RESOURCE_CHARACTER));
    const ZK_CHARACTER_MESHLAYER* from = source ? source->Layer(layer) : nullptr;
    if (!from || !from->MotionData.MovementSet) {
        ZK.FatalError("Error: Shared animation source must be loaded first!", " ");
        return;
    }
    // Only the pointer is taken, so the source has to outlive its use here. The flag tells the
    // destructor and the loaders that the set is not theirs to delete.
    data->MovementSet = from->MotionData.MovementSet;
    data->SharedMovementSet = true;
}

// The caller owns the returned mesh and frees it with FreeDeformedMesh; null means the load
// failed. The file nests three counts: segments, vertices per segment and influences per vertex.
ZK_DEFORMED_MESH* ZKCharacter::LoadWeights(const std::string& file) {
    std::vector<unsigned char> bytes;
    if (!ReadFile(file, &bytes)) {
        ZK.FatalError("Cannot open file", file.c_str());
        return nullptr;
    }
    Reader in(bytes.data(), bytes.size());
    auto* mesh = new ZK_DEFORMED_MESH{};
    std::int32_t segments = 0;
    bool ok = in.Count(&segments, 4);
    if (ok) {
        mesh->Layers = new ZK_DEFORMED_LAYER[std::size_t(segments)]{};
        mesh->NumLayers = segments;
    }
    // The maximum is gathered in a local and stored only on success, so a rejected file does not
    // change MaxInfluences. Starting from the current value makes it span all files loaded: with 2
    // so far, a vertex with 4 influences raises it to 4.
    std::int32_t most = MaxInfluences;
    for (std::int32_t s = 0; ok && s < segments; ++s) {
        ZK_DEFORMED_LAYER& layer = mesh->Layers[s];
        std::int32_t vertices = 0;
        if (!(ok = in.Count(&vertices, 4)))
            break;
        layer.VertexInfo = new ZK_VERTEX_INFO[std::size_t(vertices)]{};
        layer.NumVertices = vertices;
        for (std::int32_t v = 0; ok && v < vertices; ++v) {
            ZK_VERTEX_INFO& info = layer.VertexInfo[v];
            std::int32_t count = 0;
            // An influence is 20 bytes: a bone index, three position floats and a weight. The
            // count check covers all of them, so the reads below cannot run short.
            if (!(ok = in.Count(&count, 20)))
                break;
            info.Influences = new ZK_VERTEX_INFLUENCE[std::size_t(count)]{};
            info.NumInfluences = count;
            for (std::int32_t k = 0; k < count; ++k) {
                ZK_VERTEX_INFLUENCE& w = info.Influences[k];
                in.I32(&w.Bone);
                in.F32(&w.Position.x), in.F32(&w.Position.y), in.F32(&w.Position.z);
                in.F32(&w.Weight);
            }
            most = std::max(most, count);
        }
    }
    if (!ok || in.Failed) {
        FreeDeformedMesh(mesh);
        ZK.FatalError(kIncorrect, file.c_str());
        return nullptr;
    }
    MaxInfluences = most;
    return mesh;
}

void ZKCharacter::LoadBindMatrices(ZK_DEFORMED_MESH* mesh) {
    if (!mesh)
        return;
    std::vector<unsigned char> bytes;
    if (!ReadFile("matrices.dat", &bytes)) {
        ZK.FatalError("Cannot open matrices.dat file", " ");
        return;
    }
    Reader in(bytes.data(), bytes.size());
    // The smallest 32-bit value is refused because its negation does not fit in the type.
    std::int32_t count = 0;
    // A negative count stands for its absolute value.
    bool ok = in.I32(&count) && count != std::numeric_limits<std::int32_t>::min();
    if (ok && count < 0)
        count = -count;
    // A matrix is 16 floats, or 64 bytes, so 640 bytes left allow a count of at most 10.
    ok = ok && std::size_t(count) <= in.Left() / 64;
    if (!ok) {
        ZK.FatalError(kIncorrect, "matrices.dat");
        return;
    }
    // The old matrices go only after the new count has passed, so a failed load keeps them; a
    // repeated load replaces them. NumBones must always match this array's length.
    delete[] mesh->OffsetMatrices;
    mesh->OffsetMatrices = new D3DXMATRIX[std::size_t(count)];
    mesh->NumBones = count;
    for (std::int32_t i = 0; i < count; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                in.F32(&mesh->OffsetMatrices[i].m[r][c]);
}

} // namespace Zelkor
