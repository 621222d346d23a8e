// The engine's own mesh resource ZKObject: named segments of shared vertices
// and triangular faces (ZK_FACE), each with its matrix, pivot, keyframes,
// lights and links into a segment tree. Entities (Core/Scene) place and draw
// objects; the software pipeline reads the faces and vertex records; the
// conversion (ZK_ObjectConvert.cpp) turns segments into Direct3D buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/ZK_Resource.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Pipeline/ZK_Vertex.h"
#include "Core/Scene/ZK_Light.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKMaterial;
class ZKOctTree;
class ZKRay;
struct ZK_COLLISION_DATA;
struct ZK_COLLISION_OBJECT;
struct ZK_DEFORMED_MESH;
struct ZK_VERTEX_INFO;

// A triangle of an engine mesh. Plain record: its members are left unset.
struct ZK_FACE {
    ZKMaterial* Material;  // faces are grouped by this pointer
    ZKMaterial* Material2; // second material of the model file
    ZK_VERTEX* Vertices[3];
    float u[3], v[3]; // texture-coordinate set 0 of corners 0, 1, 2
    // Intensities for the intensity-lit render methods (ids below
    // 71); otherwise packed colours (byte 0 red, byte 1 green, byte 2 blue).
    union {
        float Intensities[3];
        std::uint32_t Colors[3];
    };
    // Corner normals; a component of FLT_MAX or more means "use the vertex normal".
    float NormalX[3], NormalY[3], NormalZ[3];
    float FaceNormal[3];
    std::uint8_t Flags; // 8, 16, 64 edge flags of the wire method; 4 two-sided lighting
    std::uint16_t Value;
    std::int32_t Indices[3]; // corners in the segment's vertices
};

// Segment flags.
enum : std::uint32_t {
    ZK_SEGMENT_CHILD = 0x2,
    ZK_SEGMENT_TURNEDNORMALS = 0x20,
    ZK_SEGMENT_ALWAYSVISIBLE = 0x80,
    ZK_SEGMENT_SPRITE = 0x100,
    ZK_SEGMENT_LOOP = 0x200,
    ZK_SEGMENT_PIPELINE = 0x400,
    ZK_SEGMENT_HARDWARE = 0x800,
};

// The geometry arrays of a segment can be shared by duplicates; the last
// segment that uses them frees them.
struct ZKSharedGeometry {
    std::int32_t Users = 0;
};

class ZKSegment {
public:
    static constexpr int MaxTexCoordSets = 15;

    ZKSegment();
    ~ZKSegment();
    ZKSegment(const ZKSegment&) = delete;
    ZKSegment& operator=(const ZKSegment&) = delete;

    void CalculateBoundingBox();
    // Screen rectangle (x, y) and depth range (z) of the transformed box.
    void GetBBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);
    void SortMaterials();
    int GetNumberOfMaterials() const;
    void AddRef() { ++RefCount; }
    void DecRef() { --RefCount; }

    ZKBoundingBox BoundingBox;
    ZKBoundingSphere BoundingSphere;
    ZKSegment* Child = nullptr;
    ZK_FACE* Faces = nullptr;
    std::uint32_t Flags = 0;
    ZKKeyframeSet* Keyframes = nullptr;
    D3DXMATRIX Matrix;
    std::int32_t NodeId = 0;
    std::string Name;
    ZKSegment* Sibling = nullptr;
    std::int32_t NumFaces = 0;
    std::int32_t NumTexCoordSets = 0; // sets beyond the first, which is in the faces
    std::int32_t NumVertices = 0;
    ZKSegment* Parent = nullptr;
    D3DXVECTOR3 Pivot{0, 0, 0};
    ZKLightList Lights;
    std::int32_t Index = 0;
    // Set k + 1: six floats per face (u of corners 0, 1, 2, then v).
    float* TexCoords[MaxTexCoordSets] = {};
    ZK_VERTEX_DATA* VertexData = nullptr;
    ZK_VERTEX* Vertices = nullptr;
    D3DXMATRIX MeshMatrix;
    std::int32_t RefCount = 0;
    // Camera-space centre of a sprite segment after the last transform.
    D3DXVECTOR3 SpriteCenter{0, 0, 0};
    // Null while the segment alone owns its arrays.
    ZKSharedGeometry* SharedGeometry = nullptr;
};

