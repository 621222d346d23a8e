// D3DX's mesh calls: ID3DXMesh (vertices in a device vertex buffer described by
// a declaration, triangles in an index buffer, one attribute id per face), its
// clones, adjacency, in-place optimisation and subset drawing; normals, tangent
// frames and ray tests on meshes; skin info with indexed blended conversion;
// and the declaration/FVF helpers. Materials and effect instances are the
// records the .x loader (D3DX9Anim.h) hands out with each mesh.
#pragma once

#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9Shader.h"
#include "Direct3D/D3D9.h"

// ---- Mesh options and optimisation flags ------------------------------------
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_DONOTCLIP = 0x002;
constexpr DWORD D3DXMESH_POINTS = 0x004;
constexpr DWORD D3DXMESH_RTPATCHES = 0x008;
constexpr DWORD D3DXMESH_NPATCHES = 0x4000;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
constexpr DWORD D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
constexpr DWORD D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000;
constexpr DWORD D3DXMESH_VB_SHARE = 0x1000;
constexpr DWORD D3DXMESH_USEHWONLY = 0x2000;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_WRITEONLY = 0x440;
constexpr DWORD D3DXMESH_DYNAMIC = 0x880;
constexpr DWORD D3DXMESH_SOFTWAREPROCESSING = 0x18000;

constexpr DWORD D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000;
constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;
constexpr DWORD D3DXMESHOPT_STRIPREORDER = 0x08000000;
constexpr DWORD D3DXMESHOPT_IGNOREVERTS = 0x10000000;
constexpr DWORD D3DXMESHOPT_DONOTSPLIT = 0x20000000;

constexpr DWORD MAX_FVF_DECL_SIZE = MAXD3DDECLLENGTH + 1;
constexpr DWORD UNUSED32 = 0xffffffff;

enum D3DXMESHTYPE { D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3 };

struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
};

enum D3DXEFFECTDEFAULTTYPE { D3DXEDT_STRING = 1, D3DXEDT_FLOATS = 2, D3DXEDT_DWORD = 3 };

struct D3DXEFFECTDEFAULT {
    LPSTR pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    DWORD NumBytes;
    LPVOID pValue;
};

struct D3DXEFFECTINSTANCE {
    LPSTR pEffectFilename;
    DWORD NumDefaults;
    D3DXEFFECTDEFAULT* pDefaults;
};

struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD* BoneId; // one bone per palette slot, UINT_MAX where the slot is empty
};

struct D3DXINTERSECTINFO {
    DWORD FaceIndex;
    FLOAT U;
    FLOAT V;
    FLOAT Dist;
};

// ---- Meshes -----------------------------------------------------------------
class ID3DXMesh;

class ID3DXBaseMesh : public IUnknown {
public:
    virtual HRESULT DrawSubset(DWORD AttribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, IDirect3DDevice9* pD3DDevice,
                                 ID3DXMesh** ppCloneMesh) = 0;
    virtual HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                              IDirect3DDevice9* pD3DDevice, ID3DXMesh** ppCloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** ppVB) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ppIB) = 0;
    virtual HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With a null table, *pAttribTableSize receives the number of entries.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable,
                                      DWORD* pAttribTableSize) = 0;
    // Point representatives: per vertex, the vertex that stands for its
    // position (null: every vertex stands for itself).
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) = 0;
    virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) = 0;
    // Three entries per face: the face across edges 0-1, 1-2, 2-0, or UNUSED32.
    virtual HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
};

class ID3DXMesh : public ID3DXBaseMesh {
public:
    virtual HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    virtual HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                             DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap,
                             ID3DXMesh** ppOptMesh) = 0;
    // Faces are sorted by attribute (ATTRSORT, implied by VERTEXCACHE and
    // STRIPREORDER) and the attribute table rebuilt; VERTEXCACHE also reorders
    // each subset's triangles along shared edges and renumbers vertices in
    // order of first use. pFaceRemap[new] = old face; the vertex remap buffer
    // holds new -> old vertex numbers.
    virtual HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                    DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap) = 0;
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable,
                                      DWORD cAttribTableSize) = 0;
};
using LPD3DXBASEMESH = ID3DXBaseMesh*;
using LPD3DXMESH = ID3DXMesh*;

HRESULT D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options,
                       const D3DVERTEXELEMENT9* pDeclaration, IDirect3DDevice9* pD3DDevice,
                       ID3DXMesh** ppMesh);
HRESULT D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                          IDirect3DDevice9* pD3DDevice, ID3DXMesh** ppMesh);

