// GLSL generation for the fixed-function pipeline and the program cache. The
// texts follow Direct3D's fixed-function rules: camera-space lighting with
// material sources, texture-coordinate generation and transforms (projected
// ones too), the texture-stage colour and alpha operations with their
// argument modifiers, bump environment mapping, alpha test and fog. The
// uniforms are declared, looked up and sent from one table (kUniforms).
#include "Direct3D/GL/GLPipeline.h"

#include "Direct3D/D3D9.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <string>

namespace Platform::D3D9::GL {

// Turns a PipelineKey, the fixed-function state that shapes a program, into GLSL text and then
// into a linked program kept under that key. The vertex and fragment texts are generated
// separately but ask the same helpers which varyings exist, so their interfaces match as long as
// both come from one key. The generators append GLSL in a fixed order, because later pieces use
// variables that earlier ones declare. ProgramCache builds on the first request and hands out the
// stored result afterwards, failures included. Values that change without changing the text travel
// through UniformValues and SendUniforms.
bool operator==(const PipelineKey& a, const PipelineKey& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Mixes in every byte of the key, xor then multiply, over the same range that operator== compares,
// so equal keys hash alike. Padding bytes count in both, so a key must be built on zeroed memory;
// otherwise two identical states could miss each other and compile twice.
size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return static_cast<size_t>(hash);
}

namespace {

// ---- The uniform table ------------------------------------------------------------------------
enum class UniformType { Float, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };
// Bits rather than plain numbers, so that a uniform used by both programs can carry both.
enum ShaderStage : unsigned { kVertexStage = 1, kFragmentStage = 2 };

// One row drives the GLSL declaration, the location lookup and the upload of a uniform. Type and
// count decide how many floats are read starting at offset, so they have to match the member's
// layout.
struct UniformSlot {
    Uniform id;
    const char* name;
    UniformType type;
    unsigned count;  // array length, 1 for a single value
    size_t offset;   // of its values in UniformValues
    unsigned stages; // ShaderStage bits: which programs declare it
};

// The type is given without its scope and the member without its struct. offsetof ties the row to
// the member, so reordering UniformValues needs no change here.
#define ORVANE_UNIFORM(id, name, type, count, member, stages)                                      \
    UniformSlot {                                                                                  \
        id, name, UniformType::type, count, offsetof(UniformValues, member), stages                \
    }

// Lighting uniforms come last (from kMaterialDiffuse): unlit programs skip them.
constexpr UniformSlot kUniforms[] = {
    ORVANE_UNIFORM(kViewport, "uViewport", Vec4, 1, viewport, kVertexStage),
    ORVANE_UNIFORM(kPixelOffset, "uPixelOffset", Vec2, 1, pixelOffset, kVertexStage),
    ORVANE_UNIFORM(kTextureFactor, "uTextureFactor", Vec4, 1, textureFactor, kFragmentStage),
    ORVANE_UNIFORM(kFogColor, "uFogColor", Vec4, 1, fogColor, kFragmentStage),
    // start, end, density, 1 / (end - start)
    ORVANE_UNIFORM(kFogParams, "uFogParams", Vec4, 1, fogParams, kVertexStage | kFragmentStage),
    ORVANE_UNIFORM(kAlphaRef, "uAlphaRef", Float, 1, alphaRef, kFragmentStage),
    // size, minimum, maximum
    ORVANE_UNIFORM(kPointParams, "uPointParams", Vec4, 1, pointParams, kVertexStage),
    ORVANE_UNIFORM(kPointScale, "uPointScale", Vec3, 1, pointScale, kVertexStage),
    ORVANE_UNIFORM(kBumpMatrix, "uBumpMatrix", Mat2, kStages, bumpMatrix, kFragmentStage),
    ORVANE_UNIFORM(kBumpLuminance, "uBumpLuminance", Vec2, kStages, bumpLuminance, kFragmentStage),
    ORVANE_UNIFORM(kTextureMatrix, "uTextureMatrix", Mat4, kStages, textureMatrix, kVertexStage),
    ORVANE_UNIFORM(kBorderColor, "uBorderColor", Vec4, kStages, borderColor, kFragmentStage),
    ORVANE_UNIFORM(kWorldViewProj, "uWorldViewProj", Mat4, 1, worldViewProj, kVertexStage),
    ORVANE_UNIFORM(kWorldView, "uWorldView", Mat4, 1, worldView, kVertexStage),
    ORVANE_UNIFORM(kNormalMatrix, "uNormalMatrix", Mat3, 1, normalMatrix, kVertexStage),
    ORVANE_UNIFORM(kWorld, "uWorld", Mat4, 1, world, kVertexStage),
    // World-space planes.
    ORVANE_UNIFORM(kClipPlanes, "uClipPlanes", Vec4, 6, clipPlanes, kVertexStage),
    // D3DRS_DEPTHBIAS in normalised device depth.
    ORVANE_UNIFORM(kDepthBias, "uDepthBias", Float, 1, depthBias, kVertexStage),
    ORVANE_UNIFORM(kMaterialDiffuse, "uMaterialDiffuse", Vec4, 1, materialDiffuse, kVertexStage),
    ORVANE_UNIFORM(kMaterialAmbient, "uMaterialAmbient", Vec4, 1, materialAmbient, kVertexStage),
    ORVANE_UNIFORM(kMaterialSpecular, "uMaterialSpecular", Vec4, 1, materialSpecular, kVertexStage),
    ORVANE_UNIFORM(kMaterialEmissive, "uMaterialEmissive", Vec4, 1, materialEmissive, kVertexStage),
    ORVANE_UNIFORM(kMaterialPower, "uMaterialPower", Float, 1, materialPower, kVertexStage),
    ORVANE_UNIFORM(kAmbient, "uAmbient", Vec4, 1, ambient, kVertexStage),
    ORVANE_UNIFORM(kLightDiffuse, "uLightDiffuse", Vec4, kLights, lightDiffuse, kVertexStage),
    ORVANE_UNIFORM(kLightSpecular, "uLightSpecular", Vec4, kLights, lightSpecular, kVertexStage),
    ORVANE_UNIFORM(kLightAmbient, "uLightAmbient", Vec4, kLights, lightAmbient, kVertexStage),
    // Camera space.
    ORVANE_UNIFORM(kLightPosition, "uLightPosition", Vec3, kLights, lightPosition, kVertexStage),
    // Towards the light, unit length, camera space.
    ORVANE_UNIFORM(kLightDirection, "uLightDirection", Vec3, kLights, lightDirection, kVertexStage),
    ORVANE_UNIFORM(kLightAttenuation, "uLightAttenuation", Vec3, kLights, lightAttenuation,
                   kVertexStage),
    // cos(theta / 2), cos(phi / 2), falloff
    ORVANE_UNIFORM(kLightSpot, "uLightSpot", Vec3, kLights, lightSpot, kVertexStage),
    ORVANE_UNIFORM(kLightRange, "uLightRange", Float, kLights, lightRange, kVertexStage),
};

#undef ORVANE_UNIFORM

// Floats per element as stored on the CPU, with no padding: a Mat3 is nine consecutive floats, not
// three padded rows. The default stands for Mat4.
constexpr unsigned FloatsOf(UniformType type) {
    switch (type) {
    case UniformType::Float:
        return 1;
    case UniformType::Vec2:
        return 2;
    case UniformType::Vec3:
        return 3;
    case UniformType::Vec4:
    case UniformType::Mat2:
        return 4;
    case UniformType::Mat3:
        return 9;
    default:
        return 16;
    }
}

// Runs at compile time. Other code indexes locations by id and SendUniforms relies on table order,
// so each row must sit at the index equal to its id.
constexpr bool TableMatchesEnum() {
    if (std::size(kUniforms) != kUniformCount)
        return false;
    for (unsigned i = 0; i < kUniformCount; ++i) {
        const UniformSlot& u = kUniforms[i];
        // The second test keeps each upload within the struct: a Vec4 array of 8 needs offset + 4
        // * 4 * 8 = offset + 128 bytes to fit.
        if (u.id != i ||
            u.offset + sizeof(float) * FloatsOf(u.type) * u.count > sizeof(UniformValues))
            return false;
    }
    return true;
}
static_assert(TableMatchesEnum(),
              "kUniforms lists every Uniform once, in order, inside UniformValues");

const char* GlslType(UniformType type) {
    switch (type) {
    case UniformType::Float:
        return "float";
    case UniformType::Vec2:
        return "vec2";
    case UniformType::Vec3:
        return "vec3";
    case UniformType::Vec4:
        return "vec4";
    case UniformType::Mat2:
        return "mat2";
    case UniformType::Mat3:
        return "mat3";
    default:
        return "mat4";
    }
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes, first to measure and then to write, so generated text has no length
// limit. A formatting error yields an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A va_list cannot be walked twice, so the measuring pass consumes a copy and leaves args for
    // the writing pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The string is sized without the terminator; the size() + 1 passed below lets vsnprintf put
    // its null over the one std::string already keeps.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// The uniform declarations of one program stage.
std::string UniformDeclarations(ShaderStage stage) {
    std::string s;
    for (const UniformSlot& u : kUniforms) {
        if (!(u.stages & stage))
            continue;
        // A count of 1 is declared as a plain value, because the generators refer to such uniforms
        // without an index.
        s += u.count > 1 ? Format("uniform %s %s[%u];\n", GlslType(u.type), u.name, u.count)
                         : Format("uniform %s %s;\n", GlslType(u.type), u.name);
    }
    return s;
}

} // namespace

// The caller has to pass the same lighting flag for a given program each time: values are recorded
// as sent even when the lighting part was skipped, so a later call with equal values would return
// early.
void SendUniforms(Program& p, const UniformValues& values, bool lighting) {
    // Skips the whole upload when nothing changed since the last one to this program. sentOnce is
    // needed because p.sent means nothing before the first upload. The comparison is bytewise, so
    // a difference in padding only costs a redundant upload.
    if (p.sentOnce && std::memcmp(&values, &p.sent, sizeof values) == 0)
        return;
    p.sentOnce = true;
    p.sent = values;
    // Locations the program does not use are -1, which OpenGL ignores.
    const GLuint n = p.name;
    for (const UniformSlot& u : kUniforms) {
        // This can stop the loop instead of skipping rows because the lighting rows form the tail
        // of the table. A non-lighting uniform added after kMaterialDiffuse would not reach unlit
        // programs.
        if (!lighting && u.id >= kMaterialDiffuse)
            break;
        const GLint at = p.location[u.id];
        if (at < 0)
            continue;
        // The offset counts bytes, so the pointer steps as char first and is read as float
        // afterwards.
        const auto* v =
            reinterpret_cast<const float*>(reinterpret_cast<const char*>(&values) + u.offset);
        const auto count = static_cast<GLsizei>(u.count);
        switch (u.type) {
        case UniformType::Float:
            glProgramUniform1fv(n, at, count, v);
            break;
        case UniformType::Vec2:
            glProgramUniform2fv(n, at, count, v);
            break;
        case UniformType::Vec3:
            glProgramUniform3fv(n, at, count, v);
            break;
        case UniformType::Vec4:
            glProgramUniform4fv(n, at, count, v);
            break;
        case UniformType::Mat2:
            // GL_FALSE means the matrices are stored column after column. The glProgramUniform
            // calls address the program by name, so it need not be the one in use.
            glProgramUniformMatrix2fv(n, at, count, GL_FALSE, v);
            break;
        case UniformType::Mat3:
            glProgramUniformMatrix3fv(n, at, count, GL_FALSE, v);
            break;
        case UniformType::Mat4:
            glProgramUniformMatrix4fv(n, at, count, GL_FALSE, v);
            break;
        }
    }
}

// ---- Vertex program
// --------------------------------------------------------------------------------
namespace {

// Vertex colour or material colour, as D3DRS_*MATERIALSOURCE picks.
const char* MaterialSource(const PipelineKey& key, uint8_t source, const char* material) {
    // A source the vertex does not carry falls back to the material, so the text never names an
    // attribute that VertexInputs left undeclared.
    if (key.colorVertex && source == D3DMCS_COLOR1 && key.diffuse)
        return "aDiffuse";
    if (key.colorVertex && source == D3DMCS_COLOR2 && key.specular)
        return "aSpecular";
    return material;
}

// The coordinate vector a stage reads, before any texture transform.
std::string CoordSource(const PipelineKey& key, const StageKey& stage) {
    // Generated coordinates come from eyePos and eyeNormal, so the text is valid only after
    // VertexPosition's. They ignore coordSet; only PassThrough goes on to the vertex's own sets.
    switch (stage.coordGen) {
    case CoordGen::CameraNormal:
        return "vec4(eyeNormal, 1.0)";
    case CoordGen::CameraPosition:
        return "vec4(eyePos, 1.0)";
    case CoordGen::Reflection:
        return "vec4(reflect(normalize(eyePos), eyeNormal), 1.0)";
    case CoordGen::SphereMap:
        return "sphereMap(reflect(normalize(eyePos), eyeNormal))";
    case CoordGen::PassThrough:
        break;
    }
    const unsigned set = stage.coordSet;
    // The range test comes first, since coordSize has entries for sets 0 to 7 only.
    if (set >= 8 || !key.coordSize[set])
        return "vec4(0.0, 0.0, 0.0, 1.0)";
    // Direct3D puts 1 after the last given component, so that the row after
    // the components of a texture matrix acts as its translation.
    switch (key.coordSize[set]) {
    case 1:
        return Format("vec4(aTex%u.x, 1.0, 0.0, 0.0)", set);
    case 2:
        return Format("vec4(aTex%u.xy, 1.0, 0.0)", set);
    case 3:
        return Format("vec4(aTex%u.xyz, 1.0)", set);
    default:
        return Format("aTex%u", set);
    }
}

// Masking removes the complement and alpha-replicate modifiers, so a modified specular argument
// still counts. All three arguments are checked, whether or not the operation reads them.
bool ReadsSpecular(const uint8_t* args) {
    for (int a = 0; a < 3; ++a)
        if ((args[a] & D3DTA_SELECTMASK) == D3DTA_SPECULAR)
            return true;
    return false;
}

// Whether the specular colour reaches the pixel: interpolated only then.
bool UsesSpecular(const PipelineKey& key) {
    if (key.specularEnable || key.fog == FogKind::Specular)
        return true;
    for (unsigned i = 0; i < key.stages; ++i)
        if (ReadsSpecular(key.stage[i].colorArg) || ReadsSpecular(key.stage[i].alphaArg))
            return true;
    return false;
}

// Components of a stage's interpolated coordinates (0: the stage samples nothing
// or samples at the point-sprite coordinate).
unsigned CoordComponents(const PipelineKey& key, const StageKey& stage) {
    // The vertex program skips a stage that gets 0 here, and the fragment program then pads the
    // coordinate itself or takes gl_PointCoord.
    if (stage.texture == TextureKind::None || key.pointSprite)
        return 0;
    // Projection may divide by any of the later components, so all four are passed on and the
    // division waits for the fragment program; dividing per vertex would interpolate wrongly.
    if (stage.projected)
        return 4;
    // Cube maps read a direction; depth textures compare against z.
    return stage.texture == TextureKind::Flat ? 2 : 3;
}

// Cuts a vec4 down to the number of components given as index; four needs no cut.
const char* kSwizzle[5] = {"", ".x", ".xy", ".xyz", ""};

// What the vertex program hands the fragment program; `direction` is "out" or "in".
// Flat shading holds the colours of the first vertex; the specular alpha and
// the fog factor are interpolated all the same.
std::string Interpolants(const PipelineKey& key, const char* direction) {
    const char* shading = key.flat ? "flat " : "";
    std::string s = Format("%s%s vec4 vDiffuse;\n", shading, direction);
    if (UsesSpecular(key)) {
        s += Format("%s%s vec4 vSpecular;\n", shading, direction);
        // With flat shading the alpha inside vSpecular would freeze too, so it travels a second
        // time as a smooth float, and FragmentText puts the two together again.
        if (key.flat)
            s += Format("%s float vSpecularAlpha;\n", direction);
    }
    if (key.fog != FogKind::Off) {
        // Device z is interpolated linearly on the screen, as the rasteriser does.
        const bool screenLinear = key.fog == FogKind::Table && !key.fogFromW;
        s += Format("%s%s float vFog;\n", screenLinear ? "noperspective " : "", direction);
    }
    for (unsigned i = 0; i < key.stages; ++i)
        if (unsigned n = CoordComponents(key, key.stage[i]))
            s += Format("%s vec%u vTex%u;\n", direction, n, i);
    return s;
}

// The locations are the contract with the vertex attribute setup: 0 to 4 for the fixed attributes,
// then kTexCoord0 onwards. Attributes the key lacks are not declared. Sets are declared as vec4 at
// any size, because OpenGL fills absent components from (0, 0, 0, 1).
std::string VertexInputs(const PipelineKey& key) {
    std::string s = "layout(location = 0) in vec4 aPosition;\n";
    if (key.normal)
        s += "layout(location = 1) in vec3 aNormal;\n";
    if (key.diffuse)
        s += "layout(location = 2) in vec4 aDiffuse;\n";
    if (key.specular)
        s += "layout(location = 3) in vec4 aSpecular;\n";
    if (key.pointSize)
        s += "layout(location = 4) in float aPointSize;\n";
    for (unsigned i = 0; i < 8; ++i)
        if (key.coordSize[i])
            s += Format("layout(location = %u) in vec4 aTex%u;\n", kTexCoord0 + i, i);
    return s;
}

// Maps a reflection vector to sphere-map coordinates: (0, 0, 1) gives m = 4 and lands on the
// centre (0.5, 0.5), while (1, 0, 0) gives m of about 2.83 and u of about 0.85.
const char* kSphereMap = R"(vec4 sphereMap(vec3 r) {
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    return vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);
}
)";