// One converted vertex of the conversion work area.
struct ZK_BUILDVERTEX {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t Color; // ARGB, alpha 255
    float u[8];
    float v[8];
    std::int32_t Source; // number of the source vertex in the segment
    std::int32_t Slots[4];
};

class ZKObject : public ZKEngineResource {
public:
    static constexpr int MaxBuildVertices = 65535;
    // Buffers are cut here so that every index fits in 16 bits.
    static constexpr int BufferVertexLimit = 65532;

    ZKObject() = default;
    ~ZKObject() override;
    ZKObject(const ZKObject&) = delete;
    ZKObject& operator=(const ZKObject&) = delete;

    ZKSegment* AddSegment(const char* name);
    ZKSegment* FindSegment(const char* name) const;
    int GetNumSegments() const { return int(Segments.size()); }
    int GetNumFaces() const;
    int GetNumVertices() const;
    void InitializeFaceNormals();
    void InitializeVertexNormals();
    void CalculateBoundingBox();
    void FlipFaceNormals();
    void SetFaceFlags(std::uint8_t flags, int operation);
    void TranslateVertices(D3DXVECTOR3 offset);
    // Index of the nearest face in front of the camera hit by the ray (within
    // its segment), or -1; its depth goes to *depth.
    int PickTriangle(float* depth, ZKRay* ray);
    ZKObject* Duplicate(const char* name);

    // Collision data and its octree cache file (Models/Collision/ZK_OctTree.cpp).
    // Creating or loading replaces (and frees) the data held before.
    void CreateCollisionData(int facesPerLeaf, float minLeafDimension);
    void FreeCollisionData();
    void SaveOctTree(const char* name);
    void LoadOctTree(const char* name);

    // Conversion to Direct3D buffers (ZK_ObjectConvert.cpp).
    void ConvertToTnL();
    void ConvertToTnLFast();
    void FreeD3DPipelineData();
    void Optimize();

    std::vector<ZKSegment*> Segments;
    ZKBoundingBox BoundingBox;
    ZKBoundingSphere BoundingSphere;
    ZK_SEGMENTBUFFER* SegmentBuffers = nullptr;
    std::int32_t LastKeyframe = -1;
    ZK_COLLISION_DATA* CollisionData = nullptr;
    std::int32_t Winding = 3;
    std::int32_t CurrentLayer = 0;
    ZK_BUILDVERTEX* BuildVertices = nullptr;
    std::uint16_t* BuildIndices = nullptr;
    std::int32_t NumBuildVertices = 0;
    std::int32_t NumBuildIndices = 0;
    std::int32_t NumTexCoordSets = 0;

private:
    ZK_COLLISION_OBJECT* ConvertCollisionObject();
    ZKOctTree* CreateOctTree(ZK_COLLISION_OBJECT* object, int facesPerLeaf, float minLeafDimension);
    void ConvertSegmentToTnL(ZKSegment* segment, ZK_SEGMENTBUFFER* buffer,
                             ZK_DEFORMED_MESH* deformed);
    void ConvertSegmentToTnLFast(ZKSegment* segment, ZK_SEGMENTBUFFER* buffer);
    void AddFace(ZKSegment* segment, int face);
    void AddFaceFast(ZKSegment* segment, int face);
    int AddVertex(const ZK_BUILDVERTEX* vertex);
    void AddVertexFast(const ZK_BUILDVERTEX* vertex, int index);
    void ConvertBufferToDX(ZK_MATERIALBUFFER* buffer, int baseVertex);
    void ResetMatrixPalette();
    int CountNewMatrices(const ZK_VERTEX_INFO* info) const;
    void AddNewMatrices(const ZK_VERTEX_INFO* info);
    std::uint32_t MakePackedBoneIndex(const ZK_VERTEX_INFO* info, int buildVertex) const;
    // The influences of a source vertex in the layer being converted, or null.
    const ZK_VERTEX_INFO* VertexInfo(int sourceVertex) const;
    // Fills the face's texture coordinates and colour of one corner.
    void FillCorner(ZKSegment* segment, int face, int corner, ZK_BUILDVERTEX* out) const;

    ZK_DEFORMED_MESH* ConvertingMesh = nullptr;
    // The highest build vertex a fast-path run wrote, plus one.
    std::int32_t FastVertexHigh = 0;
};

} // namespace Zelkor
