// Vertex and pixel shaders made from text on the recording device: assembly
// and HLSL are created with the profile their number names, include files come
// through the engine's file layer and the engine's effect defines reach the
// compiler, bad text is refused through the compiler-error boxes naming the
// shader and the line, pixel-shader literals reach their registers, and the
// pixel-shader override decides which shader and render method a material gets.
#include "Engine/Rendering/Shaders/ShaderFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_ShaderBinding.h"
#include "Support/TempFolder.h"

namespace ShaderCreationTestFile {

namespace {

using namespace ShaderTesting;
namespace D3D9 = Platform::D3D9;

// A single position input and m4x4, which reads the four registers c0 to c3. This is the least a
// vertex shader needs to assemble, and it writes only oPos.
constexpr char kAssemblyVs[] = "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n";
constexpr char kAssemblyPs[] = "ps_1_1\nmov r0, c0\n";
// Tint is left without a register, so the compiler places it. The tests that set it by name rely
// on the constant table to find it.
constexpr char kHlslPs[] = "float4 Tint;\nfloat4 main() : COLOR { return Tint; }\n";

// Asks for the size in bytes first, then copies the byte code. The first token is the version:
// 0xFFFF0200 is a pixel shader of model 2.0, with major 02 and minor 00 in the low bytes. The
// extra element keeps tokens[0] valid even if the size comes back as 0. The shader must not be
// null.
DWORD VersionOf(IDirect3DPixelShader9* shader) {
    UINT size = 0;
    shader->GetFunction(nullptr, &size);
    std::vector<DWORD> tokens(size / 4 + 1);
    shader->GetFunction(tokens.data(), &size);
    return tokens[0];
}

TEST_F(ShaderTest, AssemblyAndHlslShadersAreCreated) {
    ZKVertexShader* vs = MakeVertexShader("vs", ZKVertexShader::Assembly, kAssemblyVs);
    vs->Initialize(kElements);
    EXPECT_NE(vs->Shader, nullptr);
    EXPECT_NE(vs->Declaration, nullptr);
    // An assembled shader addresses its registers by number, so there is no table of names to go
    // with it.
    EXPECT_EQ(vs->ConstantTable, nullptr);
    ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::Assembly, kAssemblyPs);
    ps->Initialize();
    EXPECT_NE(ps->Shader, nullptr);
    // A second Initialize replaces what the first made.
    ps->Initialize();
    EXPECT_NE(ps->Shader, nullptr);
    // The text after << is evaluated only when the check fails, so g_boxes[0] is read only when
    // there is a box.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes[0].text;
    // Each kind of shader is counted in its own list, and initializing the pixel shader twice must
    // not add a second entry.
    EXPECT_EQ(ZK.VertexShaders.GetNumResources(), 1);
    EXPECT_EQ(ZK.PixelShaders.GetNumResources(), 1);
}

// Pairs the number put in Profile with the version token expected at the start of the compiled
// byte code.
struct ProfileCase {
    int profile;
    DWORD version;
};

// Profile numbers name the compiler's profile; any number without a name (5
// among them) compiles for ps_1_1; 6 is "ps_2_sw". (3.0 shaders exceed the
// device's model 2.0.)
TEST_F(ShaderTest, PixelProfileNumbersNameTheProfile) {
    // The device's caps limit what gets created, as the test with zeroed caps shows. 8 is higher
    // than each profile in the table, so the limit plays no part here.
    ZK.Caps.PixelShaderProfile = 8;
    const ProfileCase cases[] = {
        {0, 0xFFFF0101}, {1, 0xFFFF0102}, {4, 0xFFFF0200}, {5, 0xFFFF0101}, {6, 0xFFFF0200}};
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.profile);
        ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::HLSL, kHlslPs);
        ps->Profile = c.profile;
        ps->Initialize();
        // A null shader can come without a box, for example when the caps rule the profile out, so
        // the list is checked before its first entry is read.
        ASSERT_NE(ps->Shader, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
        EXPECT_EQ(VersionOf(ps->Shader), c.version);
        // The next round uses the same name, so the resource is removed to let each profile start
        // from a new one.
        ZK.DeleteResource(ps);
    }
}

