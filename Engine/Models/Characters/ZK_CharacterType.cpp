// Character types: the ".chr" archive, its ".scr" keyword script with layers
// and fixed boxes, the per-layer loading of motions, meshes, motion data,
// skeletons, weights and particle definitions, and the engine's two entry
// points LoadCharacterType and CreateCharacterEntity.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Meshes/ZK_Object.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Characters/ZK_CharacterKeywords.h"

namespace Zelkor {

namespace {

// More layers than any character needs; a larger count is a broken script.
constexpr int kMaxLayers = 64;

// True only when every listed value was converted; the keyword skipped by %*s does not count.
// Values converted before a failure are already stored, which is why vectors are read into a
// scratch array and copied only on success.
template <typename... T> bool Scan(const char* line, const char* format, T*... values) {
    return std::sscanf(line, format, values...) == int(sizeof...(T));
}

// The names of the types being loaded, outermost first: a type that shares
// the animation of one of them would recurse without end.
std::vector<std::string>& LoadingTypes() {
    // Created on the first call and shared by nested loads. LoadingMark adds and removes the
    // names.
    static std::vector<std::string> names;
    return names;
}

// Compares without regard to case, so "Wolf" and "WOLF" are one type. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The mesh-optimisation switch is off while a character loads (weights and
// morph frames refer to the stored vertex order) and restored on every path.
class OptimisationOff {
public:
    // Loads nest when a type shares animations: the inner object saves the 0 set by the outer one
    // and puts 0 back, so only the outermost restores the real setting. Copying is deleted because
    // a copy would restore it a second time.
    OptimisationOff() : Saved(ZK.Settings.UseMeshObjects) { ZK.Settings.UseMeshObjects = 0; }
    ~OptimisationOff() { ZK.Settings.UseMeshObjects = Saved; }
    OptimisationOff(const OptimisationOff&) = delete;
    OptimisationOff& operator=(const OptimisationOff&) = delete;

private:
    std::uint8_t Saved;
};

// Keeps a name on the loading list for the lifetime of the object. The destructor removes the last
// entry, whatever its name, so marks must be destroyed in the reverse order of their creation, as
// local variables are.
class LoadingMark {
public:
    explicit LoadingMark(const std::string& name) { LoadingTypes().push_back(name); }
    ~LoadingMark() { LoadingTypes().pop_back(); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;
};

// Weights must name segments of the mesh and bones of the skeleton, with one
// record per vertex of each segment they name.
bool WeightsFit(const ZK_DEFORMED_MESH* weights, const ZKObject* mesh, const ZKObject* bones) {
    // Layer s of the weights belongs to segment s of the mesh. Fewer layers than segments are
    // accepted: for a mesh of 3 segments, 2 layers pass and 4 fail. A missing mesh or skeleton
    // also counts as not fitting.
    if (!weights || !mesh || !bones || weights->NumLayers > mesh->GetNumSegments())
        return false;
    const int numBones = bones->GetNumSegments();
    for (int s = 0; s < weights->NumLayers; ++s) {
        const ZK_DEFORMED_LAYER& layer = weights->Layers[s];
        for (int v = 0; v < layer.NumVertices; ++v)
            for (int k = 0; k < layer.VertexInfo[v].NumInfluences; ++k) {
                // Bone numbers index the skeleton's segments, so with 20 bones 0 to 19 are valid.
                // One bad influence rejects the whole set.
                const std::int32_t bone = layer.VertexInfo[v].Influences[k].Bone;
                if (bone < 0 || bone >= numBones)
                    return false;
            }
    }
    return true;
}

// Gives every segment of a skeleton empty key lists: motions install their own.
void ReleaseSkeletonKeys(ZKObject* bones) {
    // The old set is deleted, not just emptied, so no pointer to it may be kept elsewhere. The
    // replacement keeps Keyframes non-null for code that reads it before a motion is installed.
    for (ZKSegment* segment : bones->Segments) {
        delete segment->Keyframes;
        segment->Keyframes = new ZKKeyframeSet;
    }
    bones->LastKeyframe = -1;
}

} // namespace

// Reads the script into this type and its layers; no mesh or motion is loaded here. MESH_LAYER or
// BBOXLAYER chooses the layer that later lines change, and BBOXSEG the box within it. The result
// is 0 in every case and the size argument is unused, so success cannot be read from the return
// value.
long ZKCharacter::ParseCharacterScript(ZKFile* file, long) {
    if (!file)
        return 0;
    ZK_CHARACTER_MESHLAYER* layer = nullptr;
    // -1 means that no box is chosen, and BBOXMIN and BBOXMAX are then logged and skipped.
    int box = -1;
    const std::string name = Name + ".scr";
    CharacterKeywords::ForEachLineOf(*file, [&](const std::string& key, const char* line) {
        const auto ignored = [&] { CharacterKeywords::Ignored(name, line); };
        float f[3] = {};
        int i = 0;
        char word[CharacterKeywords::LineSize] = {};
        if (key == "MAX_HEALTH") {
            // Written straight into the member; a line without a number leaves the old value.
            Scan(line, "%*s %f", &MaxHealth);
        } else if (key == "OMIT_NORMALS") {
            Flags |= OMIT_NORMALS;
        } else if (key == "HARDWARE_SKINNING") {
            Flags |= HARDWARE_SKINNING;
        } else if (key == "SHARE_ANIMATIONS") {
            // The flag is set even when no name follows. LoadCharacterType then takes the sharing
            // path, and SharedSource keeps what it held before.
            Flags |= SHARE_ANIMATIONS;
            if (Scan(line, "%*s %79s", word))
                SharedSource = word;
        } else if (key == "SCALE") {
            if (Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2]))
                Scale = D3DXVECTOR3(f[0], f[1], f[2]);
        } else if (key == "ROTATION") {
            if (Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2]))
                Rotation = D3DXVECTOR3(f[0], f[1], f[2]);
        } else if (key == "NUM_LAYERS") {
            // Several NUM_LAYERS lines add up, and the limit applies to the total: with 10 layers
            // present, at most 54 more are accepted. Subtracting from the limit avoids the
            // overflow that adding a huge count to the size could cause.
            if (Scan(line, "%*s %i", &i) && i >= 0 && i <= kMaxLayers - int(Layers.size()))
                AddLayers(i);
            else
                ignored();
        } else if (key == "MESH_LAYER" || key == "BBOXLAYER") {
            if (Scan(line, "%*s %i", &i)) {
                // A number without a layer leaves no current layer, so the lines that follow are
                // logged instead of changing the previous layer.
                layer = Layer(i);
                if (!layer)
                    ignored();
            }
        } else if (key == "BBOXSEG") {
            if (Scan(line, "%*s %i", &i)) {
                // The box number is also the number of the mesh segment it will replace the bounds
                // of. Set marks it as given by the script; LoadCharacterType leaves the bounds of
                // all other segments as loaded.
                box = (layer && i >= 0 && i < ZK_CHARACTER_MESHLAYER::MaxBoxes) ? i : -1;
                if (box < 0)
                    ignored();
                else
                    layer->Boxes[box].Set = 1;
            }
        } else if (key == "BBOXMIN" || key == "BBOXMAX") {
            if (!layer || box < 0) {
                ignored();
            } else if (Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2])) {
                ZK_CHARACTER_BBOX& b = layer->Boxes[box];
                if (key == "BBOXMIN")
                    b.MinX = f[0], b.MinY = f[1], b.MinZ = f[2];
                else
                    b.MaxX = f[0], b.MaxY = f[1], b.MaxZ = f[2];
            }
        } else if (key == "LAYER_ACTIVE" || key == "ANIMATION_TYPE" ||
                   key == "MESH_LOCATION_OFFSET" || key == "MESH_FILE" || key == "BONES_FILE" ||
                   key == "ANIM_FILE" || key == "WEIGHT_FILE" || key == "PART_FILE" ||
                   key == "MOT_FILE" || key == "ATTACH_BONE") {
            if (!layer) {
                ignored();
                return;
            }
            if (key == "LAYER_ACTIVE") {
                Scan(line, "%*s %i", &layer->Active);
            } else if (key == "ANIMATION_TYPE") {
                // The position in this list is the stored kind, from 0 for ANM to 4 for ATTACHED.
                // The order must agree with the ZK_MOTION_ constants that LoadCharacterType
                // compares it with. An unknown word leaves the kind unchanged.
                static const char* const kinds[] = {"ANM", "ANS", "MRP", "ANB", "ATTACHED"};
                if (Scan(line, "%*s %79s", word))
                    for (int k = 0; k < 5; ++k)
                        if (std::strcmp(word, kinds[k]) == 0)
                            layer->MotionData.Kind = k;
            } else if (key == "MESH_LOCATION_OFFSET") {
                if (Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2]))
                    layer->MeshLocationOffset = D3DXVECTOR3(f[0], f[1], f[2]);
            } else if (key == "ATTACH_BONE") {
                // The rest of the line after the keyword and its blank: names
                // may hold blanks. A shorter line names no bone.
                layer->AttachBone = std::strlen(line) > 12 ? std::string(line + 12) : std::string();
            } else if (Scan(line, "%*s %79s", word)) {
                // The last case takes whatever is not named above it, which is only MOT_FILE as
                // long as the outer key list stays as it is; a file keyword added there needs its
                // own case here. Unlike ATTACH_BONE, these names end at the first blank.
                std::string* target = key == "MESH_FILE"     ? &layer->MeshFile
                                      : key == "BONES_FILE"  ? &layer->BonesFile
                                      : key == "ANIM_FILE"   ? &layer->AnimFile
                                      : key == "WEIGHT_FILE" ? &layer->WeightFile
                                      : key == "PART_FILE"   ? &layer->PartFile
                                                             : &layer->MotFile;
                *target = word;
            }
        }
    });
    return 0;
}

