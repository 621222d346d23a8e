// The mesh object: creation from a declaration or an FVF code, buffers in the
// device (the pool and usage the options name), the attribute buffer and table
// in memory, cloning into another layout, subset drawing, and the
// declaration/FVF helpers.
#include "D3DX/Mesh/D3DX9MeshInternal.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace D3DXMesh {

// Returns the byte size of one element, or 0 for a type outside the list. CopyDeclaration relies
// on that 0 to refuse a layout, so a type added here also becomes acceptable in a mesh, while
// ReadElement and WriteElement still need their own case to convert it.
UINT TypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

// Expands one element to four floats. Components the type does not hold keep the defaults 0, 0, 0,
// 1, so a FLOAT2 of (5, 6) reads as (5, 6, 0, 1). A type without a case of its own yields just the
// defaults.
void ReadElement(const BYTE* at, BYTE type, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        // The float types are laid out as the array is, so copying TypeSize bytes overwrites
        // exactly the components present and leaves the defaults in the rest.
        std::memcpy(out, at, TypeSize(type));
        break;
    case D3DDECLTYPE_D3DCOLOR: // stored B, G, R, A; read as r, g, b, a
        out[0] = at[2] / 255.0f;
        out[1] = at[1] / 255.0f;
        out[2] = at[0] / 255.0f;
        out[3] = at[3] / 255.0f;
        break;
    case D3DDECLTYPE_UBYTE4:
        for (int i = 0; i < 4; ++i)
            out[i] = at[i];
        break;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i)
            out[i] = at[i] / 255.0f;
        break;
    default: // other packed types are copied as bytes, never converted
        break;
    }
}

void WriteElement(BYTE* at, BYTE type, const float in[4]) {
    // Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
    // cut to 255. The clamp comes first because converting an out-of-range float to BYTE is
    // undefined.
    auto byte = [](float v) {
        return static_cast<BYTE>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        std::memcpy(at, in, TypeSize(type));
        break;
    case D3DDECLTYPE_D3DCOLOR:
        at[0] = byte(in[2]);
        at[1] = byte(in[1]);
        at[2] = byte(in[0]);
        at[3] = byte(in[3]);
        break;
    case D3DDECLTYPE_UBYTE4:
        // UBYTE4 holds plain numbers, not fractions of 1, so values are limited to 0..255 and cut
        // rather than rounded: 3.9 is stored as 3.
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<BYTE>(std::clamp(in[i], 0.0f, 255.0f));
        break;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i)
            at[i] = byte(in[i]);
        break;
    default:
        // Types with no conversion from float are zeroed, so the destination never keeps stale
        // bytes. An unlisted type has size 0 and nothing is written.
        std::memset(at, 0, TypeSize(type));
        break;
    }
}

// Looks in stream 0 only and returns a pointer into the caller's array, or null when nothing
// matches or decl is null. The array has to end with the 0xFF stream marker, since that is what
// stops the loop.
const D3DVERTEXELEMENT9* FindElement(const D3DVERTEXELEMENT9* decl, BYTE usage, BYTE index) {
    for (; decl && decl->Stream != 0xFF; ++decl)
        if (decl->Stream == 0 && decl->Usage == usage && decl->UsageIndex == index)
            return decl;
    return nullptr;
}

