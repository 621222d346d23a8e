// The render-method table: its built-in contents, registration, save/change/
// restore, the calling paths, the frame the methods share (state-set test,
// "Default" after the render-style method, environment mapping, cull mode,
// vertex routines), the pixel-shader method and validation with fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"

namespace Zelkor {

// Lets the tests in their own namespace reach three engine members: validation, copying between
// slots and the result texts.
class ZKRenderMethodInspector {
public:
    // The method already in slot id is tried first. f1, f2 and f3 are fallbacks in that order, and
    // p1, p2 and p3 are the pass counts stored along with the one that is taken.
    static void Validate(ZKMaterial* m, int id, ZKEngine::RenderMethod f1,
                         ZKEngine::RenderMethod f2, ZKEngine::RenderMethod f3, int p1, int p2,
                         int p3) {
        ZK.ValidateRenderMethod(m, id, f1, f2, f3, p1, p2, p3);
    }
    // The destination comes first, so Copy(5, 69) overwrites slot 5.
    static void Copy(int destination, int source) { ZK.CopyRenderMethod(destination, source); }
    static const char* Text(HRESULT result) { return ZKEngine::ValidationResultText(result); }
};

} // namespace Zelkor

namespace RenderMethodTestFile {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

namespace {

using E = ZKEngine;

// One fatal error as the engine reported it. The strings are copies, so they stay valid after the
// handler has returned.
struct FatalCall {
    std::string Text, Caption;
};
std::vector<FatalCall> g_fatal;
// Stands in for the engine's error handling. Null is turned into an empty text because a
// std::string must not be built from a null pointer.
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back({text ? text : "", caption ? caption : ""});
}

// Shared by the counting methods, since a render method is a plain function without arguments or
// object. SetUp resets it for each device test.
int g_calls = 0;
void CountingMethod() {
    ++g_calls;
}
// Does nothing and counts nothing; its address is what the tests look for in the table.
void OtherMethod() {}

// Collects the calls that change device state, in order. Sampler states and transforms are
// included here, so an empty result also means that neither of them was sent.
std::vector<std::string> StateCalls() {
    std::vector<std::string> found;
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
        if (call.name == "SetRenderState" || call.name == "SetTextureStageState" ||
            call.name == "SetSamplerState" || call.name == "SetTexture" ||
            call.name == "SetTransform")
            found.push_back(call.Text());
    return found;
}

std::string RS(D3DRENDERSTATETYPE state, DWORD value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}
std::string TSS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return "SetTextureStageState(" + std::to_string(stage) + "," + std::to_string(type) + "," +
           std::to_string(value) + ")";
}

} // namespace

// ---- The table without a device ------------------------------------------------------------

