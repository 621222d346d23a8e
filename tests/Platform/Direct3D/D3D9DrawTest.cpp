// Draw calls on the recording back end: checked against the vertex input, the
// bound streams and index buffer, refused outside a scene, and recorded.
#include "D3D9Fixture.h"

using namespace D3D9Testing;
namespace D3D9 = Platform::D3D9;

namespace {

// The fixture gives each test an open scene, a buffer of ten 12-byte vertices and a buffer of six
// 16-bit indices, and leaves binding them to the test. The tests then move a draw's start, count,
// offset or base to the last value that fits and one step beyond, expecting D3D_OK and
// D3DERR_INVALIDCALL. Most limits follow from the ten vertices, numbered 0 to 9, so changing the
// buffer sizes changes the expected results throughout.
class DrawTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(device->CreateVertexBuffer(12 * 10, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr),
                  D3D_OK);
        ASSERT_EQ(
            device->CreateIndexBuffer(2 * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
            D3D_OK);
        // Two triangles; the second reaches vertex 9, the last one, so that any positive base
        // vertex pushes it past the end.
        WriteIndices({0, 1, 2, 2, 1, 9});
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    // The buffers go before the base TearDown, which expects the device's last Release to return
    // 0; an object still held would keep the device referenced.
    void TearDown() override {
        device->EndScene();
        vb->Release();
        ib->Release();
        DeviceTest::TearDown();
    }
    // Overwrites the index buffer from its start. The list may hold at most six entries, since the
    // copy does not check it against the buffer's size.
    void WriteIndices(std::initializer_list<WORD> indices) {
        void* data = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        std::copy(indices.begin(), indices.end(), static_cast<WORD*>(data));
        ib->Unlock();
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
};

TEST_F(DrawTest, DrawPrimitiveStaysInsideTheStream) {
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL)
        << "no stream bound";
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL)
        << "no declaration, no FVF";
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3D_OK); // vertices 0..8
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 3), D3D_OK); // 1..9: the last one
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 3), D3DERR_INVALIDCALL); // 2..10
    // A strip of n triangles reads n + 2 vertices: 8 need all ten, 9 would need eleven.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 8), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 9), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 0), D3DERR_INVALIDCALL);
    // The primitive types end at 6, the triangle fan.
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), 0, 1), D3DERR_INVALIDCALL);
    // In 32 bits the start plus the count wraps round to 0x10, so the check must not trust a plain
    // sum.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0xFFFFFFF0u, 0x20), D3DERR_INVALIDCALL);
    // An offset moves the window over the buffer.
    ASSERT_EQ(device->SetStreamSource(0, vb, 24, 12), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 8), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 9), D3DERR_INVALIDCALL);
    // A vertex format wider than the stride does not fit.
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
    // Position and normal take 24 bytes, twice the stride bound above.
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, DeclarationsNeedEveryStreamTheyName) {
    D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                    D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL)
        << "stream 1 unbound";
    IDirect3DVertexBuffer9* uv = nullptr;
    // Three 8-byte texture coordinates, fewer than the ten positions in stream 0, so stream 1 sets
    // the limit.
    ASSERT_EQ(device->CreateVertexBuffer(8 * 3, 0, 0, D3DPOOL_DEFAULT, &uv, nullptr), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(1, uv, 0, 8), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL)
        << "stream 1 holds 3 vertices";
    // Instanced: stream 1 is read once per instance.
    ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3), D3D_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3D_OK);
    ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    // A fourth instance would read element 3 of stream 1, which does not exist.
    ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 4), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    // Back to plain, non-instanced streams, and stream 1 is unbound so that the Release below is
    // what frees uv.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSource(1, nullptr, 0, 0);
    uv->Release();
    decl->Release();
}

TEST_F(DrawTest, IndexedDrawsCheckTheIndicesTheyRead) {
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 0, 1), D3DERR_INVALIDCALL)
        << "no indices";
    ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 0, 2),
              D3D_OK); // index 9: the last vertex
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 10, 0, 2), D3DERR_INVALIDCALL)
        << "9 + 1 is past the end";
    // The base is added to each index: 7 + 0 to 7 + 2 gives vertices 7 to 9.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 7, 0, 3, 0, 1),
              D3D_OK); // vertices 7..9
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "vertex -1";
    // Two triangles from index 3 need indices 3 to 8, and the buffer ends at 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 3, 2), D3DERR_INVALIDCALL)
        << "past the index buffer";
    // Adding three indices to this start wraps to 2 in 32 bits, which must not pass as a valid
    // end.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 0xFFFFFFFFu, 1),
              D3DERR_INVALIDCALL);
    // The buffer passed before this rewrite, so the draws must look at its present contents. Only
    // the second triangle reads 60000; the one-triangle draw stops before it and is accepted.
    WriteIndices({0, 1, 2, 2, 1, 60000});
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 0, 1), D3D_OK);
}

TEST_F(DrawTest, DrawsFromProgramMemoryUnbindStreamZero) {
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
    ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 12), D3D_OK);
    // The outputs start with non-empty values so that a getter that wrote nothing would fail the
    // checks.
    IDirect3DVertexBuffer9* bound = vb;
    UINT offset = 1, stride = 1;
    device->GetStreamSource(0, &bound, &offset, &stride);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 8), D3DERR_INVALIDCALL)
        << "stride below the FVF";
    const WORD indices[] = {0, 1, 2};
    // The draws below declare three vertices, 0 to 2, so index 5 is outside them.
    const WORD wild[] = {0, 1, 5};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, wild, D3DFMT_INDEX16,
                                             vertices, 12),
              D3DERR_INVALIDCALL)
        << "index outside the declared vertex range";
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16,
                                             vertices, 12),
              D3D_OK);
    IDirect3DIndexBuffer9* boundIndices = ib;
    device->GetIndices(&boundIndices);
    EXPECT_EQ(boundIndices, nullptr);
}

TEST_F(DrawTest, ScenesBracketDrawsAndTheRecorderSeesThem) {
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL) << "already in a scene";
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL)
        << "outside a scene";
    // A refused BeginScene does not nest: one EndScene closed the scene, and a second has nothing
    // to close.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);

    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Four strip triangles from vertex 2 read vertices 2 to 7. The next draw asks for 42 vertices
    // and leaves no entry in the record.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 4);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 40); // refused
    device->SetIndices(ib);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 10, 0, 2);
    // The draw made in this state answers D3D_OK and is still recorded; it is the last entry in
    // the expected list.
    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 4), D3D_OK) << "dropped while lost";
    D3D9::SetDeviceState(D3D9::DeviceState::Ok);
    // Arguments appear as plain numbers, 5 for a triangle strip and 4 for a triangle list, and
    // objects as their ObjectId.
    std::vector<std::string> expected = {
        "BeginScene()",
        "DrawPrimitive(5,2,4)",
        "SetIndices(" + std::to_string(D3D9::ObjectId(ib)) + ")",
        "DrawIndexedPrimitive(4,0,0,10,0,2)",
        "DrawPrimitive(5,2,4)",
    };
    EXPECT_EQ(D3D9::RecordedCallTexts(), expected);
    D3D9::EnableRecorder(false);
}

} // namespace