// Screen positions: Direct3D's pixel centres lie on integers, OpenGL's half a
// pixel further. The shift is 63/128 rather than 1/2 so that edges through pixel
// centres fall on Direct3D's side of its top-left rule whatever OpenGL's own tie
// rule. w = 1/rhw keeps interpolation perspective-correct.
const char* kScreenPosition = R"(    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2((aPosition.x + 63.0 / 128.0 - uViewport.x) / uViewport.z * 2.0 - 1.0,
                    1.0 - (aPosition.y + 63.0 / 128.0 - uViewport.y) / uViewport.w * 2.0);
    gl_Position = vec4(ndc * w, (aPosition.z + uDepthBias) * w, w);
    vec3 eyePos = vec3(0.0, 0.0, aPosition.z);
    vec3 eyeNormal = vec3(0.0, 0.0, -1.0);
)";

// Writes gl_Position and declares eyePos and eyeNormal on either path, since the lighting, fog and
// coordinate texts that follow may use them.
std::string VertexPosition(const PipelineKey& key) {
    // Screen-space vertices bypass every matrix. Their eyePos carries only the device depth, so
    // vertex fog on them measures that depth.
    if (key.pretransformed)
        return kScreenPosition;
    // The pixel offset and depth bias are multiplied by w to cancel the later perspective
    // division; otherwise the shift would shrink with distance.
    std::string s = R"(    vec4 position = vec4(aPosition.xyz, 1.0);
    gl_Position = uWorldViewProj * position;
    gl_Position.xy += uPixelOffset * gl_Position.w;
    gl_Position.z += uDepthBias * gl_Position.w;
    vec3 eyePos = (uWorldView * position).xyz;
)";
    // Planes outside the mask get no distance written, so only those in the mask may be enabled
    // when the program draws. A vertex with a negative distance lies on the clipped side.
    for (unsigned i = 0; i < 6; ++i)
        if (key.clipPlanes & (1u << i))
            s += Format("    gl_ClipDistance[%u] = dot(uWorld * position, uClipPlanes[%u]);\n", i,
                        i);
    // A zero normal makes every dot product with a light zero, so a lit vertex without one gets
    // just ambient and emissive light.
    if (!key.normal)
        s += "    vec3 eyeNormal = vec3(0.0);\n";
    else if (key.normalize)
        s += "    vec3 eyeNormal = normalize(uNormalMatrix * aNormal);\n";
    else
        s += "    vec3 eyeNormal = uNormalMatrix * aNormal;\n";
    return s;
}

