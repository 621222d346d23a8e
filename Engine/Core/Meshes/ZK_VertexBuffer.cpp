// ZKVertexBuffer: creating, optimising, drawing and destroying the geometry
// of one material buffer.
#include "Core/Meshes/ZK_VertexBuffer.h"

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

ZKVertexBuffer::~ZKVertexBuffer() {
    ZK.FreeVertexBuffer(VertexBuffer);
    ZK.FreeIndexBuffer(IndexBuffer);
    VertexBuffer = nullptr;
    IndexBuffer = nullptr;
    ZK.free(Indices);
    ZK.free(VertexMap);
    Indices = nullptr;
    VertexMap = nullptr;
    if (MatrixPalette) {
        ZK.free(MatrixPalette->Bones);
        ZK.free(MatrixPalette);
        MatrixPalette = nullptr;
    }
}

bool ZKVertexBuffer::CreateBuffer(long format, long stride, long vertexCount, long indexCount,
                                  long software, ZKVertexShader*) {
    Software = std::int32_t(software);
    IndexBits = ZK.Settings.Index32 ? 32 : 16;
    VertexBuffer = ZK.MakeVertexBuffer(format, stride, vertexCount, software);
    IndexBuffer = ZK.MakeIndexBuffer(indexCount, software);
    return VertexBuffer && IndexBuffer;
}

IDirect3DVertexBuffer9* ZKVertexBuffer::GetVertexBuffer() {
    return VertexBuffer;
}

IDirect3DIndexBuffer9* ZKVertexBuffer::GetIndexBuffer() {
    return IndexBuffer;
}

void ZKVertexBuffer::Optimize() {}

void ZKVertexBuffer::Render() {
    if (VertexBuffer && ZK.Device) {
        ZK.Device->SetIndices(IndexBuffer);
        ZK.Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(NumVertices), 0,
                                        UINT(NumIndices / 3));
    }
    ++ZK.NumDrawCalls;
}

} // namespace Zelkor
