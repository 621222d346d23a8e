// Render styles: a named block of fixed-function state (render states, eight
// texture stages, eight samplers) that activation sends through the engine's
// state caches, and the chunk file that stores one. Materials carry one each;
// the engine keeps "Default", "Add" and "Subtract".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zelkor {

struct ZK_RENDERSTYLE_TEXTURESTAGE {
    std::int32_t ColorOp = 2; // select argument 1
    std::int32_t AlphaOp = 2;
    std::int32_t ColorArg1 = 0;
    std::int32_t ColorArg2 = 0;
    std::int32_t AlphaArg1 = 0;
    std::int32_t AlphaArg2 = 0;
    std::int32_t TexCoordIndex = 0;
    std::int32_t TextureTransformFlags = 0;
};

struct ZK_RENDERSTYLE_SAMPLERSTAGE {
    std::int32_t AddressU = 1; // wrap
    std::int32_t AddressV = 1;
    std::int32_t AddressW = 1;
    std::int32_t BorderColor = 0;
};

// Chunk ids of the render-style file (the same chunks describe a material's
// style inside engine model files).
enum : std::uint16_t {
    ZK_CHUNK_RENDERSTYLE_NAME = 0x5000,
    ZK_CHUNK_RENDERSTYLE_SWITCHES = 0x5100,
    ZK_CHUNK_RENDERSTYLE_VALUES = 0x5200,
    ZK_CHUNK_RENDERSTYLE_MODES = 0x5300,
    ZK_CHUNK_RENDERSTYLE_STAGES = 0x5400,
    ZK_CHUNK_RENDERSTYLE_SAMPLERS = 0x5500,
};

class ZKRenderStyle {
public:
    static constexpr int NumStyleStages = 8;
    static constexpr int NameLength = 64;

    ZKRenderStyle() = default;

    // Sends every state that differs from the engine's caches; textures,
    // shaders and transforms stay as they are.
    void SetActive();
    // False when the file does not exist, is empty or is refused (a cut or
    // malformed chunk is reported through ZKEngine::FatalError and leaves the
    // style unchanged).
    bool Load(const char* fileName);
    // Writes the six chunks; a path that cannot be created writes nothing.
    void Save(const char* fileName);
    int AddRef() { return ++Count; }
    int DecRef() { return --Count; }

    // The chunk stream of a whole style, and its reader. ReadChunks applies a
    // buffer of chunks (any order, unknown ids skipped) and returns false
    // without changing the style when a chunk is cut, shorter than its header
    // or of the wrong size for its id.
    std::vector<std::uint8_t> WriteChunks() const;
    bool ReadChunks(const std::uint8_t* data, std::size_t size);
    // One chunk's payload by id; false when the size does not fit the id.
    bool ReadChunk(std::uint16_t id, const std::uint8_t* payload, std::size_t size);

    void SetName(const char* name);

    char Name[NameLength] = {};
    // Switches.
    std::int32_t ZEnable = 1;
    std::int32_t ZWriteEnable = 0;
    std::int32_t Lighting = 0;
    std::int32_t ColorVertex = 0;
    std::int32_t AlphaBlendEnable = 0;
    std::int32_t AlphaTestEnable = 0;
    std::int32_t SpecularEnable = 0;
    // Values.
    std::int32_t AlphaRef = 0;
    std::int32_t TextureFactor = 0; // ARGB colour
    std::int32_t BlendFactor = 0;   // ARGB colour
    // Modes.
    std::int32_t ShadeMode = 2; // Gouraud
    std::int32_t SrcBlend = 2;  // one
    std::int32_t DestBlend = 2; // one
    std::int32_t ZFunc = 4;     // less-equal
    std::int32_t AlphaFunc = 4;
    std::int32_t DiffuseMaterialSource = 0;
    std::int32_t SpecularMaterialSource = 0;
    std::int32_t AmbientMaterialSource = 0;
    std::int32_t EmissiveMaterialSource = 0;
    std::int32_t ColorWriteEnable = 0; // no channel written until set
    std::int32_t BlendOp = 1;          // add
    ZK_RENDERSTYLE_TEXTURESTAGE Stages[NumStyleStages];
    ZK_RENDERSTYLE_SAMPLERSTAGE Samplers[NumStyleStages];
    std::int32_t Count = 0; // references held by scripts
};

} // namespace Zelkor