TEST_F(ShaderTest, ADeviceWithoutTheProfileCreatesNothingSilently) {
    // Both profiles asked for below, 1 and 4, exceed these zeroed caps. That must end in null
    // objects with neither a box nor a fatal report.
    ZK.Caps.VertexShaderProfile = 0;
    ZK.Caps.PixelShaderProfile = 0;
    ZKVertexShader* vs = MakeVertexShader("vs", ZKVertexShader::Assembly, kAssemblyVs);
    vs->Profile = 1;
    vs->Initialize(kElements);
    // The text would not compile. The empty box list at the end therefore shows that the caps are
    // checked before any compiler message can arise.
    ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::HLSL, "not even HLSL");
    ps->Profile = 4;
    ps->Initialize();
    EXPECT_EQ(vs->Shader, nullptr);
    EXPECT_EQ(vs->Declaration, nullptr);
    EXPECT_EQ(ps->Shader, nullptr);
    // Nor without a declaration.
    vs->Profile = 0;
    // Profile 0 no longer exceeds the zeroed caps, so what is left to stop creation is the null
    // declaration.
    vs->Initialize(nullptr);
    EXPECT_EQ(vs->Shader, nullptr);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ShaderTest, APixelShaderWithoutCodeIsAFatalReport) {
    // Created directly, because MakePixelShader stores the terminating zero even for empty text
    // and would give a length of 1, not 0.
    auto* ps = static_cast<ZKPixelShader*>(ZK.CreateResource("empty", ZK_RESOURCE_PIXELSHADER));
    ps->Initialize();
    // Fatal, since the lines below index the first report.
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0].text, "Shader code size is 0!");
    EXPECT_EQ(g_fatal[0].caption, "Pixel Shader compiler");
    EXPECT_EQ(ps->Shader, nullptr);
}

// One refused text. The flag vertex picks the branch that makes the shader, and language goes
// unchanged into its Language field: 0 in the assembly cases, 2 in the HLSL ones.
struct BadCase {
    const char* name;
    bool vertex;
    int language;
    const char* text;
    const char* caption;
    const char* line; // the place the message names
};

