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
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Platform::D3D9::GL {

// Vertex attribute locations shared by the programs and the vertex set-up.
enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kDiffuse = 2,
    kSpecular = 3,
    kPointSize = 4,
    kTexCoord0 = 5, // ... 12
    kTangent = 13,
    kBinormal = 14,
    kAttributeCount = 15
};

constexpr unsigned kStages = 8;
constexpr unsigned kLights = 8;

// What a stage samples. A depth texture answers a comparison of the coordinate's
// z against its depth (1 where z <= depth), as Direct3D 9 drivers do.
enum class TextureKind : uint8_t { None, Flat, Cube, Shadow };
// Border addressing worked out in the program, for formats whose channel mapping
// would otherwise reach the border colour too (OpenGL swizzles the border).
enum BorderBits : uint8_t {
    kBorderU = 1,
    kBorderV = 2,
    kBorderMagLinear = 4,
    kBorderMinLinear = 8,
    kBorderOneShift = 4, // bits 4..7: channels (r, g, b, a) the format reads as 1
};
// Where a stage's coordinates come from (D3DTSS_TCI_* of D3DTSS_TEXCOORDINDEX).
enum class CoordGen : uint8_t { PassThrough, CameraNormal, CameraPosition, Reflection, SphereMap };
// How the pixel's fog factor is found.
enum class FogKind : uint8_t {
    Off,
    Vertex,   // per vertex from the eye distance (D3DRS_FOGVERTEXMODE)
    Table,    // per pixel from the depth (D3DRS_FOGTABLEMODE)
    Specular, // the specular alpha the program supplied
};

// Direct3D's own codes (operations, arguments, comparisons, fog modes, light
// types, material sources) are kept as their documented values in one byte each.
struct StageKey {
    uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3]; // D3DTEXTUREOP, D3DTA_*
    bool resultTemp;
    TextureKind texture;
    uint8_t coordSet; // vertex texture-coordinate set read
    CoordGen coordGen;
    uint8_t transform; // components produced by the texture transform (0 none)
    bool projected;
    uint8_t border; // BorderBits; 0 when OpenGL's own border colour is right
};

// The key hashes and compares as memory, so it must hold no padding and no
// field with more than one representation of a value.
struct PipelineKey {
    bool pretransformed, normal, diffuse, specular, pointSize;
    uint8_t coordSize[8]; // 0 absent, else 1..4 components
    bool lighting, colorVertex;
    uint8_t diffuseSource, ambientSource, specularSource, emissiveSource; // D3DMATERIALCOLORSOURCE
    uint8_t lightType[kLights]; // 0 off, else D3DLIGHTTYPE
    bool specularEnable, localViewer, normalize;
    FogKind fog;
    uint8_t fogMode; // D3DFOGMODE of the vertex or table fog
    bool rangeFog;
    // Table fog reads eye depth w (1/rhw of screen-space vertices) under a
    // perspective projection, device z under an affine one.
    bool fogFromW;
    uint8_t alphaFunc;  // 0: no alpha test, else D3DCMPFUNC
    uint8_t clipPlanes; // D3DRS_CLIPPLANEENABLE bits (transformed vertices)
    bool flat;          // D3DSHADE_FLAT: colours of the first vertex
    bool points;        // point primitives: the programs size them
    bool pointSprite, pointScale;
    uint8_t stages; // stages before the first disabled one
    StageKey stage[kStages];
};
static_assert(std::has_unique_object_representations_v<StageKey> &&
                  std::has_unique_object_representations_v<PipelineKey>,
              "the pipeline key is compared and hashed as bytes: no padding allowed");
static_assert(std::is_trivially_copyable_v<PipelineKey> && alignof(PipelineKey) == 1,
              "the pipeline key is made of bytes");

bool operator==(const PipelineKey& a, const PipelineKey& b);
struct PipelineKeyHash {
    size_t operator()(const PipelineKey& key) const;
};

