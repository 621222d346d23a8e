// Materials: how a surface is drawn — the render method of the engine's table,
// colour, alpha and specular terms, up to 16 stage textures with their
// environment mapping, bump constants, a render style, optional shaders and an
// effect with per-material parameter values, and the next material of a
// further pass. Textures, shaders, the effect and the next material are not owned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/ZK_Color.h"
#include "Core/Base/ZK_Resource.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Materials/ZK_RenderStyle.h"

namespace Zelkor {

class ZKPixelShader;
class ZKTexture;
class ZKVertexShader;

// One effect parameter value of a material; the name and value are copies.
struct ZK_CUSTOM_EFFECT_PARAM {
    std::string Name;
    ZKEffectHandle Handle = nullptr;
    std::uint32_t Size = 0;
    std::uint32_t Type = 0; // the D3DX effect default type the caller gave
    std::vector<std::uint8_t> Value;
};

class ZKMaterial : public ZKEngineResource {
public:
    static constexpr int NumTextureStages = 16;

    ZKMaterial();
    ~ZKMaterial() override;

    void SetColor(float red, float green, float blue);
    void SetAlpha(float alpha);
    void SetSpecular(float red, float green, float blue, float power);
    // Stages outside 0 to 15 are ignored.
    void SetTexture(std::int32_t stage, ZKTexture* texture);
    void SetRenderMethod(std::int32_t id) { RenderMethod = id; }
    void SetEnvironmentMap(std::uint8_t on) { EnvironmentMap[0] = on; }
    void SetEnvironmentAxis(std::uint8_t axis) { EnvironmentAxis[0] = axis; }
    void SetTwoSided(std::int32_t value) { TwoSided = static_cast<std::uint8_t>(value); }
    void SetEffect(ZKMaterialEffect* effect) { Effect = effect; }
    // Keeps a copy of the value under the effect's handle of that name; a
    // second value under the same handle replaces the first. Nothing happens
    // without an effect, without a value, or when the effect has no such parameter.
    void AddCustomEffectParam(const char* name, std::uint32_t size, const void* value,
                              std::uint32_t type);
    void SetCustomEffectParams();
    void ClearCustomEffectParams();
    // Equal effect, power, colour, specular, textures and custom parameters;
    // render method, style and the rest are not compared.
    bool operator==(const ZKMaterial& other) const;

    std::vector<ZK_CUSTOM_EFFECT_PARAM> CustomEffectParams;
    std::uint8_t EnvironmentAxis[NumTextureStages] = {};
    std::uint8_t EnvironmentMap[NumTextureStages] = {};
    std::int32_t RenderMethod = 0;
    ZKTexture* StageTextures[NumTextureStages] = {};
    float BumpEnvMat00 = 256.0f;
    float BumpEnvMat01 = 256.0f;
    float BumpEnvMat10 = 256.0f;
    float BumpEnvMat11 = 256.0f;
    float BumpEnvLScale = 256.0f;
    ZKColor Color{256.0f, 256.0f, 256.0f, 256.0f}; // diffuse and alpha, 0 to 255
    ZKMaterialEffect* Effect = nullptr;
    char EffectName[64] = {};
    char NextName[19] = {};
    ZKMaterial* NextMaterial = nullptr;
    std::uint8_t NumStages = 0;
    ZKPixelShader* PixelShader = nullptr;
    char PixelShaderName[32] = {};
    ZKRenderStyle RenderStyle;
    ZKColor Specular{256.0f, 256.0f, 256.0f, 256.0f}; // 0 to 255
    float Power = 256.0f;                             // 0 switches specular off
    std::uint8_t TwoSided = 0;
    ZKVertexShader* VertexShader = nullptr;
    char VertexShaderName[32] = {};
    // Two ordering values kept for the game, which gives the materials it
    // draws at a fixed place of the frame their rank (the space warp: 2, 0).
    std::int32_t RenderOrder = 0;
    std::int32_t RenderSubOrder = 0;
};

} // namespace Zelkor