// Loads the type whose animations this one shares, so that LoadCharacterType can find it as a
// resource afterwards. The script is scanned here for that single keyword, ahead of the full
// parse; if it occurs more than once, the last one counts.
void ZKCharacter::SearchForSharedAnimation(const std::string& name) {
    ZK.FileSystem.OpenLibrary(name + ".chr");
    std::string source;
    CharacterKeywords::ForEachLine(name + ".scr", [&](const std::string& key, const char* line) {
        char word[CharacterKeywords::LineSize] = {};
        if (key == "SHARE_ANIMATIONS" && Scan(line, "%*s %79s", word))
            source = word;
    });
    // Nothing to do for a type that shares nothing or whose source is already loaded.
    if (source.empty() || ZK.FindResource(source.c_str(), ZK_RESOURCE_CHARACTER))
        return;
    // The type itself is on the list too, since its mark is set before this call. If A shares B
    // and B shares A, loading A starts B, and B finds A here: the ring is logged and B goes on
    // without its source.
    for (const std::string& loading : LoadingTypes())
        if (SameName(loading, source)) {
            const std::string text = "Character " + name + " shares the animation of " + source +
                                     ", which shares its own\n";
            ZK.Log.AddString(text.c_str());
            return;
        }
    // Recurses into a full load of the source, with its own mark and archive scope.
    if (!ZK.LoadCharacterType(source))
        ZK.FatalError("Cannot find animation source", source.c_str());
}

