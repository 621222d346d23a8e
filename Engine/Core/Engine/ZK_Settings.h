// The engine's settings record: buffers, pipeline choice, logging, alpha
// sorting, texture and terrain settings, read and written directly by the host.
#pragma once

#include <cstdint>

namespace Zelkor {

class ZKSettings {
public:
    std::uint8_t AlphaSortMode = 3;
    int LogEnabled = 0;
    int VerboseLogging = 0; // warnings such as textures a model names but cannot load
    int VertexShadersEnabled = 1;
    int PixelShadersEnabled = 1;
    int MipLevels = -1;
    std::uint8_t KeepPalette = 1;
    float TexCoordMin = 0.0f;
    float TexCoordMax = 1.0f;
    std::uint8_t ReverseCulling = 0;
    std::uint8_t UseMeshObjects = 1;
    std::uint8_t FatalMissingTexture = 0;
    std::uint8_t ScreenMapping = 0;
    float ScreenMapOffsetX = 0.0f;
    float ScreenMapOffsetY = 0.0f;
    float ScreenMapScaleX = 0.0f;
    float ScreenMapScaleY = 0.0f;
    int Index32 = 0;
    int NPatches = 0;
    int HardwarePipeline = 1;
    int WriteOnlyBuffers = 0;
    int TerrainPatchSize = 16;
    int TextureLOD = 0;
    int TextureMemoryPool = 1;
};

} // namespace Zelkor