// Validates a caller's declaration while copying it. A mesh has one vertex buffer, so elements
// must be in stream 0; they also need a known size and an offset that is a multiple of 4. On
// failure out may hold the elements accepted so far, so callers use it only after true.
bool CopyDeclaration(const D3DVERTEXELEMENT9* decl, std::vector<D3DVERTEXELEMENT9>& out) {
    out.clear();
    if (!decl)
        return false;
    for (UINT i = 0; decl[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = decl[i];
        if (i >= MAXD3DDECLLENGTH || e.Stream != 0 || TypeSize(e.Type) == 0 ||
            e.Usage > D3DDECLUSAGE_SAMPLE || e.Offset % 4 != 0)
            return false;
        out.push_back(e);
    }
    if (out.empty())
        return false;
    // The end marker is stored with the elements, which lets data() be passed straight to code
    // that walks to stream 0xFF. The vector's size is therefore one more than the number of real
    // elements.
    out.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    return true;
}

// Returns the origin when the layout has no POSITION element with index 0. Pretransformed
// POSITIONT is a different usage and is not found here.
D3DXVECTOR3 MeshCopy::Position(DWORD v) const {
    D3DXVECTOR3 p(0, 0, 0);
    if (const D3DVERTEXELEMENT9* e = FindElement(decl.data(), D3DDECLUSAGE_POSITION, 0)) {
        float f[4];
        ReadElement(Vertex(v) + e->Offset, e->Type, f);
        p = D3DXVECTOR3(f[0], f[1], f[2]);
    }
    return p;
}

// Gives null for a null pointer or for a mesh implemented by another class. No reference is added,
// so the result is valid only while the caller's own reference is.
Mesh* AsMesh(ID3DXBaseMesh* mesh) {
    return dynamic_cast<Mesh*>(mesh);
}

namespace {

// The system memory bit wins when both bits are set, and neither bit means the default pool. The
// vertex and index buffers pass their own bits, so the two can end up in different pools.
D3DPOOL PoolOf(DWORD options, DWORD systemBit, DWORD managedBit) {
    if (options & systemBit)
        return D3DPOOL_SYSTEMMEM;
    if (options & managedBit)
        return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

} // namespace

HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options,
                     const D3DVERTEXELEMENT9* decl, IDirect3DDevice9* device, ID3DXMesh** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // 16-bit indices reach 65535 vertices; the face limit keeps byte sizes in 32 bits.
    const DWORD maxVertices = (options & D3DXMESH_32BIT) ? 0x00FFFFFFu : 0xFFFFu;
    // The 16-bit limit of 65535 vertices makes 65534 the highest index. At the face limit,
    // 16777216 faces of three 4-byte indices need 201326592 bytes, so the index buffer size below
    // cannot overflow.
    if (!device || numFaces == 0 || numVertices == 0 || numVertices > maxVertices ||
        numFaces > 0x01000000u)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!CopyDeclaration(decl, elements))
        return D3DERR_INVALIDCALL;
    const UINT stride = D3DXGetDeclVertexSize(elements.data(), 0);
    // The product is formed in 64 bits so that a large mesh cannot wrap past the test. With
    // 16777215 vertices a stride of 128 gives 2147483520 and passes, while 132 is refused. The
    // 32-bit product passed to CreateVertexBuffer relies on this.
    if (stride == 0 || uint64_t(stride) * numVertices > 0x7FFFFFFFu)
        return D3DERR_INVALIDCALL;

    Mesh* mesh = new (std::nothrow) Mesh();
    if (!mesh)
        return E_OUTOFMEMORY;
    mesh->device_ = device;
    // The mesh holds its own reference to the device until the destructor runs, because drawing,
    // cloning and GetDevice use the pointer later.
    device->AddRef();
    mesh->options_ = options;
    mesh->numFaces_ = numFaces;
    mesh->numVertices_ = numVertices;
    mesh->stride_ = stride;
    mesh->decl_ = std::move(elements);
    // Faces all begin in attribute 0 and no table is set, so DrawSubset(0) draws a new mesh as a
    // single run.
    mesh->attributes_.assign(numFaces, 0);

    // Vertex and index options are separate bits and translate to separate usages; only NPATCHES
    // applies to both buffers.
    DWORD vbUsage = 0, ibUsage = 0;
    if (options & D3DXMESH_VB_WRITEONLY)
        vbUsage |= D3DUSAGE_WRITEONLY;
    if (options & D3DXMESH_IB_WRITEONLY)
        ibUsage |= D3DUSAGE_WRITEONLY;
    if (options & D3DXMESH_VB_DYNAMIC)
        vbUsage |= D3DUSAGE_DYNAMIC;
    if (options & D3DXMESH_IB_DYNAMIC)
        ibUsage |= D3DUSAGE_DYNAMIC;
    if (options & D3DXMESH_VB_SOFTWAREPROCESSING)
        vbUsage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_IB_SOFTWAREPROCESSING)
        ibUsage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_NPATCHES) {
        vbUsage |= D3DUSAGE_NPATCHES;
        ibUsage |= D3DUSAGE_NPATCHES;
    }
    const UINT indexSize = (options & D3DXMESH_32BIT) ? 4 : 2;
    // The FVF argument is 0 because the layout is described by the declaration, which DrawSubset
    // sets on the device.
    HRESULT hr = device->CreateVertexBuffer(
        stride * numVertices, vbUsage, 0,
        PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &mesh->vb_, nullptr);
    // Skipped when the vertex buffer failed, so hr keeps the first error for the caller.
    if (SUCCEEDED(hr))
        hr = device->CreateIndexBuffer(
            indexSize * 3 * numFaces, ibUsage, indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &mesh->ib_, nullptr);
    if (FAILED(hr)) {
        // Cleanup is left to the destructor, which drops the device reference and whichever buffer
        // was made.
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return D3D_OK;
}

