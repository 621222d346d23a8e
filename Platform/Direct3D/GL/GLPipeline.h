// The fixed-function pipeline as generated GLSL: the key holds every state that
// changes the program text (vertex layout, lighting, texture-coordinate sources
// and transforms, texture-stage operations, alpha test, fog, point sprites);
// programs are compiled once per key and cached, so a warmed-up frame compiles
// nothing. Values that only change numbers travel as uniforms.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Platform::D3D9::GL {

// Vertex attribute locations shared by the programs and the vertex set-up.
enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kDiffuse = 2,
    kSpecular = 3,
    kPointSize = 4,
    kTexCoord0 = 5, // ... 12
    kAttributeCount = 13
};

constexpr unsigned kStages = 8;
constexpr unsigned kLights = 8;

struct StageKey {
    uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3];
    uint8_t resultTemp;
    uint8_t texture;   // 0 none, 1 2D, 2 cube
    uint8_t coordSet;  // vertex texture-coordinate set read
    uint8_t coordGen;  // 0 pass-through, 1 camera normal, 2 camera position, 3 reflection, 4 sphere
    uint8_t transform; // components produced by the texture transform (0 none)
    uint8_t projected;
};

// All fields are bytes: the key hashes and compares as memory.
struct PipelineKey {
    uint8_t pretransformed, normal, diffuse, specular, pointSize;
    uint8_t coordSize[8]; // 0 absent, else 1..4 components
    uint8_t lighting, colorVertex, diffuseSource, ambientSource, specularSource, emissiveSource;
    uint8_t lightType[kLights]; // 0 off, else D3DLIGHTTYPE
    uint8_t specularEnable, localViewer, normalize;
    uint8_t fog;     // 0 off, 1 vertex, 2 table (per pixel), 3 from specular alpha
    uint8_t fogMode; // D3DFOGMODE of the vertex or table fog
    uint8_t rangeFog;
    uint8_t alphaFunc;  // 0: no alpha test, else D3DCMPFUNC
    uint8_t clipPlanes; // D3DRS_CLIPPLANEENABLE bits (transformed vertices)
    uint8_t flat;       // D3DSHADE_FLAT: colours of the first vertex
    uint8_t points;     // point primitives: the programs size them
    uint8_t pointSprite, pointScale;
    uint8_t stages; // stages before the first disabled one
    StageKey stage[kStages];
};

bool operator==(const PipelineKey& a, const PipelineKey& b);
struct PipelineKeyHash {
    size_t operator()(const PipelineKey& key) const;
};

// Every number the programs read from uniforms, as last sent to one program:
// a draw that changes none of them sends nothing.
struct UniformValues {
    float viewport[4], pixelOffset[2], textureFactor[4], fogColor[4], fogParams[4], alphaRef;
    float pointParams[4], pointScale[3];
    float bumpMatrix[kStages][4], bumpLuminance[kStages][2], textureMatrix[kStages][16];
    float worldViewProj[16], worldView[16], normalMatrix[9], world[16], clipPlanes[6][4];
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
    float materialPower, ambient[4];
    float lightDiffuse[kLights][4], lightSpecular[kLights][4], lightAmbient[kLights][4];
    float lightPosition[kLights][3], lightDirection[kLights][3], lightAttenuation[kLights][3];
    float lightSpot[kLights][3], lightRange[kLights];
};

// Uniform locations of a program; -1 when the program does not use one.
struct Program {
    GLuint name = 0;
    GLint worldViewProj, worldView, normalMatrix, viewport, pixelOffset, world, clipPlanes;
    GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower;
    GLint ambient;
    GLint lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightRange,
        lightAttenuation, lightSpot;
    GLint textureMatrix, textureFactor, bumpMatrix, bumpLuminance;
    GLint fogColor, fogParams, alphaRef;
    GLint pointParams, pointScale;
    GLint sampler[kStages];
    UniformValues sent;
    bool sentOnce = false;
};

class ProgramCache {
public:
    ProgramCache() = default;
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;
    // The program of a key, compiled on first use; null when compiling failed.
    Program* Get(const PipelineKey& key);
    size_t Size() const { return programs_.size(); }
    size_t Compiles() const { return compiles_; }
    void Release(); // deletes the GL programs (context current)

private:
    std::unordered_map<PipelineKey, std::unique_ptr<Program>, PipelineKeyHash> programs_;
    size_t compiles_ = 0;
};

// The program texts of a key (for tests and diagnostics).
std::string VertexShaderText(const PipelineKey& key);
std::string FragmentShaderText(const PipelineKey& key);

} // namespace Platform::D3D9::GL
