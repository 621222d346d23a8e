// Vertex-shader constants on the recording device: every kind computed from a
// known engine state lands in the engine's register copy and in the device's
// registers (components a kind does not name keep what the copy held), named
// HLSL constants go through the constant table untransposed, and kinds whose
// source is missing or whose registers lie outside the copy send nothing.
#include <cmath>
#include <limits>

#include "Core/Scene/ZK_Camera.h"
#include "Engine/Rendering/Shaders/ShaderFixture.h"
#include "Rendering/Materials/ZK_Material.h"

namespace VertexShaderConstantTestFile {

namespace {

using namespace ShaderTesting;
namespace D3D9 = Platform::D3D9;

// Checks what InitializeConstant sends for a vertex-shader constant. The fixture puts the global
// engine object into a fixed state with easily traced numbers, and a helper makes a shader holding
// one constant while filling the engine's register copy with a marker value. A test then calls
// InitializeConstant and compares the copy with registers read back from the device, or checks
// that the recorder stayed empty. Because the helper overwrites the whole copy, a test has to call
// it before writing registers of its own.
constexpr float kKept = 7.5f;                                 // what the register copy held before
// NaN is unequal even to itself, so the comparing loop finds this marker with isnan, and Any with
// isinf.
constexpr float X = std::numeric_limits<float>::quiet_NaN();  // "kept" in an expectation
constexpr float Any = std::numeric_limits<float>::infinity(); // not compared

// Lays a matrix out as 16 floats, four to a register. Transposed, each register holds a column:
// the world translation of 5 along x (m[3][0]) lands at index 3, the last component of the first
// register; untransposed it lands at index 12.
std::vector<float> Flat(const D3DXMATRIX& m, bool transpose) {
    std::vector<float> out(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = transpose ? m.m[c][r] : m.m[r][c];
    return out;
}
// Vectors are rows here, so the left factor is applied first.
D3DXMATRIX Mul(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}
// Needs an invertible matrix, as the result of D3DXMatrixInverse is not checked. The world matrix
// qualifies: its determinant is 2 * 1 * 0.5 = 1.
D3DXMATRIX Inv(const D3DXMATRIX& m) {
    D3DXMATRIX out;
    D3DXMatrixInverse(&out, nullptr, &m);
    return out;
}

class ShaderConstantKindTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the code below would run on an engine that is not set up.
        if (HasFatalFailure())
            return;
        D3DXMATRIX rotation, translation, scale;
        D3DXMatrixRotationYawPitchRoll(&rotation, 0.3f, -0.7f, 0.2f);
        D3DXMatrixTranslation(&translation, 5.0f, -2.0f, 9.0f);
        D3DXMatrixScaling(&scale, 2.0f, 1.0f, 0.5f);
        // Uneven scale, rotation and translation together make the matrix differ from its
        // transpose and its inverse, so a kind that mixes them up fails.
        world = Mul(Mul(scale, rotation), translation);
        const D3DXVECTOR3 eye(10, 20, -30), at(0, 1, 2), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.1f, 1.25f, 10.0f, 5000.0f);
        ZK.WorldMatrix = world;
        ZK.ViewMatrix = view;
        ZK.ProjectionMatrix = projection;
        ZK.CameraViewMatrix = view;

