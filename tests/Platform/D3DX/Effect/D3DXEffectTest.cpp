// The effect framework on the recording device: the test effect lit.fx (with
// its include) read for parameters, semantics, annotations, defaults, samplers,
// techniques and passes; values reaching the constant registers on BeginPass
// and CommitChanges; pass states applied and put back by End; techniques
// validated against the device's shader versions; a pool sharing a parameter;
// and effects refused with a message naming the file and line.
#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Platform/Direct3D/D3D9Fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace D3DXEffectTestFile {

namespace {

// The value ends in a slash, so callers append a bare file name to it.
const std::string kFolder = std::string(ORVANE_TEST_DATA) + "/Platform/D3DX/Effect/";

// Binary mode keeps the bytes as stored, line ends included. A file that can't be opened yields an
// empty string rather than an error, and FixtureIncludes::Open relies on that to refuse a name.
std::string ReadFixture(const char* name) {
    std::ifstream in(kFolder + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads the buffer as zero-terminated text. A null buffer gives an empty string, so a call that
// produced no messages can still be streamed into a failure report. The buffer is not released
// here.
std::string Text(ID3DXBuffer* buffer) {
    return buffer ? static_cast<const char*>(buffer->GetBufferPointer()) : "";
}

// Owns the effects its helpers create: Load and FromText put each one in `effects`, and tests must
// not release those themselves. An effect a test creates by calling D3DXCreateEffect directly is
// not in the list, so the test has to release it.
class D3DXEffectTest : public D3D9Testing::DeviceTest {
protected:
    void TearDown() override {
        // The effects go before the base teardown, which expects to drop the device's last
        // reference; an effect still alive would keep the device in use.
        for (ID3DXEffect* e : effects)
            e->Release();
        D3D9Testing::DeviceTest::TearDown();
    }
    // Builds lit.fx from disk with no include handler, so its include is looked for beside the
    // file. A failure is recorded with the compiler's text and the result is null, which is why
    // callers assert on it before going on.
    ID3DXEffect* Load(const D3DXMACRO* defines = nullptr, ID3DXEffectPool* pool = nullptr) {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        const std::string path = kFolder + "lit.fx";
        // EXPECT is used because ASSERT can't appear in a function that returns a value. The
        // streamed text is evaluated only on failure, after the call has filled `errors`.
        EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), defines, nullptr, 0, pool,
                                            &effect, &errors),
                  D3D_OK)
            << Text(errors);
        if (errors)
            errors->Release();
        if (effect)
            effects.push_back(effect);
        return effect;
    }
    // Works as Load does, but from source in memory, which messages call "memory". The length
    // passed counts the terminating zero, whereas the direct calls further down pass size() alone,
    // so both forms are exercised.
    ID3DXEffect* FromText(const std::string& text, ID3DXEffectPool* pool = nullptr) {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size() + 1),
                                   nullptr, nullptr, 0, pool, &effect, &errors),
                  D3D_OK)
            << Text(errors);
        if (errors)
            errors->Release();
        if (effect)
            effects.push_back(effect);
        return effect;
    }
    // Reads constants back from the device, so it shows what the effect has really sent and not
    // what its parameters hold. Each register is four floats: component c of register r is at (r -
    // first) * 4 + c.
    std::vector<float> VertexRegisters(UINT first, UINT count) {
        std::vector<float> r(count * 4);
        device->GetVertexShaderConstantF(first, r.data(), count);
        return r;
    }
    std::vector<float> PixelRegisters(UINT first, UINT count) {
        std::vector<float> r(count * 4);
        device->GetPixelShaderConstantF(first, r.data(), count);
        return r;
    }
    std::vector<ID3DXEffect*> effects;
};

