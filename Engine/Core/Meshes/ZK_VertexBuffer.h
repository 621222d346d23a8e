// ZKVertexBuffer: the geometry of one material buffer of a converted segment,
// either a D3DX mesh or a plain vertex and index buffer, with the records of
// the segment buffers that chain them (ZK_SEGMENTBUFFER, ZK_MATERIALBUFFER)
// and the bone palette of skinned buffers (ZK_MATRIXPALETTE).
// ZKEngine::DrawSegmentBuffer binds and draws them.
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

struct ID3DXMesh;

namespace Zelkor {

class ZKMaterial;
class ZKVertexShader;

struct ZK_MATRIXPALETTE {
    std::int32_t* Bones; // bone numbers in slot order
    std::int32_t NumBones;
    std::int32_t FirstRegister; // first vertex-shader constant register
};

class ZKVertexBuffer {
public:
    ZKVertexBuffer() = default;
    ~ZKVertexBuffer();
    ZKVertexBuffer(const ZKVertexBuffer&) = delete;
    ZKVertexBuffer& operator=(const ZKVertexBuffer&) = delete;

    // Returns whether the geometry exists afterwards.
    bool CreateBuffer(long format, long stride, long vertexCount, long indexCount, long software,
                      ZKVertexShader* shader);
    IDirect3DVertexBuffer9* GetVertexBuffer();
    IDirect3DIndexBuffer9* GetIndexBuffer();
    void Optimize();
    void Render();

    std::int32_t Tag = 0;
    std::int32_t Software = 0;
    std::int32_t VertexFormat = 0; // bit 0: the layout comes from a declaration
    IDirect3DIndexBuffer9* IndexBuffer = nullptr;
    std::uint16_t* Indices = nullptr; // system-memory copy, 16 bits each
    std::int32_t IndexBits = 16;
    ZK_MATRIXPALETTE* MatrixPalette = nullptr;
    ID3DXMesh* Mesh = nullptr;
    ZKVertexBuffer* Next = nullptr;
    std::int32_t NumIndices = 0;
    std::int32_t NumVertices = 0;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DVertexBuffer9* SecondStream = nullptr; // not owned
    std::int32_t* VertexMap = nullptr;
    std::int32_t Stride = 0;
};

struct ZK_MATERIALBUFFER {
    ZKMaterial* Material;
    ZKVertexBuffer* Buffers; // chained through Next, in creation order
};

struct ZK_SEGMENTBUFFER {
    std::int32_t NumMaterialBuffers;
    ZK_MATERIALBUFFER* MaterialBuffers;
    std::int32_t TotalVertices; // vertices written into the segment's buffers so far
    std::int32_t TotalFaces;
};

} // namespace Zelkor