// Refused text: one system-modal box naming the shader and the line, no
// device objects, and the resource left in its list with its shader null.
TEST_F(ShaderTest, BadShaderTextIsRefusedWithTheCompilerMessage) {
    // Where a line is expected, it counts from 1 within the shader's own text: bad.psh has its
    // misspelt Tnit after a declaration and a blank line, so the message must say 3. For the
    // missing include and the text that breaks off, only the shader's name is checked.
    const BadCase cases[] = {
        {"bad.vsa", true, 0, "vs_1_1\ndcl_position v0\nfrobnicate oPos, v0\n",
         "Vertex Shader Compiler Error", "bad.vsa(3)"},
        {"bad.psa", false, 0, "ps_1_1\nmov r0, c0\nmov r0, q9\n", "Pixel Shader Compiler Error",
         "bad.psa(3)"},
        {"bad.vsh", true, 2, "float4 main(float4 p : POSITION) : POSITION {\n  return p +;\n}\n",
         "HLSL Vertex Shader Compiler Error", "bad.vsh(2)"},
        {"bad.psh", false, 2, "float4 Tint;\n\nfloat4 main() : COLOR { return Tnit; }\n",
         "HLSL Pixel Shader Compiler Error", "bad.psh(3)"},
        {"missing.psh", false, 2, "#include \"nowhere.h\"\nfloat4 main() : COLOR { return 1; }\n",
         "HLSL Pixel Shader Compiler Error", "missing.psh"},
        {"cut.vsh", true, 2, "float4 main(float4 p : POSITION) : POSITION {\n  return p",
         "HLSL Vertex Shader Compiler Error", "cut.vsh"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below expect exactly one box for each case, so those of the case before must
        // go.
        g_boxes.clear();
        if (c.vertex) {
            ZKVertexShader* vs = MakeVertexShader(c.name, c.language, c.text);
            vs->Initialize(kElements);
            EXPECT_EQ(vs->Shader, nullptr);
            EXPECT_EQ(vs->Declaration, nullptr);
            EXPECT_EQ(vs->ConstantTable, nullptr);
            // Comparing the pointer shows that the failed resource itself is still listed under
            // its name, not a replacement.
            EXPECT_EQ(ZK.FindResource(c.name, ZK_RESOURCE_VERTEXSHADER), vs);
        } else {
            ZKPixelShader* ps = MakePixelShader(c.name, c.language, c.text);
            ps->Initialize();
            EXPECT_EQ(ps->Shader, nullptr);
            EXPECT_EQ(ps->ConstantTable, nullptr);
            EXPECT_EQ(ZK.FindResource(c.name, ZK_RESOURCE_PIXELSHADER), ps);
        }
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].caption, c.caption);
        EXPECT_NE(g_boxes[0].text.find(c.line), std::string::npos) << g_boxes[0].text;
        // The compiler gets the text from a buffer, not a file, and the user could not tell from
        // the word "memory" which shader was meant. The resource's name has to stand in the
        // message.
        EXPECT_EQ(g_boxes[0].text.find("memory"), std::string::npos) << g_boxes[0].text;
        EXPECT_EQ(g_boxes[0].flags, UINT(MB_SETFOREGROUND | MB_SYSTEMMODAL));
    }
    EXPECT_TRUE(g_fatal.empty());
}

// The pixel shader reads a colour from an include file found under the
// effect folder, chosen by an engine effect define.
constexpr char kIncludingPs[] = "#include \"colors.h\"\n"
                                "float4 main() : COLOR { return PICKED; }\n";

TEST_F(ShaderTest, IncludesComeThroughTheFileLayerAndDefinesReachTheCompiler) {
    TempFolder folder;
    TempFolder::Write("Media/ShaderFX/colors.h", std::string("#ifdef WARM\n"
                                                             "#define PICKED float4(1, 0.5, 0, 1)\n"
                                                             "#endif\n"));
    // sizeof a string literal counts the terminating zero: 15 characters and the zero make 16
    // bytes, just what strcpy writes. The block comes from the engine's allocator, as Code does in
    // the fixture.
    ZK.EffectFolder = static_cast<char*>(ZK.malloc(sizeof "Media\\ShaderFX\\"));
    std::strcpy(ZK.EffectFolder, "Media\\ShaderFX\\");

    // Without WARM the header defines nothing, so PICKED stays an unknown name and the compile
    // fails. This run alone does not show that the include was found; the second one does, because
    // only colors.h can supply PICKED.
    ZKPixelShader* withoutDefine = MakePixelShader("a.psh", ZKPixelShader::HLSL, kIncludingPs);
    withoutDefine->Initialize();
    EXPECT_EQ(withoutDefine->Shader, nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("a.psh"), std::string::npos) << g_boxes[0].text;

    // Writable arrays, static so that the strings outlive the call for as long as the engine may
    // refer to them.
    static char name[] = "WARM", value[] = "1";
    ZK.AddEffectDefine({name, value});
    ZKPixelShader* withDefine = MakePixelShader("b.psh", ZKPixelShader::HLSL, kIncludingPs);
    withDefine->Initialize();
    EXPECT_NE(withDefine->Shader, nullptr) << g_boxes.back().text;
    // The one box is still that of the first shader, so the second compile added none.
    EXPECT_EQ(g_boxes.size(), 1u);
    // The define was added to the global engine object, and left there it could reach shaders
    // compiled later.
    ZK.ClearEffectDefines();
}

