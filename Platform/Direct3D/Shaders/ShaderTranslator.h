// Shader translation for the OpenGL back end. HLSL goes through glslang's HLSL
// front end (DX9-compatible mode) to SPIR-V and through SPIRV-Cross to GLSL 4.50;
// shader assembly and bytecode go through MojoShader. Either way the result is a
// `Translation`: GLSL whose inputs, varyings and outputs follow one convention
// (attributes at the back end's locations, vec4 varyings named by semantic) and
// a map saying where each Direct3D constant register and sampler lands. A
// translation travels inside the shader's tokens (a comment block), so the
// device's shader objects carry it and the back end needs nothing else.
// HLSL translations are also kept between runs (ShaderDiskCache.h).
#pragma once

#include "Direct3D/D3D9Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Shaders {

enum class Stage : uint8_t { Vertex, Pixel };

// One stretch of constant registers copied into the program before a draw.
struct RegisterCopy {
    enum Kind : uint8_t { Float, Int, Bool };
    Kind kind = Float;
    // Plain uniform array (MojoShader): `uniform` gets `count` vec4 starting at
    // element `slot`. Uniform block (HLSL): `count` vectors of `components`
    // values are written at block byte `offset` + i * `stride`.
    bool block = false;
    std::string uniform;
    uint32_t slot = 0, offset = 0, stride = 16, components = 4;
    uint32_t reg = 0, count = 1;
};

struct SamplerSlot {
    std::string name;
    uint32_t reg = 0;
};

// What D3DX's constant table says of one HLSL constant.
struct ConstantInfo {
    std::string name, semantic;
    enum Class : uint8_t { Scalar, Vector, MatrixRows, MatrixColumns, Object } klass = Scalar;
    enum Type : uint8_t { Bool, Int, Float, Sampler2D, Sampler3D, SamplerCube } type = Float;
    uint32_t rows = 1, columns = 1, elements = 1;
    uint32_t reg = 0, regCount = 1;
    bool sampler = false;
};

struct Translation {
    Stage stage = Stage::Vertex;
    DWORD version = 0; // the Direct3D version token (vs_2_0: 0xFFFE0200)
    std::string glsl;
    uint32_t blockSize = 0; // bytes of the uniform block (HLSL), 0 without
    std::string blockName;
    std::vector<RegisterCopy> registers;
    std::vector<SamplerSlot> samplers;
    std::vector<ConstantInfo> constants;
};

struct Define {
    std::string name, value;
};

// Opens an #include: `local` for "name", else <name>. False when missing.
class IncludeSource {
public:
    virtual ~IncludeSource() = default;
    virtual bool Open(bool local, const std::string& name, std::string* text) = 0;
};

// Runs the C preprocessor over HLSL or effect text: `defines` first, includes
// through `includes` (none allowed without one). The output keeps line
// markers, so later errors name the right file and line.
bool Preprocess(const std::string& text, const std::string& fileName,
                const std::vector<Define>& defines, IncludeSource* includes, std::string* out,
                std::string* errors);

// Profile names: vs_1_1 ... vs_3_0 / ps_1_1 ... ps_3_0 (also *_sw). False for others.
bool ParseProfile(const std::string& profile, Stage* stage, DWORD* version);

// Translates preprocessed HLSL: the function `entry` for `profile`. `registerLimit`
// is the number of float registers of the stage. Errors read "file(line): ...".
bool TranslateHlsl(const std::string& source, const std::string& fileName, const std::string& entry,
                   const std::string& profile, Translation* out, std::string* errors);

// Translates Direct3D 9 shader bytecode (any version MojoShader reads).
bool TranslateBytecode(const DWORD* tokens, size_t count, Translation* out, std::string* errors);

// Assembles shader assembly text into bytecode.
bool Assemble(const std::string& text, const std::string& fileName,
              const std::vector<Define>& defines, std::vector<DWORD>* tokens, std::string* errors);

// Shader tokens carrying a translation (version token, comment block, end token),
// and the translation back out of tokens made so (false for other tokens).
std::vector<DWORD> Encode(const Translation& translation);
bool Decode(const DWORD* tokens, size_t count, Translation* out);

// Translations made since start (tests check that a warmed-up frame makes none).
size_t TranslationCount();

// Drops the translations this process holds; successful HLSL translations stay in
// the user's cache folder (ShaderDiskCache.h) and are read back from there.
void ForgetTranslations();

} // namespace Platform::Shaders
