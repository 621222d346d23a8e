// Materials: setters, per-material effect parameters and the equality by
// which model readers share materials.
#include "Rendering/Materials/ZK_Material.h"

#include <cstring>

namespace Zelkor {

ZKMaterial::ZKMaterial() {
    CustomEffectParams.reserve(32);
}

ZKMaterial::~ZKMaterial() {
    ClearCustomEffectParams();
}

void ZKMaterial::SetColor(float red, float green, float blue) {
    Color.r = red;
    Color.g = green;
    Color.b = blue;
}

void ZKMaterial::SetAlpha(float alpha) {
    Color.a = alpha;
}

void ZKMaterial::SetSpecular(float red, float green, float blue, float power) {
    Specular.r = red;
    Specular.g = green;
    Specular.b = blue;
    Power = power;
}

void ZKMaterial::SetTexture(std::int32_t stage, ZKTexture* texture) {
    if (static_cast<std::uint32_t>(stage) < NumTextureStages)
        StageTextures[stage] = texture;
}

void ZKMaterial::AddCustomEffectParam(const char* name, std::uint32_t size, const void* value,
                                      std::uint32_t type) {
    if (!Effect || !name || (size > 0 && !value))
        return;
    const ZKEffectHandle handle = Effect->ParameterHandle(name);
    if (!handle)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    for (ZK_CUSTOM_EFFECT_PARAM& param : CustomEffectParams) {
        if (param.Handle == handle) {
            // The new value replaces the old whole, so a longer one cannot
            // run past the stored copy.
            param.Value.assign(bytes, bytes + size);
            param.Size = size;
            return;
        }
    }
    CustomEffectParams.push_back({name, handle, size, type, {bytes, bytes + size}});
}

void ZKMaterial::SetCustomEffectParams() {
    if (!Effect)
        return;
    for (const ZK_CUSTOM_EFFECT_PARAM& param : CustomEffectParams)
        Effect->SetParameterValue(param.Handle, param.Value.data(), param.Size);
}

void ZKMaterial::ClearCustomEffectParams() {
    CustomEffectParams.clear();
}

bool ZKMaterial::operator==(const ZKMaterial& other) const {
    auto sameColor = [](const ZKColor& a, const ZKColor& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    if (Effect != other.Effect || Power != other.Power || !sameColor(Color, other.Color) ||
        !sameColor(Specular, other.Specular))
        return false;
    for (int stage = 0; stage < NumTextureStages; ++stage)
        if (StageTextures[stage] != other.StageTextures[stage])
            return false;
    // Walked by this material's parameters; a position the other lacks makes
    // them differ (parameters the other holds beyond these are not compared).
    if (other.CustomEffectParams.size() < CustomEffectParams.size())
        return false;
    for (std::size_t i = 0; i < CustomEffectParams.size(); ++i) {
        const ZK_CUSTOM_EFFECT_PARAM& a = CustomEffectParams[i];
        const ZK_CUSTOM_EFFECT_PARAM& b = other.CustomEffectParams[i];
        if (a.Handle != b.Handle || a.Size != b.Size || a.Value != b.Value)
            return false;
    }
    return true;
}

} // namespace Zelkor