        // Every light gets its own numbers, so reading the wrong index shows. The light at index 1
        // has colour (0.5, 0.25, 1) and strength 3, which kind 10 multiplies to (1.5, 0.75, 3).
        for (int i = 0; i < 3; ++i) {
            ZKLight* light = ZK.SceneLights.AddLight();
            light->WorkDirection = D3DXVECTOR3(0.1f * i, -1.0f, 0.5f + i);
            light->Color = {0.5f, 0.25f * i, 1.0f};
            light->Strength = 2.0f + i;
            light->Position = D3DXVECTOR3(100.0f * i, 50, -25);
        }
        camera = static_cast<ZKCamera*>(ZK.CreateResource("camera", ZK_RESOURCE_CAMERA));
        camera->Position = D3DXVECTOR3(1, 2, 3);
        camera->Direction = D3DXVECTOR3(0, 0.6f, 0.8f);
        camera->FarClip = 4000.0f;
        camera->NearClip = 12.0f;
        camera->FieldOfView = 0.9f;
        ZK.CurrentCamera = camera;
        material = static_cast<ZKMaterial*>(ZK.CreateResource("material", ZK_RESOURCE_MATERIAL));
        // Kind 36 gives r, g, b, a in the range 0 to 1: 204 / 255 = 0.8, 102 / 255 = 0.4, 51 / 255
        // = 0.2 and 1.
        material->Color = {51.0f, 102.0f, 204.0f, 255.0f}; // stored b, g, r, a
        material->Specular = {255.0f, 0.0f, 127.5f, 25.5f};
        material->Power = 16.0f;
        ZK.CurrentMaterial = material;
        ZK.Fog.Start = 100.0f, ZK.Fog.End = 900.0f, ZK.Fog.Scale = 0.5f;
        ZK.Timer.TicksPerSecond = 2.0f;
        ZK.Timer.TotalTicks = 75.0f; // product 150: T = 30 in a period of 120
        ZK.Timer.LastTicks = 0.016f;
        viewport.Width = 640.0f, viewport.Height = 400.0f;
        ZK.CurrentViewport = &viewport;
        ZK.SegmentLocation = D3DXVECTOR3(-4, 5, -6);
        ZK.AmbientLight = {255.0f, 128.0f, 64.0f, 0.0f}; // b, g, r
        auto* mouse = new ZKInputDevice;
        mouse->Kind = ZK_DEVICE_MOUSE;
        mouse->Active = 1;
        mouse->State = ZK.malloc(sizeof(DIMOUSESTATE2));
        auto* state = static_cast<DIMOUSESTATE2*>(mouse->State);
        // Divided by the viewport of 640 x 400 this position is 320 / 640 = 0.5 and 100 / 400 =
        // 0.25, different on each axis so that swapped axes show.
        state->lX = 320, state->lY = 100;
        state->rgbButtons[0] = 0x80, state->rgbButtons[2] = 0x80;
        ZK.Input.Devices.push_back(mouse);
    }
    void TearDown() override {
        // The current pointers are cleared first, so the base teardown does not run with this
        // test's material and camera still selected.
        ZK.CurrentMaterial = nullptr;
        ZK.CurrentCamera = nullptr;
        ShaderTest::TearDown();
    }

    // An assembly shader with one constant of `kind` at `reg`, every register
    // of the copy holding kKept.
    ZKVertexShader* OneConstant(int kind, int reg, int language = ZKVertexShader::Assembly,
                                const char* name = "") {
        ZKVertexShader* shader = MakeVertexShader("vs", language, "");
        ZK_VERTEX_SHADER_CONSTANT* constant = shader->AddConstant();
        constant->Kind = kind;
        constant->Register = reg;
        std::strncpy(constant->Name, name, sizeof constant->Name);
        // The marker goes into the engine's copy only, not to the device; it reaches a device
        // register when a constant that fills part of a register sends the whole of it.
        for (auto& r : ZK.VertexShaderConstants)
            r[0] = r[1] = r[2] = r[3] = kKept;
        return shader;
    }

    D3DXMATRIX world, view, projection;
    ZKCamera* camera = nullptr;
    ZKMaterial* material = nullptr;
    ZKViewport viewport;
};

// The length of the list also tells how many registers a kind fills: 4 floats for one, 16 for a
// matrix.
struct KindCase {
    int kind;
    std::vector<float> expected; // X: the component keeps kKept
};