TEST_F(ShaderTest, PixelLiteralsReachTheirRegisters) {
    ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::Assembly, kAssemblyPs);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The same four floats are stored twice, as kind 1 for register 3 and as kind 2 for register
    // 4, so a difference in the outcome comes from the kind.
    for (int kind : {1, 2}) {
        ZK_PIXEL_SHADER_CONSTANT* constant = ps->AddConstant();
        constant->Kind = kind;
        constant->Register = kind == 1 ? 3 : 4;
        std::memcpy(constant->Value, value, sizeof value);
    }
    ZK_PIXEL_SHADER_CONSTANT* outside = ps->AddConstant();
    outside->Kind = 1;
    outside->Register = 256; // past the copy: not sent
    // Recording starts only now and the list is emptied, so the count below covers the
    // InitializeConstant calls and nothing from set-up.
    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    // With three constants the index runs from -1 to 3, so both ends lie outside the list and must
    // be ignored. Five calls are made and a single one may reach the device.
    for (int i = -1; i <= ps->GetNumConstants(); ++i)
        ps->InitializeConstant(i);
    const std::vector<std::string> calls = D3D9::RecordedCallTexts();
    D3D9::EnableRecorder(false);
    ASSERT_EQ(calls.size(), 1u);
    // The arguments are the first register, the number of four-float registers, and the values.
    EXPECT_EQ(calls[0], "SetPixelShaderConstantF(3,1,{0.25,0.5,0.75,1})");
    EXPECT_EQ(DevicePixelRegisters(3, 1), std::vector<float>(value, value + 4));
    // The engine keeps its own copy of the registers beside the device's, and a literal that is
    // sent must show up in both.
    EXPECT_EQ(ZK.PixelShaderConstants[3][2], 0.75f);
    EXPECT_EQ(ZK.PixelShaderConstants[4][0], 0.0f); // kind 2 is never sent
    ps->ClearConstants();
    EXPECT_EQ(ps->GetNumConstants(), 0);
}

TEST_F(ShaderTest, NamedPixelLiteralsGoThroughTheConstantTable) {
    ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::HLSL, kHlslPs);
    ps->Profile = 4;
    ps->Initialize();
    ASSERT_NE(ps->ConstantTable, nullptr);
    ZK_PIXEL_SHADER_CONSTANT* constant = ps->AddConstant();
    constant->Kind = 1;
    // 9 differs on purpose from where the compiler would put a lone constant. The device gets the
    // value at the register the table gives for Tint, while the engine's copy files it under index
    // 9.
    constant->Register = 9;
    const float tint[4] = {1.0f, 0.5f, 0.25f, 0.125f};
    std::memcpy(constant->Value, tint, sizeof tint);
    std::strcpy(constant->Name, "Tint");
    ps->InitializeHLSLConstant(0);
    D3DXHANDLE handle = ps->ConstantTable->GetConstantByName(nullptr, "Tint");
    ASSERT_NE(handle, nullptr);
    D3DXCONSTANT_DESC desc{};
    // Goes in as the room for descriptions and comes back as the number found, so it must be 1
    // before the call.
    UINT count = 1;
    ASSERT_EQ(ps->ConstantTable->GetConstantDesc(handle, &desc, &count), D3D_OK);
    const UINT reg = desc.RegisterIndex;
    EXPECT_EQ(DevicePixelRegisters(static_cast<int>(reg), 1), std::vector<float>(tint, tint + 4));
    EXPECT_EQ(ZK.PixelShaderConstants[9][1], 0.5f);
    // An unknown name or no table sends nothing and does not fail.
    ps->SetHLSLConstant("Nothing", tint, 4);
}

// ---- The pixel-shader step of a material batch -------------------------------------------

