// Helpers shared by the shader calls and the effect framework: defines and
// include handlers in the translator's terms, and how values are laid out in
// constant registers (matrices by row or by column as their constant says).
#pragma once

#include "D3DX/Shader/D3DX9Shader.h"
#include "Direct3D/Shaders/ShaderTranslator.h"

#include <memory>
#include <vector>

namespace Platform::D3DX {

std::vector<Shaders::Define> DefinesOf(const D3DXMACRO* defines);
std::unique_ptr<Shaders::IncludeSource> IncludeSourceOf(ID3DXInclude* include);

// Register contents (4 floats each) of `count` floats given to a constant of
// `klass` (ConstantInfo::Class): as many registers as the values fill.
void PackValues(uint8_t klass, UINT rows, UINT columns, UINT elements, const float* values,
                UINT count, std::vector<float>* registers);
// Register contents of `count` 4x4 row-major matrices given to a matrix constant
// of `rows` x `columns`: column_major constants take one register per column.
void PackMatrices(uint8_t klass, UINT rows, UINT columns, UINT elements, const float* matrices,
                  UINT count, bool transpose, std::vector<float>* registers);

} // namespace Platform::D3DX