TEST_F(ShaderConstantKindTest, EveryKindLandsInTheCopyAndTheDevice) {
    const D3DXMATRIX wv = Mul(world, view), vp = Mul(view, projection);
    const D3DXMATRIX wvp = Mul(wv, projection);
    const float pi = 3.14159265f;
    auto m = [](const D3DXMATRIX& matrix, bool transpose) { return Flat(matrix, transpose); };
    // Light kinds run in blocks: 3 is the direction of the light at index 2, 10 the colour at
    // index 1 and 19 the position at index 2. Timer kinds start from T = 150 - 120 = 30: kinds 70
    // to 74 take 30 itself as radians, 75 to 79 the fraction 30 / 120 = 0.25, and 80 to 84 that
    // fraction of a full turn, pi / 2.
    const std::vector<KindCase> cases = {
        {1, {0.0f, -1.0f, 0.5f, X}},
        {3, {0.2f, -1.0f, 2.5f, X}},
        {9, {1.0f, 0.0f, 2.0f, X}},
        {10, {1.5f, 0.75f, 3.0f, X}},
        {19, {200.0f, 50.0f, -25.0f, X}},
        {26, m(wvp, true)},
        {27, m(world, true)},
        {28, m(view, true)},
        {29, m(projection, true)},
        {30, m(Inv(world), true)},
        {31, m(wv, true)},
        {32, {1, 2, 3, 0}},
        {33, {-4, 5, -6, 0}},
        {36, {0.8f, 0.4f, 0.2f, 1.0f}},
        {37, {100, 900, 0.5f, 0}},
        {38, m(Inv(wv), true)},
        {39, {0.5f, 0.0f, 1.0f, 0.1f}},
        {40, {16, 0, 0, 0}},
        {42, {75, 0, 0, 0}},
        {43, m(world, false)},
        {44, m(Inv(world), false)},
        {45, m(view, false)},
        {46, m(Inv(view), true)},
        {47, m(Inv(view), false)},
        {48, m(projection, false)},
        {49, m(Inv(projection), true)},
        {50, m(Inv(projection), false)},
        {51, m(Inv(wvp), true)},
        {52, m(wvp, false)},
        {53, m(Inv(wvp), false)},
        {54, m(wv, false)},
        {55, m(Inv(wv), false)},
        {56, m(vp, true)},
        {57, m(Inv(vp), true)},
        {58, m(vp, false)},
        {59, m(Inv(vp), false)},
        {60, {4000, X, X, X}},
        {61, {12, X, X, X}},
        {62, {640, X, X, X}},
        {63, {400, X, X, X}},
        {64, {1.0f / 640, X, X, X}},
        {65, {1.0f / 400, X, X, X}},
        {66, {0, 0.6f, 0.8f, 0}},
        {67, {view._11, view._21, view._31, 0}},
        {68, {view._12, view._22, view._32, 0}},
        {69, {0.9f, X, X, X}},
        {70, {30, X, X, X}},
        {71, {std::cos(30.0f), X, X, X}},
        {72, {std::sin(30.0f), X, X, X}},
        {73, {std::tan(30.0f), X, X, X}},
        {74, {30, std::cos(30.0f), std::sin(30.0f), std::tan(30.0f)}},
        {75, {0.25f, X, X, X}},
        {76, {std::cos(0.25f), X, X, X}},
        {77, {std::sin(0.25f), X, X, X}},
        {78, {std::tan(0.25f), X, X, X}},
        {79, {0.25f, std::cos(0.25f), std::sin(0.25f), std::tan(0.25f)}},
        {80, {pi / 2, X, X, X}},
        {81, {std::cos(pi / 2), X, X, X}},
        {82, {1.0f, X, X, X}},
        // The tangent of pi / 2 in single precision is too sensitive to compare.
        {84, {pi / 2, std::cos(pi / 2), 1.0f, Any}},
        {85, {120, X, X, X}},
        {86, {0.016f, X, X, X}},
        {87, {1, X, X, X}},
        {88, {0, X, X, X}},
        {89, {1, X, X, X}},
        {90, {1, 0, 1, 0}},
        {91, {320, X, X, X}},
        {92, {100, X, X, X}},
        {93, {0.5f, X, X, X}},
        {94, {0.25f, X, X, X}},
        {95, {320, 100, 0.5f, 0.25f}},
        {96, {320, 100, X, X}},
        {97, {0.5f, 0.25f, X, X}},
        {102, {64 * 0.00392f, 128 * 0.00392f, 255 * 0.00392f, X}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // A register other than 0 shows that the constant's own register is used, in the copy and
        // on the device alike.
        constexpr int reg = 8;
        ZKVertexShader* shader = OneConstant(c.kind, reg);
        shader->InitializeConstant(0);
        const int registers = static_cast<int>(c.expected.size()) / 4;
        const std::vector<float> device = DeviceVertexRegisters(reg, registers);
        // Component i lies in register reg + i / 4 at place i % 4; for i = 6 that is register 9,
        // component 2.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            if (std::isinf(c.expected[i]))
                continue;
            const float expected = std::isnan(c.expected[i]) ? kKept : c.expected[i];
            const float copy = ZK.VertexShaderConstants[reg + i / 4][i % 4];
            // The tangent near pi/2 is huge: compare relative to the size.
            const float tolerance = 1e-4f * std::max(1.0f, std::fabs(expected));
            EXPECT_NEAR(copy, expected, tolerance) << "component " << i;
            // Compared exactly, unlike the line above: the device must hold the very floats of the
            // copy, kept components included.
            EXPECT_EQ(device[i], copy) << "component " << i;
        }
        ZK.DeleteResource(shader);
    }
}

