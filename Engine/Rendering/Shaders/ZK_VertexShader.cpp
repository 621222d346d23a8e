// ZKVertexShader: creation from assembly or HLSL text, the constant list, and
// sending constants by register or through the HLSL constant table. The
// constant kinds and their providers live in ZK_VertexShaderConstants.cpp.
#include "Rendering/Shaders/ZK_VertexShader.h"

#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/ZK_Interop.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Shaders/ZK_ShaderSource.h"

namespace Zelkor {

namespace {

// Builds a vertex shader and its vertex declaration from stored text, and passes constant values
// to the device. Initialize checks the device profile and sends HLSL text to InitializeHLSL; both
// routes release the old objects, compile, and let CreateShader make the shader and the
// declaration. Afterwards SetConstant routes each value, by name through the ConstantTable or by
// register through ZK.SetVertexShaderConstant. The caller supplies the vertex elements, and
// without them nothing is created.
constexpr unsigned BoxFlags = MB_SETFOREGROUND | MB_SYSTEMMODAL;

// Profiles 0 and 2 have no case of their own and compile as vs_1_1.
const char* HLSLProfileName(std::int32_t profile) {
    switch (profile) {
    case 1:
        return "vs_2_0";
    case 3:
        return "vs_2_sw";
    case 4:
        return "vs_3_0";
    case 5:
        return "vs_3_sw";
    default:
        return "vs_1_1";
    }
}

} // namespace

ZKVertexShader::~ZKVertexShader() {
    ClearConstants();
    ReleaseDeviceObjects();
    // These three texts are freed through the engine, not with delete, so they must have come from
    // its allocator.
    ZK.free(Code);
    ZK.free(DeclarationText);
    ZK.free(FVFText);
    Code = DeclarationText = FVFText = nullptr;
}

void ZKVertexShader::ReleaseDeviceObjects() {
    ReleaseAndClear(Shader);
    ReleaseAndClear(Declaration);
    ReleaseAndClear(ConstantTable);
}

// The record is allocated separately, so its address holds while the list grows, until
// ClearConstants destroys it.
ZK_VERTEX_SHADER_CONSTANT* ZKVertexShader::AddConstant() {
    Constants.push_back(std::make_unique<ZK_VERTEX_SHADER_CONSTANT>());
    return Constants.back().get();
}

void ZKVertexShader::Initialize(const D3DVERTEXELEMENT9* elements) {
    if (!elements || !ZK.Device || ZK.Caps.VertexShaderProfile < Profile)
        return;
    if (Language == HLSL) {
        InitializeHLSL(elements);
        return;
    }
    // Released before the code check, so a call without code also leaves the shader without device
    // objects.
    ReleaseDeviceObjects();
    const std::string source = FileName[0] ? FileName : Name;
    if (!Code || CodeLength < 1) {
        ZK.MessageBoxA(ZK.WindowHandle, (source + ": error: no shader code").c_str(),
                       "Vertex Shader Compiler Error", BoxFlags);
        return;
    }
    ID3DXBuffer* code =
        AssembleEngineShader(Code, CodeLength, source, "Vertex Shader Compiler Error");
    if (!code)
        return;
    ZK.SetVertexProcessing(1, 0);
    CreateShader(code, elements);
    code->Release();
}

void ZKVertexShader::InitializeHLSL(const D3DVERTEXELEMENT9* elements) {
    if (!elements || !ZK.Device)
        return;
    ReleaseDeviceObjects();
    const std::string source = FileName[0] ? FileName : Name;
    if (!Code || CodeLength < 1) {
        ZK.MessageBoxA(ZK.WindowHandle, (source + ": error: no shader code").c_str(),
                       "HLSL Vertex Shader Compiler Error", BoxFlags);
        return;
    }
    const std::vector<D3DXMACRO> macros = EngineShaderMacros();
    ZKShaderInclude include(ZK.EffectFolder);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result =
        D3DXCompileShader(Code, static_cast<UINT>(CodeLength), macros.data(), &include, "main",
                          HLSLProfileName(Profile), 0, &code, &errors, &ConstantTable);
    // A null buffer is refused even with a success code, as CreateShader dereferences it. The
    // constant table is dropped too, so that SetHLSLConstant does nothing after a failed compile.
    if (FAILED(result) || !code) {
        ZK.MessageBoxA(ZK.WindowHandle, ShaderErrorText(errors, source).c_str(),
                       "HLSL Vertex Shader Compiler Error", BoxFlags);
        ReleaseAndClear(errors);
        ReleaseAndClear(code);
        ReleaseAndClear(ConstantTable);
        return;
    }
    ReleaseAndClear(errors);
    CreateShader(code, elements);
    code->Release();
}

// Writes over Shader and Declaration, so both must have been released before. The elements must
// end with the D3DDECL_END marker, which is how Direct3D finds their number.
void ZKVertexShader::CreateShader(ID3DXBuffer* code, const D3DVERTEXELEMENT9* elements) {
    HRESULT result =
        ZK.Device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &Shader);
    if (FAILED(result)) {
        Shader = nullptr;
        ZK.MessageBoxA(ZK.WindowHandle, "Invalid Shader!", ZK.GetErrorString(result), BoxFlags);
    }
    // Made even if the shader failed, so Declaration can be set while Shader is null; each is
    // reported in its own box.
    result = ZK.Device->CreateVertexDeclaration(elements, &Declaration);
    if (FAILED(result)) {
        Declaration = nullptr;
        ZK.MessageBoxA(ZK.WindowHandle, "Invalid Shader Declaration!", ZK.GetErrorString(result),
                       BoxFlags);
    }
}