TEST_F(D3DXEffectTest, TestEffectIsReadWhole) {
    ID3DXEffect* effect = Load();
    ASSERT_NE(effect, nullptr);
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Techniques, 2u);
    EXPECT_EQ(desc.Parameters, 9u); // LightDir ... DiffuseSampler, in order

    // One expected parameter description. A null semantic means that the parameter has none and
    // that the description must hold a null pointer, not an empty string.
    struct Expected {
        const char* name;
        const char* semantic;
        D3DXPARAMETER_CLASS klass;
        D3DXPARAMETER_TYPE type;
        UINT rows, columns, elements, annotations, bytes;
    };
    // For numeric types the bytes are rows * columns * 4, times the element count for an array:
    // LightDir is 1 * 3 * 4 = 12, and Bones is 4 * 3 * 4 * 2 = 96. An element count of 0 marks a
    // parameter that is not an array.
    const Expected table[] = {
        {"LightDir", "LIGHTDIR0", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, 0, 12},
        {"WorldViewProj", "WorldViewProjection", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 0, 0,
         64},
        {"Diffuse", "MATERIALDIFFUSE", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 0, 2, 16},
        {"Brightness", nullptr, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 4},
        {"Passes", "PassIndex", D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 0, 0, 4},
        {"Bones", nullptr, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 3, 2, 0, 96},
        {"Description", nullptr, D3DXPC_OBJECT, D3DXPT_STRING, 1, 1, 0, 0, 4},
        {"DiffuseMap", "TEXUNIT0", D3DXPC_OBJECT, D3DXPT_TEXTURE, 1, 1, 0, 1, 4},
        {"DiffuseSampler", nullptr, D3DXPC_OBJECT, D3DXPT_SAMPLER, 1, 1, 0, 0, 4},
    };
    for (const Expected& e : table) {
        // The same checks run for every row, so the trace puts the parameter's name into any
        // failure.
        SCOPED_TRACE(e.name);
        D3DXHANDLE h = effect->GetParameterByName(nullptr, e.name);
        ASSERT_NE(h, nullptr);
        D3DXPARAMETER_DESC d{};
        ASSERT_EQ(effect->GetParameterDesc(h, &d), D3D_OK);
        EXPECT_STREQ(d.Name, e.name);
        if (e.semantic)
            EXPECT_STREQ(d.Semantic, e.semantic);
        else
            EXPECT_EQ(d.Semantic, nullptr);
        EXPECT_EQ(d.Class, e.klass);
        EXPECT_EQ(d.Type, e.type);
        EXPECT_EQ(d.Rows, e.rows);
        EXPECT_EQ(d.Columns, e.columns);
        EXPECT_EQ(d.Elements, e.elements);
        EXPECT_EQ(d.Annotations, e.annotations);
        EXPECT_EQ(d.Bytes, e.bytes);
    }
    EXPECT_EQ(effect->GetParameterByName(nullptr, "Missing"), nullptr);
    // Semantics match without case; names do not.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "worldviewprojection"),
              effect->GetParameterByName(nullptr, "WorldViewProj"));
    EXPECT_EQ(effect->GetParameterByName(nullptr, "worldviewproj"), nullptr);

    // Defaults from the initialisers, annotations with their values.
    D3DXVECTOR4 v;
    // D3DXHANDLE is a string pointer type, so a parameter's name can stand where a handle is
    // expected. The tests use both forms.
    ASSERT_EQ(effect->GetVector("Diffuse", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(1.f, 1.f, 0.5f, 1.f));
    INT passes = 0;
    EXPECT_EQ(effect->GetInt("Passes", &passes), D3D_OK);
    EXPECT_EQ(passes, 2);
    const char* text = nullptr;
    EXPECT_EQ(effect->GetString("Description", &text), D3D_OK);
    EXPECT_STREQ(text, "lit textured");
    // Annotations are read with the same getters as parameters, once their handle is found by name
    // or by index. Diffuse has two of them, so index 1 is the last.
    D3DXHANDLE ui = effect->GetAnnotationByName("Diffuse", "UIName");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(effect->GetString(ui, &text), D3D_OK);
    EXPECT_STREQ(text, "Diffuse colour");
    // Starts at a value other than the expected 0, so the check fails if GetFloat writes nothing.
    FLOAT uiMin = -1.f;
    EXPECT_EQ(effect->GetFloat(effect->GetAnnotation("Diffuse", 1), &uiMin), D3D_OK);
    EXPECT_EQ(uiMin, 0.f);
    EXPECT_EQ(effect->GetString(effect->GetAnnotationByName("DiffuseMap", "File"), &text), D3D_OK);
    EXPECT_STREQ(text, "stone.dds");

    // Techniques and passes with their names and annotations.
    D3DXHANDLE lit = effect->GetTechniqueByName("Lit");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(effect->GetTechnique(0), lit);
    D3DXTECHNIQUE_DESC t{};
    ASSERT_EQ(effect->GetTechniqueDesc(lit, &t), D3D_OK);
    EXPECT_STREQ(t.Name, "Lit");
    EXPECT_EQ(t.Passes, 2u);
    EXPECT_EQ(t.Annotations, 2u);
    INT order = 0;
    EXPECT_EQ(effect->GetInt(effect->GetAnnotationByName(lit, "Order"), &order), D3D_OK);
    EXPECT_EQ(order, 1);
    D3DXPASS_DESC p{};
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(lit, 1), &p), D3D_OK);
    EXPECT_STREQ(p.Name, "Glow");
    ASSERT_NE(p.pVertexShaderFunction, nullptr);
    // The first token of a shader is its version: 0xFFFE0200 for vs_2_0 and 0xFFFF0200 for ps_2_0.
    // This shows that the pass holds compiled code for the right profile.
    EXPECT_EQ(p.pVertexShaderFunction[0], D3DVS_VERSION(2, 0));
    EXPECT_EQ(p.pPixelShaderFunction[0], D3DPS_VERSION(2, 0));
    BOOL opaque = FALSE;
    EXPECT_EQ(
        effect->GetBool(effect->GetAnnotation(effect->GetPassByName(lit, "Base"), 0), &opaque),
        D3D_OK);
    EXPECT_TRUE(opaque);
    // No technique has been chosen yet, so this is the one the effect selected when it was
    // created.
    EXPECT_EQ(effect->GetCurrentTechnique(), lit);
    D3DXHANDLE next = nullptr;
    // A null handle starts the search at the first technique, and a given handle starts it after
    // that one. Both techniques fit the device here, so the walk yields Lit and then Flat.
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, lit);
    EXPECT_EQ(effect->FindNextValidTechnique(lit, &next), D3D_OK);
    EXPECT_EQ(next, effect->GetTechniqueByName("Flat"));
    // Being declared is not enough: Bones is a parameter of the effect, but Lit doesn't use it.
    EXPECT_TRUE(effect->IsParameterUsed("DiffuseMap", lit));
    EXPECT_FALSE(effect->IsParameterUsed("Bones", lit));
}