TEST(RenderMethodTableTest, BuiltInIdsAreSetUpAsTheVocabularySays) {
    // Filling the table needs no device; these tests use the global engine without starting it.
    ZK.InitializeRenderMethods();
    const struct {
        E::RenderMethod Method;
        int Deferred;
        // All ids that share the function and the deferral flag. FLAT needs two rows because id 3
        // is immediate and id 68 deferred.
        std::vector<int> Ids;
    } table[] = {
        {&E::LightFunc_WIRE, 0, {1}},
        {&E::LightFunc_RENDERSTYLE, 0, {2}},
        {&E::LightFunc_FLAT, 0, {3}},
        {&E::LightFunc_FLAT, 1, {68}},
        {&E::LightFunc_CGOURAUD, 0, {4, 42}},
        {&E::LightFunc_GOURAUD, 0, {5, 43}},
        {&E::LightFunc_DECAL, 0, {6, 8, 9, 44, 45}},
        {&E::LightFunc_XDECAL, 1, {7, 10, 11, 46, 47}},
        {&E::LightFunc_CFLATTEXT, 0, {12, 14, 15, 48, 49}},
        {&E::LightFunc_XCFLATTEXT, 1, {13, 16, 17, 50, 51}},
        {&E::LightFunc_FLATTEXT, 0, {18, 19, 22, 52, 53}},
        {&E::LightFunc_XFLATTEXT, 1, {20, 21, 23, 54, 55}},
        {&E::LightFunc_CGOURAUDTEXT, 0, {24, 26, 27, 56, 57}},
        {&E::LightFunc_XCGOURAUDTEXT, 1, {25, 28, 29, 58, 59}},
        {&E::LightFunc_GOURAUDTEXT, 0, {30, 32, 33, 60, 61}},
        {&E::LightFunc_XGOURAUDTEXT, 1, {31, 34, 35, 62, 63}},
        {&E::LightFunc_TRANSTEXT, 1, {36, 38, 39, 64, 65}},
        {&E::LightFunc_XTRANSTEXT, 1, {37, 40, 41, 66, 67}},
        {&E::LightFunc_LIGHTMAPA, 1, {69}},
        {&E::LightFunc_LIGHTMAPM, 1, {70}},
        {&E::LightFunc_TRANSGOUR, 1, {71}},
        {&E::LightFunc_TRANSGOURTEX, 1, {72}},
        {&E::LightFunc_RGBGOUR, 0, {73}},
        {&E::LightFunc_RGBTEX, 0, {74}},
        {&E::LightFunc_RGBGOUR_DYN, 0, {75}},
        {&E::LightFunc_RGBTEX_DYN, 0, {76}},
        {&E::LightFunc_WATER_SPECIAL, 1, {93}},
        {&E::LightFunc_GOURTEX_BUMP_ADD, 0, {96}},
        {&E::LightFunc_GOURTEX_BUMP_MOD, 0, {97}},
        {&E::LightFunc_GOURTEX_BUMP_MOD2X, 0, {98}},
        {&E::LightFunc_GOURTEX_BUMP_MOD4X, 0, {99}},
        {&E::LightFunc_RGBTEX_BUMP_ADD, 0, {100}},
        {&E::LightFunc_RGBTEX_BUMP_MOD, 0, {101}},
        {&E::LightFunc_RGBTEX_BUMP_MOD2X, 0, {102}},
        {&E::LightFunc_RGBTEX_BUMP_MOD4X, 0, {103}},
        {&E::LightFunc_TRANSTEX_BUMP_ADD, 0, {104}},
        {&E::LightFunc_LIGHTMAP_ADD_BUMP_ADD, 0, {105}},
        {&E::LightFunc_RIPPLE_BUMP, 0, {106}},
        {&E::LightFunc_GOURTEX_SpecularADD, 0, {107}},
        {&E::LightFunc_RGBTEX_SpecularADD, 0, {108}},
        {&E::LightFunc_GOURAUD_SpecularADD, 0, {109}},
        {&E::LightFunc_GOURTEX_MODULATE, 0, {110}},
        {&E::LightFunc_RGBTEX_MODULATE, 0, {111}},
        {&E::LightFunc_TEX_MODULATE, 0, {112}},
        {&E::LightFunc_TEX_BUMP_MOD, 0, {130}},
        {&E::LightFunc_TEX_BUMP_DOT3_MOD, 0, {131}},
        {&E::LightFunc_TREES, 0, {132}},
        {&E::LightFunc_TEX_BLEND, 0, {133}},
        {&E::LightFunc_XLIGHTMAPA, 1, {134}},
        {&E::LightFunc_XTRANSGOURTEX, 1, {135}},
    };
    // Starts out as null and 0, so an id missing from the rows above is expected to be empty and
    // not deferred. An unlisted method in the engine's table therefore fails the test too.
    E::RenderMethod expected[E::NumRenderMethods] = {};
    int deferred[E::NumRenderMethods] = {};
    for (const auto& row : table)
        for (int id : row.Ids) {
            // Guards the expectations themselves: a second mention would silently replace the
            // first one.
            EXPECT_EQ(expected[id], nullptr) << "id " << id << " listed twice";
            expected[id] = row.Method;
            deferred[id] = row.Deferred;
        }
    for (int id = 0; id < E::NumRenderMethods; ++id) {
        SCOPED_TRACE("id " + std::to_string(id));
        EXPECT_EQ(ZK.RenderMethods[id], expected[id]);
        EXPECT_EQ(ZK.RenderMethodDeferred[id], deferred[id]);
        // Empty slots have one pass as well, so a method registered there later starts with a
        // valid count.
        EXPECT_EQ(ZK.RenderMethodPasses[id], 1);
    }
    // The documented empty ids, spelled out.
    for (int id : {0, 77, 92, 94, 95, 113, 129, 136, 202, 255})
        EXPECT_EQ(ZK.RenderMethods[id], nullptr) << id;
    // The pixel-shader method is kept outside the numbered table, in a pointer of its own.
    EXPECT_EQ(ZK.PixelShaderRenderMethod, &E::RenderMethodPixelShader);
    EXPECT_EQ(ZK.RenderMethodsInitialized, 1);
}