int g_methodCalls = 0;
// The method is seen to receive 0 or 1, so -1 means that it was not called.
long g_pixelMethodArgument = -1;
// Registered for both ids 7 and 2, so the count tells that an id's own method ran but not which
// one. Each test knows that from CurrentRenderMethod.
void CountingMethod() {
    ++g_methodCalls;
}
void PixelMethod(long fixedFunction) {
    g_pixelMethodArgument = fixedFunction;
}

// Adds a material with its own shader and a second shader to serve as the override. The render
// methods only record that they ran, so a test can tell which one a binding chose. Id 7 stands for
// an ordinary method and id 2 for the one treated differently.
class ShaderBindingTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the code below would go on with an engine that did not start.
        if (HasFatalFailure())
            return;
        g_methodCalls = 0;
        g_pixelMethodArgument = -1;
        ZK.RegisterRenderMethod(7, CountingMethod, 0);
        ZK.RegisterRenderMethod(2, CountingMethod, 0);
        ZK.RegisterPixelShaderRenderMethod(PixelMethod);
        material = static_cast<ZKMaterial*>(ZK.CreateResource("m", ZK_RESOURCE_MATERIAL));
        own = MakePixelShader("own", ZKPixelShader::Assembly, kAssemblyPs);
        own->Initialize();
        overriding = MakePixelShader("override", ZKPixelShader::Assembly, kAssemblyPs);
        overriding->Initialize();
        // Register is left as AddConstant set it; the override test looks for this 0.5 in device
        // register 0. The material's own shader gets no constants, so the value can only come from
        // the override.
        ZK_PIXEL_SHADER_CONSTANT* constant = overriding->AddConstant();
        constant->Kind = 1;
        constant->Value[0] = 0.5f;
        material->PixelShader = own;
        ZK.CurrentRenderMethod = 7;
    }
    void TearDown() override {
        // The override lives in the global engine object and points to a shader resource, so it is
        // cleared while the engine is still running.
        ZK.SetPixelShaderOverride(nullptr);
        ShaderTest::TearDown();
    }
    // GetPixelShader adds a reference, which is given back at once. The result is therefore good
    // for comparing, and stays valid only while the shader resource or the device holds it.
    IDirect3DPixelShader9* DeviceShader() {
        IDirect3DPixelShader9* shader = nullptr;
        ZK.Device->GetPixelShader(&shader);
        if (shader)
            shader->Release();
        return shader;
    }

    ZKMaterial* material = nullptr;
    ZKPixelShader* own = nullptr;
    ZKPixelShader* overriding = nullptr;
};

TEST_F(ShaderBindingTest, TheMaterialsShaderGoesWithThePixelShaderMethod) {
    EXPECT_EQ(MaterialPixelShader(material), own);
    EXPECT_TRUE(BindMaterialPixelShader(material, false));
    EXPECT_EQ(DeviceShader(), own->Shader);
    // The argument is the reverse of the flag passed in: false gives 1 here, and true gives 0
    // below.
    EXPECT_EQ(g_pixelMethodArgument, 1);
    // Id 7 has a method of its own, yet the pixel-shader method ran in its place.
    EXPECT_EQ(g_methodCalls, 0);
    EXPECT_TRUE(BindMaterialPixelShader(material, true));
    EXPECT_EQ(g_pixelMethodArgument, 0);
    // Render style (id 2) calls its own method instead.
    ZK.CurrentRenderMethod = 2;
    // Back to the "not called" mark, since the binding before left 0 here.
    g_pixelMethodArgument = -1;
    EXPECT_TRUE(BindMaterialPixelShader(material, true));
    EXPECT_EQ(g_methodCalls, 1);
    EXPECT_EQ(g_pixelMethodArgument, -1);
}

