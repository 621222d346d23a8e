// Render styles: the chunk file (golden bytes, round trip, refused files), the
// engine's three built-in styles, and activation through the state caches on
// the recording device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_RenderStyle.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace RenderStyleTestFile {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// One reported error, held as copies so that it outlives the pointers passed to the handler.
struct FatalCall {
    std::string Text, Caption;
};
// At namespace scope because the handler is a plain function with no context argument. It is
// shared by the tests, so each one has to start by clearing it.
std::vector<FatalCall> g_fatal;
// Null is turned into an empty string, since building a std::string from a null pointer is
// undefined.
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back({text ? text : "", caption ? caption : ""});
}

using Bytes = std::vector<std::uint8_t>;

// Low byte first, and anything above the lowest 16 bits is dropped. Put32 relies on that when it
// passes the whole value for its low half.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}
// A chunk: id, length with the header, then the payload values as 32 bits each.
Bytes Chunk(std::uint16_t id, const std::vector<std::uint32_t>& values) {
    Bytes out;
    Put16(out, id);
    // The length counts the 6 header bytes as well: seven values give 6 + 28 = 34, stored as 22 00
    // 00 00.
    Put32(out, static_cast<std::uint32_t>(6 + values.size() * 4));
    for (std::uint32_t v : values)
        Put32(out, v);
    return out;
}
// Text is stored as bytes, not as 32-bit values, and its terminating zero counts towards the
// length: "Glow" gives 6 + 4 + 1 = 11.
Bytes NameChunk(const std::string& name) {
    Bytes out;
    Put16(out, 0x5000);
    Put32(out, static_cast<std::uint32_t>(6 + name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
// Writes one stage's values out several times, for chunks that hold a block per stage.
std::vector<std::uint32_t> Repeat(std::vector<std::uint32_t> block, int times) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

class RenderStyleFileTest : public ::testing::Test {
protected:
    // The handler records errors instead of letting them take the engine's own path, so a refused
    // file can be checked by its message.
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    // RecordFatal must not stay registered for tests outside this fixture.
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    TempFolder folder;
};

TEST_F(RenderStyleFileTest, SavingAFreshStyleGivesTheGoldenBytes) {
    ZKRenderStyle style;
    style.SetName("Glow");
    style.Save("glow.rst");
    // The name chunk is spelled out byte by byte so that it does not lean on the helpers. The
    // chunk sizes are 11 + 34 + 18 + 50 + 262 + 134 = 509.
    const Bytes golden = Join({
        {0x00, 0x50, 0x0B, 0x00, 0x00, 0x00, 'G', 'l', 'o', 'w', 0x00},
        Chunk(0x5100, {1, 0, 0, 0, 0, 0, 0}),
        Chunk(0x5200, {0, 0, 0}),
        Chunk(0x5300, {2, 2, 2, 4, 4, 0, 0, 0, 0, 0, 1}),
        Chunk(0x5400, Repeat({2, 2, 0, 0, 0, 0, 0, 0}, 8)),
        Chunk(0x5500, Repeat({1, 1, 1, 0}, 8)),
    });
    ASSERT_EQ(golden.size(), 509u);
    EXPECT_EQ(TempFolder::Read("glow.rst"), golden);
    // The chunk headers as stored, checked byte by byte once.
    const Bytes file = TempFolder::Read("glow.rst");
    // An assertion, because the ranges below would run past the end of a shorter file.
    ASSERT_EQ(file.size(), 509u);
    // The switches chunk follows the 11 bytes of the name; its length 0x22 is 34. The stage chunk
    // starts at 11 + 34 + 18 + 50 = 113 with length 0x0106, or 6 + 8 x 32 = 262.
    EXPECT_EQ(Bytes(file.begin() + 11, file.begin() + 17),
              (Bytes{0x00, 0x51, 0x22, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(file.begin() + 113, file.begin() + 119),
              (Bytes{0x00, 0x54, 0x06, 0x01, 0x00, 0x00}));
}

TEST_F(RenderStyleFileTest, ASavedStyleLoadsBackWhole) {
    ZKRenderStyle saved;
    saved.SetName("Round trip");
    saved.ZWriteEnable = 1;
    saved.SpecularEnable = 1;
    // The top bit is set, so the signed field holds a negative number. It has to come back with
    // the same bits.
    saved.TextureFactor = static_cast<std::int32_t>(0x80FF4020u);
    saved.BlendOp = 3;
    saved.ColorWriteEnable = 7;
    // Values in the last stage and in middle ones show that each block returns to its own index. A
    // shift by one stage would be noticed.
    saved.Stages[7].TexCoordIndex = 0x10007;
    saved.Stages[3].AlphaArg2 = 5;
    saved.Samplers[6].BorderColor = -1;
    std::filesystem::create_directory("styles");
    saved.Save("styles\\Trip.rst"); // data paths use backslashes
    ZKRenderStyle loaded;
    // The case differs from the name used for saving, so the lookup must ignore it.
    ASSERT_TRUE(loaded.Load("styles\\TRIP.RST"));
    // Comparing the written chunks covers every stored field at once. The direct checks after it
    // are still needed, because a field left out of both outputs would compare equal.
    EXPECT_EQ(loaded.WriteChunks(), saved.WriteChunks());
    EXPECT_STREQ(loaded.Name, "Round trip");
    EXPECT_EQ(loaded.Samplers[6].BorderColor, -1);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(RenderStyleFileTest, ChunksMayComeInAnyOrderAndOnlyTheirFieldsChange) {
    ZKRenderStyle style;
    style.SetName("Kept");
    style.AlphaRef = 77;
    // The file has no name, switch, value or stage chunk, so those fields must keep what they held
    // before the load, whether set here or by default.
    const Bytes file = Join({
        Chunk(0x7777, {9, 9}), // not a style chunk: skipped
        Chunk(0x5300, {1, 5, 6, 8, 7, 1, 2, 1, 2, 15, 2}),
    });
    TempFolder::Write("modes.rst", file);
    ASSERT_TRUE(style.Load("modes.rst"));
    EXPECT_STREQ(style.Name, "Kept");
    EXPECT_EQ(style.AlphaRef, 77);
    EXPECT_EQ(style.ZEnable, 1);
    // The eleven values land in the order they are stored, starting with the shade mode and ending
    // with the blend operation.
    EXPECT_EQ(style.ShadeMode, 1);
    EXPECT_EQ(style.SrcBlend, 5);
    EXPECT_EQ(style.DestBlend, 6);
    EXPECT_EQ(style.ZFunc, 8);
    EXPECT_EQ(style.AlphaFunc, 7);
    EXPECT_EQ(style.DiffuseMaterialSource, 1);
    EXPECT_EQ(style.EmissiveMaterialSource, 2);
    EXPECT_EQ(style.ColorWriteEnable, 15);
    EXPECT_EQ(style.BlendOp, 2);
    EXPECT_EQ(style.Stages[0].ColorOp, 2);
}

// The chunk itself is well formed with a length of 107, so the long name is shortened and the load
// still succeeds.
TEST_F(RenderStyleFileTest, ALongNameIsCutToSixtyThreeCharacters) {
    const std::string name(100, 'n');
    TempFolder::Write("long.rst", NameChunk(name));
    ZKRenderStyle style;
    ASSERT_TRUE(style.Load("long.rst"));
    EXPECT_EQ(std::string(style.Name), name.substr(0, 63));
}

// A missing or empty file returns false without calling the error handler, unlike the damaged
// files in the next test, which are reported.
TEST_F(RenderStyleFileTest, MissingAndEmptyFilesLoadNothingQuietly) {
    TempFolder::Write("empty.rst", Bytes{});
    ZKRenderStyle style;
    style.SetName("Unchanged");
    EXPECT_FALSE(style.Load("absent.rst"));
    EXPECT_FALSE(style.Load("empty.rst"));
    EXPECT_STREQ(style.Name, "Unchanged");
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(RenderStyleFileTest, CutAndLyingFilesAreRefusedAndChangeNothing) {
    // A valid file to cut from, made by the writer itself so that the last byte belongs to a real
    // chunk.
    const Bytes whole = [] {
        ZKRenderStyle style;
        style.SetName("Whole");
        return style.WriteChunks();
    }();
    Bytes zeroLength = Chunk(0x5100, {});
    // Bytes 2 to 5 of a chunk hold its length, lowest byte first, so these edits change the length
    // and leave the id alone.
    zeroLength[2] = 0; // a length of 0 would meet the same chunk without end
    Bytes pastTheEnd = Chunk(0x5200, {0, 0, 0});
    pastTheEnd[3] = 0x10; // 4096 + 18 bytes
    Bytes shortLength = Chunk(0x5200, {0, 0, 0});
    shortLength[2] = 5; // shorter than its own header
    // Several cases put a valid name chunk before the bad one. A loader that applied chunks as it
    // read them would already have renamed the style to "A" when it met the error. The two wrong
    // payload sizes are 12 bytes instead of 28, and 144 instead of 128.
    const struct {
        const char* Case;
        Bytes File;
    } cases[] = {
        {"last chunk cut", Bytes(whole.begin(), whole.end() - 1)},
        {"header cut", Join({NameChunk("A"), Bytes{0x00, 0x51, 0x22}})},
        {"length past the end", Join({NameChunk("A"), pastTheEnd})},
        {"switches shorter than seven", Chunk(0x5100, {1, 1, 1})},
        {"samplers longer than the stages", Chunk(0x5500, Repeat({1, 1, 1, 0}, 9))},
        {"length 0", Join({NameChunk("A"), zeroLength})},
        {"length 5", shortLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        g_fatal.clear();
        TempFolder::Write("bad.rst", c.File);
        ZKRenderStyle style;
        style.SetName("Before");
        // Not the default, so a load that reset the style before failing would show up as a change
        // too.
        style.ZEnable = 0;
        const Bytes before = style.WriteChunks();
        EXPECT_FALSE(style.Load("bad.rst"));
        EXPECT_EQ(style.WriteChunks(), before);
        // Exactly one report for each file, however much of it is wrong. The assertion also guards
        // the indexing below.
        ASSERT_EQ(g_fatal.size(), 1u);
        EXPECT_EQ(g_fatal[0].Text, "Error in RenderStyle file format");
        EXPECT_EQ(g_fatal[0].Caption, "ZK_LoadRenderStyle");
    }
}

// Both calls return the count after the change, and a new style starts at 0. The count is not
// taken back to 0 here, as the style lives on the stack.
TEST_F(RenderStyleFileTest, ScriptReferencesCountUpAndDown) {
    ZKRenderStyle style;
    EXPECT_EQ(style.AddRef(), 1);
    EXPECT_EQ(style.AddRef(), 2);
    EXPECT_EQ(style.DecRef(), 1);
}

// ---- The engine's styles ---------------------------------------------------------------

TEST(RenderStyleBuiltInTest, TheThreeEngineStylesHoldTheirStates) {
    // No engine is started in this test, so the styles are filled in by hand first.
    ZK.InitializeDefaultRenderStyle();
    // The named styles are the same objects as entries of the array, so a change through one is
    // seen through the other.
    EXPECT_EQ(&ZK.DefaultRenderStyle, &ZK.RenderStyles[0]);
    EXPECT_EQ(&ZK.SubtractRenderStyle, &ZK.RenderStyles[2]);
    // name, switches (7), values (3), modes (11), stage 0 (8)
    const struct {
        const ZKRenderStyle* Style;
        const char* Name;
        std::vector<std::int32_t> Fields;
    } expected[] = {
        {&ZK.DefaultRenderStyle, "Default", {1,      1, 1, 0, 0, 0, 0, /**/ 1, 0,  0, /**/ 2,
                                             5,      6, 4, 7, 0, 0, 0, 0,      15, 1,
                                             /**/ 2, 2, 2, 0, 2, 0, 0, 0}},
        {&ZK.AddRenderStyle, "Add", {1,      0, 0, 1, 1, 0, 0, /**/ 1, 0,  0, /**/ 2,
                                     2,      2, 4, 7, 0, 0, 0, 0,      15, 1,
                                     /**/ 4, 1, 2, 0, 2, 0, 0, 0}},
        {&ZK.SubtractRenderStyle, "Subtract", {1,      0, 0, 1, 1, 0, 0, /**/ 1, 0,  0, /**/ 2,
                                               1,      4, 4, 7, 1, 0, 0, 0,      15, 1,
                                               /**/ 4, 1, 2, 0, 2, 0, 0, 0}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Name);
        const ZKRenderStyle& s = *e.Style;
        EXPECT_STREQ(s.Name, e.Name);
        // The order must match the Fields lists: 7 + 3 + 11 + 8 = 29 values. They are compared as
        // one vector, so a failure prints both lists whole.
        const std::vector<std::int32_t> fields = {s.ZEnable,
                                                  s.ZWriteEnable,
                                                  s.Lighting,
                                                  s.ColorVertex,
                                                  s.AlphaBlendEnable,
                                                  s.AlphaTestEnable,
                                                  s.SpecularEnable,
                                                  s.AlphaRef,
                                                  s.TextureFactor,
                                                  s.BlendFactor,
                                                  s.ShadeMode,
                                                  s.SrcBlend,
                                                  s.DestBlend,
                                                  s.ZFunc,
                                                  s.AlphaFunc,
                                                  s.DiffuseMaterialSource,
                                                  s.SpecularMaterialSource,
                                                  s.AmbientMaterialSource,
                                                  s.EmissiveMaterialSource,
                                                  s.ColorWriteEnable,
                                                  s.BlendOp,
                                                  s.Stages[0].ColorOp,
                                                  s.Stages[0].AlphaOp,
                                                  s.Stages[0].ColorArg1,
                                                  s.Stages[0].ColorArg2,
                                                  s.Stages[0].AlphaArg1,
                                                  s.Stages[0].AlphaArg2,
                                                  s.Stages[0].TexCoordIndex,
                                                  s.Stages[0].TextureTransformFlags};
        EXPECT_EQ(fields, e.Fields);
        // The remaining stages are the same in all three styles, except that each takes its own
        // number as texture coordinate index. These are not the values of a fresh style, whose
        // stages all start as 2, 2 and six zeros.
        for (int stage = 1; stage < 8; ++stage) {
            const ZK_RENDERSTYLE_TEXTURESTAGE& t = s.Stages[stage];
            EXPECT_EQ((std::vector<std::int32_t>{t.ColorOp, t.AlphaOp, t.ColorArg1, t.ColorArg2,
                                                 t.AlphaArg1, t.AlphaArg2, t.TexCoordIndex,
                                                 t.TextureTransformFlags}),
                      (std::vector<std::int32_t>{1, 1, 2, 1, 2, 1, stage, 0}));
        }
        for (const ZK_RENDERSTYLE_SAMPLERSTAGE& sampler : s.Samplers)
            EXPECT_EQ((std::vector<std::int32_t>{sampler.AddressU, sampler.AddressV,
                                                 sampler.AddressW, sampler.BorderColor}),
                      (std::vector<std::int32_t>{1, 1, 1, 0}));
    }
}

// The three built-in styles write channel mask 15, but a fresh one holds 0. Code that builds a
// style from nothing has to set the mask itself.
TEST(RenderStyleBuiltInTest, AFreshStyleWritesNoColourChannel) {
    const ZKRenderStyle style;
    EXPECT_EQ(style.ColorWriteEnable, 0);
    EXPECT_EQ(style.ZEnable, 1);
    EXPECT_EQ(style.SrcBlend, 2);
    EXPECT_EQ(style.Name[0], '\0');
}

// ---- Activation ----------------------------------------------------------------------------

class RenderStyleDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        // Recording is cleared after the engine has started, so the lists hold only what a test
        // sends. The state caches are not reset here, and states already on the device are not
        // sent again.
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
    }
    void TearDown() override { RecordingEngine::Stop(window); }
    // Picks out the three kinds of call that go through the state caches, in the order they were
    // made, and leaves out drawing and frame calls.
    static std::vector<std::string> StateCalls() {
        std::vector<std::string> found;
        for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
            if (call.name == "SetRenderState" || call.name == "SetTextureStageState" ||
                call.name == "SetSamplerState")
                found.push_back(call.Text());
        return found;
    }
    HWND window = nullptr;
};

TEST_F(RenderStyleDeviceTest, ActivatingTwiceSendsNothingTheSecondTime) {
    // A copy, so the edits do not reach the engine's shared style.
    ZKRenderStyle style = ZK.AddRenderStyle;
    style.Stages[2].ColorOp = D3DTOP_MODULATE;
    style.Samplers[7].AddressW = D3DTADDRESS_CLAMP;
    style.SetActive();
    const std::vector<std::string> first = StateCalls();
    EXPECT_FALSE(first.empty());
    // Render states first, then stage by stage its stage and sampler states.
    EXPECT_EQ(first.front().rfind("SetRenderState(", 0), 0u);
    // Stage 7, state 3 (the W address mode), value 3 (clamp). The border colour comes later in the
    // sampler block but is unchanged, so nothing follows this call.
    EXPECT_EQ(first.back(), "SetSamplerState(7,3,3)");
    // The cache must hold the value that was sent, since the next activation is compared against
    // it.
    EXPECT_EQ(ZK.TextureStageStates[2][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
    D3D9::ClearRecorder();
    style.SetActive();
    EXPECT_TRUE(StateCalls().empty());
}

TEST_F(RenderStyleDeviceTest, OnlyTheDifferingBorderColourIsSent) {
    // Brings the device and the caches to a known state first. The copy then differs from it in
    // one field only.
    ZK.DefaultRenderStyle.SetActive();
    D3D9::ClearRecorder();
    ZKRenderStyle style = ZK.DefaultRenderStyle;
    style.Samplers[5].BorderColor = static_cast<std::int32_t>(0xFF00FF00u);
    style.SetActive();
    // State 4 is the border colour. The field is signed, but the device takes a DWORD, so the text
    // shows the unsigned 4278255360.
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"SetSamplerState(5,4," +
                                                      std::to_string(0xFF00FF00u) + ")"}));
}

TEST_F(RenderStyleDeviceTest, NewFrameActivatesTheDefaultStyle) {
    // Leaves lighting off and blending on, the opposite of the default style, so NewFrame has
    // something to put back.
    ZK.AddRenderStyle.SetActive();
    ZK.NewFrame();
    ZK.RenderFrame();
    // Each starts at the value not expected, so a query that wrote nothing would fail the checks.
    DWORD lighting = 0, blend = 1;
    ZK.Device->GetRenderState(D3DRS_LIGHTING, &lighting);
    ZK.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(lighting, 1u);
    EXPECT_EQ(blend, 0u);
    // The second frame starts with the default style still in the caches, so activating it again
    // must send no state at all.
    D3D9::ClearRecorder();
    ZK.NewFrame(); // the style is on the device already
    ZK.RenderFrame();
    EXPECT_TRUE(StateCalls().empty());
}

} // namespace RenderStyleTestFile