// One light's contribution to ambient, diffuse and specular.
std::string LightTerm(const PipelineKey& key, unsigned i) {
    // The text adds to ambient, diffuse and specular and reads toViewer, which VertexColours
    // declares beforehand. Its own braces let each light reuse the names L and att.
    const uint8_t type = key.lightType[i];
    std::string s = "    {\n";
    if (type == D3DLIGHT_DIRECTIONAL) {
        s += Format("        vec3 L = uLightDirection[%u];\n        float att = 1.0;\n", i);
    } else {
        // Beyond its range a light adds nothing; a range of 0 lights nothing.
        s += Format(R"(        vec3 toLight = uLightPosition[%u] - eyePos;
        float d = length(toLight);
        vec3 L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, -1.0);
        vec3 a = uLightAttenuation[%u];
        float att = d > uLightRange[%u] || uLightRange[%u] <= 0.0
                  ? 0.0 : 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6);
)",
                    i, i, i, i);
        // Full strength inside the inner cone, none outside the outer one, and a power curve
        // between: with cosines 0.9 and 0.8, falloff 1 and rho 0.85, the factor is 0.5. The lower
        // bound on the divisor keeps equal cones from dividing by zero.
        if (type == D3DLIGHT_SPOT)
            s += Format(R"(        float rho = dot(L, uLightDirection[%u]);
        vec3 sp = uLightSpot[%u];
        att *= rho > sp.x ? 1.0 : rho <= sp.y ? 0.0
             : pow(clamp((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0, 1.0), sp.z);
)",
                        i, i);
    }
    // Ambient light is attenuated but does not depend on the normal; diffuse light needs the
    // surface to face the light, hence the clamp at 0.
    s += Format(R"(        ambient += uLightAmbient[%u].rgb * att;
        float nl = max(dot(eyeNormal, L), 0.0);
        diffuse += uLightDiffuse[%u].rgb * nl * att;
)",
                i, i);
    // The guards drop highlights on surfaces facing away from the light, and avoid pow with a zero
    // base or exponent, which GLSL leaves undefined in part.
    if (key.specularEnable)
        s += Format(R"(        vec3 H = normalize(L + toViewer);
        float nh = max(dot(eyeNormal, H), 0.0);
        if (nl > 0.0 && nh > 0.0 && uMaterialPower > 0.0)
            specular += uLightSpecular[%u].rgb * pow(nh, uMaterialPower) * att;
)",
                    i);
    return s + "    }\n";
}