// Vertex normals: the normalised sum of the unit normals of the faces around
// each vertex; with adjacency, vertices at one position (by point reps) share.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* pMesh, const DWORD* pAdjacency);
// Tangents and binormals from texture-coordinate set TexStage into the mesh's
// TANGENT/BINORMAL elements of the given usage indices (UNUSED32: not written).
HRESULT D3DXComputeTangent(ID3DXMesh* pMesh, DWORD TexStage, DWORD TangentIndex, DWORD BinormIndex,
                           DWORD Wrap, const DWORD* pAdjacency);
// The tangent frame into a copy of the mesh (vertices are not split, so the
// vertex mapping is the identity). Existing normals are kept unless
// D3DXTANGENT_CALCULATE_NORMALS is given or the mesh has none.
constexpr DWORD D3DXTANGENT_CALCULATE_NORMALS = 0x00400;
HRESULT D3DXComputeTangentFrameEx(ID3DXMesh* pMesh, DWORD dwTextureInSemantic,
                                  DWORD dwTextureInIndex, DWORD dwUPartialOutSemantic,
                                  DWORD dwUPartialOutIndex, DWORD dwVPartialOutSemantic,
                                  DWORD dwVPartialOutIndex, DWORD dwNormalOutSemantic,
                                  DWORD dwNormalOutIndex, DWORD dwOptions,
                                  const DWORD* pdwAdjacency, FLOAT fPartialEdgeThreshold,
                                  FLOAT fSingularPointThreshold, FLOAT fNormalEdgeThreshold,
                                  ID3DXMesh** ppMeshOut, ID3DXBuffer** ppVertexMapping);

// Ray against every triangle; *pDist is the ray parameter (units of the
// direction's length) of the nearest hit at or ahead of the origin.
HRESULT D3DXIntersect(ID3DXBaseMesh* pMesh, const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir,
                      BOOL* pHit, DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV, FLOAT* pDist,
                      ID3DXBuffer** ppAllHits, DWORD* pCountOfHits);

HRESULT D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]);
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF);
UINT D3DXGetFVFVertexSize(DWORD FVF);
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* pDecl, DWORD Stream);
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* pDecl); // elements before the end marker
// Centre: the mean of the positions; radius: the largest distance from it
// (D3DX9MeshBounds.cpp).
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices,
                                  DWORD dwStride, D3DXVECTOR3* pCenter, FLOAT* pRadius);

// ---- Skin info ----------------------------------------------------------------
class ID3DXSkinInfo : public IUnknown {
public:
    virtual HRESULT SetBoneInfluence(DWORD Bone, DWORD numInfluences, const DWORD* vertices,
                                     const FLOAT* weights) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD Bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD Bone, DWORD* vertices, FLOAT* weights) = 0;
    virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
    virtual DWORD GetNumBones() = 0;
    virtual HRESULT SetBoneName(DWORD Bone, const char* pName) = 0;
    virtual const char* GetBoneName(DWORD Bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD Bone, const D3DXMATRIX* pBoneTransform) = 0;
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD Bone) = 0;
    virtual HRESULT Clone(ID3DXSkinInfo** ppSkinInfo) = 0;
    // pVertexRemap[new vertex] = old vertex; influences follow their vertices.
    virtual HRESULT Remap(DWORD NumVertices, DWORD* pVertexRemap) = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
    // Splits the mesh into bone combinations of at most paletteSize bones each
    // (one subset per combination, vertices duplicated between combinations) and
    // writes per vertex its weights (BLENDWEIGHT, one fewer than the most
    // influences, the last implied) and palette slots (BLENDINDICES, UBYTE4)
    // behind the position. Each vertex keeps its four strongest influences.
    virtual HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* pMesh, DWORD Options, DWORD paletteSize,
                                                const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                                DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap,
                                                DWORD* pMaxVertexInfl, DWORD* pNumBoneCombinations,
                                                ID3DXBuffer** ppBoneCombinationTable,
                                                ID3DXMesh** ppMesh) = 0;
};
using LPD3DXSKININFO = ID3DXSkinInfo*;

HRESULT D3DXCreateSkinInfo(DWORD NumVertices, const D3DVERTEXELEMENT9* pDeclaration, DWORD NumBones,
                           ID3DXSkinInfo** ppSkinInfo);
HRESULT D3DXCreateSkinInfoFVF(DWORD NumVertices, DWORD FVF, DWORD NumBones,
                              ID3DXSkinInfo** ppSkinInfo);
