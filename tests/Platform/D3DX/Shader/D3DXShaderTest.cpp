// D3DXCompileShader's constant table and D3DXAssembleShader on the recording
// back end: every kind of constant lands in the device's register mirror in
// Direct3D's layout, and bad source is refused with a message naming its line.
#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9Shader.h"
#include "Platform/Direct3D/D3D9Fixture.h"

#include <string>
#include <vector>

namespace D3DXShaderTestFile {

namespace {

using D3D9Testing::DeviceTest;

// Accepts null so that it can be streamed into a failed assertion even when no message was
// produced. The buffer must hold zero-terminated text.
std::string Text(ID3DXBuffer* buffer) {
    return buffer ? static_cast<const char*>(buffer->GetBufferPointer()) : "";
}

// Main uses each of these constants, since the expected register numbers count only the used ones.
// Bones and A are indexed by vertex input, so no element can be left out and the arrays take their
// full 6 and 3 registers.
constexpr char kConstants[] = R"(
float F;
float4 V;
float4x4 M;
row_major float4x4 R;
float4x3 Bones[2];
float A[3];
bool B;
int I;
float4 Placed : register(c40);
float4 main(float4 p : POSITION, float4 w : BLENDWEIGHT) : POSITION {
    float4 r = p * F + V + mul(p, M) + mul(p, R) + float4(mul(p, Bones[(int)w.x]), 1) + A[(int)w.y];
    if (B) r += I;
    return r + Placed;
}
)";

// One constant with its expected description and contents. The length of expected decides how many
// registers are read back, which may be fewer than regCount: Bones takes 6 registers but only the
// first 3 are compared.
struct ConstantCase {
    const char* name;
    UINT reg, regCount;
    D3DXPARAMETER_CLASS klass;
    std::vector<float> values;   // given with SetFloatArray (or a matrix below)
    bool matrix;                 // values are one 4x4 row-major matrix (SetMatrix)
    std::vector<float> expected; // registers from reg on
};

class D3DXShaderTest : public DeviceTest {
protected:
    // Reads back what the constant table wrote to the device, four floats per register. It uses
    // EXPECT because the ASSERT macros need a function that returns void.
    std::vector<float> Registers(UINT reg, UINT count) {
        std::vector<float> out(count * 4);
        EXPECT_EQ(device->GetVertexShaderConstantF(reg, out.data(), count), D3D_OK);
        return out;
    }
};

// Compiles once, then takes each constant through lookup, description, setter and read-back.
// Without a binding the registers follow on from one another: F 0, V 1, M 2-5, R 6-9, Bones 10-15,
// A 16-18, B 19, I 20.
TEST_F(D3DXShaderTest, EveryConstantKindLandsInItsRegisters) {
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShader(kConstants, sizeof kConstants, nullptr, nullptr, "main", "vs_2_0",
                                0, &code, &errors, &table),
              D3D_OK)
        << Text(errors);
    // Sixteen different values make a transposed matrix show up: the element in row 1, column 0 is
    // 5, so it must land second in M's first register but first in R's second.
    std::vector<float> m(16);
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1); // row r, column c holds 4r + c + 1
    // Registers in declaration order of the used constants; Placed where bound.
    const ConstantCase cases[] = {
        {"F", 0, 1, D3DXPC_SCALAR, {2.f}, false, {2, 0, 0, 0}},
        {"V", 1, 1, D3DXPC_VECTOR, {1, 2, 3, 4}, false, {1, 2, 3, 4}},
        // column_major: one register per column.
        {"M",
         2,
         4,
         D3DXPC_MATRIX_COLUMNS,
         m,
         true,
         {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}},
        {"R",
         6,
         4,
         D3DXPC_MATRIX_ROWS,
         m,
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        // float4x3: three column registers of four rows each, per bone.
        {"Bones", 10, 6, D3DXPC_MATRIX_COLUMNS, m, true, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
        {"A", 16, 3, D3DXPC_SCALAR, {7, 8, 9}, false, {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}},
        {"B", 19, 1, D3DXPC_SCALAR, {1.f}, false, {1, 0, 0, 0}},
        {"I", 20, 1, D3DXPC_SCALAR, {3.f}, false, {3, 0, 0, 0}},
        {"Placed", 40, 1, D3DXPC_VECTOR, {5, 6, 7, 8}, false, {5, 6, 7, 8}},
    };
    for (const ConstantCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXHANDLE handle = table->GetConstantByName(nullptr, c.name);
        ASSERT_NE(handle, nullptr);
        D3DXCONSTANT_DESC desc{};
        // Goes in as the room in desc, one entry.
        UINT count = 1;
        ASSERT_EQ(table->GetConstantDesc(handle, &desc, &count), D3D_OK);
        EXPECT_EQ(desc.RegisterIndex, c.reg);
        EXPECT_EQ(desc.RegisterCount, c.regCount);
        EXPECT_EQ(desc.Class, c.klass);
        // SetMatrix passes a single matrix, so for Bones just element 0 is set, in registers 10 to
        // 12. All other kinds, scalars included, go through SetFloatArray.
        if (c.matrix)
            ASSERT_EQ(table->SetMatrix(device, handle,
                                       reinterpret_cast<const D3DXMATRIX*>(c.values.data())),
                      D3D_OK);
        else
            ASSERT_EQ(table->SetFloatArray(device, handle, c.values.data(),
                                           static_cast<UINT>(c.values.size())),
                      D3D_OK);
        EXPECT_EQ(Registers(c.reg, static_cast<UINT>(c.expected.size() / 4)), c.expected);
    }
    // Typed setters write the same registers.
    ASSERT_EQ(table->SetInt(device, "I", 5), D3D_OK);
    // The loop left 3 in this register and 1 in B's, so the new values can only come from the
    // typed setters.
    EXPECT_EQ(Registers(20, 1), (std::vector<float>{5, 0, 0, 0}));
    ASSERT_EQ(table->SetBool(device, "B", FALSE), D3D_OK);
    EXPECT_EQ(Registers(19, 1), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(table->GetConstantByName(nullptr, "Missing"), nullptr);
    table->Release();
    code->Release();
}

// Assembles a pixel shader, creates the device object from its tokens and checks that the object
// reports the same size as the assembled code.
TEST_F(D3DXShaderTest, ShaderObjectsKeepTheirTokensOnTheRecordingBackEnd) {
    constexpr char kPs[] = "ps_1_1\ntex t0\nmul r0, t0, v0\n";
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(kPs, sizeof kPs - 1, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(
        device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader),
        D3D_OK);
    UINT size = 0;
    // Without a destination the call only reports the size in bytes.
    ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, code->GetBufferSize());
    // The first token is the version: 0xFFFF in the high half marks a pixel shader and 0x0101 is
    // version 1.1.
    EXPECT_EQ(static_cast<const DWORD*>(code->GetBufferPointer())[0], 0xFFFF0101u);
    shader->Release();
    code->Release();
}

// Serves one include file from a constant. It keeps no state, so one object can serve many
// compilations, and Close has nothing to free because Open hands out static storage.
class MapInclude final : public ID3DXInclude {
public:
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data,
                 UINT* bytes) override {
        // The name must match exactly; the failure for all others is what the missing include case
        // below relies on.
        if (std::string(name) != "light.fxh")
            return E_FAIL;
        *data = kText, *bytes = sizeof kText - 1;
        return D3D_OK;
    }
    HRESULT Close(const void*) override { return D3D_OK; }
    static constexpr char kText[] = "float4 Scale;\n";
};

