// The 3DS importer (ZKEngine::Load3DS): a reader that lives for one call and
// walks the file's chunk tree (materials, triangle meshes, the first camera,
// the keyframer's hierarchy, pivots and tracks), turning Z-up into Y-up.
// Every read stays inside its chunk and every count and index is checked;
// a file that fails a check is refused whole and leaves no resource behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Files/ZK_File.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKCamera;
class ZKEngineResource;
class ZKMaterial;
class ZKObject;
class ZKSegment;

struct ZK_3DSCHUNKHEADER {
    std::int32_t Start = 0;
    std::int32_t End = 0; // Start + Length
    std::int32_t Length = 0;
    std::uint16_t ID = 0;
};

class ZK3DSFileReader {
public:
    // Flag bits of Load3DS.
    static constexpr int NoMaterials = 1;
    static constexpr int NoTextures = 4;
    // The longest name the file may hold.
    static constexpr int MaxName = 256;

    ZKObject* Load(const char* name, float scale, int flags);

    // Reads a header at the current position; false when no header fits in the file.
    bool L3DS_BeginChunk(ZK_3DSCHUNKHEADER& chunk);
    void L3DS_EndChunk(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_Parse(const ZK_3DSCHUNKHEADER& main);

    // Drops leading blanks and quotes and trailing blanks, quotes and
    // unprintables; "N" before a leading digit; other non-alphanumerics become "_".
    static std::string L3DS_cleanup_name(const char* name);

private:
    template <typename Handler> void Walk(const ZK_3DSCHUNKHEADER& parent, int from, Handler h);

    void L3DS_parse_meshdata(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_material_entry(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_diffuse(int from, int end);
    void L3DS_parse_texture(int from, int end, bool reflection);
    void L3DS_parse_object(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_trimesh(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_vertices(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_faces(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_material(const ZK_3DSCHUNKHEADER& chunk, int faceCount);
    void L3DS_parse_texverts(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_matrix(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_camera(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_kfdata(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_obj_node(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_cam_node(const ZK_3DSCHUNKHEADER& chunk, bool target);
    void L3DS_parse_node_hdr(const ZK_3DSCHUNKHEADER& chunk, int nodeId);
    void L3DS_parse_pos_track(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_rot_track(const ZK_3DSCHUNKHEADER& chunk);
    void L3DS_parse_scl_track(const ZK_3DSCHUNKHEADER& chunk);
    // Camera position (0), target (1), field of view (2) or roll (3) keys.
    void L3DS_parse_camera_track(const ZK_3DSCHUNKHEADER& chunk, int what);
    // Returns the key count, or -1 when the track cannot hold that many keys.
    int L3DS_parse_track_hdr(int end, int minimumKeyBytes);
    bool L3DS_parse_key_hdr(int end, std::int32_t& frame, std::uint16_t& flags, float tcb[5]);
    void L3DS_FixTextureScaleD3D(ZKSegment* segment);
    ZKSegment* L3DS_FindLevel(int nodeId);
    void L3DS_WorldToLocal();
    void MarkReflectiveSegments();

    // Bounded readers: a read past `end` fails and refuses the file.
    bool Has(int end, int bytes) const { return bytes >= 0 && Position + bytes <= end; }
    std::uint16_t read_uword(int end);
    std::int16_t read_word(int end) { return std::int16_t(read_uword(end)); }
    std::uint32_t read_dword(int end);
    float read_float(int end);
    D3DXVECTOR3 read_vector(int end);
    // A zero-ended name of at most MaxName characters that ends before `end`.
    bool read_string(int end, std::string& out);

    void Refuse(const char* reason);
    void Discard();

    ZKCamera* Camera = nullptr;
    ZKFile File;
    int Flags = 0;
    std::int32_t HighestFrame = -1;
    ZKObject* Object = nullptr;
    int SegmentCount = 0;
    float Scale = 1;
    std::string FileName;
    ZKMaterial* CurrentMaterial = nullptr;
    ZKSegment* CurrentSegment = nullptr;
    std::string CurrentObjectName;

    const std::uint8_t* Data = nullptr;
    int Size = 0;
    int Position = 0;
    bool Refused = false;
    int Depth = 0;
    // Per segment index: the inverse of its mesh matrix.
    std::vector<D3DXMATRIX> InverseMeshMatrices;
    std::vector<ZKMaterial*> ReflectiveMaterials;
    std::vector<ZKEngineResource*> Created;    // deleted when the file is refused
    std::vector<ZKEngineResource*> Referenced; // released then
};

} // namespace Zelkor