TEST(RenderMethodTableTest, RegistrationOutsideTheTableChangesNothing) {
    ZK.InitializeRenderMethods();
    // A copy of the whole table, so a write to a wrong slot is noticed wherever it lands.
    E::RenderMethod before[E::NumRenderMethods];
    std::memcpy(before, ZK.RenderMethods, sizeof before);
    // Ids run from 0 to 255; these two lie just beyond either end and have to be ignored.
    ZK.RegisterRenderMethod(256, &CountingMethod, 1);
    ZK.RegisterRenderMethod(-1, &CountingMethod, 1);
    EXPECT_EQ(std::memcmp(before, ZK.RenderMethods, sizeof before), 0);
    // Set before registering, to show that registration does not put the count back to 1.
    ZK.RenderMethodPasses[202] = 3;
    ZK.RegisterRenderMethod(202, &CountingMethod, 0);
    EXPECT_EQ(ZK.RenderMethods[202], &CountingMethod);
    EXPECT_EQ(ZK.RenderMethodPasses[202], 3); // the pass count is left alone
}

TEST(RenderMethodTableTest, SaveChangeRestoreGivesBackFunctionsButNotDeferredFlags) {
    ZK.InitializeRenderMethods();
    // An unusual count that has to come through the whole round trip, as changing and restoring
    // leave pass counts alone.
    ZK.RenderMethodPasses[40] = 2;
    E::RenderMethod before[E::NumRenderMethods];
    std::memcpy(before, ZK.RenderMethods, sizeof before);
    ZK.SaveRenderMethods();
    // Puts one function into all slots, including those that were empty, and clears the deferral
    // flags.
    ZK.ChangeRenderMethods(&OtherMethod);
    for (int id = 0; id < E::NumRenderMethods; ++id) {
        EXPECT_EQ(ZK.RenderMethods[id], &OtherMethod);
        EXPECT_EQ(ZK.RenderMethodDeferred[id], 0);
    }
    ZK.RestoreRenderMethods();
    // The functions are back, empty slots included. The flags were not part of what was saved, so
    // the 0 from the change remains.
    EXPECT_EQ(std::memcmp(before, ZK.RenderMethods, sizeof before), 0);
    for (int id = 0; id < E::NumRenderMethods; ++id)
        EXPECT_EQ(ZK.RenderMethodDeferred[id], 0) << id; // 7 and 68 defer no more
    EXPECT_EQ(ZK.RenderMethodPasses[40], 2);
}

TEST(RenderMethodTableTest, CopyTakesFunctionAndPassesAndClearsDeferral) {
    ZK.InitializeRenderMethods();
    // Slot 69 is deferred by default and now has two passes, while the destination is flagged as
    // deferred too. A cleared flag afterwards can thus come from neither side.
    ZK.RenderMethodPasses[69] = 2;
    ZK.RenderMethodDeferred[5] = 1;
    ZKRenderMethodInspector::Copy(5, 69);
    EXPECT_EQ(ZK.RenderMethods[5], &E::LightFunc_LIGHTMAPA);
    EXPECT_EQ(ZK.RenderMethodDeferred[5], 0);
    EXPECT_EQ(ZK.RenderMethodPasses[5], 2);
    // An id outside the table on either side makes the copy do nothing, so slot 6 below still
    // holds DECAL.
    ZKRenderMethodInspector::Copy(256, 69);
    ZKRenderMethodInspector::Copy(6, -1);
    EXPECT_EQ(ZK.RenderMethods[6], &E::LightFunc_DECAL);
}

TEST(RenderMethodTableTest, ValidationResultsHaveTheirTexts) {
    const struct {
        HRESULT Result;
        const char* Text;
    } cases[] = {
        {D3D_OK, "D3D_OK"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported color op"},
        {D3DERR_UNSUPPORTEDCOLORARG, "Unsupported color arg"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported alpha op"},
        {D3DERR_UNSUPPORTEDALPHAARG, "Unsupported alpha arg"},
        {D3DERR_TOOMANYOPERATIONS, "Too many texture ops"},
        {D3DERR_WRONGTEXTUREFORMAT, "Incompatible texture formats"},
        {D3DERR_CONFLICTINGRENDERSTATE, "Conflicting render state"},
        {D3DERR_UNSUPPORTEDTEXTUREFILTER, "Unknown Error Code"},
        {E_FAIL, "Unknown Error Code"},
    };
    // The unsupported-filter code has no text of its own and shares the fallback with unrelated
    // failures such as E_FAIL. The validation test below relies on this when it looks for "Unknown
    // Error Code".
    for (const auto& c : cases)
        EXPECT_STREQ(ZKRenderMethodInspector::Text(c.Result), c.Text);
}

// ---- On the recording device -----------------------------------------------------------------

class RenderMethodDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        g_calls = 0;
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        // Registered after the start, so that a fatal error in a test ends up in g_fatal, where it
        // can be compared.
        ZK.RegisterErrorHandler(RecordFatal);
        D3D9::EnableRecorder(true);
        // Drops whatever was recorded up to here; each test then sees its own calls.
        D3D9::ClearRecorder();
    }
    void TearDown() override {
        // Removed before the engine stops, since the engine object lives on into other tests.
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }
    // A 4 × 4 texture with one level, made as an engine resource of that name. Its texels are
    // never written: the tests look at the pointer that is bound and at the format.
    ZKTexture* Texture(const char* name, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
        ZK.Device->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, &texture->D3DTexture,
                                 nullptr);
        return texture;
    }
    HWND window = nullptr;
};