// The null tests matter: Create can abandon a mesh with one or both buffers missing, and drawDecl_
// exists only after a first draw.
Mesh::~Mesh() {
    if (drawDecl_)
        drawDecl_->Release();
    if (vb_)
        vb_->Release();
    if (ib_)
        ib_->Release();
    if (device_)
        device_->Release();
}

// Draws the faces of one attribute, either from the table or by scanning the attribute buffer.
// Results of the draw calls are not reported, and an attribute no face uses still returns D3D_OK.
HRESULT Mesh::DrawSubset(DWORD attribId) {
    // The device declaration is made on the first draw and kept. UpdateSemantics and Write must
    // release it when they change decl_, or drawing would go on with the old layout.
    if (!drawDecl_ && FAILED(device_->CreateVertexDeclaration(decl_.data(), &drawDecl_)))
        return D3DERR_INVALIDCALL;
    device_->SetVertexDeclaration(drawDecl_);
    device_->SetStreamSource(0, vb_, 0, stride_);
    device_->SetIndices(ib_);
    // Once a table is set it alone decides what is drawn. Changes made through LockAttributeBuffer
    // do not show until the table is replaced or cleared.
    if (!attributeTable_.empty()) {
        for (const D3DXATTRIBUTERANGE& range : attributeTable_)
            if (range.AttribId == attribId && range.FaceCount)
                device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart,
                                              range.VertexCount, range.FaceStart * 3,
                                              range.FaceCount);
        return D3D_OK;
    }
    // No table yet: draw each run of faces with that attribute.
    for (DWORD f = 0; f < numFaces_;) {
        if (attributes_[f] != attribId) {
            ++f;
            continue;
        }
        // Finds the end of the run, one past its last face. With attributes 0, 1, 1, 0, 1 and
        // attribId 1, the first draw starts at index 3 with 2 faces and the second at index 12
        // with 1 face.
        DWORD end = f;
        while (end < numFaces_ && attributes_[end] == attribId)
            ++end;
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices_, f * 3, end - f);
        f = end;
    }
    return D3D_OK;
}

// Returns 0 when the layout cannot be written as an FVF code, so 0 does not mean that the mesh has
// no declaration.
DWORD Mesh::GetFVF() {
    DWORD fvf = 0;
    return SUCCEEDED(D3DXFVFFromDeclarator(decl_.data(), &fvf)) ? fvf : 0;
}

HRESULT Mesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration)
        return D3DERR_INVALIDCALL;
    // The end marker is copied too. CopyDeclaration admits at most MAXD3DDECLLENGTH elements, so a
    // layout it accepted fits MAX_FVF_DECL_SIZE with the marker.
    std::copy(decl_.begin(), decl_.end(), declaration);
    return D3D_OK;
}

HRESULT Mesh::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = device_;
    // The caller receives a reference of its own and must release it; the two buffer getters work
    // the same way.
    device_->AddRef();
    return D3D_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr))
        return hr;
    return CloneMesh(options, decl, device, clone);
}

