// ZKVertexBuffer: creating, optimising, drawing and destroying the geometry
// of one material buffer.
#include "Core/Meshes/ZK_VertexBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

// Releases whichever form of storage CreateBuffer made, the mesh or the plain buffers, along with
// the index copy, the vertex map and the palette.
ZKVertexBuffer::~ZKVertexBuffer() {
    if (Mesh)
        Mesh->Release();
    Mesh = nullptr;
    ZK.FreeVertexBuffer(VertexBuffer);
    ZK.FreeIndexBuffer(IndexBuffer);
    VertexBuffer = nullptr;
    IndexBuffer = nullptr;
    ZK.free(Indices);
    ZK.free(VertexMap);
    Indices = nullptr;
    VertexMap = nullptr;
    // Bones is reached through the palette, so it has to be freed before the palette itself.
    if (MatrixPalette) {
        ZK.free(MatrixPalette->Bones);
        ZK.free(MatrixPalette);
        MatrixPalette = nullptr;
    }
}

// Ends with either Mesh set or the two plain buffers set, and the other methods choose their path
// by testing Mesh. On false, one plain buffer may still exist; it stays in its member for the
// destructor. NumVertices and NumIndices are not stored here, though Render and Optimize read
// them.
bool ZKVertexBuffer::CreateBuffer(long format, long stride, long vertexCount, long indexCount,
                                  long software, ZKVertexShader* shader) {
    D3DVERTEXELEMENT9 parsed[MAX_FVF_DECL_SIZE];
    const D3DVERTEXELEMENT9* declaration = nullptr;
    if (shader) {
        if (shader->DeclarationText && shader->DeclarationText[0]) {
            ZK.ParseVertexDecl(shader->DeclarationText, parsed, int(MAX_FVF_DECL_SIZE));
            declaration = parsed;
        } else {
            declaration = ZK.GetVertexShaderDecl(shader->VertexFormat);
        }
    }
    Software = std::int32_t(software);
    IndexBits = ZK.Settings.Index32 ? 32 : 16;
    // Bit 0 of format selects creation from a vertex declaration instead of an FVF code, so with
    // that bit set and no declaration the mesh path is ruled out.
    const bool mesh = ZK.Settings.UseMeshObjects && !((format & 1) && !declaration);
    if (mesh && ZK.Device && vertexCount > 0 && indexCount >= 3) {
        DWORD options = D3DXMESH_MANAGED;
        if (ZK.Settings.Index32)
            options |= D3DXMESH_32BIT;
        if (ZK.Settings.WriteOnlyBuffers)
            options |= D3DXMESH_VB_WRITEONLY;
        if (ZK.Caps.NPatches && ZK.Settings.NPatches)
            options |= D3DXMESH_NPATCHES;
        // Software processing is needed when the device lacks hardware transform, whatever the
        // caller asked for.
        if (!ZK.Caps.HardwareTnL || software)
            options |= D3DXMESH_SOFTWAREPROCESSING;
        // Whole triangles count: 10 indices make 3 faces. The test for at least 3 indices above
        // keeps this from being zero.
        const DWORD faces = DWORD(indexCount / 3);
        if (format & 1)
            D3DXCreateMesh(faces, DWORD(vertexCount), options, declaration, ZK.Device, &Mesh);
        else
            D3DXCreateMeshFVF(faces, DWORD(vertexCount), options, DWORD(format), ZK.Device, &Mesh);
        // Success is judged by the pointer, not by the result code of the create call.
        if (Mesh) {
            DWORD* attributes = nullptr;
            if (SUCCEEDED(Mesh->LockAttributeBuffer(0, &attributes)) && attributes) {
                // Every face is put in attribute group 0, because Render draws subset 0 and would
                // leave out faces of any other group.
                std::memset(attributes, 0, faces * sizeof(DWORD));
                Mesh->UnlockAttributeBuffer();
            }
            return true;
        }
        // A mesh the device cannot make: plain buffers hold the geometry instead.
    }
    VertexBuffer = ZK.MakeVertexBuffer(format, stride, vertexCount, software);
    IndexBuffer = ZK.MakeIndexBuffer(indexCount, software);
    return VertexBuffer && IndexBuffer;
}

// The mesh's buffers are lent: the reference the query adds is given back.
IDirect3DVertexBuffer9* ZKVertexBuffer::GetVertexBuffer() {
    if (!Mesh)
        return VertexBuffer;
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(Mesh->GetVertexBuffer(&buffer)) || !buffer)
        return nullptr;
    // The mesh still holds its own reference, so the pointer stays valid as long as the mesh does.
    // Callers must not release it or keep it beyond that.
    buffer->Release();
    return buffer;
}

IDirect3DIndexBuffer9* ZKVertexBuffer::GetIndexBuffer() {
    if (!Mesh)
        return IndexBuffer;
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (FAILED(Mesh->GetIndexBuffer(&buffer)) || !buffer)
        return nullptr;
    buffer->Release();
    return buffer;
}

// Reorders the mesh's faces for the vertex cache, then refreshes the Indices copy to match. Plain
// buffers are left as they are.
void ZKVertexBuffer::Optimize() {
    if (!Mesh)
        return;
    const DWORD faces = Mesh->GetNumFaces();
    // Three entries per face, one for the neighbour across each edge.
    auto* adjacency = static_cast<DWORD*>(std::calloc(std::size_t(faces) * 3, sizeof(DWORD)));
    if (!adjacency)
        return;
    // Neighbours share vertex indices, not merely positions: the copied
    // vertices of a seam keep its two sides apart. With write-only buffers
    // the optimisation goes without neighbours.
    const DWORD* given = nullptr;
    if (!ZK.Settings.WriteOnlyBuffers &&
        SUCCEEDED(Mesh->ConvertPointRepsToAdjacency(nullptr, adjacency)))
        given = adjacency;
    Mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, given, nullptr, nullptr, nullptr);
    std::free(adjacency);

    // Indices was filled before the reordering, so without this copy it would list the triangles
    // in their old order.
    if (!Indices || NumIndices <= 0)
        return;
    const DWORD available = faces * 3;
    // The smaller count keeps the copy within both arrays: with 100 faces, 300 indices are
    // available, and a NumIndices of 299 copies 299.
    const DWORD count = std::min(DWORD(NumIndices), available);
    void* data = nullptr;
    if (FAILED(Mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)) || !data)
        return;
    // The mesh's own options tell the width of its indices. Indices has 16-bit elements, so 32-bit
    // ones are converted one by one; a raw copy would spread each over two entries.
    if (Mesh->GetOptions() & D3DXMESH_32BIT) {
        const auto* wide = static_cast<const std::uint32_t*>(data);
        for (DWORD i = 0; i < count; ++i)
            Indices[i] = std::uint16_t(wide[i]);
    } else {
        std::memcpy(Indices, data, count * sizeof(std::uint16_t));
    }
    Mesh->UnlockIndexBuffer();
}

// A mesh binds its own streams in DrawSubset. The plain path sets the index buffer but no stream
// source, so the vertex stream must be bound before the call.
void ZKVertexBuffer::Render() {
    if (Mesh) {
        Mesh->DrawSubset(0);
    } else if (VertexBuffer && ZK.Device) {
        ZK.Device->SetIndices(IndexBuffer);
        // The last argument counts triangles, not indices: 36 indices draw 12.
        ZK.Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(NumVertices), 0,
                                        UINT(NumIndices / 3));
    }
    ++ZK.NumDrawCalls;
}

} // namespace Zelkor