// Replaces a segment's bounds with the fixed box of the script. Min and Max are taken as written,
// without sorting them.
void ZKCharacter::SetBBox(ZKSegment* segment, ZK_CHARACTER_BBOX* box) {
    if (!segment || !box)
        return;
    ZKBoundingBox& b = segment->BoundingBox;
    b.Min = D3DXVECTOR3(box->MinX, box->MinY, box->MinZ);
    b.Max = D3DXVECTOR3(box->MaxX, box->MaxY, box->MaxZ);
    const D3DXVECTOR3 &lo = b.Min, &hi = b.Max;
    // Corners 0 to 3 go round the face at the low z, and 4 to 7 repeat the same x and y at the
    // high z, so corner n + 4 lies opposite corner n.
    b.Corners[0] = D3DXVECTOR3(lo.x, lo.y, lo.z);
    b.Corners[1] = D3DXVECTOR3(hi.x, lo.y, lo.z);
    b.Corners[2] = D3DXVECTOR3(hi.x, hi.y, lo.z);
    b.Corners[3] = D3DXVECTOR3(lo.x, hi.y, lo.z);
    b.Corners[4] = D3DXVECTOR3(lo.x, lo.y, hi.z);
    b.Corners[5] = D3DXVECTOR3(hi.x, lo.y, hi.z);
    b.Corners[6] = D3DXVECTOR3(hi.x, hi.y, hi.z);
    b.Corners[7] = D3DXVECTOR3(lo.x, hi.y, hi.z);
    // Taken only after the box is filled in, since it is worked out from the box's own data. The
    // transformed radii start out equal to it.
    const float radius = b.CalculateRadius();
    segment->BoundingSphere.Radius = radius;
    for (float& r : segment->BoundingSphere.TransformedRadius)
        r = radius;
}

