// ZKPixelShader: creation from assembly or HLSL text and its literal constants.
#include "Rendering/Shaders/ZK_PixelShader.h"

#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/ZK_Interop.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Shaders/ZK_ShaderSource.h"

namespace Zelkor {

namespace {

// Turns a pixel shader's text into a Direct3D 9 shader object and sends its literal constants to
// the device. Initialize checks the device profile, then assembles the text or passes it to the
// HLSL route; both end in CreateShader, and a failed compile leaves Shader null. Constants are
// filled through AddConstant and sent later, by register or by name. The register route passes
// through ZK.PixelShaderConstants, which belongs to the engine and not to one shader, while the
// name route needs the ConstantTable that only an HLSL compile fills.
constexpr unsigned BoxFlags = MB_SETFOREGROUND | MB_SYSTEMMODAL;
// Register bound tested by CopyLiteral: 255 is the last one accepted.
constexpr int RegisterCount = 256;

// Profile 5 has no case, so like 0 and unknown numbers it yields ps_1_1.
const char* HLSLProfileName(std::int32_t profile) {
    switch (profile) {
    case 1:
        return "ps_1_2";
    case 2:
        return "ps_1_3";
    case 3:
        return "ps_1_4";
    case 4:
        return "ps_2_0";
    case 6:
        return "ps_2_sw";
    case 7:
        return "ps_3_0";
    case 8:
        return "ps_3_sw";
    default:
        return "ps_1_1";
    }
}

} // namespace

ZKPixelShader::~ZKPixelShader() {
    ClearConstants();
    ReleaseDeviceObjects();
    // The text was allocated with the engine's malloc, so it must go back through the engine's
    // free and not delete.
    ZK.free(Code);
    Code = nullptr;
}

void ZKPixelShader::ReleaseDeviceObjects() {
    ReleaseAndClear(Shader);
    ReleaseAndClear(ConstantTable);
}

// Each record has its own heap block, so the returned pointer survives later growth of the vector.
// The shader keeps ownership: ClearConstants makes the pointer invalid.
ZK_PIXEL_SHADER_CONSTANT* ZKPixelShader::AddConstant() {
    Constants.push_back(std::make_unique<ZK_PIXEL_SHADER_CONSTANT>());
    return Constants.back().get();
}

void ZKPixelShader::Initialize() {
    // A device of profile 4 given a shader that needs 7 stops here, before any existing object is
    // released.
    if (!ZK.Device || ZK.Caps.PixelShaderProfile < Profile)
        return;
    if (Language == HLSL) {
        InitializeHLSL();
        return;
    }
    if (!Code || CodeLength < 1) {
        // A fatal report may return; there is nothing to assemble then.
        ZK.FatalError("Shader code size is 0!", "Pixel Shader compiler");
        return;
    }
    // CreateShader overwrites the Shader pointer, so the old reference has to be dropped first or
    // it would leak. Because the code check comes earlier, a call without code keeps the previous
    // shader.
    ReleaseDeviceObjects();
    const std::string source = FileName[0] ? FileName : Name;
    ID3DXBuffer* code =
        AssembleEngineShader(Code, CodeLength, source, "Pixel Shader Compiler Error");
    if (!code)
        return;
    CreateShader(code);
    code->Release();
}

void ZKPixelShader::InitializeHLSL() {
    if (!ZK.Device)
        return;
    if (!Code || CodeLength < 1) {
        ZK.FatalError("Shader code size is 0!", "Pixel Shader compiler");
        return;
    }
    ReleaseDeviceObjects();
    const std::string source = FileName[0] ? FileName : Name;
    const std::vector<D3DXMACRO> macros = EngineShaderMacros();
    ZKShaderInclude include(ZK.EffectFolder);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result =
        D3DXCompileShader(Code, static_cast<UINT>(CodeLength), macros.data(), &include, "main",
                          HLSLProfileName(Profile), 0, &code, &errors, &ConstantTable);
    // Success without a buffer counts as failure too, because CreateShader reads the buffer
    // unchecked.
    if (FAILED(result) || !code) {
        ZK.MessageBoxA(ZK.WindowHandle, ShaderErrorText(errors, source).c_str(),
                       "HLSL Pixel Shader Compiler Error", BoxFlags);
        ReleaseAndClear(errors);
        ReleaseAndClear(code);
        ReleaseAndClear(ConstantTable);
        return;
    }
    // A successful compile can still leave warnings in this buffer; they are dropped unseen.
    ReleaseAndClear(errors);
    CreateShader(code);
    code->Release();
}

void ZKPixelShader::CreateShader(ID3DXBuffer* code) {
    const HRESULT result =
        ZK.Device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &Shader);
    if (FAILED(result)) {
        Shader = nullptr;
        ZK.MessageBoxA(ZK.WindowHandle, "Invalid Shader!", ZK.GetErrorString(result), BoxFlags);
    }
}

const ZK_PIXEL_SHADER_CONSTANT* ZKPixelShader::CopyLiteral(int index) {
    if (index < 0 || index >= GetNumConstants())
        return nullptr;
    const ZK_PIXEL_SHADER_CONSTANT* constant = Constants[static_cast<std::size_t>(index)].get();
    // The register comes from a model file: it must lie inside the copy.
    if (constant->Kind != 1 || constant->Register < 0 || constant->Register >= RegisterCount)
        return nullptr;
    std::memcpy(ZK.PixelShaderConstants[constant->Register], constant->Value,
                sizeof constant->Value);
    return constant;
}

void ZKPixelShader::InitializeConstant(int index) {
    // A refused index, kind or register gives null, and then nothing reaches the device.
    if (const ZK_PIXEL_SHADER_CONSTANT* constant = CopyLiteral(index))
        ZK.SetPixelShaderConstant(constant->Register, ZK.PixelShaderConstants[constant->Register],
                                  1);
}

void ZKPixelShader::InitializeHLSLConstant(int index) {
    if (index < 0 || index >= GetNumConstants())
        return;
    const ZK_PIXEL_SHADER_CONSTANT* constant = Constants[static_cast<std::size_t>(index)].get();
    if (constant->Kind != 1)
        return;
    // A named constant needs no register: one outside the copy is not copied.
    CopyLiteral(index);
    // The record's name need not be terminated within its 32 characters.
    const std::string name(constant->Name, strnlen(constant->Name, sizeof constant->Name));
    // The value is taken from the record, not the register copy, so a constant with Register -1 is
    // still sent by name.
    SetHLSLConstant(name.c_str(), constant->Value, 4);
}

void ZKPixelShader::SetHLSLConstant(const char* name, const float* values, int count) {
    if (!ConstantTable || !name || !values || count < 0 || !ZK.Device)
        return;
    // A name the table lacks gives a null handle and is skipped silently, as for a constant the
    // compiler removed because the shader never uses it.
    if (D3DXHANDLE handle = ConstantTable->GetConstantByName(nullptr, name))
        ConstantTable->SetFloatArray(ZK.Device, handle, values, static_cast<UINT>(count));
}

} // namespace Zelkor
