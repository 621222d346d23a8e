// The shader steps of drawing a material batch on the hardware paths: which
// vertex and pixel shader a material draws with (the engine's overrides win),
// and binding them with their constants refreshed.
#pragma once

namespace Zelkor {

class ZKMaterial;
class ZKPixelShader;
class ZKVertexShader;

// The engine's vertex-shader override, else the material's shader (or null).
ZKVertexShader* MaterialVertexShader(const ZKMaterial* material);
// The engine's pixel-shader override, else the material's shader (or null).
ZKPixelShader* MaterialPixelShader(const ZKMaterial* material);

// Refreshes every constant of the shader (the HLSL constant table's defaults
// first), then sets the device's vertex shader and, when there is one, its
// declaration.
void BindVertexShader(ZKVertexShader* shader);

// The pixel-shader step for the material being drawn (`CurrentRenderMethod`
// holds its id). With a usable pixel shader (present, pixel shaders enabled,
// created): the id's render method when the id is 2 or the override is set,
// else the engine's pixel-shader method (its argument 1 when no vertex shader
// is used); then the constants and the device's pixel shader. Without one:
// no device pixel shader and the id's render method. Returns whether a pixel
// shader was bound.
bool BindMaterialPixelShader(ZKMaterial* material, bool vertexShaderUsed);

} // namespace Zelkor
