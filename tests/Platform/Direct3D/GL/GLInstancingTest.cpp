// Hardware instancing on the OpenGL back end: stream 0's indexed-data count
// repeats an indexed draw, stream 1's instance data (an offset and a colour
// per instance) advances once per instance, read by an assembled vertex
// shader through a two-stream declaration.
#include "D3DX/Shader/D3DX9Shader.h"
#include "GLFixture.h"

namespace GLInstancingTestFile {

namespace {

using namespace GLTesting;

// Draws one small quad several times with a single indexed call and checks where each copy lands
// and in which colour. SetUp assembles the vertex shader, builds the declaration that joins the
// two streams and fills the buffers once the base fixture has a device. Draw binds all of it, sets
// the stream frequencies for the wanted number of instances and puts them back afterwards.
// TearDown unbinds and releases these objects before the base fixture gives up the device.
struct Corner {
    float x, y, z;
};
// The layout must match the stream 1 elements of the declaration: the offset at byte 0 and the
// colour at byte 8, 12 bytes in all.
struct Instance {
    float dx, dy;
    D3DCOLOR color;
};

// Position moved by the instance's offset, coloured by the instance.
constexpr char kVs[] = "vs_2_0\ndcl_position v0\ndcl_texcoord1 v1\ndcl_color v2\n"
                       "mov r0, v0\nadd r0.xy, v0, v1\nmov oPos, r0\nmov oD0, v2\n";

class GLInstancingTest : public GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        // The length leaves out the string's terminating zero.
        ASSERT_EQ(D3DXAssembleShader(kVs, sizeof kVs - 1, nullptr, nullptr, 0, &code, &errors),
                  D3D_OK);
        ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                             &shader),
                  D3D_OK);
        code->Release();
        // Elements reach the shader's inputs by usage and index, not by order: TEXCOORD 1 feeds
        // dcl_texcoord1 in v1, and COLOR 0 feeds dcl_color in v2.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
            {1, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        // A small quad at the centre of clip space, 8 pixels wide.
        const Corner corners[4] = {{-0.125f, 0.125f, 0.5f},
                                   {0.125f, 0.125f, 0.5f},
                                   {-0.125f, -0.125f, 0.5f},
                                   {0.125f, -0.125f, 0.5f}};
        const WORD indices[6] = {0, 1, 2, 2, 1, 3};
        // Clip x maps to pixel (x + 1) * 32, so the offsets -0.5, 0 and 0.5 centre the copies at
        // 16, 32 and 48. The quad's 0.125 is 4 pixels to each side.
        const Instance instances[3] = {
            {-0.5f, 0, 0xFFFF0000}, {0, 0, 0xFF00FF00}, {0.5f, 0, 0xFF0000FF}};
        Fill(&quad, corners, sizeof corners);
        Fill(&perInstance, instances, sizeof instances);
        ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                            &indexBuffer, nullptr),
                  D3D_OK);
        void* locked = nullptr;
        ASSERT_EQ(indexBuffer->Lock(0, 0, &locked, 0), D3D_OK);
        std::memcpy(locked, indices, sizeof indices);
        indexBuffer->Unlock();
    }
    void TearDown() override {
        // The device is null when the base SetUp was skipped or failed early. Unbinding first
        // leaves the device holding none of the objects released below.
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetStreamSource(1, nullptr, 0, 0);
            device->SetIndices(nullptr);
        }
        for (IUnknown* object :
             std::initializer_list<IUnknown*>{shader, declaration, quad, perInstance, indexBuffer})
            if (object)
                object->Release();
        // Must come last, because the base releases the device and expects its reference count to
        // reach 0.
        GLPixelTest::TearDown();
    }
    void Fill(IDirect3DVertexBuffer9** buffer, const void* data, UINT size) {
        ASSERT_EQ(device->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, buffer, nullptr), D3D_OK);
        void* locked = nullptr;
        // An offset and size of 0 lock the whole buffer, which was created with exactly the size
        // copied in.
        ASSERT_EQ((*buffer)->Lock(0, 0, &locked, 0), D3D_OK);
        std::memcpy(locked, data, size);
        (*buffer)->Unlock();
    }
    void Draw(UINT instances) {
        Clear(0x00000000);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetVertexShader(shader);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, quad, 0, sizeof(Corner));
        // The low bits of stream 0's frequency hold the number of instances; the 1 on stream 1
        // means one step of its data per instance.
        device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | instances);
        device->SetStreamSource(1, perInstance, 0, sizeof(Instance));
        device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
        device->SetIndices(indexBuffer);
        // The counts describe one instance, 4 vertices and 2 triangles; the stream frequency
        // multiplies them, so Draw(3) gives 6 triangles.
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        // Frequencies are device state, so left as they were they would still apply to later
        // draws.
        device->SetStreamSourceFreq(0, 1);
        device->SetStreamSourceFreq(1, 1);
    }

    IDirect3DVertexShader9* shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* quad = nullptr;
    IDirect3DVertexBuffer9* perInstance = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
};

TEST_F(GLInstancingTest, OneIndexedDrawShowsEveryInstanceInItsPlaceAndColour) {
    Draw(3);
    EXPECT_TRUE(Near(Pixel(16, 32), 0xFF0000)) << std::hex << Pixel(16, 32);
    EXPECT_TRUE(Near(Pixel(32, 32), 0x00FF00)) << std::hex << Pixel(32, 32);
    EXPECT_TRUE(Near(Pixel(48, 32), 0x0000FF)) << std::hex << Pixel(48, 32);
    // Between the instances and above them: nothing.
    EXPECT_EQ(Pixel(24, 32), 0u);
    // The copies span rows 28 to 35, so row 20 is clear of them, as column 24 is of the gap from
    // 20 to 28.
    EXPECT_EQ(Pixel(32, 20), 0u);
    // A count of 1 draws the first instance alone; the stream of instance data
    // does not advance per vertex.
    Draw(1);
    EXPECT_TRUE(Near(Pixel(16, 32), 0xFF0000)) << std::hex << Pixel(16, 32);
    EXPECT_EQ(Pixel(32, 32), 0u);
    EXPECT_EQ(Pixel(48, 32), 0u);
}

} // namespace

} // namespace GLInstancingTestFile