TEST_F(RenderMethodDeviceTest, AMethodRegisteredAt202IsCalledForItsMaterial) {
    // Slot 202 is empty in the built-in table, so no standard method is displaced.
    ZK.RegisterRenderMethod(202, &CountingMethod, 0);
    ZKMaterial material;
    material.SetRenderMethod(202);
    ZK.CallRenderMethod(&material);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(ZK.CurrentMaterial, &material);
    EXPECT_EQ(ZK.CurrentRenderMethod, 202);
    // CallRenderMethod prepares a batch: the method should send states but not compute vertices,
    // and passes are counted from 1.
    EXPECT_EQ(ZK.DrawImmediate, 1);
    EXPECT_EQ(ZK.ComputeVertices, 0);
    EXPECT_EQ(ZK.CurrentPass, 1);
}

TEST_F(RenderMethodDeviceTest, AnEmptySlotBindsTheMaterialsTexturesInstead) {
    ZKTexture* texture = Texture("stage2");
    ZKMaterial material;
    material.SetTexture(2, texture);
    material.SetRenderMethod(90); // empty
    ZK.CallRenderMethod(&material);
    // With no function to do it, the calling path binds the material's stages itself.
    EXPECT_EQ(ZK.BoundTextures[2], texture->D3DTexture);
    EXPECT_EQ(ZK.LastMaterial, nullptr); // forced resend for the next batch
}

TEST_F(RenderMethodDeviceTest, AReplacedTableSurvivesASecondDeviceCreation) {
    // The replacement has to hold through shutdown and a new SetMode, so creating a device must
    // not fill the table again.
    ZK.ChangeRenderMethods(&OtherMethod);
    ZK.Shutdown();
    ZK.Initialize();
    ASSERT_EQ(ZK.SetMode(0, 0), 1);
    for (int id = 0; id < E::NumRenderMethods; ++id)
        EXPECT_EQ(ZK.RenderMethods[id], &OtherMethod);
    // ChangeRenderMethods covers the numbered slots; the separate pixel-shader pointer keeps its
    // function.
    EXPECT_EQ(ZK.PixelShaderRenderMethod, &E::RenderMethodPixelShader);
}

TEST_F(RenderMethodDeviceTest, TheSameMaterialAndMethodTwiceSendsNothingTheSecondTime) {
    ZKMaterial material;
    material.SetTexture(0, Texture("decal"));
    ZK.CurrentMaterial = &material;
    ZK.DrawImmediate = 1;
    ZK.LightFunc_GOURAUDTEXT();
    EXPECT_FALSE(StateCalls().empty());
    // The state set is named by one number per function, here 32, whichever id was used for the
    // call.
    EXPECT_EQ(ZK.LastRenderMethod, 32);
    EXPECT_EQ(ZK.LastMaterial, &material);
    D3D9::ClearRecorder();
    ZK.LightFunc_GOURAUDTEXT();
    // Id 60 is GOURAUDTEXT too. As the state-set number and the material are unchanged, switching
    // between such ids costs no device calls.
    ZK.RenderMethods[60](); // another id of the same method
    EXPECT_TRUE(StateCalls().empty());
}