TEST_F(ShaderBindingTest, TheOverrideReplacesEveryMaterialsShader) {
    ZK.SetPixelShaderOverride(overriding);
    // This material has no shader of its own, so the override must supply one and not merely swap
    // one.
    ZKMaterial* plain = static_cast<ZKMaterial*>(ZK.CreateResource("p", ZK_RESOURCE_MATERIAL));
    for (ZKMaterial* m : {material, plain}) {
        EXPECT_EQ(MaterialPixelShader(m), overriding);
        EXPECT_TRUE(BindMaterialPixelShader(m, false));
        EXPECT_EQ(DeviceShader(), overriding->Shader);
    }
    // With the override the id's own method runs, and the override's constants are sent.
    EXPECT_EQ(g_methodCalls, 2);
    // Two calls for the two materials came from the id's method, and the pixel-shader method was
    // left out altogether.
    EXPECT_EQ(g_pixelMethodArgument, -1);
    EXPECT_EQ(DevicePixelRegisters(0, 1)[0], 0.5f);
    ZK.SetPixelShaderOverride(nullptr);
    // With the override gone the plain material is back to having none, so nothing was written
    // into the material itself.
    EXPECT_EQ(MaterialPixelShader(plain), nullptr);
}

TEST_F(ShaderBindingTest, WithoutAUsableShaderTheDeviceHasNone) {
    // Puts a shader on the device first, so that the null found later shows it was taken off. This
    // binding uses the pixel-shader method and leaves g_methodCalls at 0.
    ASSERT_TRUE(BindMaterialPixelShader(material, false));
    ZK.Settings.PixelShadersEnabled = 0;
    EXPECT_FALSE(BindMaterialPixelShader(material, false));
    EXPECT_EQ(DeviceShader(), nullptr);
    // A binding that returns false still runs the id's own method, so the batch gets its render
    // state. The count goes from 0 to 1 here and to 2 for the failed shader below.
    EXPECT_EQ(g_methodCalls, 1);
    ZK.Settings.PixelShadersEnabled = 1;
    // The resource exists but its Shader stays null after the compile error, so a material can
    // point to a shader and still have nothing to bind.
    ZKPixelShader* failed = MakePixelShader("failed", ZKPixelShader::Assembly, "ps_1_1\nbad\n");
    failed->Initialize();
    material->PixelShader = failed;
    EXPECT_FALSE(BindMaterialPixelShader(material, false));
    EXPECT_EQ(g_methodCalls, 2);
}

TEST_F(ShaderBindingTest, AVertexShaderIsBoundWithItsConstantsAndDeclaration) {
    ZKVertexShader* vs = MakeVertexShader("vs", ZKVertexShader::Assembly, kAssemblyVs);
    vs->Initialize(kElements);
    ZK_VERTEX_SHADER_CONSTANT* constant = vs->AddConstant();
    // A constant of kind 25 sends its literal Value: the 2.0 put in Value[3] is read back below as
    // the fourth float of register 5.
    constant->Kind = 25;
    constant->Register = 5;
    constant->Value[3] = 2.0f;
    material->VertexShader = vs;
    EXPECT_EQ(MaterialVertexShader(material), vs);
    ZK.SetVertexShaderOverride(vs);
    // The override is returned even for a null material, so it is looked at before the material
    // is.
    EXPECT_EQ(MaterialVertexShader(nullptr), vs);
    // TearDown clears the pixel-shader override only, so this one has to be undone here.
    ZK.SetVertexShaderOverride(nullptr);
    BindVertexShader(vs);
    IDirect3DVertexShader9* shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ZK.Device->GetVertexShader(&shader);
    ZK.Device->GetVertexDeclaration(&declaration);
    EXPECT_EQ(shader, vs->Shader);
    EXPECT_EQ(declaration, vs->Declaration);
    // Both Get calls added a reference, which must be given back or the objects would outlive the
    // resource that owns them.
    shader->Release();
    declaration->Release();
    EXPECT_EQ(DeviceVertexRegisters(5, 1)[3], 2.0f);
    ZK.Device->SetVertexShader(nullptr);
}

} // namespace

} // namespace ShaderCreationTestFile