// Works on copies in memory: reads this mesh, creates the target, builds its vertices in the new
// layout and writes them back. Face and vertex order stay as they were, so indices, attributes and
// the attribute table carry over unchanged.
HRESULT Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration,
                        IDirect3DDevice9* device, ID3DXMesh** clone) {
    if (!clone)
        return D3DERR_INVALIDCALL;
    *clone = nullptr;
    MeshCopy source;
    if (!Read(source))
        return D3DERR_INVALIDCALL;
    ID3DXMesh* made = nullptr;
    HRESULT hr = Create(numFaces_, numVertices_, options, declaration, device, &made);
    if (FAILED(hr))
        return hr;
    // The cast holds because Create makes no other class than Mesh.
    Mesh* target = static_cast<Mesh*>(made);
    MeshCopy copy;
    copy.decl = target->decl_;
    copy.stride = target->stride_;
    copy.numVertices = numVertices_;
    copy.numFaces = numFaces_;
    copy.vertices.assign(size_t(copy.stride) * numVertices_, 0);
    copy.indices = source.indices;
    copy.attributes = source.attributes;
    // Each element of the new layout takes the old element of the same usage
    // and index, converted when the type differs; new elements start at zero.
    for (const D3DVERTEXELEMENT9& e : copy.decl) {
        if (e.Stream == 0xFF)
            break;
        const D3DVERTEXELEMENT9* from = FindElement(decl_.data(), e.Usage, e.UsageIndex);
        if (!from)
            continue;
        for (DWORD v = 0; v < numVertices_; ++v) {
            const BYTE* src = source.Vertex(v) + from->Offset;
            BYTE* dst = copy.Vertex(v) + e.Offset;
            // Equal types are copied byte for byte, which is the only way packed types such as
            // SHORT2 keep their values.
            if (from->Type == e.Type) {
                std::memcpy(dst, src, TypeSize(e.Type));
            } else {
                // Differing types go through four floats. A FLOAT3 of (1, 0, 0) written as
                // D3DCOLOR becomes bytes 0, 0, 255, 255, the last from the default w of 1. A
                // packed source such as SHORT2 has no float reading, so a FLOAT2 target receives
                // 0, 0.
                float f[4];
                ReadElement(src, from->Type, f);
                WriteElement(dst, e.Type, f);
            }
        }
    }
    if (!target->Write(copy)) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    // Write does not touch the attribute table, so it is copied here. Its ranges still fit because
    // both counts are the same.
    target->attributeTable_ = attributeTable_;
    *clone = made;
    return D3D_OK;
}

HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** vb) {
    if (!vb)
        return D3DERR_INVALIDCALL;
    *vb = vb_;
    vb_->AddRef();
    return D3D_OK;
}

HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** ib) {
    if (!ib)
        return D3DERR_INVALIDCALL;
    *ib = ib_;
    ib_->AddRef();
    return D3D_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD flags, LPVOID* data) {
    // Offset 0 with size 0 locks the whole buffer; the index buffer lock does the same.
    return vb_->Lock(0, 0, data, flags);
}
HRESULT Mesh::UnlockVertexBuffer() {
    return vb_->Unlock();
}
HRESULT Mesh::LockIndexBuffer(DWORD flags, LPVOID* data) {
    return ib_->Lock(0, 0, data, flags);
}
HRESULT Mesh::UnlockIndexBuffer() {
    return ib_->Unlock();
}

// The size is output only. Call once with a null table to learn the count, then again with room
// for that many entries, since the copy does not look at the incoming size.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
    if (!size)
        return D3DERR_INVALIDCALL;
    if (table)
        std::copy(attributeTable_.begin(), attributeTable_.end(), table);
    *size = static_cast<DWORD>(attributeTable_.size());
    return D3D_OK;
}