TEST_F(RenderMethodDeviceTest, AfterTheRenderStyleMethodTheNextReactivatesDefault) {
    ZKMaterial material;
    ZK.CurrentMaterial = &material;
    ZK.DrawImmediate = 1;
    ZK.LightFunc_RENDERSTYLE();
    EXPECT_EQ(ZK.LastRenderMethod, 2);
    ZK.AddRenderStyle.SetActive(); // what a material's own style may leave behind
    D3D9::ClearRecorder();
    ZK.LightFunc_TREES();
    const std::vector<std::string> calls = StateCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), RS(D3DRS_LIGHTING, TRUE)), calls.end());
    // TREES works without blending, so whatever the style set before it must not carry over.
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(ZK.LastRenderMethod, 132);
    // A queued triangle of a method without states while queuing sends nothing
    // (TREES is one that does send them).
    ZK.LightFunc_RENDERSTYLE();
    ZK.AddRenderStyle.SetActive();
    // While queuing, GOURAUDTEXT must leave the device alone, even though a style is active that
    // needs undoing.
    ZK.DrawImmediate = 0;
    D3D9::ClearRecorder();
    ZK.LightFunc_GOURAUDTEXT();
    EXPECT_TRUE(StateCalls().empty());
    // Still 2: the return to "Default" has not been used up and is left for the next immediate
    // call.
    EXPECT_EQ(ZK.LastRenderMethod, 2);
}

TEST_F(RenderMethodDeviceTest, EnvironmentMappingTransformsTheNormalByAxis) {
    ZKMaterial material;
    material.SetEnvironmentMap(1);
    ZK.CurrentMaterial = &material;
    // w is 1 so that the matrix's translation, the constant 0.5, takes part in the product.
    const D3DXVECTOR4 normal(0.2f, -0.4f, 0.6f, 1.0f);
    // Each coordinate maps a component from -1..1 to 0..1. Axis 0 gives u = 0.5 − 0.5 × 0.6 = 0.2
    // and v = 0.5 + 0.5 × 0.4 = 0.7, where the plus comes from subtracting the negative y.
    const struct {
        int Axis;
        float U, V;
    } cases[] = {
        {0, 0.5f - 0.5f * 0.6f, 0.5f + 0.5f * 0.4f},
        {1, 0.5f + 0.5f * 0.2f, 0.5f - 0.5f * 0.6f},
        {2, 0.5f + 0.5f * 0.2f, 0.5f + 0.5f * 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Axis);
        material.EnvironmentAxis[0] = static_cast<std::uint8_t>(c.Axis);
        ZK.SetStageEnvironmentMapping(0);
        D3DMATRIX m{};
        // Reads the matrix back from the device and applies it to the normal, so the test checks
        // the resulting coordinates and not how the matrix is laid out.
        ZK.Device->GetTransform(D3DTS_TEXTURE0, &m);
        D3DXVECTOR4 uv;
        D3DXVec4Transform(&uv, &normal, reinterpret_cast<const D3DXMATRIX*>(&m));
        EXPECT_NEAR(uv.x, c.U, 1e-6f);
        EXPECT_NEAR(uv.y, c.V, 1e-6f);
    }
    // 0x10000 is D3DTSS_TCI_CAMERASPACENORMAL, with coordinate set 0 in the low bits: the device
    // generates the coordinates from the normal.
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_TEXCOORDINDEX], 0x10000u);
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS],
              static_cast<DWORD>(D3DTTFF_COUNT2));
    // Scaled normals would give coordinates outside the map, hence the renormalising.
    EXPECT_EQ(ZK.RenderStates[D3DRS_NORMALIZENORMALS], static_cast<DWORD>(TRUE));
    // An axis above 2 keeps the transform; no flag switches the mapping off.
    D3D9::ClearRecorder();
    material.EnvironmentAxis[0] = 3;
    ZK.SetStageEnvironmentMapping(0);
    // The full list is checked here, since not even a transform may be sent; the stage states are
    // already in the cache.
    EXPECT_EQ(D3D9::RecordedCalls().size(), 0u);
    material.EnvironmentMap[0] = 0;
    // The transform flags go first, then the stage returns to its own coordinate set 0.
    ZK.SetStageEnvironmentMapping(0);
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0),
                                                      TSS(0, D3DTSS_TEXCOORDINDEX, 0)}));
}