// Here count is in floats. An HLSL constant with a name goes through the constant table; one
// without a name is sent by register, as in assembly.
void ZKVertexShader::SetConstant(const ZK_VERTEX_SHADER_CONSTANT* constant, const float* values,
                                 int count) {
    if (!constant || !values)
        return;
    if (Language == HLSL && constant->Name[0]) {
        // The record's name need not be terminated within its 32 characters.
        const std::string name(constant->Name, strnlen(constant->Name, sizeof constant->Name));
        SetHLSLConstant(name.c_str(), values, count);
        return;
    }
    if (Language == Assembly || Language == HLSL)
        ZK.SetVertexShaderConstant(constant->Register, values, count / 4);
}

void ZKVertexShader::SetHLSLConstant(const char* name, const float* values, int count) {
    if (!ConstantTable || !values || !name || !ZK.Device)
        return;
    D3DXHANDLE handle = ConstantTable->GetConstantByName(nullptr, name);
    if (!handle)
        return;
    // The number of floats selects the setter. With 16 values SetMatrix arranges the matrix as the
    // shader declared it, which SetFloatArray would not do.
    switch (count) {
    case 16:
        ConstantTable->SetMatrix(ZK.Device, handle, reinterpret_cast<const D3DXMATRIX*>(values));
        break;
    case 4:
        ConstantTable->SetVector(ZK.Device, handle, reinterpret_cast<const D3DXVECTOR4*>(values));
        break;
    case 1:
        ConstantTable->SetFloat(ZK.Device, handle, values[0]);
        break;
    default:
        ConstantTable->SetFloatArray(ZK.Device, handle, values, static_cast<UINT>(count));
        break;
    }
}

// The destination needs room for 16 floats and must not overlap the matrix when transposing.
// Transposed, each group of four holds a column, as a shader using one dot product per register
// expects: the translation x in m[3][0] lands in destination[3].
void ZKVertexShader::SetMatrix(const D3DXMATRIX& matrix, float* destination, bool transpose) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            destination[row * 4 + column] =
                transpose ? matrix.m[column][row] : matrix.m[row][column];
}

} // namespace Zelkor