// Scale is declared only in the include and FACTOR only in the macro list, so the source compiles
// only if both arrive. Finding Scale in the table shows that the included text was really
// compiled.
TEST_F(D3DXShaderTest, IncludesAndDefinesReachTheCompiler) {
    constexpr char kSource[] = "#include \"light.fxh\"\n"
                               "float4 main(float4 p : POSITION) : POSITION { return p * Scale * "
                               "FACTOR; }\n";
    // The pair of nulls ends the list; there is no count.
    const D3DXMACRO defines[] = {{"FACTOR", "2.0"}, {nullptr, nullptr}};
    MapInclude include;
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShader(kSource, sizeof kSource, defines, &include, "main", "vs_1_1", 0,
                                &code, &errors, &table),
              D3D_OK)
        << Text(errors);
    EXPECT_NE(table->GetConstantByName(nullptr, "Scale"), nullptr);
    table->Release();
    code->Release();
}

// One source that must fail to compile, with the profile it is compiled for. The message is
// searched for as a substring, so the rest of the wording may change.
struct BadSource {
    const char* name;
    const char* source;
    const char* profile;
    const char* message; // part of the error text
};

TEST_F(D3DXShaderTest, BadSourceIsRefusedWithItsMessage) {
    // Errors name source given from memory as "memory" with the line in brackets: the stray
    // operator of the first case is on its second line, hence "memory(2)". The cut off case leaves
    // the line open.
    const BadSource cases[] = {
        {"syntax", "float4 main() : POSITION {\n return 1 +;\n}\n", "vs_2_0", "memory(2)"},
        {"missing include", "#include \"absent.fxh\"\nfloat4 main() : POSITION { return 0; }\n",
         "vs_2_0", "absent.fxh"},
        {"cut off", "float4 main() : POSITION { return float4(", "vs_2_0", "memory("},
        {"missing entry", "float4 other() : POSITION { return 0; }\n", "vs_2_0", "main"},
        {"bad profile", "float4 main() : POSITION { return 0; }\n", "xs_9_9", "xs_9_9"},
    };
    MapInclude include;
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        ID3DXConstantTable* table = nullptr;
        // A refusal must return E_FAIL, leave code and table null and still deliver a message.
        EXPECT_EQ(D3DXCompileShader(c.source, static_cast<UINT>(std::strlen(c.source)), nullptr,
                                    &include, "main", c.profile, 0, &code, &errors, &table),
                  E_FAIL);
        EXPECT_EQ(code, nullptr);
        EXPECT_EQ(table, nullptr);
        ASSERT_NE(errors, nullptr);
        EXPECT_NE(Text(errors).find(c.message), std::string::npos) << Text(errors);
        errors->Release();
    }
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    constexpr char kAsm[] = "vs_1_1\nbogus r0, v0\n";
    EXPECT_EQ(D3DXAssembleShader(kAsm, sizeof kAsm - 1, nullptr, nullptr, 0, &code, &errors),
              E_FAIL);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(Text(errors).find("memory(2)"), std::string::npos) << Text(errors);
    errors->Release();
}

} // namespace

} // namespace D3DXShaderTestFile
