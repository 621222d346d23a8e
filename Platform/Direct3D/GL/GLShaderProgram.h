// Programs of the device's vertex and pixel shader objects on the OpenGL back
// end: each pair of shaders is translated (the translation rides in the tokens
// of HLSL shaders; bytecode goes through MojoShader), linked once and kept by
// the pair; before each draw the constant registers are copied into the
// program's uniform arrays and blocks, sending only what changed.
#pragma once

#include "Direct3D/D3D9Core.h"
#include "Direct3D/Shaders/ShaderTranslator.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Platform::D3D9::GL {

class ProgramCache;

struct ShaderProgram {
    std::vector<DWORD> vertexTokens, pixelTokens; // to tell a reused address apart
    GLuint name = 0;                              // 0: translation or link failed
    Shaders::Translation stage[2];
    GLint pixelOffset = -1;
    struct ArrayUniform {
        unsigned stage;
        GLint location;
        Shaders::RegisterCopy copy;
    };
    std::vector<ArrayUniform> arrays;
    GLuint blockBuffer[2] = {0, 0};
    std::vector<uint8_t> blockData[2], blockSent[2];
};

class ShaderPrograms {
public:
    ShaderPrograms() = default;
    ~ShaderPrograms();
    ShaderPrograms(const ShaderPrograms&) = delete;
    ShaderPrograms& operator=(const ShaderPrograms&) = delete;

    // The program of a shader pair, made on first use; null when it failed
    // (reported once by the program cache, counted there).
    ShaderProgram* Get(const VertexShader& vertex, const PixelShader& pixel, ProgramCache& cache);
    // Copies the device's constant registers into the program (bound).
    void SendConstants(ShaderProgram& program, const DeviceStateBlock& state, float offsetX,
                       float offsetY);
    void Release(); // deletes the GL objects (context current)
    size_t Size() const { return programs_.size(); }

private:
    std::map<std::pair<const void*, const void*>, std::unique_ptr<ShaderProgram>> programs_;
};

} // namespace Platform::D3D9::GL
