// Direct3D buffers, streams and pipeline state; texture filters, anisotropy,
// palette matching and numbered screenshots of the back buffer, on the
// platform's Direct3D 9 with the device's calls read from its recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "Engine/Core/Engine/DeviceFixture.h"
#include "Rendering/Materials/ZK_Material.h"

using namespace Zelkor;
using namespace DeviceTesting;

namespace {

// The description starts zeroed and the result of GetDesc is not checked, so a failed call would
// show up as a size of 0. The buffer must not be null.
D3DVERTEXBUFFER_DESC Describe(IDirect3DVertexBuffer9* buffer) {
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    return desc;
}

class BuffersTest : public DeviceFixture {
protected:
    // The base goes first, since it rebuilds the engine that BringUp then starts in a headless
    // 800x600 window. BringUp also leaves the recorder switched on and empty. If the assertion
    // fails, GoogleTest skips the test body, so the tests can rely on a device.
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_EQ(BringUp(), 1);
    }
};

// While Index32 is 0 the limit lies between 65535 and 65536 vertices. The larger count is refused
// outright, the smaller gives 12 * 65535 = 786420 bytes.
TEST_F(BuffersTest, VertexBufferSizeLimitWithoutThirtyTwoBitIndices) {
    EXPECT_EQ(ZK.MakeVertexBuffer(D3DFVF_XYZ, 12, 65536, 0), nullptr);
    IDirect3DVertexBuffer9* buffer = ZK.MakeVertexBuffer(D3DFVF_XYZ, 12, 65535, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Describe(buffer).Size, 12u * 65535u);
    EXPECT_EQ(Describe(buffer).FVF, static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(Describe(buffer).Pool, D3DPOOL_MANAGED);
    EXPECT_FALSE(Describe(buffer).Usage & D3DUSAGE_SOFTWAREPROCESSING);
    buffer->Release();
    ZK.Settings.Index32 = 1;
    // The same count that was refused above now passes, because Index32 is set. The last argument,
    // now 1, is what adds the software processing usage.
    buffer = ZK.MakeVertexBuffer(D3DFVF_XYZ | 1, 12, 65536, 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Describe(buffer).Size, 12u * 65536u);
    EXPECT_EQ(Describe(buffer).FVF, 0u); // bit 0: described by a declaration
    EXPECT_TRUE(Describe(buffer).Usage & D3DUSAGE_SOFTWAREPROCESSING);
    buffer->Release();
}

TEST_F(BuffersTest, BufferCreationFailureIsReportedThenNull) {
    // More than the device hands out for one managed buffer (1 GB).
    ZK.Settings.Index32 = 1;
    // 20000 * 65536 is 1,310,720,000 bytes, above the 1,073,741,824 of 1 GB. Index32 is set
    // beforehand so that the vertex limit does not return null first; the single fatal report
    // shows that the request got as far as creation.
    EXPECT_EQ(ZK.MakeVertexBuffer(D3DFVF_XYZ, 20000, 65536, 0), nullptr);
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Caption, "MakeVertexBuffer");
}