// The vertex colours: lit from the material sources, or the vertex's own.
std::string VertexColours(const PipelineKey& key) {
    // Without lighting the colours pass straight through. Both paths set vDiffuse and declare
    // specularOut, which the callers copy to their outputs.
    if (key.pretransformed || !key.lighting)
        return "    vDiffuse = diffuseIn;\n    vec4 specularOut = specularIn;\n";
    std::string s;
    s += Format("    vec4 matDiffuse = %s;\n",
                MaterialSource(key, key.diffuseSource, "uMaterialDiffuse"));
    s += Format("    vec4 matAmbient = %s;\n",
                MaterialSource(key, key.ambientSource, "uMaterialAmbient"));
    s += Format("    vec4 matSpecular = %s;\n",
                MaterialSource(key, key.specularSource, "uMaterialSpecular"));
    s += Format("    vec4 matEmissive = %s;\n",
                MaterialSource(key, key.emissiveSource, "uMaterialEmissive"));
    s += "    vec3 ambient = uAmbient.rgb, diffuse = vec3(0.0), specular = vec3(0.0);\n";
    // The eye is the origin of camera space, looking along +z. Without a local viewer, one
    // constant direction back to it replaces the per-vertex one.
    s += Format("    vec3 toViewer = %s;\n",
                key.localViewer ? "-normalize(eyePos)" : "vec3(0.0, 0.0, -1.0)");
    // A light type of 0 marks an empty slot, which generates no code.
    for (unsigned i = 0; i < kLights; ++i)
        if (key.lightType[i])
            s += LightTerm(key, i);
    // Alpha comes from the diffuse material source alone, not from any light. The specular alpha
    // remains the vertex's own, so a fog factor stored there survives lighting.
    s +=
        R"(    vDiffuse = vec4(clamp(matEmissive.rgb + matAmbient.rgb * ambient + matDiffuse.rgb * diffuse, 0.0, 1.0), matDiffuse.a);
    vec4 specularOut = vec4(clamp(matSpecular.rgb * specular, 0.0, 1.0), specularIn.a);
)";
    return s;
}

// The fog factor of vertex fog, the depth of table fog, or the specular alpha.
std::string VertexFog(const PipelineKey& key) {
    switch (key.fog) {
    // A factor of 1 means no fog and 0 full fog. Linear fog from 10 to 50 has w = 0.025, so a
    // distance of 20 gives (50 - 20) * 0.025 = 0.75. Modes other than linear and exponential take
    // the squared exponential.
    case FogKind::Vertex: {
        std::string s = Format("    float fogDistance = %s;\n",
                               key.rangeFog ? "length(eyePos)" : "abs(eyePos.z)");
        s += key.fogMode == D3DFOG_LINEAR
                 ? "    vFog = (uFogParams.y - fogDistance) * uFogParams.w;\n"
             : key.fogMode == D3DFOG_EXP
                 ? "    vFog = exp(-uFogParams.z * fogDistance);\n"
                 : "    vFog = exp(-pow(uFogParams.z * fogDistance, 2.0));\n";
        return s + "    vFog = clamp(vFog, 0.0, 1.0);\n";
    }
    case FogKind::Table:
        // Eye depth: w of the projected position (1/rhw on the screen); or the
        // device depth that the affine projection gives.
        if (key.fogFromW)
            return "    vFog = gl_Position.w;\n";
        // On the screen path the vertex's z already is the device depth. gl_Position includes the
        // depth bias, so the projected path fogs by the biased depth.
        return key.pretransformed ? "    vFog = aPosition.z;\n"
                                  : "    vFog = gl_Position.z / gl_Position.w;\n";
    case FogKind::Specular:
        return "    vFog = specularIn.a;\n";
    case FogKind::Off:
        break;
    }
    return "";
}

std::string VertexCoordinatesAndSize(const PipelineKey& key) {
    std::string s;
    for (unsigned i = 0; i < key.stages; ++i) {
        const StageKey& st = key.stage[i];
        const unsigned n = CoordComponents(key, st);
        if (!n)
            continue;
        std::string source = CoordSource(key, st);
        // Screen-space vertices keep their coordinates untransformed.
        if (st.transform && !key.pretransformed)
            source = Format("(uTextureMatrix[%u] * %s)", i, source.c_str());
        // For a transformed two-component stage 0 this gives vTex0 = (uTextureMatrix[0] *
        // vec4(aTex0.xy, 1.0, 0.0)).xy.
        s += Format("    vTex%u = %s%s;\n", i, source.c_str(), kSwizzle[n]);
    }
    if (key.points) {
        s += Format("    float size = %s;\n", key.pointSize ? "aPointSize" : "uPointParams.x");
        // Scaled sizes are relative to the viewport height and shrink with distance: size 1,
        // height 480, factors (0, 0, 1) and distance 10 give 480 * sqrt(1 / 100) = 48 pixels.
        // Clamping comes last, so it limits the scaled size.
        if (key.pointScale && !key.pretransformed)
            s += R"(    float pd = length(eyePos);
    size = uViewport.w * size * sqrt(1.0 / max(uPointScale.x + uPointScale.y * pd + uPointScale.z * pd * pd, 1e-6));
)";
        s += "    gl_PointSize = clamp(size, uPointParams.y, uPointParams.z);\n";
    }
    return s;
}

} // namespace