// Every number the programs read from uniforms, as last sent to one program:
// a draw that changes none of them sends nothing. kUniforms (GLPipeline.cpp)
// names each member's uniform, type and program stage.
struct UniformValues {
    float viewport[4], pixelOffset[2], textureFactor[4], fogColor[4], fogParams[4], alphaRef;
    float pointParams[4], pointScale[3];
    float bumpMatrix[kStages][4], bumpLuminance[kStages][2], textureMatrix[kStages][16];
    float borderColor[kStages][4];
    float worldViewProj[16], worldView[16], normalMatrix[9], world[16], clipPlanes[6][4];
    float depthBias;
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
    float materialPower, ambient[4];
    float lightDiffuse[kLights][4], lightSpecular[kLights][4], lightAmbient[kLights][4];
    float lightPosition[kLights][3], lightDirection[kLights][3], lightAttenuation[kLights][3];
    float lightSpot[kLights][3], lightRange[kLights];
};

// The uniforms, in kUniforms order.
enum Uniform : unsigned {
    kViewport,
    kPixelOffset,
    kTextureFactor,
    kFogColor,
    kFogParams,
    kAlphaRef,
    kPointParams,
    kPointScale,
    kBumpMatrix,
    kBumpLuminance,
    kTextureMatrix,
    kBorderColor,
    kWorldViewProj,
    kWorldView,
    kNormalMatrix,
    kWorld,
    kClipPlanes,
    kDepthBias,
    kMaterialDiffuse, // from here on: lighting only
    kMaterialAmbient,
    kMaterialSpecular,
    kMaterialEmissive,
    kMaterialPower,
    kAmbient,
    kLightDiffuse,
    kLightSpecular,
    kLightAmbient,
    kLightPosition,
    kLightDirection,
    kLightAttenuation,
    kLightSpot,
    kLightRange,
    kUniformCount
};

// A linked program and its uniform locations (-1 where the program does not use one).
struct Program {
    GLuint name = 0;
    GLint location[kUniformCount];
    GLint sampler[kStages];
    UniformValues sent;
    bool sentOnce = false;
};

// Sends the uniforms of `values` that differ from what `program` last received.
// Lighting uniforms only when `lighting`.
void SendUniforms(Program& program, const UniformValues& values, bool lighting);

class ProgramCache {
public:
    ProgramCache() = default;
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;
    // The program of a key, compiled on first use; null when compiling or
    // linking failed (logged and counted once per key).
    Program* Get(const PipelineKey& key);
    // Builds the given texts as the program of `key` (Get's work; tests hand in
    // texts that fail).
    Program* Build(const PipelineKey& key, const std::string& vertex, const std::string& fragment);
    // Compiles and links two texts outside the cache (shader programs), counted
    // as the cache's own; 0 when that failed (reported).
    GLuint Link(const std::string& vertex, const std::string& fragment);
    size_t Size() const { return programs_.size(); }
    size_t Compiles() const { return compiles_; }
    size_t Failures() const { return failures_; }
    void Release(); // deletes the GL programs (context current)
    void Forget();  // drops them unseen (their context is gone)

private:
    std::unordered_map<PipelineKey, std::unique_ptr<Program>, PipelineKeyHash> programs_;
    size_t compiles_ = 0;
    size_t failures_ = 0;
};

// Looks up a linked program's uniform locations and points its samplers at
// their units; the program is left bound.
void LookUpUniforms(Program& program);

// The program texts of a key (for tests and diagnostics).
std::string VertexShaderText(const PipelineKey& key);
std::string FragmentShaderText(const PipelineKey& key);

// Generated programs for the stage a shader draw lacks. Beside a pixel shader: the
// fixed-function vertex stage writing the varyings pixel shaders read by
// semantic (v_COLOR0/1, v_TEXCOORD0-7 as each stage's index, generation and
// transform make them, v_FOG0). Beside a vertex shader: the texture stages of
// the key fed from the varyings the shader writes (`written`, "v_COLOR0" ...).
std::string StandInVertexText(const PipelineKey& key);
std::string StandInFragmentText(const PipelineKey& key, const std::vector<std::string>& written);

} // namespace Platform::D3D9::GL