TEST_F(BuffersTest, PipelineSwitchOnlyOnChange) {
    // 7 is a marker. A real switch sets LastRenderMethod to -1, so a surviving 7 proves that
    // asking for the current pipeline changed nothing.
    ZK.LastRenderMethod = 7;
    ZK.SetD3DPipeline(1); // already hardware
    EXPECT_EQ(ZK.LastRenderMethod, 7);
    ZK.SetD3DPipeline(0);
    EXPECT_EQ(ZK.LastRenderMethod, -1);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_NORMALIZENORMALS], 0u);
    ZK.SetD3DPipeline(1);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(BuffersTest, FixedFunctionMaterialFromTheMaterialsColours) {
    ZKMaterial material;
    // Channels run from 0 to 255 and are divided by 255 on the way to Direct3D: 51 becomes 0.2
    // blue, 102 becomes 0.4 green, 255 becomes 1.0 red and 127.5 becomes an alpha of 0.5.
    material.Color = {51.0f, 102.0f, 255.0f, 127.5f}; // blue, green, red, alpha
    material.Specular = {0.0f, 255.0f, 25.5f, 255.0f};
    material.Power = 8.0f;
    // These are set on the engine's DeviceMaterial, not on the material passed in, to show that
    // SetD3DMaterial sends them on as they stand.
    ZK.DeviceMaterial.Emissive = {0.25f, 0.5f, 0.75f, 1.0f};
    ZK.DeviceMaterial.Ambient.a = 0.5f;
    ZK.SetD3DMaterial(&material);

    D3DMATERIAL9 sent{};
    ASSERT_EQ(ZK.Device->GetMaterial(&sent), D3D_OK);
    EXPECT_FLOAT_EQ(sent.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(sent.Diffuse.g, 0.4f);
    EXPECT_FLOAT_EQ(sent.Diffuse.b, 0.2f);
    EXPECT_FLOAT_EQ(sent.Diffuse.a, 0.5f);
    // Ambient red follows the material's Color, as diffuse red does, while ambient alpha does not.
    EXPECT_FLOAT_EQ(sent.Ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(sent.Ambient.a, 0.5f); // left as it was
    EXPECT_FLOAT_EQ(sent.Specular.r, 0.1f);
    EXPECT_FLOAT_EQ(sent.Specular.g, 1.0f);
    EXPECT_FLOAT_EQ(sent.Emissive.b, 0.75f);
    EXPECT_FLOAT_EQ(sent.Power, 8.0f);
    EXPECT_EQ(ZK.RenderStates[D3DRS_SPECULARENABLE], 1u);

    // The power decides whether highlights are drawn: 8 switched them on above, 0 switches them
    // off.
    material.Power = 0.0f;
    ZK.SetD3DMaterial(&material);
    EXPECT_EQ(ZK.RenderStates[D3DRS_SPECULARENABLE], 0u);
    // Starts at 1 so that the 0 expected below must come from the device, which confirms that the
    // engine's remembered state was really sent.
    DWORD specular = 1;
    ZK.Device->GetRenderState(D3DRS_SPECULARENABLE, &specular);
    EXPECT_EQ(specular, 0u);
}

// One row of the table below: the two arguments of SetVertexProcessing, the capabilities in force,
// and the expected return value and mode.
struct ProcessingCase {
    long shaders, force;
    int hardwareTnL;
    // Uses Direct3D's version encoding, with the major number in the second lowest byte:
    // 0xFFFE0200 is version 2.0 and 0xFFFE0000 is version 0.0.
    DWORD vertexShaderVersion;
    long result;
    int state; // SoftwareVertexProcessing afterwards
};

class ProcessingTest : public BuffersTest, public ::testing::WithParamInterface<ProcessingCase> {};

TEST_P(ProcessingTest, WantedStateAndResult) {
    const ProcessingCase& c = GetParam();
    ZK.Caps.HardwareTnL = c.hardwareTnL;
    ZK.Caps.VertexShaderVersion = static_cast<int>(c.vertexShaderVersion);
    // -1 equals neither mode, so the first call below has to switch in each row, whichever mode it
    // ends in.
    ZK.SoftwareVertexProcessing = -1;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device()->CreateVertexBuffer(24 * 4, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    // Stream 3 with a stride of 24 is what the engine must remember. The recorder is cleared
    // straight afterwards, so the one SetStreamSource call found later can only be the rebinding.
    ZK.SetStreamSource(3, buffer, 24);
    D3D9::ClearRecorder();
    EXPECT_EQ(ZK.SetVertexProcessing(c.shaders, c.force), c.result);
    EXPECT_EQ(ZK.SoftwareVertexProcessing, c.state);
    // A switch rebinds the remembered streams.
    const std::string id = std::to_string(D3D9::ObjectId(buffer));
    EXPECT_EQ(Calls("SetStreamSource("),
              (std::vector<std::string>{"SetStreamSource(3," + id + ",0,24)"}));
    D3D9::ClearRecorder();
    // Repeating the request must cost nothing: the mode already matches, so neither the switch nor
    // the streams are sent again.
    ZK.SetVertexProcessing(c.shaders, c.force);
    EXPECT_EQ(Count("SetStreamSource("), 0);
    EXPECT_EQ(Count("SetSoftwareVertexProcessing("), 0);
    // Unbinds the stream before the test gives up its reference, so that the engine no longer
    // remembers this buffer.
    ZK.SetStreamSource(3, nullptr, 0);
    buffer->Release();
}

// Software mode results from missing hardware transform (second row) or from force (third and
// fifth rows). The result is 0 only in the last row, where shaders are wanted but the version is
// 0.0; the mode is still set to hardware there.
INSTANTIATE_TEST_SUITE_P(Table, ProcessingTest,
                         ::testing::Values(ProcessingCase{0, 0, 1, 0, 1, 0},
                                           ProcessingCase{0, 0, 0, 0, 1, 1},
                                           ProcessingCase{0, 1, 1, 0, 1, 1},
                                           ProcessingCase{1, 0, 1, 0xFFFE0100, 1, 0},
                                           ProcessingCase{1, 1, 1, 0xFFFE0200, 1, 1},
                                           ProcessingCase{1, 0, 1, 0xFFFE0000, 0, 0}));

TEST_F(BuffersTest, BasisVectorsOfAQuadFollowItsTextureAxes) {
    // A quad in the xy plane with u along x and v along y.
    struct Vertex {
        // CreateBasisVectors gets no stride or format, so this layout must agree with the one it
        // works on. In bytes: position at 0, s at 12, the extra DWORD at 24, u and v at 28, t at
        // 36 and sxt at 48, 60 in all.
        float x, y, z, s[3];
        DWORD untouched;
        float u, v, t[3], sxt[3];
    };
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(
        device()->CreateVertexBuffer(4 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &vertices, nullptr),
        D3D_OK);
    ASSERT_EQ(device()->CreateIndexBuffer(6 * sizeof(std::uint16_t), 0, D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, &indices, nullptr),
              D3D_OK);
    Vertex* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, reinterpret_cast<void**>(&data), 0), D3D_OK);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        data[i] = Vertex{};
        data[i].x = corners[i][0];
        data[i].y = corners[i][1];
        data[i].u = corners[i][0];
        data[i].v = corners[i][1];
        data[i].untouched = 0xABCD;
    }
    vertices->Unlock();
    std::uint16_t* order = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, reinterpret_cast<void**>(&order), 0), D3D_OK);
    // Two triangles that share the diagonal from corner 0 to corner 2, so those two corners
    // receive contributions from both.
    const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(quad), std::end(quad), order);
    indices->Unlock();

    ZK.CreateBasisVectors(vertices, indices);
    // Locks again because the pointer from the first lock is not valid after Unlock.
    ASSERT_EQ(vertices->Lock(0, 0, reinterpret_cast<void**>(&data), D3DLOCK_READONLY), D3D_OK);
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = data[i];
        // s must lie along x, t along y and sxt along z, as the cross product of (1,0,0) and
        // (0,1,0) gives (0,0,1). The absolute values leave the sign of each axis open.
        EXPECT_NEAR(std::fabs(v.s[0]), 1.0f, 1e-5f);
        EXPECT_NEAR(v.s[1], 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.t[1]), 1.0f, 1e-5f);
        EXPECT_NEAR(v.t[0], 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.sxt[2]), 1.0f, 1e-5f);
        EXPECT_EQ(v.untouched, 0xABCDu);
    }
    vertices->Unlock();
    // An index beyond the buffer is skipped rather than written through.
    ASSERT_EQ(indices->Lock(10, 2, reinterpret_cast<void**>(&order), 0), D3D_OK);
    *order = 40;
    // Byte offset 10 is the sixth 16-bit index, so the second triangle is now 0, 2, 40 in a buffer
    // of four vertices.
    indices->Unlock();
    ZK.CreateBasisVectors(vertices, indices);
    // Both buffers came back unlocked: one more unlock has nothing to undo.
    EXPECT_EQ(vertices->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(indices->Unlock(), D3DERR_INVALIDCALL);
    vertices->Release();
    indices->Release();
}

