// Programs of the device's vertex and pixel shader objects on the OpenGL back
// end: each pair of shaders is translated (the translation rides in the tokens
// of HLSL shaders; bytecode goes through MojoShader), linked once and kept by
// the pair; before each draw the constant registers are copied into the
// program's uniform arrays and blocks, sending only what changed. A shader
// drawn without the other stage links with a generated fixed-function stand-in.
#pragma once

#include "Direct3D/D3D9Core.h"
#include "Direct3D/GL/GLPipeline.h"
#include "Direct3D/Shaders/ShaderTranslator.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform::D3D9::GL {

class ProgramCache;

struct ShaderProgram {
    std::vector<DWORD> vertexTokens, pixelTokens; // to tell a reused address apart
    GLuint name = 0;                              // 0: translation or link failed
    Shaders::Translation stage[2];                // a stand-in stage keeps an empty translation
    // The fixed-function uniforms of a stand-in stage (`fixed.name` is `name`).
    Program fixed;
    GLint pixelOffset = -1;
    GLint clipPlanes = -1; // the device's six planes, clip space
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
    // The program of one shader and the fixed-function stand-in of the other
    // stage made from `key` (exactly one of `vertex` and `pixel` is given).
    ShaderProgram* GetMixed(const PipelineKey& key, const VertexShader* vertex,
                            const PixelShader* pixel, ProgramCache& cache);
    // Copies the device's constant registers into the program (bound).
    void SendConstants(ShaderProgram& program, const DeviceStateBlock& state, float offsetX,
                       float offsetY);
    void Release(); // deletes the GL objects (context current)
    void Forget();  // drops them unseen (their context is gone)
    size_t Size() const { return programs_.size(); }

private:
    // Uniforms, blocks and samplers of one translated stage (program bound).
    static void BindStage(ShaderProgram& program, unsigned stage);

    std::map<std::pair<const void*, const void*>, std::unique_ptr<ShaderProgram>> programs_;
    // By the stand-in's key bytes and the shader.
    std::map<std::pair<std::string, const void*>, std::unique_ptr<ShaderProgram>> mixed_;
};

} // namespace Platform::D3D9::GL
