// Draw calls: each is checked against the vertex input (declaration or vertex
// format), the bound streams and index buffer, so that no back end ever reads
// past a buffer's end; accepted draws are recorded and handed to the back end.
#include "Direct3D/D3D9Core.h"

#include <algorithm>
#include <cstring>

namespace Platform::D3D9 {

namespace {

// Vertices (or indices) a primitive count of a type reads; 0 for a bad type.
UINT ElementCount(D3DPRIMITIVETYPE type, UINT primitives) {
    // Lists spend a fixed number of elements on each primitive, while strips and fans share them:
    // 4 triangles take 12 elements as a list but 6 as a strip or fan. The callers compute this
    // before testing primitiveCount against the adapter's limit, so the result may be used only
    // after that test.
    switch (type) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return 0;
    }
}

struct Element {
    UINT stream, offset, size;
};

} // namespace

// Works out, stream by stream, the last byte a draw could fetch and refuses the draw if the bound
// buffer ends before it. With userData the vertices are program memory of unknown size, so only
// the stride is checked and firstVertex and vertexCount play no part. Otherwise vertexCount must
// be at least 1, because the last vertex is found by subtracting 1.
HRESULT Device::CheckVertexInput(UINT firstVertex, UINT vertexCount, bool userData,
                                 UINT userStride) {
    std::vector<Element> elements;
    // A declaration takes precedence over the vertex format. Its entry with stream 0xFF is the end
    // marker and describes no data.
    if (declaration_) {
        for (const D3DVERTEXELEMENT9& e : declaration_->Elements())
            if (e.Stream != 0xFF)
                elements.push_back({e.Stream, e.Offset, DeclTypeSize(e.Type)});
    } else if (s_.fvf) {
        // A vertex format packs the whole vertex into stream 0, so one element of the full stride
        // stands for all its parts.
        elements.push_back({0, 0, FvfStride(s_.fvf)});
    } else {
        return D3DERR_INVALIDCALL; // no declaration and no vertex format
    }
    UINT instances = 1;
    // Stream 0 holds the instance count in the bits below the flag: 0x40000064 means 100
    // instances.
    if (streams_[0].frequency & D3DSTREAMSOURCE_INDEXEDDATA)
        instances = streams_[0].frequency & ~D3DSTREAMSOURCE_INDEXEDDATA;
    for (UINT s = 0; s < kStreams; ++s) {
        UINT end = 0;
        bool used = false;
        for (const Element& e : elements) {
            if (e.stream == s) {
                used = true;
                // Elements may come in any order, so the furthest end counts: 12 bytes at offset 0
                // and 4 at offset 12 give 16.
                end = std::max(end, e.offset + e.size);
            }
        }
        if (!used)
            continue;
        if (userData) {
            if (s != 0 || end > userStride)
                return D3DERR_INVALIDCALL;
            continue;
        }
        const StreamBinding& binding = streams_[s];
        // A stride of 0 passes, since each vertex then reads the same bytes and the size test
        // below comes down to offset + end.
        if (!binding.buffer || (binding.stride != 0 && end > binding.stride))
            return D3DERR_INVALIDCALL;
        // A per-instance stream advances with the instances, other streams with the vertices. 64
        // bits keep a large firstVertex from wrapping round to a small one.
        unsigned long long last;
        if (binding.frequency & D3DSTREAMSOURCE_INSTANCEDATA)
            last = instances - 1;
        else
            last = static_cast<unsigned long long>(firstVertex) + vertexCount - 1;
        // The last vertex needs only its end bytes, not a full stride: 10 vertices of stride 32
        // with end 20 need 9 * 32 + 20 = 308 bytes.
        unsigned long long needed = binding.offset + last * binding.stride + end;
        if (needed > binding.buffer->Size())
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// Direct3D leaves stream 0 unbound after a draw from program memory.
void Device::UnbindStreamZero() {
    // The stream's frequency stays as set. A later DrawPrimitive that reads stream 0 fails in
    // CheckVertexInput until SetStreamSource binds a buffer again.
    Rebind(streams_[0].buffer, static_cast<VertexBuffer*>(nullptr));
    streams_[0].offset = streams_[0].stride = 0;
}

HRESULT Device::SubmitDraw(const DrawCall& call) {
    // The counters include draws that Dropping() keeps from the back end, and the caller gets
    // D3D_OK either way.
    ++draws_;
    indexedDraws_ += call.indexed ? 1 : 0;
    if (!Dropping())
        backend_->Draw(call);
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    UINT count = ElementCount(type, primitiveCount);
    if (!inScene_ || primitiveCount == 0 || count == 0 ||
        primitiveCount > Adapter().caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CheckVertexInput(startVertex, count, false, 0);
    if (FAILED(hr))
        return hr;
    Record("DrawPrimitive", "%u,%u,%u", static_cast<unsigned>(type), startVertex, primitiveCount);
    DrawCall call{};
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.vertexCount = count;
    call.startVertex = startVertex;
    return SubmitDraw(call);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
    UINT count = ElementCount(type, primitiveCount);
    if (!inScene_ || primitiveCount == 0 || count == 0 || !indices_ ||
        primitiveCount > Adapter().caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    UINT size = indices_->IndexSize();
    UINT available = indices_->Size() / size;
    // Written as a subtraction so that startIndex + count cannot wrap. With 6 indices available
    // and startIndex 3, a count of 3 passes and 4 fails.
    if (startIndex > available || count > available - startIndex)
        return D3DERR_INVALIDCALL;
    // The vertices the indices really reach must lie inside every bound stream.
    auto [smallest, largest] = indices_->IndexRange(startIndex, count);
    // baseVertex is signed and may pull an index below vertex 0, hence the 64-bit sums. With
    // baseVertex 100 and indices 4 to 9, the draw is checked as 6 vertices from 104 on.
    long long low = static_cast<long long>(baseVertex) + smallest;
    long long high = static_cast<long long>(baseVertex) + largest;
    if (low < 0 || high > 0xFFFFFFFFLL)
        return D3DERR_INVALIDCALL;
    HRESULT hr =
        CheckVertexInput(static_cast<UINT>(low), static_cast<UINT>(high - low + 1), false, 0);
    if (FAILED(hr))
        return hr;
    Record("DrawIndexedPrimitive", "%u,%d,%u,%u,%u,%u", static_cast<unsigned>(type), baseVertex,
           minVertex, numVertices, startIndex, primitiveCount);
    DrawCall call{};
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.vertexCount = count;
    call.indexed = true;
    call.baseVertex = baseVertex;
    call.minVertex = minVertex;
    call.numVertices = numVertices;
    call.startIndex = startIndex;
    return SubmitDraw(call);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                UINT stride) {
    UINT count = ElementCount(type, primitiveCount);
    if (!inScene_ || primitiveCount == 0 || count == 0 || !vertices || stride == 0 ||
        primitiveCount > Adapter().caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CheckVertexInput(0, count, true, stride);
    if (FAILED(hr))
        return hr;
    Record("DrawPrimitiveUP", "%u,%u,%u", static_cast<unsigned>(type), primitiveCount, stride);
    DrawCall call{};
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.vertexCount = count;
    call.userVertices = vertices;
    call.userStride = stride;
    SubmitDraw(call);
    UnbindStreamZero();
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertex, UINT numVertices,
                                       UINT primitiveCount, const void* indices,
                                       D3DFORMAT indexFormat, const void* vertices, UINT stride) {
    UINT count = ElementCount(type, primitiveCount);
    if (!inScene_ || primitiveCount == 0 || count == 0 || !indices || !vertices || stride == 0 ||
        numVertices == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
        primitiveCount > Adapter().caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    // Program memory has no size of its own: the declared vertex range bounds it.
    UINT size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    for (UINT i = 0; i < count; ++i) {
        UINT index = IndexAt(static_cast<const BYTE*>(indices), i, size);
        // The order matters: index - minVertex is taken only once index is known not to be
        // smaller. With minVertex 10 and numVertices 4, indices 10 to 13 pass.
        if (index < minVertex || index - minVertex >= numVertices)
            return D3DERR_INVALIDCALL;
    }
    HRESULT hr = CheckVertexInput(minVertex, numVertices, true, stride);
    if (FAILED(hr))
        return hr;
    Record("DrawIndexedPrimitiveUP", "%u,%u,%u,%u,%u,%u", static_cast<unsigned>(type), minVertex,
           numVertices, primitiveCount, static_cast<unsigned>(indexFormat), stride);
    DrawCall call{};
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.vertexCount = count;
    call.indexed = true;
    call.minVertex = minVertex;
    call.numVertices = numVertices;
    call.userVertices = vertices;
    call.userStride = stride;
    call.userIndices = indices;
    call.userIndexFormat = indexFormat;
    SubmitDraw(call);
    UnbindStreamZero();
    // The index binding is dropped as well, so a following DrawIndexedPrimitive fails until
    // SetIndices is called.
    Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
    return D3D_OK;
}

} // namespace Platform::D3D9