// ---- Filters, anisotropy, palette -------------------------------------------------------

TEST_F(BuffersTest, FilterModes) {
    ZK.Caps.BilinearFilter = 1;
    // The mip filter is linear only where the device has it and trilinear was asked for.
    const struct {
        // Mode sets the min filter and mag the magnification filter: mode 3 with mag 0 gives
        // anisotropic and point. Modes 1 and 2 both give a linear min filter.
        long mode, mag;
        BYTE trilinearCaps, trilinearConfig;
        DWORD min, magFilter, mip;
    } cases[] = {{0, 0, 1, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},
                 {1, 1, 1, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
                 {2, 1, 1, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
                 {3, 0, 1, 0, D3DTEXF_ANISOTROPIC, D3DTEXF_POINT, D3DTEXF_POINT},
                 {1, 1, 1, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
                 {1, 1, 0, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT}};
    for (const auto& c : cases) {
        ZK.Caps.TrilinearFilter = c.trilinearCaps;
        ZK.Config.Trilinear = c.trilinearConfig;
        ZK.TexFilterMode(c.mode, c.mag);
        for (DWORD stage = 0; stage < 8; ++stage) {
            EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MINFILTER], c.min) << c.mode;
            EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MAGFILTER], c.magFilter) << c.mode;
            EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MIPFILTER], c.mip)
                << c.mode << " " << int(c.trilinearCaps) << int(c.trilinearConfig);
        }
    }
    // Without bilinear support the call returns without touching a state, whatever mode is asked
    // for.
    ZK.Caps.BilinearFilter = 0;
    D3D9::ClearRecorder();
    ZK.TexFilterMode(1, 1);
    EXPECT_TRUE(StateCalls().empty());
}