namespace {

// Gives back, on every way out, the library archive that was current before
// (or none).
class LibraryScope {
public:
    LibraryScope()
        : m_bWasOpen(ZK.FileSystem.LibraryOpen != 0), m_Name(ZK.FileSystem.OpenLibraryName) {}
    // If no archive was open before, one left open now is closed. If one was open, it is reopened
    // by name only when it has been closed or replaced; when it is still current, nothing happens.
    ~LibraryScope() {
        ZKFileSystem& files = ZK.FileSystem;
        if (!m_bWasOpen) {
            if (files.LibraryOpen)
                files.CloseLibrary();
        } else if (!files.LibraryOpen || files.OpenLibraryName != m_Name) {
            files.OpenLibrary(m_Name);
        }
    }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;

private:
    bool m_bWasOpen;
    std::string m_Name;
};

} // namespace

// Returns the type at once if it is loaded. Otherwise it loads the shared source, parses the
// script and then fills the layers in order. Null comes back only when the script cannot be
// opened; errors in a layer are reported and the type is still returned.
ZKCharacter* ZKEngine::LoadCharacterType(const std::string& name) {
    OptimisationOff optimisation;
    if (auto* loaded = static_cast<ZKCharacter*>(FindResource(name.c_str(), ZK_RESOURCE_CHARACTER)))
        return loaded;
    // Must be set before the search for a shared source, which relies on it to recognise a ring.
    LoadingMark mark(name);
    // The type's archive is current only while it loads: left open, every
    // later file read would look in it and miss the disk.
    LibraryScope library;
    ZKCharacter::SearchForSharedAnimation(name);

    FileSystem.OpenLibrary(name + ".chr");
    const std::string scriptName = name + ".scr";
    const long size = FileSystem.GetFileSize(scriptName);
    ZKFile script;
    if (!script.fopen(scriptName.c_str()))
        return nullptr;
    // Created only once the script is open, so a failed load leaves no empty type behind for the
    // next lookup to find.
    auto* character =
        static_cast<ZKCharacter*>(CreateResource(name.c_str(), ZK_RESOURCE_CHARACTER));
    character->ParseCharacterScript(&script, size);
    script.fclose();

    const bool sharing = character->Flags & ZKCharacter::SHARE_ANIMATIONS;
    auto* source = sharing ? static_cast<ZKCharacter*>(FindResource(character->SharedSource.c_str(),
                                                                    ZK_RESOURCE_CHARACTER))
                           : nullptr;
    // A type that names itself would take (and first delete) its own motion
    // list: it has no source to share from.
    if (source == character)
        source = nullptr;
    for (std::size_t i = 0; i < character->Layers.size(); ++i) {
        ZK_CHARACTER_MESHLAYER* layer = character->Layers[i];
        const long n = long(i);
        // Attached layers take a mesh and boxes, but no motions, motion data or particles.
        const bool attached = layer->MotionData.Kind == ZK_MOTION_ATTACHED;
        if (!attached) {
            if (sharing) {
                // Layers are matched by number: layer 2 takes the motions of the source's layer 2.
                // If the source has no such layer, or no list in it, the error is reported and the
                // layer keeps its own list.
                ZK_CHARACTER_MESHLAYER* from = source ? source->Layer(n) : nullptr;
                if (from && from->MotionList) {
                    // The layer's own list is deleted before the pointer is replaced, or it would
                    // leak. From here on two layers point to one list, and SharedMotionList marks
                    // this one as the borrower.
                    delete layer->MotionList;
                    layer->MotionList = from->MotionList;
                    layer->SharedMotionList = true;
                } else {
                    FatalError("Cannot find shared animation source", "CHR_LoadCharacterType");
                }
            } else {
                character->ParseCharacterMotions(layer->MotFile, n);
            }
        }
        // Set again for each layer, because reading the previous layer's particle file leaves the
        // format at 11.
        SetTextureFormat(0);
        layer->Mesh = LoadZKO(layer->MeshFile.c_str(), 0);
        // Without a mesh the rest of this layer is skipped, from the boxes to the particle file,
        // and loading goes on with the next layer.
        if (!layer->Mesh) {
            FatalError("Cannot open character mesh", layer->MeshFile.c_str());
            continue;
        }
        character->InstalledMotion = -1;
        // Bounded by both the mesh and the box array: with 3 segments, only boxes 0 to 2 are
        // looked at, whatever the script gave.
        const int boxes = std::min(layer->Mesh->GetNumSegments(), ZK_CHARACTER_MESHLAYER::MaxBoxes);
        for (int s = 0; s < boxes; ++s)
            if (layer->Boxes[s].Set)
                character->SetBBox(layer->Mesh->Segments[std::size_t(s)], &layer->Boxes[s]);
        if (!attached) {
            if (sharing)
                character->ShareMotionData(&layer->MotionData, n);
            else
                character->LoadMotionData(&layer->MotionData, layer->AnimFile, n);
        }
        if (layer->MotionData.Kind == ZK_MOTION_ANB) {
            for (ZKSegment* segment : layer->Mesh->Segments)
                D3DXMatrixIdentity(&segment->Matrix);
            layer->Bones = LoadZKO(layer->BonesFile.c_str(), 0);
            layer->DeformedMesh = character->LoadWeights(layer->WeightFile);
            // Checked after the skeleton is loaded, because the bone numbers are tested against
            // it. A skeleton that failed to load therefore rejects the weights too.
            if (layer->DeformedMesh &&
                !WeightsFit(layer->DeformedMesh, layer->Mesh, layer->Bones)) {
                // Freed and cleared before the error is reported, so the layer never keeps a
                // dangling pointer; the tests below then see a layer without weights.
                FreeDeformedMesh(layer->DeformedMesh);
                layer->DeformedMesh = nullptr;
                FatalError("Weights do not match the character mesh or its bones",
                           layer->WeightFile.c_str());
            }
            // Only weights that passed the check get this far, and only for scripts with
            // HARDWARE_SKINNING.
            if (layer->DeformedMesh && (character->Flags & ZKCharacter::HARDWARE_SKINNING))
                character->LoadBindMatrices(layer->DeformedMesh);
            if (layer->Bones)
                ReleaseSkeletonKeys(layer->Bones);
        }
        // Read while the type's archive is still current, and given the layer number so that the
        // new system is attached to this layer.
        if (!attached && !layer->PartFile.empty())
            character->ReadParticleTypes(n, layer->PartFile);
    }
    return character;
}

// The type must have been loaded already, as it is only looked up here. For an unknown type the
// result is null and no entity is created.
ZKCharacterEntity* ZKEngine::CreateCharacterEntity(const std::string& name,
                                                   const std::string& type) {
    auto* character = static_cast<ZKCharacter*>(FindResource(type.c_str(), ZK_RESOURCE_CHARACTER));
    if (!character)
        return nullptr;
    auto* entity =
        static_cast<ZKCharacterEntity*>(CreateResource(name.c_str(), ZK_RESOURCE_CHARACTERENTITY));
    entity->InitializeCharacterData(character);
    return entity;
}

} // namespace Zelkor