TEST_F(D3DXEffectTest, ValuesConvertAndStayWithinTheirParameter) {
    ID3DXEffect* effect = Load();
    ASSERT_NE(effect, nullptr);
    // Ints and bools keep whole numbers; a float array takes what fits.
    EXPECT_EQ(effect->SetFloat("Passes", 3.7f), D3D_OK);
    INT n = 0;
    effect->GetInt("Passes", &n);
    EXPECT_EQ(n, 3);
    // LightDir holds three floats. The call still succeeds with eight, and the five extra values
    // are dropped.
    const float many[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(effect->SetFloatArray("LightDir", many, 8), D3D_OK);
    // The last slot is a marker. Asking for four values from a three-float parameter must leave it
    // at -1.
    float back[4] = {0, 0, 0, -1};
    EXPECT_EQ(effect->GetFloatArray("LightDir", back, 4), D3D_OK);
    EXPECT_EQ(back[2], 3.f);
    EXPECT_EQ(back[3], -1.f); // only three values are there
    // Matrices: row-major in, transposed on request; array elements by handle.
    D3DXMATRIX m, out, t;
    // Entry (row, column) gets row * 4 + column, so i = 6 puts 6 into m[1][2]. The matrix differs
    // from its transpose, so swapped rows and columns can't go unnoticed.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i);
    EXPECT_EQ(effect->SetMatrix("WorldViewProj", &m), D3D_OK);
    EXPECT_EQ(effect->GetMatrix("WorldViewProj", &out), D3D_OK);
    EXPECT_EQ(out, m);
    EXPECT_EQ(effect->SetMatrixTranspose("WorldViewProj", &m), D3D_OK);
    effect->GetMatrix("WorldViewProj", &out);
    D3DXMatrixTranspose(&t, &m);
    EXPECT_EQ(out, t);
    // An element handle addresses one matrix of the array. Bones has two elements, so index 2 is
    // past the end and gives null.
    D3DXHANDLE bone1 = effect->GetParameterElement("Bones", 1);
    ASSERT_NE(bone1, nullptr);
    EXPECT_EQ(effect->GetParameterElement("Bones", 2), nullptr);
    // The source is 4x4 but a bone is 4x3, so the fourth column is dropped. Element 1 starts at
    // float 12: floats 12 to 14 are row 0 (0, 1, 2), and float 15 is already m[1][0] = 4, the 3
    // having been skipped.
    EXPECT_EQ(effect->SetMatrix(bone1, &m), D3D_OK);
    float bones[24] = {};
    effect->GetFloatArray("Bones", bones, 24);
    EXPECT_EQ(bones[11], 0.f); // element 0 untouched
    EXPECT_EQ(bones[12], 0.f); // element 1: rows of 3 from m
    EXPECT_EQ(bones[14], 2.f);
    EXPECT_EQ(bones[15], 4.f);
    // Wrong kinds are refused.
    EXPECT_EQ(effect->SetMatrix("Diffuse", &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTexture("Diffuse", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloat("DiffuseMap", 1.f), D3DERR_INVALIDCALL);
    // A technique handle is a valid handle of the effect but has no value, so setting one must
    // fail as well.
    EXPECT_EQ(effect->SetFloat(effect->GetTechniqueByName("Lit"), 1.f), D3DERR_INVALIDCALL);
    // A texture is held while set.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    EXPECT_EQ(effect->SetTexture("DiffuseMap", texture), D3D_OK);
    // Creation gives one reference and SetTexture adds the effect's own, so this AddRef returns 3.
    // The Release below it takes the count back to 2.
    EXPECT_EQ(texture->AddRef(), 3u);
    texture->Release();
    IDirect3DBaseTexture9* got = nullptr;
    // GetTexture hands out a reference of its own, which the caller has to release.
    EXPECT_EQ(effect->GetTexture("DiffuseMap", &got), D3D_OK);
    EXPECT_EQ(got, texture);
    got->Release();
    // Setting null drops the effect's reference. The test's own is then the last one, so the next
    // Release returns 0.
    EXPECT_EQ(effect->SetTexture("DiffuseMap", nullptr), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3DXEffectTest, ValuesReachTheRegistersOnBeginPassAndCommit) {
    ID3DXEffect* effect = Load();
    ASSERT_NE(effect, nullptr);
    D3DXMATRIX m;
    // Counting from 1 leaves no entry at zero, so a register still at zero can't pass for a matrix
    // value.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "WorldViewProjection"), &m),
              D3D_OK);
    // LightDir has three components, so the fourth value of `light` has no place in it.
    const D3DXVECTOR4 light(0.f, -1.f, 0.f, 0.f), diffuse(0.25f, 0.5f, 0.75f, 1.f);
    ASSERT_EQ(effect->SetVector(effect->GetParameterBySemantic(nullptr, "LIGHTDIR0"), &light),
              D3D_OK);
    ASSERT_EQ(
        effect->SetVector(effect->GetParameterBySemantic(nullptr, "MaterialDiffuse"), &diffuse),
        D3D_OK);
    UINT passes = 0;
    // Begin reports how many passes the current technique has. That technique is Lit, since
    // nothing else was chosen.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Vertex registers in declaration order of the used constants: LightDir c0,
    // WorldViewProj c1..c4, one register per column (column_major).
    const std::vector<float> vs = VertexRegisters(0, 5);
    EXPECT_EQ(vs[1], -1.f);
    // Register 1 + column holds one column of the matrix, with the row choosing the component. For
    // column 1 and row 2 the index is 4 + 4 + 2 = 10, which must equal m[2][1] = 10.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(vs[4 + column * 4 + row], m.m[row][column]) << row << "," << column;
    // Pixel registers: Diffuse, Brightness, then the compile argument `scale`.
    std::vector<float> ps = PixelRegisters(0, 3);
    // Index 0 starts c0 (Diffuse), 4 starts c1 (Brightness) and 8 starts c2 (`scale`). Brightness
    // was not set, so the 1 seen there is its default.
    EXPECT_EQ(ps[0], 0.25f);
    EXPECT_EQ(ps[3], 1.f);
    EXPECT_EQ(ps[4], 1.f);
    EXPECT_EQ(ps[8], 1.f);
    // A change inside a pass reaches the device on CommitChanges, not before.
    ASSERT_EQ(effect->SetFloat("Brightness", 0.5f), D3D_OK);
    // Register c1 still holds the old Brightness although the parameter has already changed.
    EXPECT_EQ(PixelRegisters(1, 1)[0], 1.f);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_EQ(PixelRegisters(1, 1)[0], 0.5f);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    EXPECT_EQ(PixelRegisters(2, 1)[0], 0.5f);            // the second pass's `scale`
    // Pass 1 is still open, so the call is refused. The refusal doesn't close that pass, and the
    // EndPass below still succeeds.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL); // one pass at a time
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
}

TEST_F(D3DXEffectTest, PassStatesApplyAndEndPutsThemBack) {
    ID3DXEffect* effect = Load();
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterBySemantic(nullptr, "TEXUNIT0"), texture),
              D3D_OK);
    // Each state is given a value that differs from the one the pass sets, and this happens before
    // Begin. Applying and restoring can then both be seen: CULLMODE, for example, goes from CCW to
    // NONE and back to CCW.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    auto render = [&](D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        device->GetRenderState(s, &v);
        return v;
    };
    auto sampler = [&](D3DSAMPLERSTATETYPE s) {
        DWORD v = 0;
        device->GetSamplerState(0, s, &v);
        return v;
    };
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    // Pass 1 is the one that turns blending on and depth writes off, which the checks below look
    // for.
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    EXPECT_EQ(render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(render(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(render(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(render(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(sampler(D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(sampler(D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    IDirect3DBaseTexture9* bound = nullptr;
    // The device adds a reference to the texture it returns, so it is released below; otherwise
    // the final counts would be off. The vertex shader further down is handled the same way.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound)
        bound->Release();
    IDirect3DVertexShader9* vs = nullptr;
    device->GetVertexShader(&vs);
    EXPECT_NE(vs, nullptr);
    if (vs)
        vs->Release();
    effect->EndPass();
    // Restoring belongs to End and not to EndPass, so the old values are checked only after this
    // call.
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_EQ(render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(render(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(sampler(D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
    // `bound` still holds the old pointer here, so the null check passes only if GetTexture really
    // writes null for the emptied stage.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    device->GetVertexShader(&vs);
    EXPECT_EQ(vs, nullptr);

    // D3DXFX_DONOTSAVESTATE leaves the pass's states behind.
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    effect->BeginPass(1);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    // Nothing was put back this time, so the test unbinds the pass's shaders and texture itself.
    // References held by the device or the effect would otherwise outlast the texture's release
    // below.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    effect->SetTexture("DiffuseMap", nullptr);
    texture->Release();
}

TEST_F(D3DXEffectTest, DefinesAndTechniqueChoiceTakeEffect) {
    // LIGHT_SCALE reaches the compiler: the effect still builds and the
    // translated shader differs from the one without it.
    const D3DXMACRO defines[] = {{"LIGHT_SCALE", "0.5"}, {nullptr, nullptr}};
    ID3DXEffect* plain = Load();
    ID3DXEffect* scaled = Load(defines);
    ASSERT_TRUE(plain && scaled);
    D3DXPASS_DESC a{}, b{};
    plain->GetPassDesc(plain->GetPass("Lit", 0), &a);
    scaled->GetPassDesc(scaled->GetPass("Lit", 0), &b);
    // The shaders' tokens up to and with the end token; comment blocks
    // (length in the high word) are taken whole.
    auto tokens = [](const DWORD* function) {
        std::vector<DWORD> out;
        // A null function gives an empty list, and the size limit stops the loop if no end token
        // turns up.
        while (function && out.size() < 1000000) {
            const DWORD token = *function++;
            out.push_back(token);
            if (token == 0x0000FFFFu)
                break;
            if ((token & 0xFFFFu) == 0xFFFEu) {
                out.insert(out.end(), function, function + (token >> 16));
                function += token >> 16;
            }
        }
        return out;
    };
    EXPECT_NE(tokens(a.pVertexShaderFunction), tokens(b.pVertexShaderFunction));
    // Technique by name; while begun the technique cannot change.
    ASSERT_EQ(plain->SetTechnique("Flat"), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(plain->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // Flat stays current between Begin and End, even though Lit is a valid technique of this
    // effect.
    EXPECT_EQ(plain->SetTechnique("Lit"), D3DERR_INVALIDCALL);
    plain->End();
    EXPECT_EQ(plain->SetTechnique("Nope"), D3DERR_INVALIDCALL);

    // A technique beyond the device's shader model 2.0 is not valid; the first
    // valid one is current from the start.
    ID3DXEffect* effect = FromText(R"(
float4 Tint;
float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PS() : COLOR { return Tint; }
technique Fancy { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
technique Plain { pass { VertexShader = compile vs_1_1 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    // Creation succeeds although Fancy can't run on this device. A technique that is too demanding
    // shows up only when it is validated.
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->ValidateTechnique("Fancy"), E_FAIL);
    EXPECT_EQ(effect->ValidateTechnique("Plain"), D3D_OK);
    D3DXHANDLE next = nullptr;
    // The search passes over Fancy, the first technique in the source, and stops at Plain.
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, effect->GetTechniqueByName("Plain"));
    EXPECT_EQ(effect->GetCurrentTechnique(), next);
    // The same variable is the starting handle and the result. With no valid technique after
    // Plain, the call returns S_FALSE and sets it to null.
    EXPECT_EQ(effect->FindNextValidTechnique(next, &next), S_FALSE);
    EXPECT_EQ(next, nullptr);
}

TEST_F(D3DXEffectTest, PoolSharesParametersBetweenEffects) {
    const std::string text = R"(
shared float4 Tint : TINT = {0.5, 0.5, 0.5, 1.0};
float4 Own = {1, 1, 1, 1};
float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PS() : COLOR { return Tint * Own; }
technique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    // Two effects from the same source share the pool, while the third is built without one and
    // serves as the control.
    ID3DXEffect* first = FromText(text, pool);
    ID3DXEffect* second = FromText(text, pool);
    ID3DXEffect* alone = FromText(text);
    ASSERT_TRUE(first && second && alone);
    D3DXPARAMETER_DESC desc{};
    first->GetParameterDesc("Tint", &desc);
    EXPECT_EQ(desc.Flags & D3DX_PARAMETER_SHARED, D3DX_PARAMETER_SHARED);
    // GetPool returns a counted reference, hence the Release below. Without it the pool's count at
    // the end would be one too high.
    ID3DXEffectPool* given = nullptr;
    EXPECT_EQ(second->GetPool(&given), D3D_OK);
    EXPECT_EQ(given, pool);
    given->Release();

    const D3DXVECTOR4 red(1.f, 0.f, 0.f, 1.f), blue(0.f, 0.f, 1.f, 1.f);
    ASSERT_EQ(first->SetVector("Tint", &red), D3D_OK);
    ASSERT_EQ(first->SetVector("Own", &blue), D3D_OK);
    D3DXVECTOR4 v;
    second->GetVector("Tint", &v);
    EXPECT_EQ(v, red);
    second->GetVector("Own", &v); // not shared
    EXPECT_EQ(v, D3DXVECTOR4(1.f, 1.f, 1.f, 1.f));
    alone->GetVector("Tint", &v); // no pool
    EXPECT_EQ(v, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.f));

    // The second effect sends the value the first one set.
    UINT passes = 0;
    // `second` never set Tint itself. Register c0 holds Tint, so red must appear there with x = 1
    // and z = 0.
    second->Begin(&passes, 0);
    second->BeginPass(0);
    EXPECT_EQ(PixelRegisters(0, 1)[0], 1.f);
    EXPECT_EQ(PixelRegisters(0, 1)[2], 0.f);
    // ...and a change through the first reaches it on CommitChanges.
    first->SetVector(first->GetParameterBySemantic(nullptr, "tint"), &blue);
    second->CommitChanges();
    EXPECT_EQ(PixelRegisters(0, 1)[2], 1.f);
    second->EndPass();
    second->End();

    // The values outlive the effects while the pool lives; a shared parameter
    // declared otherwise is refused.
    for (ID3DXEffect* e : effects)
        e->Release();
    // The list is emptied because TearDown would otherwise release the same effects a second time.
    effects.clear();
    // The source gives Tint 0.5 grey as its default, but the pool already has a value for it. That
    // value, blue, wins over the initialiser.
    ID3DXEffect* again = FromText(text, pool);
    ASSERT_NE(again, nullptr);
    again->GetVector("Tint", &v);
    EXPECT_EQ(v, blue);
    ID3DXEffect* clash = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The name matches the pooled parameter, but this one has three components instead of four, so
    // the two can't share storage.
    const std::string other = "shared float3 Tint;\n";
    EXPECT_EQ(D3DXCreateEffect(device, other.c_str(), static_cast<UINT>(other.size()), nullptr,
                               nullptr, 0, pool, &clash, &errors),
              E_FAIL);
    EXPECT_EQ(clash, nullptr);
    EXPECT_NE(Text(errors).find("memory(1): error: shared parameter 'Tint'"), std::string::npos)
        << Text(errors);
    if (errors)
        errors->Release();
    // The earlier effects are gone, so only the test and `again` hold the pool. Dropping the
    // test's reference leaves 1, and TearDown releases `again`.
    EXPECT_EQ(pool->Release(), 1u); // `again` still holds it
}

// Include handlers: the caller's, or files beside the effect.
class Includes final : public ID3DXInclude {
public:
    // The size handed back leaves out the terminating zero that sizeof counts: 21 bytes in the
    // array, 20 of them text.
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data,
                 UINT* bytes) override {
        // Names are appended before the check, so refused ones are recorded too. Comparing with
        // exactly "tint.fxh" therefore also proves that the header was opened just once.
        opened += name;
        if (std::string(name) != "tint.fxh")
            return E_FAIL;
        *data = kText;
        *bytes = sizeof kText - 1;
        return D3D_OK;
    }
    HRESULT Close(const void*) override { return D3D_OK; }
    static constexpr char kText[] = "float4 Tint : TINT;\n";
    std::string opened;
};

TEST_F(D3DXEffectTest, IncludesComeThroughTheHandler) {
    Includes includes;
    const std::string text = "#include \"tint.fxh\"\nfloat Other;\n";
    ID3DXEffect* effect = nullptr;
    // The error pointer is null here, as a caller that doesn't want messages may pass it.
    ASSERT_EQ(D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()), nullptr,
                               &includes, 0, nullptr, &effect, nullptr),
              D3D_OK);
    EXPECT_EQ(includes.opened, "tint.fxh");
    // Tint is declared only in the included text, so finding its semantic proves that the header
    // was compiled in.
    EXPECT_NE(effect->GetParameterBySemantic(nullptr, "TINT"), nullptr);
    // This effect was not made through the fixture's helpers, so the test releases it itself.
    effect->Release();
}

// `name` becomes part of the test's name, and `message` only has to occur somewhere in the error
// text.
struct RefusedCase {
    const char* name;
    std::string text;
    const char* message;
};

class D3DXEffectRefusedTest : public D3DXEffectTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(D3DXEffectRefusedTest, NothingIsMadeAndTheMessageNamesFileAndLine) {
    const RefusedCase& c = GetParam();
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device, c.text.data(), static_cast<UINT>(c.text.size()), nullptr,
                               nullptr, 0, nullptr, &effect, &errors),
              E_FAIL);
    EXPECT_EQ(effect, nullptr);
    // Asserted because `errors` is used without a null check below.
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(Text(errors).find(c.message), std::string::npos) << Text(errors);
    errors->Release();
    // The fixture's teardown finds the device's last reference: no shader or
    // effect was left holding it.
}

const std::string kShaders = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                             "float4 PS() : COLOR { return 1; }\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, D3DXEffectRefusedTest,
    ::testing::Values(
        RefusedCase{"missing value", kShaders + "technique T {\n pass P {\n ZEnable = ;\n } }\n",
                    "memory(5): error: bad value for state 'ZEnable'"},
        RefusedCase{"unknown state", kShaders + "technique T { pass P {\n Fog = 1; } }\n",
                    "memory(4): error: unknown state 'Fog'"},
        RefusedCase{"unknown parameter",
                    kShaders + "technique T { pass P {\n Texture[0] = <Nope>; } }\n",
                    "memory(4): error: unknown parameter 'Nope'"},
        RefusedCase{"missing include", "float a;\n#include \"nothere.fxh\"\n",
                    "memory(2): error: '#include' : Could not process include directive"},
        RefusedCase{"bad preprocessor line", "#if\nfloat a;\n", "memory(2): error:"},
        RefusedCase{"hlsl error",
                    "float4 VS(float4 p : POSITION) : POSITION {\n return q;\n}\n"
                    "technique T { pass { VertexShader = compile vs_2_0 VS(); } }\n",
                    "memory(2): error:"},
        RefusedCase{"missing entry",
                    kShaders + "technique T { pass {\n PixelShader = compile ps_2_0 Nope(); } }\n",
                    "entry point 'Nope' not found"},
        RefusedCase{"wrong profile",
                    kShaders + "technique T { pass {\n VertexShader = compile ps_2_0 PS(); } }\n",
                    "memory(4): error: profile 'ps_2_0' does not fit this shader"},
        RefusedCase{"unknown profile",
                    kShaders + "technique T { pass {\n PixelShader = compile ps_9_0 PS(); } }\n",
                    "memory(4): error: unknown profile 'ps_9_0'"},
        RefusedCase{"stray token", "float a;\n}\n", "memory(2): error: declaration expected"},
        RefusedCase{"sampler state outside a sampler",
                    "texture T;\nsampler S = sampler_state {\n ZEnable = TRUE; };\n",
                    "memory(3): error: unknown state 'ZEnable'"},
        RefusedCase{"cut in a technique", kShaders + "technique T { pass P { ZEnable = TRUE;",
                    "memory(3): error: unexpected end of file"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "missing
        // value" becomes "missing_value". The results must also differ from case to case.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// Serves lighting.fxh from the fixtures for the test effect read from memory.
class FixtureIncludes final : public ID3DXInclude {
public:
    // The data handed out points into `text`, so it stays valid only until the next Open replaces
    // it. A missing file and an empty one are both refused.
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data,
                 UINT* bytes) override {
        text = ReadFixture(name);
        if (text.empty())
            return E_FAIL;
        *data = text.data();
        *bytes = static_cast<UINT>(text.size());
        return D3D_OK;
    }
    HRESULT Close(const void*) override { return D3D_OK; }
    std::string text;
};

TEST_F(D3DXEffectTest, CutTestEffectIsRefused) {
    const std::string whole = ReadFixture("lit.fx");
    FixtureIncludes includes;
    ID3DXEffect* effect = nullptr;
    // The uncut effect has to build first; otherwise the refusals below could have causes other
    // than the cut.
    ASSERT_EQ(D3DXCreateEffect(device, whole.c_str(), static_cast<UINT>(whole.size()), nullptr,
                               &includes, 0, nullptr, &effect, nullptr),
              D3D_OK);
    effect->Release();
    // Cut inside the sampler block, a function body, an annotation, a pass.
    for (const char* at : {"MagFilter", "o.Tex = tex", "UIMin", "DestBlend"}) {
        SCOPED_TRACE(at);
        const size_t cut = whole.find(at);
        // Guards against a marker that is no longer in lit.fx: npos + 3 would wrap round to 2 and
        // leave only two characters of source, which proves nothing about the intended place.
        ASSERT_NE(cut, std::string::npos);
        // Keeps three characters of the marker, so the text stops in the middle of it: "MagFilter"
        // leaves "Mag".
        const std::string text = whole.substr(0, cut + 3);
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()), nullptr,
                                   &includes, 0, nullptr, &effect, &errors),
                  E_FAIL);
        // `effect` still holds the address of the effect released above, so on the first round
        // this passes only if the failed call itself sets the pointer to null.
        EXPECT_EQ(effect, nullptr);
        // Only the source name is checked, because the line differs with each cut.
        EXPECT_NE(Text(errors).find("memory("), std::string::npos) << Text(errors);
        if (errors)
            errors->Release();
    }
}

} // namespace

} // namespace D3DXEffectTestFile