HRESULT Mesh::ConvertPointRepsToAdjacency(const DWORD* reps, DWORD* adjacency) {
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    MeshCopy copy;
    if (!Read(copy))
        return D3DERR_INVALIDCALL;
    // Representatives are vertex numbers, so one outside the mesh is refused before the array is
    // used. A null array is allowed and passed on as it is.
    if (reps)
        for (DWORD v = 0; v < numVertices_; ++v)
            if (reps[v] >= numVertices_)
                return D3DERR_INVALIDCALL;
    std::vector<DWORD> result = AdjacencyFromPointReps(copy, reps);
    std::copy(result.begin(), result.end(), adjacency);
    return D3D_OK;
}

// Groups vertices that neighbouring faces share, using a union-find over the vertices. The
// adjacency has three entries per face, one for each edge, and reps receives one entry per vertex.
HRESULT Mesh::ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* reps) {
    if (!adjacency || !reps)
        return D3DERR_INVALIDCALL;
    MeshCopy copy;
    if (!Read(copy))
        return D3DERR_INVALIDCALL;
    // Union of the corners two neighbouring faces share across their edge.
    std::vector<DWORD> parent(numVertices_);
    for (DWORD v = 0; v < numVertices_; ++v)
        parent[v] = v;
    // Returns the root of a vertex's group. Each step points v at its grandparent, which shortens
    // the chain for later searches.
    auto find = [&](DWORD v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    // The larger root is always hung under the smaller, so a group's representative is its lowest
    // vertex number.
    auto unite = [&](DWORD a, DWORD b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    };
    for (DWORD f = 0; f < numFaces_; ++f)
        for (DWORD e = 0; e < 3; ++e) {
            const DWORD g = adjacency[f * 3 + e];
            // An edge without a neighbour holds a value beyond the last face, usually 0xFFFFFFFF,
            // and must be skipped before g is used to index the arrays.
            if (g >= numFaces_)
                continue;
            // Looks for the neighbour's edge that points back to f. If the adjacency is not
            // mutual, no edge is found and nothing is joined.
            for (DWORD k = 0; k < 3; ++k)
                if (adjacency[g * 3 + k] == f) {
                    // Neighbours wound the same way run along their common edge in opposite
                    // directions, so the start of one meets the end of the other. For faces 0, 1,
                    // 2 and 3, 4, 5 joined on their first edges, 0 is united with 4 and 1 with 3,
                    // giving reps 0, 1, 2, 1, 0, 5.
                    const DWORD a = copy.indices[f * 3 + e], b = copy.indices[f * 3 + (e + 1) % 3];
                    const DWORD c = copy.indices[g * 3 + k], d = copy.indices[g * 3 + (k + 1) % 3];
                    unite(a, d);
                    unite(b, c);
                    break;
                }
        }
    for (DWORD v = 0; v < numVertices_; ++v)
        reps[v] = find(v);
    return D3D_OK;
}

HRESULT Mesh::GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) {
    if (!adjacency || epsilon < 0.0f)
        return D3DERR_INVALIDCALL;
    MeshCopy copy;
    if (!Read(copy))
        return D3DERR_INVALIDCALL;
    const std::vector<DWORD> reps = PointRepsByPosition(copy, epsilon);
    const std::vector<DWORD> result = AdjacencyFromPointReps(copy, reps.data());
    std::copy(result.begin(), result.end(), adjacency);
    return D3D_OK;
}

// Changes only how the stored vertex bytes are interpreted; neither the bytes nor the stride move.
// The new layout may be shorter than the stride but not longer, or its elements would reach into
// the next vertex.
HRESULT Mesh::UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!CopyDeclaration(declaration, elements) ||
        D3DXGetDeclVertexSize(elements.data(), 0) > stride_)
        return D3DERR_INVALIDCALL;
    decl_ = std::move(elements);
    if (drawDecl_) {
        drawDecl_->Release();
        drawDecl_ = nullptr;
    }
    return D3D_OK;
}