TEST_F(RenderMethodDeviceTest, CullModeFollowsTwoSidedAndReverseCulling) {
    // TwoSided 1 draws both sides and 2 the opposite side; the unknown value 7 behaves like 0.
    // Reverse culling swaps CW and CCW and leaves NONE as it is.
    const struct {
        std::uint8_t TwoSided;
        std::uint8_t Reverse;
        DWORD Mode;
    } cases[] = {
        {0, 0, D3DCULL_CCW}, {1, 0, D3DCULL_NONE}, {2, 0, D3DCULL_CW},  {7, 0, D3DCULL_CCW},
        {0, 1, D3DCULL_CW},  {1, 1, D3DCULL_NONE}, {2, 1, D3DCULL_CCW},
    };
    ZKMaterial material;
    ZK.CurrentMaterial = &material;
    for (const auto& c : cases) {
        material.TwoSided = c.TwoSided;
        ZK.Settings.ReverseCulling = c.Reverse;
        ZK.SetMaterialCullMode();
        EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], c.Mode)
            << int(c.TwoSided) << " reverse " << int(c.Reverse);
    }
}

TEST_F(RenderMethodDeviceTest, TheMaterialBlockRunsOnAMaterialChangeOnly) {
    ZKMaterial material;
    material.SetTwoSided(1);
    ZK.CurrentMaterial = &material;
    ZK.DrawImmediate = 0; // queued: no states
    ZK.MaterialBlock();
    // The change of material is not marked as handled while queuing, so the first immediate call
    // still sees it.
    EXPECT_EQ(ZK.LastMaterial, nullptr);
    ZK.DrawImmediate = 1;
    ZK.Settings.HardwarePipeline = 0; // the software pipeline leaves culling alone
    // A planted value that differs from the NONE this two-sided material would give, so an
    // unwanted write would show.
    ZK.RenderStates[D3DRS_CULLMODE] = D3DCULL_CW;
    ZK.MaterialBlock();
    EXPECT_EQ(ZK.LastMaterial, &material);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    // Makes the same material count as new again; without this the block would be skipped and the
    // hardware case would test nothing.
    ZK.LastMaterial = nullptr;
    ZK.Settings.HardwarePipeline = 1;
    ZK.MaterialBlock();
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
}

TEST_F(RenderMethodDeviceTest, VertexRoutinesFillTheThreeVertices) {
    ZK_VERTEX vertices[3] = {};
    ZK_VERTEX_DATA data[3] = {};
    ZK_FACE face{};
    for (int i = 0; i < 3; ++i) {
        face.Vertices[i] = &vertices[i];
        face.u[i] = 0.1f * (i + 1);
        face.v[i] = 0.2f * (i + 1);
        // All three vertices get the same second normal (0.5, -0.5, 1), so checking vertex 0 is
        // enough for the mapping below.
        vertices[i].nx2 = 0.5f;
        vertices[i].ny2 = -0.5f;
        vertices[i].nz2 = 1.0f;
        ZK.CurrentVertices[i] = &vertices[i];
        ZK.CurrentVertexData[i] = &data[i];
    }
    // Red is the lowest byte, which gives (1, 2, 3) for this colour. The top byte 0xFF of the next
    // one belongs to no channel that is read.
    face.Colors[0] = 0x00030201;
    face.Colors[1] = 0xFF00FF00;
    face.Colors[2] = 0x00FFFFFF;
    ZKMaterial material;
    ZK.CurrentFace = &face;
    ZK.CurrentMaterial = &material;

    // White and opaque, with the texture coordinates taken from the face.
    ZK.SetUnlitTexturedVertices();
    EXPECT_EQ(data[1].r, 255.0f);
    EXPECT_EQ(data[1].a, 255.0f);
    EXPECT_EQ(data[2].u, face.u[2]);
    EXPECT_EQ(data[2].v, face.v[2]);

    // The alpha is the argument, the same for the whole face.
    ZK.SetVerticesFromFaceColors(128.0f);
    EXPECT_EQ((std::vector<float>{data[0].r, data[0].g, data[0].b, data[0].a}),
              (std::vector<float>{1, 2, 3, 128}));
    EXPECT_EQ((std::vector<float>{data[1].r, data[1].g, data[1].b}),
              (std::vector<float>{0, 255, 0}));

    // Environment mapping takes the second normal by axis.
    material.SetEnvironmentMap(1);
    // Each value is 0.5 plus or minus half a component of the normal: 0.5 + 0.5 × 1 = 1, 0.5 +
    // 0.25 = 0.75, 0.5 − 0.25 = 0.25 and 0.5 − 0.5 = 0. They are exact in binary, so plain
    // equality works.
    const struct {
        int Axis;
        float U, V;
    } cases[] = {{0, 1.0f, 0.75f}, {1, 0.25f, 0.0f}, {2, 0.75f, 0.75f}};
    for (const auto& c : cases) {
        material.SetEnvironmentAxis(static_cast<std::uint8_t>(c.Axis));
        ZK.SetVertexTexCoords();
        EXPECT_EQ(data[0].u, c.U) << c.Axis;
        EXPECT_EQ(data[0].v, c.V) << c.Axis;
    }
    // No such axis, so the 0.75 of axis 2 stays.
    material.SetEnvironmentAxis(5); // leaves them
    ZK.SetVertexTexCoords();
    EXPECT_EQ(data[0].u, 0.75f);
    // Screen mapping keeps the pipeline's coordinates.
    material.SetEnvironmentMap(0);
    // The old 0.75 is the evidence here: had the face's coordinates been copied, u would be 0.1.
    ZK.Settings.ScreenMapping = 1;
    ZK.SetVertexTexCoords();
    EXPECT_EQ(data[0].u, 0.75f);
    ZK.Settings.ScreenMapping = 0;
    ZK.SetVertexTexCoords();
    EXPECT_EQ(data[0].u, face.u[0]);
}