// The order in main is fixed: the input colours come first, then position, which supplies eyePos
// and eyeNormal, then colours, fog and coordinates. The sphere-map function is emitted even when
// no stage calls it.
std::string VertexShaderText(const PipelineKey& key) {
    std::string s = "#version 450 core\n" + VertexInputs(key) + UniformDeclarations(kVertexStage);
    s += Interpolants(key, "out");
    s += kSphereMap;
    s += "void main() {\n";
    // A colour the vertex does not carry reads as opaque white.
    s += Format("    vec4 diffuseIn = %s;\n", key.diffuse ? "aDiffuse" : "vec4(1.0)");
    s += Format("    vec4 specularIn = %s;\n", key.specular ? "aSpecular" : "vec4(1.0)");
    s += VertexPosition(key);
    s += VertexColours(key);
    s += VertexFog(key);
    if (UsesSpecular(key))
        s += "    vSpecular = specularOut;\n";
    if (UsesSpecular(key) && key.flat)
        s += "    vSpecularAlpha = specularOut.a;\n";
    s += VertexCoordinatesAndSize(key);
    return s + "}\n";
}

// ---- Fragment program
// ------------------------------------------------------------------------------
namespace {

// An argument as a whole vec4 expression, modifiers applied; the operation
// picks the channels it needs.
std::string Argument(uint8_t arg, unsigned stage) {
    // The result is wrapped in parentheses so that Operation can append .rgb or .a to it. Stage
    // 1's texture with both modifiers becomes ((vec4(1.0) - vec4((tex1).a))): replication goes
    // first, then the complement.
    std::string v;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        v = "diffuse";
        break;
    case D3DTA_CURRENT:
        v = "current";
        break;
    case D3DTA_TEXTURE:
        v = Format("tex%u", stage);
        break;
    case D3DTA_TFACTOR:
        v = "uTextureFactor";
        break;
    case D3DTA_SPECULAR:
        v = "specular";
        break;
    case D3DTA_TEMP:
        v = "temp";
        break;
    default:
        v = "vec4(1.0)"; // per-stage constants are not offered
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE)
        v = "vec4((" + v + ").a)";
    if (arg & D3DTA_COMPLEMENT)
        v = "(vec4(1.0) - " + v + ")";
    return "(" + v + ")";
}

// Expressions stay four-channel because one argument may be read as colour, as alpha, or as both
// within a single operation. a0 is the extra argument of the three-argument operations.
struct StageArguments {
    std::string a0, a1, a2; // whole vec4 expressions
};