TEST_F(BuffersTest, AnisotropyIsLimitedAndTruncated) {
    // The limit is read from the entry of the current driver, so changing it there is enough to
    // imitate a weaker card.
    ZK.Drivers[ZK.CurrentDriver].Caps.MaxAnisotropy = 4;
    EXPECT_FLOAT_EQ(ZK.GetMaxAnisotropy(), 4.0f);
    ZK.SetMaxAnisotropy(16.0f);
    for (DWORD stage = 0; stage < 8; ++stage)
        EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MAXANISOTROPY], 4u);
    // The sampler state is an integer: 2.7 is below the limit of 4 and is cut to 2, not rounded to
    // 3.
    ZK.SetMaxAnisotropy(2.7f);
    EXPECT_EQ(ZK.SamplerStates[7][D3DSAMP_MAXANISOTROPY], 2u);
}

// The white filler is far from the dark colours asked for, so only the entries set by hand
// compete. For 25,25,25 the entries of 30 are 5 away in each channel and the entry of 10 is 15
// away.
TEST(ClosestColorTest, NearestEntryAndFirstOfEqualOnes) {
    color palette[256] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = color{255, 255, 255};
    palette[5] = color{10, 10, 10};
    palette[9] = color{30, 30, 30};
    palette[200] = color{30, 30, 30};
    EXPECT_EQ(ZKEngine::ClosestColor(12, 11, 9, palette), 5);
    EXPECT_EQ(ZKEngine::ClosestColor(25, 25, 25, palette), 9); // 9 and 200 tie
    // 20 and 30 are both 5 away from 25, so the lower index wins: 3 now comes before 9.
    palette[3] = color{20, 20, 20};
    EXPECT_EQ(ZKEngine::ClosestColor(25, 25, 25, palette), 3); // 3 and 9 are equally far
}