TEST_F(RenderMethodDeviceTest, BumpEnvironmentGoesToTheStageAsFloatBits) {
    ZKMaterial material;
    // The other elements keep the material's initial values, 256 for the two that are checked
    // below.
    material.BumpEnvMat01 = -0.5f;
    ZK.CurrentMaterial = &material;
    ZK.SetStageBumpEnvironment(3);
    // The device takes these states as DWORDs holding the bit pattern of a float. Copying the
    // bytes keeps the pattern, whereas a cast would convert the number.
    auto bits = [](float f) {
        DWORD d;
        std::memcpy(&d, &f, 4);
        return d;
    };
    EXPECT_EQ(ZK.TextureStageStates[3][D3DTSS_BUMPENVMAT00], bits(256.0f));
    EXPECT_EQ(ZK.TextureStageStates[3][D3DTSS_BUMPENVMAT01], bits(-0.5f));
    EXPECT_EQ(ZK.TextureStageStates[3][D3DTSS_BUMPENVLSCALE], bits(256.0f));
    D3D9::ClearRecorder();
    // The same bits again are found in the cache, so nothing reaches the device.
    ZK.SetStageBumpEnvironment(3);
    EXPECT_TRUE(StateCalls().empty());
}

TEST_F(RenderMethodDeviceTest, ThePixelShaderMethodSetsItsStates) {
    ZKMaterial material;
    material.SetTexture(1, Texture("ps"));
    material.EnvironmentMap[3] = 1;
    material.SetTwoSided(2);
    ZK.CurrentMaterial = &material;
    // A leftover fixed-function state set and blending switched on: the method has to clear both.
    ZK.LastRenderMethod = 8;
    ZK.RenderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
    ZK.PixelShaderRenderMethod(1);
    EXPECT_EQ(ZK.LastMaterial, &material);
    // With -1 the next fixed-function method finds no state set of its own and sends all its
    // states.
    EXPECT_EQ(ZK.LastRenderMethod, -1);
    EXPECT_EQ(ZK.BoundTextures[1], material.StageTextures[1]->D3DTexture);
    // Stage 3 keeps its own coordinate set number 3 beside the camera-space-normal flag, giving
    // 0x10003.
    EXPECT_EQ(ZK.TextureStageStates[3][D3DTSS_TEXCOORDINDEX], 3u | 0x10000u);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(ZK.RenderStates[D3DRS_COLORVERTEX], static_cast<DWORD>(FALSE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_LIGHTING], static_cast<DWORD>(TRUE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
    for (DWORD s = 0; s < 4; ++s)
        EXPECT_EQ(ZK.SamplerStates[s][D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_WRAP));
    // Bump constants to stages 1, 0 and 2 in this order, each with offset 0.
    std::vector<int> bumpStages;
    // The first matrix element stands for the whole group. The number is searched with a comma on
    // both sides, so it matches the type in the middle and not the value, which ends the text. The
    // stage is the first character, a single digit.
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
        if (call.name == "SetTextureStageState" &&
            call.arguments.find("," + std::to_string(D3DTSS_BUMPENVMAT00) + ",") !=
                std::string::npos)
            bumpStages.push_back(call.arguments[0] - '0');
    EXPECT_EQ(bumpStages, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(ZK.TextureStageStates[2][D3DTSS_BUMPENVLOFFSET], 0u);
}

TEST_F(RenderMethodDeviceTest, SetFillModeGoesThroughTheCache) {
    ZK.SetFillMode(D3DFILL_WIREFRAME);
    // Equal to the cached value, so one recorded call is expected for the two requests.
    ZK.SetFillMode(D3DFILL_WIREFRAME);
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{RS(D3DRS_FILLMODE, D3DFILL_WIREFRAME)}));
}

// Methods for validation: one that leaves a float texture filtered (the
// adapter refuses it) and one that filters by point.
void FilteredFloat() {
    // Counts its calls, so a test can tell how many candidates were tried.
    ++g_calls;
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}
void PointFiltered() {
    ++g_calls;
    // All three filters are set because a candidate tried before may have left linear filtering
    // behind in one of them.
    for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        ZK.SetSamplerState(0, filter, D3DTEXF_POINT);
}
std::vector<std::string> g_log;
// Receives each line of debug output; the test picks the result lines out afterwards.
void CaptureLog(const char* text) {
    g_log.push_back(text ? text : "");
}

TEST_F(RenderMethodDeviceTest, ValidationFallsBackUntilTheDeviceAccepts) {
    // The results of validation are visible in the log alone, so it is switched on and captured
    // for the duration of the call.
    ZK.Settings.LogEnabled = 1;
    g_log.clear();
    const Platform::DebugOutputHook previous = Platform::SetDebugOutputHook(CaptureLog);
    ZKMaterial material;
    material.SetTexture(0, Texture("float", D3DFMT_R32F));
    // Registered as deferred so that the cleared flag below shows the fallback replaced it.
    ZK.RegisterRenderMethod(120, &FilteredFloat, 1);
    ZKRenderMethodInspector::Validate(&material, 120, &FilteredFloat, &PointFiltered, &OtherMethod,
                                      2, 3, 4);
    // Put back before the checks, so a failing assertion that leaves the test early cannot leave
    // the hook in place.
    Platform::SetDebugOutputHook(previous);
    ZK.Settings.LogEnabled = 0;
    EXPECT_EQ(g_calls, 3); // the method, the first fallback, the second
    // The second fallback filters by point and is accepted, so it takes over the slot with its own
    // count, 3, and the third is not needed.
    EXPECT_EQ(ZK.RenderMethods[120], &PointFiltered);
    EXPECT_EQ(ZK.RenderMethodDeferred[120], 0);
    EXPECT_EQ(ZK.RenderMethodPasses[120], 3);
    // Trying out methods has disturbed the device states, so the last material and method are
    // reset and the next batch sends its own.
    EXPECT_EQ(ZK.LastMaterial, nullptr);
    EXPECT_EQ(ZK.LastRenderMethod, 0);
    const std::vector<std::string> calls = D3D9::RecordedCallTexts();
    // 0x1C4 is transformed position (0x004), diffuse (0x040), specular (0x080) and one coordinate
    // set (0x100), the vertex format set for validation.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetFVF(0x1C4)"), calls.end());
    std::vector<std::string> results;
    for (const std::string& line : g_log)
        if (line.find("res = ") != std::string::npos)
            results.push_back(line);
    // One result line for each method tried; ASSERT, because the next checks index into the list.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_NE(results[0].find("res = Unknown Error Code, passes = 0"), std::string::npos);
    EXPECT_NE(results[2].find("res = D3D_OK, passes = 1"), std::string::npos);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(RenderMethodDeviceTest, ValidationTakesTheLastFallbackUntried) {
    ZKMaterial material;
    material.SetTexture(0, Texture("float", D3DFMT_R32F));
    ZK.RegisterRenderMethod(120, &FilteredFloat, 0);
    // The method in the slot and the first two fallbacks all filter the float texture and are
    // refused, which makes three counted calls. The third fallback then gets the slot with its
    // pass count 4.
    ZKRenderMethodInspector::Validate(&material, 120, &FilteredFloat, &FilteredFloat, &OtherMethod,
                                      2, 3, 4);
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(ZK.RenderMethods[120], &OtherMethod);
    EXPECT_EQ(ZK.RenderMethodPasses[120], 4);
}

TEST_F(RenderMethodDeviceTest, ValidatingAnEmptySlotIsFatal) {
    ZKMaterial material;
    // The first fallback is a counting method, so the count of 0 below shows that an empty slot
    // ends validation before any candidate is tried.
    ZKRenderMethodInspector::Validate(&material, 121, &CountingMethod, nullptr, nullptr, 1, 1, 1);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0].Text, "Rendering Method function not set");
    EXPECT_EQ(g_fatal[0].Caption, " ");
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(ZK.RenderMethods[121], nullptr);
}

} // namespace RenderMethodTestFile