TEST_F(ShaderConstantKindTest, LiteralsRandomsAndTheUnchangedRegisters) {
    ZKVertexShader* shader = OneConstant(25, 3);
    const float literal[4] = {1.5f, -2.0f, 0.25f, 9.0f};
    std::memcpy(shader->Constants[0]->Value, literal, sizeof literal);
    shader->InitializeConstant(0);
    EXPECT_EQ(DeviceVertexRegisters(3, 1), std::vector<float>(literal, literal + 4));

    // Kind 41 sends the three registers the copy holds, as they are.
    ZKVertexShader* raw = OneConstant(41, 20);
    // Filled after OneConstant, which would have overwritten these values. Register 21 gets 210 to
    // 213, so index 5 of the device data must be 211.
    for (int r = 20; r < 23; ++r)
        for (int i = 0; i < 4; ++i)
            ZK.VertexShaderConstants[r][i] = static_cast<float>(r * 10 + i);
    raw->InitializeConstant(0);
    const std::vector<float> device = DeviceVertexRegisters(20, 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(device[i], static_cast<float>((20 + i / 4) * 10 + i % 4));

    // Four random kinds: each a new number in [0, 1], the rest of its register kept.
    ZKVertexShader* random = OneConstant(98, 30);
    // Kinds 99 to 101 go to registers 31 to 33, next to kind 98 in register 30, so a number
    // written to the wrong register would show.
    for (int kind = 99; kind <= 101; ++kind) {
        ZK_VERTEX_SHADER_CONSTANT* constant = random->AddConstant();
        constant->Kind = kind;
        constant->Register = 30 + kind - 98;
    }
    for (int i = 0; i < 4; ++i)
        random->InitializeConstant(i);
    for (int r = 30; r < 34; ++r) {
        EXPECT_GE(ZK.VertexShaderConstants[r][0], 0.0f);
        EXPECT_LE(ZK.VertexShaderConstants[r][0], 1.0f);
        EXPECT_EQ(ZK.VertexShaderConstants[r][1], kKept);
    }
    // Equal values here would mean that one number was used for two kinds.
    EXPECT_NE(ZK.VertexShaderConstants[30][0], ZK.VertexShaderConstants[31][0]);
}

// The prepare step is a plain function pointer, so its lambdas cannot capture and can change only
// global state such as ZK.
struct SilentCase {
    const char* name;
    int kind, reg;
    void (*prepare)();
};

// Each case leaves the copy as it was and sends nothing.
TEST_F(ShaderConstantKindTest, KindsWithoutASourceSendNothing) {
    // What a case removes stays removed for the cases after it, so one that needs the camera,
    // viewport, material or mouse must come before the case that takes it away. The matrix at 1021
    // would fill registers 1021 to 1024 and kind 41 at 1022 would send 1022 to 1024; both reach
    // register 1024, outside the copy, and must be refused whole rather than cut short.
    const SilentCase cases[] = {
        {"kind 34", 34, 0, [] {}},
        {"kind 35", 35, 0, [] {}},
        {"kind 0", 0, 0, [] {}},
        {"kind 103", 103, 0, [] {}},
        {"light 5 of 3", 5, 0, [] {}},
        {"light colour 8 of 3", 16, 0, [] {}},
        {"no camera", 32, 0, [] { ZK.CurrentCamera = nullptr; }},
        {"no viewport", 62, 0, [] { ZK.CurrentViewport = nullptr; }},
        {"no material", 36, 0, [] { ZK.CurrentMaterial = nullptr; }},
        {"no mouse", 95, 0, [] { ZK.Input.FreeDevices(); }},
        {"matrix past the copy", 27, 1021, [] {}},
        {"kind 41 past the copy", 41, 1022, [] {}},
        {"negative register", 25, -1, [] {}},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZKVertexShader* shader = OneConstant(c.kind, c.reg);
        c.prepare();
        // Recording starts after the shader is made and the case prepared, so calls from those
        // steps are not counted.
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
        shader->InitializeConstant(0);
        shader->InitializeConstant(1); // beyond the list
        shader->InitializeConstant(-1);
        // The message is evaluated only when the check fails, so the first element is never read
        // from an empty list.
        EXPECT_TRUE(D3D9::RecordedCallTexts().empty()) << D3D9::RecordedCallTexts()[0];
        D3D9::EnableRecorder(false);
        for (const auto& r : ZK.VertexShaderConstants)
            ASSERT_TRUE(r[0] == kKept && r[1] == kKept && r[2] == kKept && r[3] == kKept);
        ZK.DeleteResource(shader);
    }
}

TEST_F(ShaderConstantKindTest, OnlyAssemblyAndHlslSendConstants) {
    // The same kind and register are sent for an assembly shader in the test below, so the
    // language alone accounts for the silence here.
    ZKVertexShader* shader = OneConstant(27, 4, 1);
    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    shader->InitializeConstant(0);
    EXPECT_TRUE(D3D9::RecordedCallTexts().empty());
    D3D9::EnableRecorder(false);
}

// The uniform's name must match the constant's Name below, and main has to use it, since the
// compiler leaves unused uniforms out of the constant table.
constexpr char kWorldHlsl[] = R"(
float4x4 WorldMatrix;
float4 main(float4 pos : POSITION) : POSITION { return mul(pos, WorldMatrix); }
)";

