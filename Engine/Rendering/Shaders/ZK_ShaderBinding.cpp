// Binding a material's shaders for a draw; see ZK_ShaderBinding.h.
#include "Rendering/Shaders/ZK_ShaderBinding.h"

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

namespace {

// Chooses the vertex and pixel shader for a draw and puts them on the device together with their
// constants. The engine's overrides are looked up before the material's own shaders. The pixel
// step also runs a render method, taken from ZK.RenderMethods by id or from
// ZK.PixelShaderRenderMethod, before it uploads constants, and it falls back to drawing without a
// pixel shader when none is usable. An id out of range or an empty table slot is ignored.
void CallRenderMethodOf(int id) {
    if (id >= 0 && id < ZKEngine::NumRenderMethods && ZK.RenderMethods[id])
        ZK.RenderMethods[id]();
}

} // namespace

ZKVertexShader* MaterialVertexShader(const ZKMaterial* material) {
    // The override is returned without a look at the material, so it applies even when that is
    // null.
    if (ZK.VertexShaderOverride)
        return ZK.VertexShaderOverride;
    return material ? material->VertexShader : nullptr;
}

ZKPixelShader* MaterialPixelShader(const ZKMaterial* material) {
    if (ZK.PixelShaderOverride)
        return ZK.PixelShaderOverride;
    return material ? material->PixelShader : nullptr;
}

void BindVertexShader(ZKVertexShader* shader) {
    if (!shader || !ZK.Device)
        return;
    // Defaults first, so that the engine's values are the ones that stay.
    if (shader->Language == ZKVertexShader::HLSL && shader->ConstantTable)
        shader->ConstantTable->SetDefaults(ZK.Device);
    for (int i = 0; i < shader->GetNumConstants(); ++i)
        shader->InitializeConstant(i);
    // Shader is null after a failed creation; Direct3D 9 then uses fixed-function vertex
    // processing.
    ZK.Device->SetVertexShader(shader->Shader);
    if (shader->Declaration)
        ZK.Device->SetVertexDeclaration(shader->Declaration);
}

bool BindMaterialPixelShader(ZKMaterial* material, bool vertexShaderUsed) {
    ZKPixelShader* shader = MaterialPixelShader(material);
    const int id = ZK.CurrentRenderMethod;
    // The last test catches a shader whose compile or creation failed. An override in that state
    // also ends here; the material's own shader is not tried instead.
    if (!shader || !ZK.Settings.PixelShadersEnabled || !shader->Shader) {
        if (ZK.Device)
            ZK.Device->SetPixelShader(nullptr);
        CallRenderMethodOf(id);
        return false;
    }
    if (id == 2 || ZK.PixelShaderOverride)
        CallRenderMethodOf(id);
    else if (ZK.PixelShaderRenderMethod)
        ZK.PixelShaderRenderMethod(vertexShaderUsed ? 0 : 1);
    if (!ZK.Device)
        return false;
    if (shader->Language == ZKPixelShader::Assembly) {
        for (int i = 0; i < shader->GetNumConstants(); ++i)
            shader->InitializeConstant(i);
        ZK.Device->SetPixelShader(shader->Shader);
    } else if (shader->Language == ZKPixelShader::HLSL) {
        for (int i = 0; i < shader->GetNumConstants(); ++i)
            shader->InitializeHLSLConstant(i);
        if (shader->ConstantTable)
            shader->ConstantTable->SetDefaults(ZK.Device);
        ZK.Device->SetPixelShader(shader->Shader);
    } else {
        // For another language value the render method has already run, but the device's pixel
        // shader is left unchanged.
        return false;
    }
    return true;
}

} // namespace Zelkor