// Hands out the live array in memory. The flags are ignored, edits take effect at once, and
// unlocking has nothing to write back.
HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** data) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() {
    return D3D_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
    if (size && !table)
        return D3DERR_INVALIDCALL;
    // All ranges are checked before any is stored, so a refused table leaves the old one in place.
    // The sums use 64 bits because a start of 0xFFFFFFFF plus a count of 2 would wrap to 1 in 32
    // bits and pass.
    for (DWORD i = 0; i < size; ++i) {
        const D3DXATTRIBUTERANGE& r = table[i];
        if (uint64_t(r.FaceStart) + r.FaceCount > numFaces_ ||
            uint64_t(r.VertexStart) + r.VertexCount > numVertices_)
            return D3DERR_INVALIDCALL;
    }
    // A size of 0 clears the table, which sends DrawSubset back to scanning the attribute buffer.
    attributeTable_.assign(table, table + size);
    return D3D_OK;
}

// Optimizes a clone in place and leaves this mesh as it was. The caller's adjacency suits the
// clone because cloning keeps the face order.
HRESULT Mesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                       ID3DXBuffer** vertexRemap, ID3DXMesh** optimized) {
    if (!optimized)
        return D3DERR_INVALIDCALL;
    *optimized = nullptr;
    ID3DXMesh* clone = nullptr;
    // The share bit is removed because CloneMesh gives the new mesh a vertex buffer of its own,
    // and Create records the options it is passed.
    HRESULT hr = CloneMesh(options_ & ~D3DXMESH_VB_SHARE, decl_.data(), device_, &clone);
    if (FAILED(hr))
        return hr;
    hr = clone->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    *optimized = clone;
    return D3D_OK;
}

// Takes a full copy of the mesh in memory, with indices widened to 32 bits so that the algorithms
// handle one index format. The buffers are locked one after the other. After false the copy is
// incomplete and must not be used.
bool Mesh::Read(MeshCopy& copy) {
    copy.decl = decl_;
    copy.stride = stride_;
    copy.numVertices = numVertices_;
    copy.numFaces = numFaces_;
    copy.attributes = attributes_;
    copy.vertices.resize(size_t(stride_) * numVertices_);
    copy.indices.resize(size_t(numFaces_) * 3);
    void* data = nullptr;
    if (FAILED(vb_->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return false;
    std::memcpy(copy.vertices.data(), data, copy.vertices.size());
    vb_->Unlock();
    if (FAILED(ib_->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return false;
    if (Uses32BitIndices()) {
        std::memcpy(copy.indices.data(), data, copy.indices.size() * 4);
    } else {
        const WORD* words = static_cast<const WORD*>(data);
        for (size_t i = 0; i < copy.indices.size(); ++i)
            copy.indices[i] = words[i];
    }
    ib_->Unlock();
    return true;
}

// Stores a copy back into the buffers. The layout may differ from the current one, but the counts
// and the stride must match because the buffers are not resized. The attribute table is left
// alone, so a caller that reorders faces has to set it again.
bool Mesh::Write(const MeshCopy& copy) {
    if (copy.numVertices != numVertices_ || copy.numFaces != numFaces_ || copy.stride != stride_ ||
        copy.vertices.size() != size_t(stride_) * numVertices_ ||
        copy.indices.size() != size_t(numFaces_) * 3 || copy.attributes.size() != numFaces_)
        return false;
    // Checked before either buffer is locked, so a bad index leaves the mesh unchanged. It also
    // makes the narrowing to WORD below lossless, as Create limits a 16-bit mesh to 65535
    // vertices.
    for (DWORD index : copy.indices)
        if (index >= numVertices_)
            return false;
    void* data = nullptr;
    if (FAILED(vb_->Lock(0, 0, &data, 0)))
        return false;
    std::memcpy(data, copy.vertices.data(), copy.vertices.size());
    vb_->Unlock();
    if (FAILED(ib_->Lock(0, 0, &data, 0)))
        return false;
    if (Uses32BitIndices()) {
        std::memcpy(data, copy.indices.data(), copy.indices.size() * 4);
    } else {
        WORD* words = static_cast<WORD*>(data);
        for (size_t i = 0; i < copy.indices.size(); ++i)
            words[i] = static_cast<WORD>(copy.indices[i]);
    }
    ib_->Unlock();
    attributes_ = copy.attributes;
    // The cached device declaration is dropped only if the layout really changed. Sizes are
    // compared first so that memcmp does not read past a shorter copy.
    if (drawDecl_ &&
        (decl_.size() != copy.decl.size() ||
         std::memcmp(decl_.data(), copy.decl.data(), decl_.size() * sizeof(D3DVERTEXELEMENT9)))) {
        drawDecl_->Release();
        drawDecl_ = nullptr;
    }
    decl_ = copy.decl;
    return true;
}

} // namespace D3DXMesh

using namespace D3DXMesh;

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                       const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                       ID3DXMesh** mesh) {
    return Mesh::Create(numFaces, numVertices, options, declaration, device, mesh);
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    // Cleared here because a bad FVF returns before Create, which would otherwise do it.
    if (mesh)
        *mesh = nullptr;
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr))
        return hr;
    return Mesh::Create(numFaces, numVertices, options, decl, device, mesh);
}