// The expression of one colour (`ch` ".rgb") or alpha (".a") operation; empty
// for operations that produce nothing (disable, bump mapping).
std::string Operation(uint8_t op, const StageArguments& args, unsigned stage, const char* ch) {
    // The second character of ch tells colour from alpha. Results may lie outside 0 to 1 here;
    // StageCode clamps them.
    const bool alpha = ch[1] == 'a';
    const std::string a0 = args.a0 + ch, a1 = args.a1 + ch, a2 = args.a2 + ch;
    const std::string a1Alpha = args.a1 + ".a";
    // The factor weighs the first argument: at 1 the result is a1, at 0 it is a2.
    auto blend = [&](const std::string& f) { return "mix(" + a2 + ", " + a1 + ", " + f + ")"; };
    const std::string texAlpha = Format("tex%u.a", stage);
    switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_PREMODULATE: // not offered (no cap): drawn as its first argument
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X:
        return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    // Treats 0.5 as zero, so the second argument can darken as well as brighten: 0.6 with 0.3
    // gives 0.4.
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    // Adds without passing 1 for inputs within range: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH:
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        return blend("diffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA:
        return blend(texAlpha);
    case D3DTOP_BLENDFACTORALPHA:
        return blend("uTextureFactor.a");
    // The first argument is already multiplied by the texture's alpha, so it is added unscaled and
    // only the second is weighted.
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return a1 + " + " + a2 + " * (1.0 - " + texAlpha + ")";
    case D3DTOP_BLENDCURRENTALPHA:
        return blend("current.a");
    // The four colour-only operations leave alpha to the first argument.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return alpha ? a1 : a1 + " + " + a1Alpha + " * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return alpha ? a1 : a1 + " * " + a2 + " + " + a1Alpha;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return alpha ? a1 : "(1.0 - " + a1Alpha + ") * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + a1Alpha;
    // A stored (0.5, 0.5, 1.0) stands for the vector (0, 0, 1), whose product with itself is 1.
    // The expression uses whole arguments instead of a1 and a2, because it needs three channels
    // even for alpha.
    case D3DTOP_DOTPRODUCT3: {
        // Both arguments are signed vectors stored biased; the result is replicated.
        const std::string d = "clamp(dot(" + args.a1 + ".rgb * 2.0 - 1.0, " + args.a2 +
                              ".rgb * 2.0 - 1.0), 0.0, 1.0)";
        return alpha ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    // Empty text tells StageCode to keep the current value for these channels.
    default:
        return "";
    }
}

// The text compares a local named a, which FragmentOutput scales to whole numbers from 0 to 255,
// so uAlphaRef must use that scale for equality to work. An unlisted function passes every pixel.
const char* Compare(uint8_t func) {
    switch (func) {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "a < uAlphaRef";
    case D3DCMP_EQUAL:
        return "a == uAlphaRef";
    case D3DCMP_LESSEQUAL:
        return "a <= uAlphaRef";
    case D3DCMP_GREATER:
        return "a > uAlphaRef";
    case D3DCMP_NOTEQUAL:
        return "a != uAlphaRef";
    case D3DCMP_GREATEREQUAL:
        return "a >= uAlphaRef";
    default:
        return "true";
    }
}

bool IsBump(uint8_t op) {
    return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE;
}

bool ReadsTexture(const uint8_t* args) {
    for (int a = 0; a < 3; ++a)
        if ((args[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE)
            return true;
    return false;
}

// Border addressing for a format whose channel mapping OpenGL also applies to
// the border colour: OpenGL samples with a border of 0 and the program adds the
// border's share of the filter footprint (the part of the footprint outside
// the texture), taking off the 1 that channels read as 1 gave that share.
std::string BorderCode(uint8_t border, unsigned i) {
    // The bits from kBorderOneShift up hold one flag per channel that the format reads as constant
    // 1; the bits below hold the addressing and filter flags.
    const unsigned ones = border >> kBorderOneShift;
    // Computes how much of the filter footprint lies inside the texture on each axis. With linear
    // filtering t = 0 gives 0.5, half the footprint being border; with point sampling the share is
    // 0 or 1. When only one of the two filters is linear, the sign of the level of detail picks
    // the rule per pixel.
    std::string s = Format(R"(    {
        vec2 lod = textureQueryLod(uSampler%u, c%u.xy);
        vec2 size = vec2(textureSize(uSampler%u, int(lod.x)));
        vec2 t = c%u.xy * size;
        vec2 inside = %s
            ? clamp(min(t + 0.5, size + 0.5 - t), 0.0, 1.0)
            : vec2(greaterThanEqual(t, vec2(0.0))) * vec2(lessThan(t, size));
)",
                           i, i, i, i,
                           (border & kBorderMagLinear) && (border & kBorderMinLinear) ? "true"
                           : border & kBorderMagLinear ? "lod.y <= 0.0"
                           : border & kBorderMinLinear ? "lod.y > 0.0"
                                                       : "false");
    // An axis without border addressing counts as fully inside. At a corner where both axes are
    // half inside, the outside share is 1 - 0.5 * 0.5 = 0.75.
    s += Format("        float outside = 1.0 - %s * %s;\n", border & kBorderU ? "inside.x" : "1.0",
                border & kBorderV ? "inside.y" : "1.0");
    s += Format("        tex%u += outside * (uBorderColor[%u] - vec4(%d, %d, %d, %d));\n    }\n", i,
                i, ones & 1 ? 1 : 0, ones & 2 ? 1 : 0, ones & 4 ? 1 : 0, ones & 8 ? 1 : 0);
    return s;
}

// The sample `tex<i>` of a stage, with the offset of a bump-mapping stage before it.
std::string StageSample(const PipelineKey& key, unsigned i) {
    const StageKey& st = key.stage[i];
    // The stage directly before decides this, because a bump stage's offset and scale apply to the
    // next stage only.
    const bool bumpedBefore = i > 0 && IsBump(key.stage[i - 1].colorOp);
    // Indexed by the component count from CoordComponents, which does not return 1. The entry for
    // 0 has no placeholder, so the stage number passed with it is ignored.
    static const char* kPad[5] = {"vec4(0.0, 0.0, 0.0, 1.0)", "", "vec4(vTex%u, 0.0, 1.0)",
                                  "vec4(vTex%u, 1.0)", "vTex%u"};
    const unsigned n = CoordComponents(key, st);
    const std::string coord =
        key.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : Format(kPad[n], i);
    std::string s = Format("    vec4 c%u = %s;\n", i, coord.c_str());
    // The transform value is the component count, and its last component is the divisor: 3 divides
    // by c[2], 4 by c[3]. Below 2 there is nothing to divide by.
    if (st.projected && st.transform >= 2)
        s += Format("    c%u.xyz /= c%u[%u];\n", i, i, st.transform - 1);
    // Added after the division, so the offset shifts the final coordinate and is not itself
    // projected.
    if (bumpedBefore)
        s += Format("    c%u.xy += bumpOffset;\n", i);
    switch (st.texture) {
    case TextureKind::Flat:
        s += Format("    vec4 tex%u = texture(uSampler%u, c%u.xy);\n", i, i, i);
        break;
    case TextureKind::Cube:
        s += Format("    vec4 tex%u = texture(uSampler%u, c%u.xyz);\n", i, i, i);
        break;
    // A depth comparison returns a single float, which is spread to all four channels so that
    // arguments can treat it like a colour.
    case TextureKind::Shadow:
        s += Format("    vec4 tex%u = vec4(texture(uSampler%u, c%u.xyz));\n", i, i, i);
        break;
    case TextureKind::None:
        s += Format("    vec4 tex%u = vec4(1.0);\n", i);
        break;
    }
    // Must precede the bump scale, which applies to the sample including its border share.
    if (st.texture == TextureKind::Flat && st.border)
        s += BorderCode(st.border, i);
    // Resets the scale once used, so a later plain bump stage does not inherit it.
    if (bumpedBefore)
        s += Format("    tex%u.rgb *= bumpScale;\n    bumpScale = 1.0;\n", i);
    return s;
}

// One texture stage: its sample, then its colour and alpha operations into
// `current` or `temp`.
std::string StageCode(const PipelineKey& key, unsigned i) {
    const StageKey& st = key.stage[i];
    std::string s = StageSample(key, i);
    // A bump stage leaves only an offset, and perhaps a scale, for the stage after it; current and
    // temp pass by unchanged.
    if (IsBump(st.colorOp)) {
        s += Format("    bumpOffset = uBumpMatrix[%u] * tex%u.rg;\n", i, i);
        if (st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
            s += Format("    bumpScale = clamp(tex%u.b * uBumpLuminance[%u].x + "
                        "uBumpLuminance[%u].y, 0.0, 1.0);\n",
                        i, i, i);
        return s;
    }
    // An operation that reads the texture of a stage without one passes the
    // current value through, so untextured draws show their vertex colours.
    const bool untextured = st.texture == TextureKind::None;
    // Colour and alpha are judged separately, so a stage without a texture can still apply an
    // alpha operation that reads only the vertex colour.
    const bool colourPasses = untextured && ReadsTexture(st.colorArg);
    const bool alphaPasses = untextured && ReadsTexture(st.alphaArg);
    const StageArguments colourArgs{Argument(st.colorArg[0], i), Argument(st.colorArg[1], i),
                                    Argument(st.colorArg[2], i)};
    const StageArguments alphaArgs{Argument(st.alphaArg[0], i), Argument(st.alphaArg[1], i),
                                   Argument(st.alphaArg[2], i)};
    const std::string colour = colourPasses ? "" : Operation(st.colorOp, colourArgs, i, ".rgb");
    std::string alpha;
    // Tested before the alpha operation because the dot product overrides it, even when that
    // operation is disabled.
    if (st.colorOp == D3DTOP_DOTPRODUCT3 && !colourPasses)
        alpha = Operation(st.colorOp, colourArgs, i, ".a"); // the dot product goes to alpha too
    else if (st.alphaOp != D3DTOP_DISABLE && !alphaPasses)
        alpha = Operation(st.alphaOp, alphaArgs, i, ".a");
    // Colour and alpha go into one assignment so that both read the old value. Written one after
    // the other, an alpha operation would see the colour result. An empty expression takes the
    // channels of current.
    s += Format("    %s = vec4(%s, %s);\n", st.resultTemp ? "temp" : "current",
                colour.empty() ? "current.rgb" : ("clamp(" + colour + ", 0.0, 1.0)").c_str(),
                alpha.empty() ? "current.a" : ("clamp(" + alpha + ", 0.0, 1.0)").c_str());
    return s;
}

// Specular add, alpha test and fog after the stages.
std::string FragmentOutput(const PipelineKey& key) {
    std::string s = "    vec4 color = current;\n";
    // A vertex without a specular colour reads as white, and adding that would turn the unlit
    // pixel white, so the sum needs a real colour or a lit one.
    if (key.specularEnable && (key.specular || key.lighting))
        s += "    color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);\n";
    // A function of 0 means no test. Rounding to a byte first makes the comparison exact: alpha
    // 0.5 becomes floor(128.0) = 128. The test runs before fog, which leaves alpha alone.
    if (key.alphaFunc)
        s += Format("    {\n        float a = floor(color.a * 255.0 + 0.5);\n"
                    "        if (!(%s))\n            discard;\n    }\n",
                    Compare(key.alphaFunc));
    // For table fog vFog is a depth, so the factor is worked out here per pixel; for the other
    // kinds it already is the factor. Either way 1 keeps the pixel's colour and 0 gives the fog
    // colour.
    if (key.fog == FogKind::Table) {
        s += key.fogMode == D3DFOG_LINEAR
                 ? "    float fog = (uFogParams.y - vFog) * uFogParams.w;\n"
             : key.fogMode == D3DFOG_EXP ? "    float fog = exp(-uFogParams.z * vFog);\n"
                                         : "    float fog = exp(-pow(uFogParams.z * vFog, 2.0));\n";
        s += "    color.rgb = mix(uFogColor.rgb, color.rgb, clamp(fog, 0.0, 1.0));\n";
    } else if (key.fog != FogKind::Off) {
        s += "    color.rgb = mix(uFogColor.rgb, color.rgb, clamp(vFog, 0.0, 1.0));\n";
    }
    return s + "    oColor = color;\n";
}

} // namespace

namespace {

// The fragment program of a key; `inputs` declares what it reads and
// `prologue` starts its main (the vertex shader's varyings handed over).
std::string FragmentText(const PipelineKey& key, const std::string& inputs,
                         const std::string& prologue) {
    std::string s = "#version 450 core\n" + inputs;
    // Indexed by TextureKind, so the order must follow None, Flat, Cube, Shadow.
    static const char* kSamplerType[] = {"", "sampler2D", "samplerCube", "sampler2DShadow"};
    for (unsigned i = 0; i < key.stages; ++i)
        if (key.stage[i].texture != TextureKind::None)
            s += Format("uniform %s uSampler%u;\n",
                        kSamplerType[static_cast<unsigned>(key.stage[i].texture)], i);
    s += UniformDeclarations(kFragmentStage);
    // The prologue opens main because the lines after it read vDiffuse and the other varyings,
    // which it may have to fill.
    s += "layout(location = 0) out vec4 oColor;\nvoid main() {\n" + prologue;
    s += "    vec4 diffuse = vDiffuse;\n";
    // When no specular varying exists the name still has to be declared; white matches what the
    // vertex program reads for a missing colour.
    s += Format("    vec4 specular = %s;\n", !UsesSpecular(key) ? "vec4(1.0)"
                                             : key.flat ? "vec4(vSpecular.rgb, vSpecularAlpha)"
                                                        : "vSpecular");
    // The first stage sees the diffuse colour as current, so a key with no stages draws plain
    // vertex colours. The offset and scale start neutral.
    s += R"(    vec4 current = diffuse;
    vec4 temp = vec4(0.0);
    vec2 bumpOffset = vec2(0.0);
    float bumpScale = 1.0;
)";
    for (unsigned i = 0; i < key.stages; ++i)
        s += StageCode(key, i);
    return s + FragmentOutput(key) + "}\n";
}

// Pads as an attribute does, with zeros and a final 1, unlike CoordSource, which puts the 1
// straight after the given components for the matrix. Two components become (u, v, 0, 1).
const char* kTexCoordPad[5] = {"vec4(0.0, 0.0, 0.0, 1.0)", "vec4(aTex%u.x, 0.0, 0.0, 1.0)",
                               "vec4(aTex%u.xy, 0.0, 1.0)", "vec4(aTex%u.xyz, 1.0)", "aTex%u"};

} // namespace

std::string FragmentShaderText(const PipelineKey& key) {
    return FragmentText(key, Interpolants(key, "in"), "");
}

// Fixed-function vertex work for a translated pixel shader. It reuses the same position, colour
// and fog text as VertexShaderText and differs in its outputs, which are named by semantic and
// always declared in full.
std::string StandInVertexText(const PipelineKey& key) {
    std::string s = "#version 450 core\n" + VertexInputs(key) + UniformDeclarations(kVertexStage);
    // Varyings by semantic, as the translated pixel shaders read them.
    for (unsigned i = 0; i < 8; ++i)
        s += Format("out vec4 v_TEXCOORD%u;\n", i);
    s += "out vec4 v_COLOR0;\nout vec4 v_COLOR1;\nout vec4 v_FOG0;\n";
    // Plain globals take the place of the usual varyings, so the shared colour and fog texts can
    // assign them unchanged. vFog starts at 1, no fog, because VertexFog writes nothing when fog
    // is off.
    s += "vec4 vDiffuse;\nfloat vFog = 1.0;\n";
    s += kSphereMap;
    s += "void main() {\n";
    s += Format("    vec4 diffuseIn = %s;\n", key.diffuse ? "aDiffuse" : "vec4(1.0)");
    s += Format("    vec4 specularIn = %s;\n", key.specular ? "aSpecular" : "vec4(1.0)");
    s += VertexPosition(key);
    s += VertexColours(key);
    s += VertexFog(key);
    s += "    v_COLOR0 = vDiffuse;\n    v_COLOR1 = specularOut;\n    v_FOG0 = vec4(vFog);\n";
    // Texture coordinates as each stage's index, generation and transform make
    // them; a set the vertex lacks reads (0, 0, 0, 1).
    for (unsigned i = 0; i < kStages; ++i) {
        // Covers all kStages stages instead of key.stages, as a pixel shader may read coordinates
        // that no fixed-function stage uses.
        const StageKey& st = key.stage[i];
        std::string source;
        if (st.transform && !key.pretransformed)
            source = Format("(uTextureMatrix[%u] * %s)", i, CoordSource(key, st).c_str());
        else if (st.coordGen != CoordGen::PassThrough)
            source = CoordSource(key, st);
        else
            source =
                Format(kTexCoordPad[st.coordSet < 8 ? key.coordSize[st.coordSet] : 0], st.coordSet);
        s += Format("    v_TEXCOORD%u = %s;\n", i, source.c_str());
    }
    if (key.points) {
        s += Format("    float size = %s;\n", key.pointSize ? "aPointSize" : "uPointParams.x");
        s += "    gl_PointSize = clamp(size, uPointParams.y, uPointParams.z);\n";
    }
    return s + "}\n";
}

// The counterpart for a translated vertex shader: written lists the varyings that shader outputs,
// and only those are declared as inputs, so the two sides link.
std::string StandInFragmentText(const PipelineKey& key, const std::vector<std::string>& written) {
    auto has = [&](const char* name) {
        return std::find(written.begin(), written.end(), name) != written.end();
    };
    std::string inputs;
    for (const std::string& name : written)
        inputs += "in vec4 " + name + ";\n";
    // The names the fixed-function text reads become globals, filled by the prologue from the
    // shader's outputs or from defaults.
    inputs += "vec4 vDiffuse;\nvec4 vSpecular;\nfloat vSpecularAlpha;\nfloat vFog;\n";
    // A colour the shader does not write reads as white (diffuse) or black (specular).
    std::string prologue = Format(
        "    vDiffuse = %s;\n    vSpecular = %s;\n    vSpecularAlpha = vSpecular.a;\n",
        has("v_COLOR0") ? "v_COLOR0" : "vec4(1.0)", has("v_COLOR1") ? "v_COLOR1" : "vec4(0.0)");
    // The shader's fog output is the fog factor; table fog takes the depth.
    if (key.fog == FogKind::Table)
        prologue +=
            key.fogFromW ? "    vFog = 1.0 / gl_FragCoord.w;\n" : "    vFog = gl_FragCoord.z;\n";
    else
        prologue += has("v_FOG0") ? "    vFog = v_FOG0.x;\n" : "    vFog = 1.0;\n";
    for (unsigned i = 0; i < key.stages; ++i) {
        const unsigned n = CoordComponents(key, key.stage[i]);
        if (!n)
            continue;
        // The stage's coordinate index chooses which output it reads. No texture matrix or
        // coordinate generation is applied, as the vertex shader has already produced the final
        // values.
        const std::string set = Format("v_TEXCOORD%u", key.stage[i].coordSet);
        inputs += Format("vec%u vTex%u;\n", n, i);
        prologue +=
            Format("    vTex%u = %s%s;\n", i,
                   has(set.c_str()) ? set.c_str() : "vec4(0.0, 0.0, 0.0, 1.0)", kSwizzle[n]);
    }
    return FragmentText(key, inputs, prologue);
}

// ---- Program cache
// ---------------------------------------------------------------------------------
namespace {

// The one report of a program that could not be built: its draws are dropped.
void ReportFailure(const char* what, const char* log, const std::string& text) {
    // Prints the generated source with the log, because the text exists only in memory and the
    // log's positions refer to it.
    std::fprintf(stderr, "Direct3D OpenGL back end: %s; its draws are not drawn:\n%s\n%s\n", what,
                 log, text.c_str());
}

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated, so an empty log still has room for its terminator. Returning
    // through c_str() drops the trailing nulls of the buffer.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

// Returns a shader the caller must delete, or 0 after reporting the failure. OpenGL copies the
// source during glShaderSource, so the text need not outlive the call.
GLuint Compile(GLenum type, const std::string& text) {
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        ReportFailure(type == GL_VERTEX_SHADER ? "a vertex program failed to compile"
                                               : "a fragment program failed to compile",
                      ShaderLog(shader).c_str(), text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Needs a linked program. Locations are filed under the uniform's id, and names the linker dropped
// get -1, which SendUniforms skips.
void LookUpUniforms(Program& program) {
    for (const UniformSlot& u : kUniforms)
        program.location[u.id] = glGetUniformLocation(program.name, u.name);
    // glUniform1i acts on the program in use, so this one is bound and stays bound on return; code
    // that remembers the current program has to allow for that.
    glUseProgram(program.name);
    for (unsigned i = 0; i < kStages; ++i) {
        program.sampler[i] = glGetUniformLocation(program.name, Format("uSampler%u", i).c_str());
        // Ties sampler i to texture unit i once for the program's lifetime, so later draws only
        // bind textures.
        if (program.sampler[i] >= 0)
            glUniform1i(program.sampler[i], static_cast<GLint>(i));
    }
}

// The shader texts are generated only on a miss. A stored null counts as a hit, so a key that
// failed returns null at once without compiling again.
Program* ProgramCache::Get(const PipelineKey& key) {
    auto it = programs_.find(key);
    if (it != programs_.end())
        return it->second.get();
    return Build(key, VertexShaderText(key), FragmentShaderText(key));
}

// Can also be called with texts other than the generated ones; the key is then all that identifies
// them. Calling it for a key already held replaces the entry and ends the life of the Program
// behind it.
Program* ProgramCache::Build(const PipelineKey& key, const std::string& vertex,
                             const std::string& fragment) {
    ++compiles_;
    // A key that failed keeps its null entry: it is reported and counted once.
    programs_[key] = nullptr;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    // Both shaders are compiled before this test, so errors in either are reported in one go.
    // Deleting the name 0 is ignored by OpenGL.
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        ++failures_;
        return nullptr;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vs);
    glAttachShader(name, fs);
    glLinkProgram(name);
    // Attached shaders are only marked here and go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        ReportFailure("a program failed to link", ProgramLog(name).c_str(), vertex + fragment);
        glDeleteProgram(name);
        ++failures_;
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    program->name = name;
    LookUpUniforms(*program);
    // The raw pointer is taken before ownership moves into the map. It stays valid while the entry
    // lives, since growing the map moves the unique_ptr and not the Program.
    Program* result = program.get();
    programs_[key] = std::move(program);
    return result;
}

// Builds a program outside the map: the caller owns the returned name and must delete it. Uniforms
// and sampler units are not set up here, and a repeated failure is reported and counted each time.
// Returns 0 on failure.
GLuint ProgramCache::Link(const std::string& vertex, const std::string& fragment) {
    ++compiles_;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    GLuint name = 0;
    if (vs && fs) {
        name = glCreateProgram();
        glAttachShader(name, vs);
        glAttachShader(name, fs);
        glLinkProgram(name);
        GLint ok = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &ok);
        if (!ok) {
            ReportFailure("a program failed to link", ProgramLog(name).c_str(), vertex + fragment);
            glDeleteProgram(name);
            name = 0;
        }
    }
    // Reached on every path, so the shaders are released whether compiling or linking failed or
    // both succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!name)
        ++failures_;
    return name;
}

// Needs the context that owns the programs to be current. Pointers handed out by Get and Build are
// invalid afterwards. Null entries go as well, so keys that failed are tried again.
void ProgramCache::Release() {
    for (auto& entry : programs_)
        if (entry.second)
            glDeleteProgram(entry.second->name);
    programs_.clear();
}

// Empties the map without calling glDeleteProgram, for when the context and its programs are
// already gone. Earlier pointers become invalid here too.
void ProgramCache::Forget() {
    programs_.clear();
}

// Issues no glDeleteProgram in its body; that is left to Release, which has to run earlier, while
// the context is still current.
ProgramCache::~ProgramCache() = default;

} // namespace Platform::D3D9::GL
