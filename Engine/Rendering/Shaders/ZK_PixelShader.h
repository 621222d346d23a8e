// ZKPixelShader: one pixel shader from a model file or the shadow-map engine
// (shader assembly or HLSL text) with its literal constants, which are copied
// into the engine's pixel-shader register copy and sent before drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "D3DX/Shader/D3DX9Shader.h"
#include "Direct3D/D3D9.h"

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

// The layout of ZK_VERTEX_SHADER_CONSTANT; pixel shaders use only kind 1, a
// literal value.
struct ZK_PIXEL_SHADER_CONSTANT {
    std::int32_t Register = 0;
    std::int32_t Kind = 0;
    float Value[4] = {};
    char Name[32] = {};
};

class ZKPixelShader : public ZKEngineResource {
public:
    static constexpr std::int32_t Assembly = 0;
    static constexpr std::int32_t HLSL = 2;

    ZKPixelShader() = default;
    ~ZKPixelShader() override;
    ZKPixelShader(const ZKPixelShader&) = delete;
    ZKPixelShader& operator=(const ZKPixelShader&) = delete;
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // Create the shader; nothing on a device whose pixel-shader profile is
    // below `Profile`.
    void Initialize();
    void InitializeHLSL();

    ZK_PIXEL_SHADER_CONSTANT* AddConstant();
    int GetNumConstants() const { return static_cast<int>(Constants.size()); }
    void ClearConstants() { Constants.clear(); }

    // Send constant `index` by register, or by its name through the constant table.
    void InitializeConstant(int index);
    void InitializeHLSLConstant(int index);
    void SetHLSLConstant(const char* name, const float* values, int count);

    std::vector<std::unique_ptr<ZK_PIXEL_SHADER_CONSTANT>> Constants;
    IDirect3DPixelShader9* Shader = nullptr;
    ID3DXConstantTable* ConstantTable = nullptr;
    std::int32_t Language = Assembly;
    // Lowest device profile needed: 0 ps 1.1, 1 1.2, 2 1.3, 3 1.4, 4 2.0,
    // 6 2.0 software, 7 3.0, 8 3.0 software.
    std::int32_t Profile = 0;
    char* Code = nullptr;        // ZKEngine::malloc
    std::int32_t CodeLength = 0; // with the terminating zero

private:
    void ReleaseDeviceObjects();
    void CreateShader(ID3DXBuffer* code);
    // The literal constant `index` copied into the register copy, or null.
    const ZK_PIXEL_SHADER_CONSTANT* CopyLiteral(int index);
};

} // namespace Zelkor