// Builds the elements in the fixed order in which FVF vertices are stored, with offsets running up
// from 0. XYZ, NORMAL and one two-float texture set land at 0, 12 and 24, for a vertex of 32
// bytes. D3DXFVFFromDeclarator expects the same order, so the two must change together.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]) {
    if (!decl)
        return D3DERR_INVALIDCALL;
    WORD offset = 0;
    UINT n = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        decl[n++] = D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        offset = static_cast<WORD>(offset + TypeSize(type));
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    // Refuses bits that have no element below. The upper 16 bits are let through because they hold
    // the texture coordinate sizes, two bits for each of eight sets.
    if (fvf &
        ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
          D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u))
        return D3DERR_INVALIDCALL;
    static constexpr BYTE kFloatN[] = {0, D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2,
                                       D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4};
    switch (position) {
    case 0:
        break;
    case D3DFVF_XYZ:
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        break;
    case D3DFVF_XYZW:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
        break;
    case D3DFVF_XYZRHW:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // XYZB1 is 6, so (6 - 4) / 2 = 1 beta; XYZB5 is 14 and gives 5.
        int betas = static_cast<int>((position - D3DFVF_XYZRHW) / 2); // XYZBn = 4 + 2n
        const bool lastIsIndex = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        // A LASTBETA flag turns the last beta into packed blend indices. XYZB4 with
        // LASTBETA_UBYTE4 gives a FLOAT3 of weights at 12 and a UBYTE4 at 24.
        const int weights = lastIsIndex ? betas - 1 : betas;
        // XYZB5 without a LASTBETA flag would need five float weights in one element, and no
        // declaration type holds more than four.
        if (weights > 4)
            return D3DERR_INVALIDCALL;
        // XYZB1 with a LASTBETA flag has no weights left, only the indices.
        if (weights > 0)
            add(kFloatN[weights], D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (lastIsIndex)
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0);
        break;
    }
    default:
        return D3DERR_INVALIDCALL;
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field is four bits wide and can say up to 15, but there are size bits for only
    // eight sets.
    if (sets > 8)
        return D3DERR_INVALIDCALL;
    // Indexed by the two-bit size code, which is not in size order: 0 means two floats, 1 three, 2
    // four and 3 one.
    static constexpr BYTE kTexType[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                        D3DDECLTYPE_FLOAT1};
    for (DWORD i = 0; i < sets; ++i)
        add(kTexType[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
    decl[n] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* decl, DWORD* fvfOut) {
    if (!decl || !fvfOut)
        return D3DERR_INVALIDCALL;
    *fvfOut = 0;
    // Rebuild the FVF from the elements in FVF order and accept it only when
    // its declaration is the given one.
    DWORD fvf = 0;
    UINT i = 0;
    // Tests the element under the cursor i. It is false at the end marker, so the cursor cannot
    // move past it.
    auto at = [&](BYTE usage, BYTE index) {
        return decl[i].Stream != 0xFF && decl[i].Usage == usage && decl[i].UsageIndex == index;
    };
    if (at(D3DDECLUSAGE_POSITIONT, 0)) {
        fvf |= D3DFVF_XYZRHW;
        ++i;
    } else if (at(D3DDECLUSAGE_POSITION, 0)) {
        // A FLOAT4 position has a code only when no betas follow. With betas an XYZBn code is
        // tried, and the comparison at the end refuses it because that code means a FLOAT3
        // position.
        const bool w = decl[i].Type == D3DDECLTYPE_FLOAT4;
        ++i;
        int betas = 0;
        if (at(D3DDECLUSAGE_BLENDWEIGHT, 0)) {
            // The float types are numbered from FLOAT1 upwards, so FLOAT3 weights count as 3
            // betas. Other types give numbers that the later checks refuse.
            betas = decl[i].Type - D3DDECLTYPE_FLOAT1 + 1;
            ++i;
        }
        if (at(D3DDECLUSAGE_BLENDINDICES, 0)) {
            // Any type other than UBYTE4 is provisionally taken as D3DCOLOR; the final comparison
            // refuses it if it was something else.
            fvf |= decl[i].Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4
                                                      : D3DFVF_LASTBETA_D3DCOLOR;
            ++betas;
            ++i;
        }
        if (w && betas == 0)
            fvf |= D3DFVF_XYZW;
        else if (betas > 5)
            return D3DERR_INVALIDCALL;
        else
            fvf |= betas ? D3DFVF_XYZRHW + 2 * betas : D3DFVF_XYZ;
    }
    if (at(D3DDECLUSAGE_NORMAL, 0)) {
        fvf |= D3DFVF_NORMAL;
        ++i;
    }
    if (at(D3DDECLUSAGE_PSIZE, 0)) {
        fvf |= D3DFVF_PSIZE;
        ++i;
    }
    if (at(D3DDECLUSAGE_COLOR, 0)) {
        fvf |= D3DFVF_DIFFUSE;
        ++i;
    }
    if (at(D3DDECLUSAGE_COLOR, 1)) {
        fvf |= D3DFVF_SPECULAR;
        ++i;
    }
    DWORD sets = 0;
    // Sets must be numbered 0, 1, 2 without a gap. A skipped number ends the loop and leaves an
    // element over, which is refused below.
    while (sets < 8 && at(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(sets))) {
        static constexpr DWORD kCode[] = {3, 0, 1, 2}; // FLOAT1..FLOAT4
        // Must come before the lookup, since kCode has entries only for FLOAT1 to FLOAT4. That
        // table is the inverse of kTexType.
        if (decl[i].Type > D3DDECLTYPE_FLOAT4)
            return D3DERR_INVALIDCALL;
        fvf |= kCode[decl[i].Type] << (16 + 2 * sets);
        ++sets;
        ++i;
    }
    fvf |= sets << D3DFVF_TEXCOUNT_SHIFT;
    if (decl[i].Stream != 0xFF)
        return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 check[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, check)))
        return D3DERR_INVALIDCALL;
    // Compares up to and including the end marker. This catches what the walk did not test, such
    // as offsets and methods: a normal at 16 after a FLOAT3 position fails because the rebuilt one
    // is at 12.
    for (UINT k = 0; k <= i; ++k)
        if (std::memcmp(&check[k], &decl[k], sizeof check[k]) != 0)
            return D3DERR_INVALIDCALL;
    *fvfOut = fvf;
    return D3D_OK;
}

// Returns 0 for a code that has no declaration.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
        return 0;
    return D3DXGetDeclVertexSize(decl, 0);
}

// Takes the furthest end of any element in the stream, so order does not matter and gaps count. A
// FLOAT3 at 0 and a FLOAT2 at 16 give 24, not 20. A null declaration or an unused stream gives 0.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream) {
    UINT size = 0;
    for (UINT i = 0; decl && decl[i].Stream != 0xFF && i < MAXD3DDECLLENGTH; ++i)
        if (decl[i].Stream == stream)
            size = std::max<UINT>(size, decl[i].Offset + TypeSize(decl[i].Type));
    return size;
}

// Counts the elements without the end marker, so an array meant to hold a copy needs one more
// entry. A null declaration counts as 0.
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* decl) {
    UINT n = 0;
    while (decl && decl[n].Stream != 0xFF && n < MAXD3DDECLLENGTH)
        ++n;
    return n;
}
