// The effect-file reader behind D3DXCreateEffect: what it finds in preprocessed
// effect text (parameters, samplers, techniques, passes and their state
// assignments) and the plain HLSL left for the shader compiler, with the effect
// syntax blanked so that line numbers still point into the original files.
#pragma once

#include "D3DX/Effect/D3DX9Effect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::D3DX::Fx {

struct Parameter;

// One `Name[index] = value;` of a pass or a sampler_state block.
struct StateAssignment {
    enum Kind : uint8_t {
        Render,       // D3DRS_*
        Stage,        // D3DTSS_* of stage `index`
        Sampler,      // D3DSAMP_* of sampler `index` (in a sampler_state: of that sampler)
        Texture,      // the texture of stage `index` (in a sampler_state: the sampler's)
        SamplerBlock, // Sampler[index] = (a sampler parameter)
        VertexShader,
        PixelShader,
    };
    Kind kind = Render;
    uint32_t state = 0, index = 0;
    uint32_t value = 0;      // a literal value, as the state takes it
    std::string parameter;   // <name> or (name): the value comes from this parameter
    bool floatValue = false; // the state holds float bits
    // Shaders: `compile profile entry(args)`, `asm { text }`, NULL or a named
    // shader variable (in `parameter`).
    std::string profile, entry, assembly;
    std::vector<std::vector<float>> literalArgs; // per argument; empty: see argParameters
    std::vector<std::string> argParameters;      // per argument: a parameter's name or ""
    std::string file;
    int line = 0;
};

struct Parameter {
    std::string name, semantic;
    D3DXPARAMETER_CLASS klass = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
    uint32_t rows = 1, columns = 1, elements = 0; // elements 0: not an array
    DWORD flags = 0;                              // D3DX_PARAMETER_*
    std::vector<float> values;                    // rows * columns * max(1, elements)
    std::string text;                             // strings
    std::vector<Parameter> annotations;
    std::vector<StateAssignment> samplerStates; // samplers and shader variables
    std::string file;
    int line = 0;
};

struct Pass {
    std::string name;
    std::vector<Parameter> annotations;
    std::vector<StateAssignment> states;
};

struct Technique {
    std::string name;
    std::vector<Parameter> annotations;
    std::vector<Pass> passes;
};

// The `uniform` parameters of a shader function, in order (compile arguments).
struct Function {
    std::string name;
    std::vector<std::string> uniforms;
};

struct EffectSource {
    std::vector<Parameter> parameters;
    std::vector<Technique> techniques;
    std::vector<Function> functions;
    std::string hlsl;
};

// Reads preprocessed effect text (with #line markers). Errors are
// "file(line): error: text" lines.
bool ParseEffect(const std::string& text, const std::string& fileName, EffectSource* out,
                 std::string* errors);

// Pass and sampler state names and values (D3DX9EffectStates.cpp).
bool FindState(const std::string& name, bool inSampler, StateAssignment* assignment);
// A symbolic or numeric value for a state ("SrcAlpha", "TRUE", "0x0F", "Red|Green").
bool StateValue(const StateAssignment& assignment, const std::vector<std::string>& words,
                uint32_t* value);

} // namespace Platform::D3DX::Fx