// Registers take the transposed world; a named HLSL constant is set
// untransposed by name and the constant table lays it out in the registers.
TEST_F(ShaderConstantKindTest, AWorldMatrixByRegisterAndByName) {
    ZKVertexShader* assembly = OneConstant(27, 4);
    assembly->InitializeConstant(0);
    const std::vector<float> transposed = Flat(world, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ZK.VertexShaderConstants[4 + i / 4][i % 4], transposed[i]);
    EXPECT_EQ(DeviceVertexRegisters(4, 4), transposed);

    ZKVertexShader* hlsl = MakeVertexShader("hlsl", ZKVertexShader::HLSL, kWorldHlsl);
    hlsl->Profile = 1;
    // Compiling creates the constant table, which the lookup by name needs, so this comes before
    // the constant is sent.
    hlsl->Initialize(kElements);
    ASSERT_NE(hlsl->Shader, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
    ASSERT_NE(hlsl->ConstantTable, nullptr);
    ZK_VERTEX_SHADER_CONSTANT* named = hlsl->AddConstant();
    named->Kind = 27;
    named->Register = 40; // where the engine keeps its copy
    std::strcpy(named->Name, "WorldMatrix");
    hlsl->InitializeConstant(0);
    const std::vector<float> plain = Flat(world, false);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ZK.VertexShaderConstants[40 + i / 4][i % 4], plain[i]);
    D3DXCONSTANT_DESC desc{};
    // GetConstantDesc takes this as the room in desc, counted in descriptions, and writes back how
    // many it filled.
    UINT count = 1;
    ASSERT_EQ(hlsl->ConstantTable->GetConstantDesc(
                  hlsl->ConstantTable->GetConstantByName(nullptr, "WorldMatrix"), &desc, &count),
              D3D_OK);
    // column_major: one register per column, as the transposed layout.
    EXPECT_EQ(DeviceVertexRegisters(desc.RegisterIndex, 4), transposed);

    // Without a name the HLSL constant goes by register, transposed.
    named->Name[0] = 0;
    // The same constant is sent again, now to device register 40, with the layout an assembly
    // shader would get.
    hlsl->InitializeConstant(0);
    EXPECT_EQ(DeviceVertexRegisters(40, 4), transposed);
    EXPECT_TRUE(g_boxes.empty());
}

} // namespace

} // namespace VertexShaderConstantTestFile
