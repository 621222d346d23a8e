// Shared inside the mesh family: the reference-counting base, the mesh class
// itself, a whole-mesh copy (vertex bytes, indices, attributes) that the
// geometry operations work on, and element reading/writing by declaration type.
#pragma once

#include <atomic>
#include <cstring>
#include <vector>

#include "D3DX/Mesh/D3DX9Mesh.h"

namespace D3DXMesh {

template <class Interface> class RefCounted : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// Bytes of one element of a declaration type; 0 for UNUSED and unknown types.
UINT TypeSize(BYTE type);
// Reads one element as up to four floats (missing components 0, w 1).
void ReadElement(const BYTE* at, BYTE type, float out[4]);
void WriteElement(BYTE* at, BYTE type, const float in[4]);
// The element of that usage and index in stream 0, or null.
const D3DVERTEXELEMENT9* FindElement(const D3DVERTEXELEMENT9* decl, BYTE usage, BYTE index);
// A declaration with its end marker, checked: stream 0 only, known types,
// elements inside the vertex, at most MAXD3DDECLLENGTH elements.
bool CopyDeclaration(const D3DVERTEXELEMENT9* decl, std::vector<D3DVERTEXELEMENT9>& out);

// The whole content of a mesh, copied out and written back in one piece.
struct MeshCopy {
    std::vector<D3DVERTEXELEMENT9> decl; // with the end marker
    UINT stride = 0;
    DWORD numVertices = 0;
    DWORD numFaces = 0;
    std::vector<BYTE> vertices;    // numVertices * stride
    std::vector<DWORD> indices;    // numFaces * 3
    std::vector<DWORD> attributes; // numFaces

    D3DXVECTOR3 Position(DWORD v) const;
    BYTE* Vertex(DWORD v) { return vertices.data() + size_t(v) * stride; }
    const BYTE* Vertex(DWORD v) const { return vertices.data() + size_t(v) * stride; }
};

class Mesh final : public RefCounted<ID3DXMesh> {
public:
    static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options,
                          const D3DVERTEXELEMENT9* decl, IDirect3DDevice9* device, ID3DXMesh** out);

    HRESULT DrawSubset(DWORD AttribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, IDirect3DDevice9* pD3DDevice,
                         ID3DXMesh** ppCloneMesh) override;
    HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                      IDirect3DDevice9* pD3DDevice, ID3DXMesh** ppCloneMesh) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** ppVB) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ppIB) override;
    HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) override;
    HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) override;
    HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) override;
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;
    HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                     DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap,
                     ID3DXMesh** ppOptMesh) override;
    HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                            DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap) override;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable,
                              DWORD cAttribTableSize) override;

    // Whole-content access for the geometry operations. Write keeps the vertex
    // and face counts (they must match) and the declaration's stride.
    bool Read(MeshCopy& copy);
    bool Write(const MeshCopy& copy);
    const std::vector<D3DVERTEXELEMENT9>& Declaration() const { return decl_; }
    IDirect3DDevice9* Device() const { return device_; }

private:
    Mesh() = default;
    ~Mesh() override;
    bool Uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }

    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    IDirect3DVertexDeclaration9* drawDecl_ = nullptr;
    DWORD options_ = 0;
    DWORD numFaces_ = 0;
    DWORD numVertices_ = 0;
    UINT stride_ = 0;
    std::vector<D3DVERTEXELEMENT9> decl_;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> attributeTable_;
};

// Our own mesh behind the interface, or null for a foreign object.
Mesh* AsMesh(ID3DXBaseMesh* mesh);

// Point reps from positions equal within epsilon (the lowest vertex number of
// each group stands for it).
std::vector<DWORD> PointRepsByPosition(const MeshCopy& copy, float epsilon);
// Three entries per face, from point reps (null: vertex numbers themselves).
std::vector<DWORD> AdjacencyFromPointReps(const MeshCopy& copy, const DWORD* reps);

} // namespace D3DXMesh
