// Shader-pair programs: translation, linking, and the constant registers sent
// through the reflected uniforms (see GLShaderProgram.h).
#include "Direct3D/GL/GLShaderProgram.h"

#include "Direct3D/GL/GLPipeline.h"

#include <cstdio>
#include <cstring>
#include <regex>

namespace Platform::D3D9::GL {

namespace {

// Turns pairs of shader token streams into linked GL programs and feeds them register values at
// draw time. Get and GetMixed look up a slot by address, compare the tokens kept there with the
// shader's current ones, and on a mismatch translate, link and hand the bound program to
// BindStage. BindStage records where constants go; SendConstants later follows those records to
// copy the device's registers. A failed build stays in its slot with name 0, so the same tokens
// are not tried again. Release and Forget empty both maps.
bool TranslationOf(const std::vector<DWORD>& tokens, Shaders::Translation* out) {
    std::string errors;
    if (Shaders::TranslateBytecode(tokens.data(), tokens.size(), out, &errors))
        return true;
    std::fprintf(stderr, "Platform: a shader could not be translated: %s", errors.c_str());
    return false;
}

} // namespace

// Frees only the records in memory. The GL names are deleted by Release, so call it first while
// the context is current.
ShaderPrograms::~ShaderPrograms() = default;

// The map key is two addresses, which a later shader object may reuse, so a hit also needs equal
// tokens. A hit returns without binding the program; only the building path binds it.
ShaderProgram* ShaderPrograms::Get(const VertexShader& vertex, const PixelShader& pixel,
                                   ProgramCache& cache) {
    auto& slot = programs_[{&vertex, &pixel}];
    if (slot && slot->vertexTokens == vertex.Tokens() && slot->pixelTokens == pixel.Tokens())
        return slot->name ? slot.get() : nullptr;
    // The address now holds another shader, so the old GL objects go before the slot is
    // overwritten and their names are lost.
    if (slot && slot->name) {
        glDeleteProgram(slot->name);
        glDeleteBuffers(2, slot->blockBuffer);
    }
    slot = std::make_unique<ShaderProgram>();
    ShaderProgram& p = *slot;
    // The tokens are stored before anything can fail, so the next call with the same pair finds
    // them, sees name 0 and returns null without translating again.
    p.vertexTokens = vertex.Tokens();
    p.pixelTokens = pixel.Tokens();
    // Tokens that translate but belong to the other stage are rejected here, before linking.
    if (!TranslationOf(p.vertexTokens, &p.stage[0]) || !TranslationOf(p.pixelTokens, &p.stage[1]) ||
        p.stage[0].stage != Shaders::Stage::Vertex || p.stage[1].stage != Shaders::Stage::Pixel)
        return nullptr;
    p.name = cache.Link(p.stage[0].glsl, p.stage[1].glsl);
    if (!p.name)
        return nullptr;
    // BindStage sets sampler units with glUniform1i, which acts on the program in use.
    glUseProgram(p.name);
    for (unsigned s = 0; s < 2; ++s)
        BindStage(p, s);
    return &p;
}

// Needs the program in use. It runs only after a successful link, so a slot with name 0 never owns
// buffers. The two locations at the top belong to the whole program, so a second call for the
// other stage finds the same values.
void ShaderPrograms::BindStage(ShaderProgram& p, unsigned s) {
    p.pixelOffset = glGetUniformLocation(p.name, "dx_PixelOffset");
    p.clipPlanes = glGetUniformLocation(p.name, "dx_ClipPlanes");
    {
        const Shaders::Translation& t = p.stage[s];
        // Each sampler reads the texture unit numbered as its register: a sampler with reg 3 reads
        // unit 3.
        for (const Shaders::SamplerSlot& sampler : t.samplers) {
            const GLint location = glGetUniformLocation(p.name, sampler.name.c_str());
            if (location >= 0)
                glUniform1i(location, static_cast<GLint>(sampler.reg));
        }
        for (const Shaders::RegisterCopy& copy : t.registers) {
            if (copy.block)
                continue;
            const GLint location = glGetUniformLocation(p.name, copy.uniform.c_str());
            // A location of -1 means the linked program has no such active uniform, so the copy is
            // dropped here and costs nothing per draw.
            if (location >= 0)
                p.arrays.push_back({s, location, copy});
        }
        if (!t.blockName.empty() && t.blockSize) {
            const GLuint index = glGetUniformBlockIndex(p.name, t.blockName.c_str());
            if (index != GL_INVALID_INDEX) {
                // The stage number doubles as the binding point, vertex 0 and pixel 1;
                // SendConstants binds the buffers to the same numbers.
                glUniformBlockBinding(p.name, index, s);
                glCreateBuffers(1, &p.blockBuffer[s]);
                glNamedBufferData(p.blockBuffer[s], t.blockSize, nullptr, GL_DYNAMIC_DRAW);
                // The shadow copy starts as zeros while blockSent stays empty, so the first
                // comparison in SendConstants differs and the buffer is filled before use.
                p.blockData[s].assign(t.blockSize, 0);
            }
        }
    }
}

ShaderProgram* ShaderPrograms::GetMixed(const PipelineKey& key, const VertexShader* vertex,
                                        const PixelShader* pixel, ProgramCache& cache) {
    const std::vector<DWORD>& tokens = vertex ? vertex->Tokens() : pixel->Tokens();
    const void* shader = vertex ? static_cast<const void*>(vertex) : pixel;
    // The key struct has no padding, so its raw bytes identify it exactly and can serve as a
    // string key.
    auto& slot = mixed_[{std::string(reinterpret_cast<const char*>(&key), sizeof key), shader}];
    // With an empty slot this just refers to the current tokens; the test below checks the slot
    // first.
    const std::vector<DWORD>& kept =
        vertex ? (slot ? slot->vertexTokens : tokens) : (slot ? slot->pixelTokens : tokens);
    if (slot && kept == tokens)
        return slot->name ? slot.get() : nullptr;
    if (slot && slot->name) {
        glDeleteProgram(slot->name);
        glDeleteBuffers(2, slot->blockBuffer);
    }
    slot = std::make_unique<ShaderProgram>();
    ShaderProgram& p = *slot;
    const unsigned s = vertex ? 0 : 1;
    (vertex ? p.vertexTokens : p.pixelTokens) = tokens;
    if (!TranslationOf(tokens, &p.stage[s]) ||
        p.stage[s].stage != (vertex ? Shaders::Stage::Vertex : Shaders::Stage::Pixel))
        return nullptr;
    if (vertex) {
        // The varyings the shader writes, so the stand-in reads no other.
        std::vector<std::string> written;
        static const std::regex output(R"(\bout vec4 (v_\w+);)");
        const std::string& glsl = p.stage[0].glsl;
        for (auto it = std::sregex_iterator(glsl.begin(), glsl.end(), output);
             it != std::sregex_iterator(); ++it)
            written.push_back((*it)[1].str());
        p.name = cache.Link(glsl, StandInFragmentText(key, written));
    } else {
        p.name = cache.Link(StandInVertexText(key), p.stage[1].glsl);
    }
    if (!p.name)
        return nullptr;
    // `fixed` shares the name and owns nothing, so deleting p.name once is enough.
    p.fixed.name = p.name;
    // This leaves the program bound, which BindStage relies on; keep the two in this order.
    LookUpUniforms(p.fixed);
    BindStage(p, s);
    return &p;
}

// The program must already be in use, because the glUniform calls here name no program. Loose
// uniforms are sent on every call; only the block contents are compared with what was last sent.
void ShaderPrograms::SendConstants(ShaderProgram& p, const DeviceStateBlock& s, float offsetX,
                                   float offsetY) {
    if (p.pixelOffset >= 0)
        glUniform2f(p.pixelOffset, offsetX, offsetY);
    if (p.clipPlanes >= 0) {
        // A disabled plane measures w, positive for everything in view: it
        // cuts nothing even where a driver clips on every distance written.
        float planes[kClipPlanes][4];
        const DWORD enabled = s.renderStates[D3DRS_CLIPPLANEENABLE];
        for (UINT i = 0; i < kClipPlanes; ++i) {
            const bool on = (enabled >> i) & 1u;
            for (int k = 0; k < 4; ++k)
                planes[i][k] = on ? s.clipPlanes[i][k] : (k == 3 ? 1.f : 0.f);
        }
        glUniform4fv(p.clipPlanes, GLsizei(kClipPlanes), &planes[0][0]);
    }
    const float* floats[2] = {s.vsF.data(), s.psF.data()};
    const size_t floatRegisters[2] = {s.vsF.size() / 4, s.psF.size() / 4};
    const int* ints[2] = {s.vsI.data(), s.psI.data()};
    const BOOL* bools[2] = {s.vsB.data(), s.psB.data()};
    for (const ShaderProgram::ArrayUniform& a : p.arrays) {
        const Shaders::RegisterCopy& c = a.copy;
        // `slot` counts array elements from the uniform's first location.
        const GLint location = a.location + static_cast<GLint>(c.slot);
        switch (c.kind) {
        case Shaders::RegisterCopy::Float:
            // A range passing the end of the register file is skipped whole, so the uniform keeps
            // its earlier value.
            if (c.reg + c.count <= floatRegisters[a.stage])
                glUniform4fv(location, static_cast<GLsizei>(c.count), floats[a.stage] + c.reg * 4);
            break;
        case Shaders::RegisterCopy::Int:
            if (c.reg + c.count <= kConstantsI)
                glUniform4iv(location, static_cast<GLsizei>(c.count), ints[a.stage] + c.reg * 4);
            break;
        case Shaders::RegisterCopy::Bool:
            if (c.reg + c.count <= kConstantsB)
                glUniform1iv(location, static_cast<GLsizei>(c.count),
                             reinterpret_cast<const GLint*>(bools[a.stage] + c.reg));
            break;
        }
    }
    for (unsigned stage = 0; stage < 2; ++stage) {
        if (!p.blockBuffer[stage])
            continue;
        std::vector<uint8_t>& data = p.blockData[stage];
        for (const Shaders::RegisterCopy& c : p.stage[stage].registers) {
            if (!c.block)
                continue;
            for (uint32_t v = 0; v < c.count; ++v) {
                const uint32_t reg = c.reg + v;
                if (reg >= floatRegisters[stage])
                    break;
                const float* value = floats[stage] + reg * 4;
                for (uint32_t k = 0; k < c.components; ++k) {
                    // For example offset 16, stride 16, v = 2 and k = 1 give byte 16 + 32 + 4 =
                    // 52.
                    const size_t at = static_cast<size_t>(c.offset) + v * c.stride + k * 4;
                    if (at + 4 > data.size())
                        break;
                    // Integer and boolean constants live in float registers.
                    uint32_t bits;
                    if (c.kind == Shaders::RegisterCopy::Int) {
                        // The value is converted, then its bits are stored: 2.7 becomes the
                        // integer 2.
                        const int32_t i = static_cast<int32_t>(value[k]);
                        std::memcpy(&bits, &i, 4);
                    } else if (c.kind == Shaders::RegisterCopy::Bool) {
                        bits = value[k] != 0.f ? 1u : 0u;
                    } else {
                        std::memcpy(&bits, &value[k], 4);
                    }
                    std::memcpy(data.data() + at, &bits, 4);
                }
            }
        }
        if (p.blockSent[stage] != data) {
            glNamedBufferSubData(p.blockBuffer[stage], 0, static_cast<GLsizeiptr>(data.size()),
                                 data.data());
            p.blockSent[stage] = data;
        }
        // Binding points belong to the context and other programs use the same two, so the buffer
        // is bound on each call even when its contents did not change.
        glBindBufferBase(GL_UNIFORM_BUFFER, stage, p.blockBuffer[stage]);
    }
}

void ShaderPrograms::Release() {
    // Generic because the two maps have different key types.
    auto release = [](auto& programs) {
        for (auto& entry : programs)
            if (entry.second && entry.second->name) {
                glDeleteProgram(entry.second->name);
                glDeleteBuffers(2, entry.second->blockBuffer);
            }
        programs.clear();
    };
    release(programs_);
    release(mixed_);
}

void ShaderPrograms::Forget() {
    programs_.clear();
    mixed_.clear();
}

} // namespace Platform::D3D9::GL