// ---- Screenshots --------------------------------------------------------------------------

class ScreenshotTest : public BuffersTest {
protected:
    void SetUp() override {
        BuffersTest::SetUp();
        // The process id keeps parallel runs apart. Leftovers are removed first, because an old
        // file would shift the numbers the tests expect.
        folder =
            std::filesystem::temp_directory_path() / ("orvane-shots-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        prefix = (folder / "shot").string();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        BuffersTest::TearDown();
    }
    // Must build the same name that DumpScreenshot makes from the prefix: number 1 gives
    // shot0001.bmp.
    std::string Name(int number) const {
        char name[32];
        std::snprintf(name, sizeof name, "shot%04d.bmp", number);
        return (folder / name).string();
    }
    std::filesystem::path folder;
    std::string prefix;
};

TEST_F(ScreenshotTest, BackBufferIsWrittenAsBmp) {
    // Paint the back buffer through a lock: a red top-left pixel on blue.
    int pitch = 0;
    auto* bits = static_cast<std::uint8_t*>(ZK.BackBufferRenderTarget.Surface.Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    const int width = 800, height = 600;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Steps by the pitch the lock returned, which may be larger than the 800 * 4 = 3200
            // bytes of visible pixels.
            std::uint8_t* p = bits + y * pitch + x * 4;
            p[0] = 0xFF, p[1] = 0, p[2] = 0, p[3] = 0; // blue (B, G, R, X)
        }
    bits[0] = 0, bits[1] = 0, bits[2] = 0xFF; // top-left red
    ZK.BackBufferRenderTarget.Surface.Unlock();

    ZK.DumpScreenshot(prefix.c_str());
    std::ifstream file(Name(1), std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(file), {}};
    // 2400 bytes is already a multiple of four, so BMP adds no padding to the rows. With 54 bytes
    // of headers the file has 54 + 2400 * 600 = 1,440,054 bytes.
    const std::uint32_t rowSize = width * 3;
    ASSERT_EQ(data.size(), 54u + rowSize * height);
    EXPECT_EQ(data[0], 'B');
    EXPECT_EQ(data[1], 'M');
    // Joins the two low bytes of a little-endian field: 800 is stored as 0x20, 0x03.
    EXPECT_EQ(data[18] | data[19] << 8, width);
    EXPECT_EQ(data[22] | data[23] << 8, height);
    EXPECT_EQ(data[28], 24);
    // Rows are bottom-up: the top-left pixel starts the last row.
    const std::size_t topLeft = 54 + static_cast<std::size_t>(rowSize) * (height - 1);
    // The offset is 54 + 2400 * 599 = 1,437,654. Blue 0 and red 0xFF there show that the row order
    // is flipped and the B, G, R order is kept.
    EXPECT_EQ(data[topLeft + 0], 0);
    EXPECT_EQ(data[topLeft + 2], 0xFF);
    EXPECT_EQ(data[54 + 0], 0xFF); // bottom-left is blue
    EXPECT_EQ(data[54 + 2], 0);
}

TEST_F(ScreenshotTest, NumberingTakesTheFirstFreeNumber) {
    // The temporary stream closes at the end of the statement, so a one-byte file exists before
    // the dump looks for a free number.
    std::ofstream(Name(1)) << "x";
    std::ofstream(Name(2)) << "x";
    ZK.DumpScreenshot(prefix.c_str());
    EXPECT_TRUE(std::filesystem::exists(Name(3)));
    std::filesystem::remove(Name(1));
    // Number 1 is free again while 2 and 3 are taken, so the gap is filled instead of counting on
    // to 4. A size above 54 bytes shows that pixels follow the headers.
    ZK.DumpScreenshot(prefix.c_str());
    EXPECT_GT(std::filesystem::file_size(Name(1)), 54u);
}

} // namespace
