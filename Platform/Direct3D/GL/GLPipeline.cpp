// GLSL generation for the fixed-function pipeline and the program cache. The
// texts follow Direct3D's fixed-function rules: camera-space lighting with
// material sources, texture-coordinate generation and transforms (projected
// ones too), the texture-stage colour and alpha operations with their
// argument modifiers, bump environment mapping, alpha test and fog.
#include "Direct3D/GL/GLPipeline.h"

#include "Direct3D/D3D9.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Platform::D3D9::GL {

bool operator==(const PipelineKey& a, const PipelineKey& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return static_cast<size_t>(hash);
}

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Vertex colour or material colour, as D3DRS_*MATERIALSOURCE picks.
std::string MaterialSource(const PipelineKey& key, uint8_t source, const char* material) {
    if (key.colorVertex && source == D3DMCS_COLOR1 && key.diffuse)
        return "aDiffuse";
    if (key.colorVertex && source == D3DMCS_COLOR2 && key.specular)
        return "aSpecular";
    return material;
}

// The coordinate vector a stage reads, before any texture transform.
std::string CoordSource(const PipelineKey& key, const StageKey& stage, bool* generated) {
    *generated = stage.coordGen != 0;
    switch (stage.coordGen) {
    case 1:
        return "vec4(eyeNormal, 1.0)";
    case 2:
        return "vec4(eyePos, 1.0)";
    case 3:
        return "vec4(reflect(normalize(eyePos), eyeNormal), 1.0)";
    case 4:
        return "sphereMap(reflect(normalize(eyePos), eyeNormal))";
    default:
        break;
    }
    const unsigned set = stage.coordSet;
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

// Whether the specular colour reaches the pixel: interpolated only then.
bool UsesSpecular(const PipelineKey& key) {
    if (key.specularEnable || key.fog == 3)
        return true;
    for (unsigned i = 0; i < key.stages; ++i)
        for (int a = 0; a < 3; ++a)
            if ((key.stage[i].colorArg[a] & D3DTA_SELECTMASK) == D3DTA_SPECULAR ||
                (key.stage[i].alphaArg[a] & D3DTA_SELECTMASK) == D3DTA_SPECULAR)
                return true;
    return false;
}

// Components of a stage's interpolated coordinates (0: the stage samples nothing).
unsigned CoordComponents(const PipelineKey& key, const StageKey& stage) {
    if (!stage.texture || key.pointSprite)
        return 0;
    if (stage.projected)
        return 4;
    return stage.texture == 2 ? 3 : 2;
}

const char* kSwizzle[5] = {"", ".x", ".xy", ".xyz", ""};

// What the vertex program hands the fragment program; `direction` is "out" or "in".
std::string Interpolants(const PipelineKey& key, const char* direction) {
    const char* shading = key.flat ? "flat " : "";
    std::string s = Format("%s%s vec4 vDiffuse;\n", shading, direction);
    if (UsesSpecular(key))
        s += Format("%s%s vec4 vSpecular;\n", shading, direction);
    if (key.fog)
        s += Format("%s float vFog;\n", direction);
    for (unsigned i = 0; i < key.stages; ++i)
        if (unsigned n = CoordComponents(key, key.stage[i]))
            s += Format("%s vec%u vTex%u;\n", direction, n, i);
    return s;
}

const char* kCommonLighting = R"(
vec4 sphereMap(vec3 r) {
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    return vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);
}
)";

} // namespace

std::string VertexShaderText(const PipelineKey& key) {
    std::string s = "#version 450 core\n";
    s += "layout(location = 0) in vec4 aPosition;\n";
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
    s += R"(uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform mat4 uWorld;
uniform vec4 uClipPlanes[6];
uniform mat3 uNormalMatrix;
uniform vec4 uViewport;
uniform vec2 uPixelOffset;
uniform vec4 uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uAmbient;
uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];
// uLightDirection: towards the light, unit length, camera space.
uniform vec3 uLightPosition[8], uLightDirection[8], uLightAttenuation[8], uLightSpot[8];
uniform float uLightRange[8];
uniform mat4 uTextureMatrix[8];
uniform vec4 uFogParams;
uniform vec4 uPointParams;
uniform vec3 uPointScale;
)";
    const bool specularOut = UsesSpecular(key);
    s += Interpolants(key, "out");
    s += kCommonLighting;
    s += "void main() {\n";
    s += Format("    vec4 diffuseIn = %s;\n", key.diffuse ? "aDiffuse" : "vec4(1.0)");
    s += Format("    vec4 specularIn = %s;\n", key.specular ? "aSpecular" : "vec4(0.0)");
    if (key.pretransformed) {
        // Screen positions: Direct3D's pixel centres lie on integers, OpenGL's
        // half a pixel further. The shift is 63/128 rather than 1/2 so that edges
        // through pixel centres fall on Direct3D's side of its top-left rule
        // whatever OpenGL's own tie rule. w = 1/rhw keeps interpolation
        // perspective-correct.
        s += R"(    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2((aPosition.x + 63.0 / 128.0 - uViewport.x) / uViewport.z * 2.0 - 1.0,
                    1.0 - (aPosition.y + 63.0 / 128.0 - uViewport.y) / uViewport.w * 2.0);
    gl_Position = vec4(ndc * w, aPosition.z * w, w);
    vec3 eyePos = vec3(0.0, 0.0, aPosition.z);
    vec3 eyeNormal = vec3(0.0, 0.0, -1.0);
    vDiffuse = diffuseIn;
    vec4 specularOut = specularIn;
)";
    } else {
        s += R"(    vec4 position = vec4(aPosition.xyz, 1.0);
    gl_Position = uWorldViewProj * position;
    gl_Position.xy += uPixelOffset * gl_Position.w;
    vec3 eyePos = (uWorldView * position).xyz;
)";
        // User clip planes are given in world space.
        for (unsigned i = 0; i < 6; ++i)
            if (key.clipPlanes & (1u << i))
                s += Format("    gl_ClipDistance[%u] = dot(uWorld * position, uClipPlanes[%u]);\n",
                            i, i);
        s += key.normal
                 ? (key.normalize ? "    vec3 eyeNormal = normalize(uNormalMatrix * aNormal);\n"
                                  : "    vec3 eyeNormal = uNormalMatrix * aNormal;\n")
                 : "    vec3 eyeNormal = vec3(0.0);\n";
        if (key.lighting) {
            s += Format("    vec4 matDiffuse = %s;\n",
                        MaterialSource(key, key.diffuseSource, "uMaterialDiffuse").c_str());
            s += Format("    vec4 matAmbient = %s;\n",
                        MaterialSource(key, key.ambientSource, "uMaterialAmbient").c_str());
            s += Format("    vec4 matSpecular = %s;\n",
                        MaterialSource(key, key.specularSource, "uMaterialSpecular").c_str());
            s += Format("    vec4 matEmissive = %s;\n",
                        MaterialSource(key, key.emissiveSource, "uMaterialEmissive").c_str());
            s += "    vec3 ambient = uAmbient.rgb, diffuse = vec3(0.0), specular = vec3(0.0);\n";
            s += Format("    vec3 toViewer = %s;\n",
                        key.localViewer ? "-normalize(eyePos)" : "vec3(0.0, 0.0, -1.0)");
            for (unsigned i = 0; i < kLights; ++i) {
                const uint8_t type = key.lightType[i];
                if (!type)
                    continue;
                s += "    {\n";
                if (type == D3DLIGHT_DIRECTIONAL) {
                    s += Format("        vec3 L = uLightDirection[%u];\n", i);
                    s += "        float att = 1.0;\n";
                } else {
                    s += Format(R"(        vec3 toLight = uLightPosition[%u] - eyePos;
        float d = length(toLight);
        vec3 L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, -1.0);
        vec3 a = uLightAttenuation[%u];
        float att = d > uLightRange[%u] ? 0.0 : 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6);
)",
                                i, i, i);
                    if (type == D3DLIGHT_SPOT)
                        s += Format(R"(        float rho = dot(L, uLightDirection[%u]);
        vec3 sp = uLightSpot[%u];
        att *= rho > sp.x ? 1.0 : rho <= sp.y ? 0.0
             : pow(clamp((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0, 1.0), sp.z);
)",
                                    i, i);
                }
                s += Format(R"(        ambient += uLightAmbient[%u].rgb * att;
        float nl = max(dot(eyeNormal, L), 0.0);
        diffuse += uLightDiffuse[%u].rgb * nl * att;
)",
                            i, i);
                if (key.specularEnable)
                    s += Format(R"(        vec3 H = normalize(L + toViewer);
        float nh = max(dot(eyeNormal, H), 0.0);
        if (nl > 0.0 && nh > 0.0 && uMaterialPower > 0.0)
            specular += uLightSpecular[%u].rgb * pow(nh, uMaterialPower) * att;
)",
                                i);
                s += "    }\n";
            }
            s +=
                R"(    vDiffuse = vec4(clamp(matEmissive.rgb + matAmbient.rgb * ambient + matDiffuse.rgb * diffuse,
                          0.0, 1.0), matDiffuse.a);
    vec4 specularOut = vec4(clamp(matSpecular.rgb * specular, 0.0, 1.0), specularIn.a);
)";
        } else {
            s += "    vDiffuse = diffuseIn;\n    vec4 specularOut = specularIn;\n";
        }
    }
    // Fog: a factor per vertex, the depth for per-pixel (table) fog, or the
    // specular alpha the program supplied.
    switch (key.fog) {
    case 1:
        s += Format("    float fogDistance = %s;\n",
                    key.rangeFog ? "length(eyePos)" : "abs(eyePos.z)");
        s += key.fogMode == D3DFOG_LINEAR
                 ? "    vFog = (uFogParams.y - fogDistance) * uFogParams.w;\n"
             : key.fogMode == D3DFOG_EXP
                 ? "    vFog = exp(-uFogParams.z * fogDistance);\n"
                 : "    vFog = exp(-pow(uFogParams.z * fogDistance, 2.0));\n";
        s += "    vFog = clamp(vFog, 0.0, 1.0);\n";
        break;
    case 2:
        s += "    vFog = abs(eyePos.z);\n";
        break;
    case 3:
        s += "    vFog = specularIn.a;\n";
        break;
    default:
        break;
    }
    if (specularOut)
        s += "    vSpecular = specularOut;\n";
    for (unsigned i = 0; i < key.stages; ++i) {
        const StageKey& st = key.stage[i];
        const unsigned n = CoordComponents(key, st);
        if (!n)
            continue;
        bool generated = false;
        std::string source = CoordSource(key, st, &generated);
        if (st.transform && !key.pretransformed)
            source = Format("(uTextureMatrix[%u] * %s)", i, source.c_str());
        s += Format("    vTex%u = %s%s;\n", i, source.c_str(), kSwizzle[n]);
    }
    if (key.points) {
        s += Format("    float size = %s;\n", key.pointSize ? "aPointSize" : "uPointParams.x");
        if (key.pointScale && !key.pretransformed)
            s += R"(    float pd = length(eyePos);
    size = uViewport.w * size * sqrt(1.0 / max(uPointScale.x + uPointScale.y * pd + uPointScale.z * pd * pd, 1e-6));
)";
        s += "    gl_PointSize = clamp(size, uPointParams.y, uPointParams.z);\n";
    }
    s += "}\n";
    return s;
}

namespace {

std::string Argument(uint8_t arg, unsigned stage, bool alpha) {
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
        v = "vec4(1.0)";
        break; // per-stage constants are not offered
    }
    if (arg & D3DTA_ALPHAREPLICATE)
        v = "(" + v + ").aaaa";
    if (arg & D3DTA_COMPLEMENT)
        v = "(vec4(1.0) - " + v + ")";
    return alpha ? "(" + v + ").a" : "(" + v + ").rgb";
}

// The expression of one colour (rgb) or alpha (a) operation.
std::string Operation(uint8_t op, const std::string& a0, const std::string& a1,
                      const std::string& a2, unsigned stage, bool alpha, const char* channels) {
    auto blend = [&](const std::string& f) { return "mix(" + a2 + ", " + a1 + ", " + f + ")"; };
    const std::string tex = Format("tex%u.a", stage);
    const std::string arg1Full = a1.substr(0, a1.size() - (alpha ? 2 : 4)); // "(...)"
    switch (op) {
    case D3DTOP_SELECTARG1:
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
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        return blend("diffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA:
        return blend(tex);
    case D3DTOP_BLENDFACTORALPHA:
        return blend("uTextureFactor.a");
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return a1 + " + " + a2 + " * (1.0 - " + tex + ")";
    case D3DTOP_BLENDCURRENTALPHA:
        return blend("current.a");
    case D3DTOP_PREMODULATE:
        return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return alpha ? a1 : a1 + " + " + arg1Full + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return alpha ? a1 : a1 + " * " + a2 + " + " + arg1Full + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return alpha ? a1 : "(1.0 - " + arg1Full + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + arg1Full + ".a";
    case D3DTOP_DOTPRODUCT3: {
        // Both arguments are signed vectors stored biased; the result is replicated.
        std::string d = "clamp(dot(" + arg1Full + ".rgb * 2.0 - 1.0, " +
                        a2.substr(0, a2.size() - (alpha ? 2 : 4)) + ".rgb * 2.0 - 1.0), 0.0, 1.0)";
        return alpha ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
        (void)channels;
        return ""; // disable, bump mapping: no result
    }
}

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

} // namespace

std::string FragmentShaderText(const PipelineKey& key) {
    std::string s = "#version 450 core\n" + Interpolants(key, "in");
    const bool specularIn = UsesSpecular(key);
    for (unsigned i = 0; i < key.stages; ++i)
        if (key.stage[i].texture)
            s += Format("uniform %s uSampler%u;\n",
                        key.stage[i].texture == 2 ? "samplerCube" : "sampler2D", i);
    s += R"(uniform vec4 uTextureFactor;
uniform mat2 uBumpMatrix[8];
uniform vec2 uBumpLuminance[8];
uniform vec4 uFogColor;
uniform vec4 uFogParams;
uniform float uAlphaRef;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 diffuse = vDiffuse;
    vec4 specular = SPECULAR_IN;
    vec4 current = diffuse;
    vec4 temp = vec4(0.0);
    vec2 bumpOffset = vec2(0.0);
    float bumpScale = 1.0;
)";
    {
        const size_t at = s.find("SPECULAR_IN");
        s.replace(at, 11, specularIn ? "vSpecular" : "vec4(0.0)");
    }
    for (unsigned i = 0; i < key.stages; ++i) {
        const StageKey& st = key.stage[i];
        const bool bumpedBefore = i > 0 && (key.stage[i - 1].colorOp == D3DTOP_BUMPENVMAP ||
                                            key.stage[i - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE);
        static const char* kPad[5] = {"vec4(0.0, 0.0, 0.0, 1.0)", "", "vec4(vTex%u, 0.0, 1.0)",
                                      "vec4(vTex%u, 1.0)", "vTex%u"};
        const unsigned n = CoordComponents(key, st);
        std::string coord = key.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : Format(kPad[n], i);
        s += Format("    vec4 c%u = %s;\n", i, coord.c_str());
        if (st.projected && st.transform >= 2)
            s += Format("    c%u.xyz /= c%u[%u];\n", i, i, st.transform - 1);
        if (bumpedBefore)
            s += Format("    c%u.xy += bumpOffset;\n", i);
        if (st.texture == 1)
            s += Format("    vec4 tex%u = texture(uSampler%u, c%u.xy);\n", i, i, i);
        else if (st.texture == 2)
            s += Format("    vec4 tex%u = texture(uSampler%u, c%u.xyz);\n", i, i, i);
        else
            s += Format("    vec4 tex%u = vec4(1.0);\n", i); // no texture reads as white
        if (bumpedBefore)
            s += Format("    tex%u.rgb *= bumpScale;\n    bumpScale = 1.0;\n", i);
        if (st.colorOp == D3DTOP_BUMPENVMAP || st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
            s += Format("    bumpOffset = uBumpMatrix[%u] * tex%u.rg;\n", i, i);
            if (st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
                s += Format("    bumpScale = clamp(tex%u.b * uBumpLuminance[%u].x + "
                            "uBumpLuminance[%u].y, 0.0, 1.0);\n",
                            i, i, i);
            continue;
        }
        // An operation that reads the texture of a stage without one passes the
        // current value through, so untextured draws show their vertex colours.
        auto readsTexture = [](const uint8_t* args) {
            for (int a = 0; a < 3; ++a)
                if ((args[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE)
                    return true;
            return false;
        };
        const bool colourPasses = !st.texture && readsTexture(st.colorArg);
        const bool alphaPasses = !st.texture && readsTexture(st.alphaArg);
        const char* dest = st.resultTemp ? "temp" : "current";
        std::string colour = colourPasses
                                 ? ""
                                 : Operation(st.colorOp, Argument(st.colorArg[0], i, false),
                                             Argument(st.colorArg[1], i, false),
                                             Argument(st.colorArg[2], i, false), i, false, "rgb");
        std::string alpha;
        if (st.colorOp == D3DTOP_DOTPRODUCT3 && !colourPasses)
            alpha = Operation(st.colorOp, Argument(st.colorArg[0], i, true),
                              Argument(st.colorArg[1], i, true), Argument(st.colorArg[2], i, true),
                              i, true, "a");
        else if (st.alphaOp != D3DTOP_DISABLE && !alphaPasses)
            alpha = Operation(st.alphaOp, Argument(st.alphaArg[0], i, true),
                              Argument(st.alphaArg[1], i, true), Argument(st.alphaArg[2], i, true),
                              i, true, "a");
        s += "    {\n";
        s += Format("        vec3 rgb = %s;\n",
                    colour.empty() ? "current.rgb" : ("clamp(" + colour + ", 0.0, 1.0)").c_str());
        s += Format("        float a = %s;\n",
                    alpha.empty() ? "current.a" : ("clamp(" + alpha + ", 0.0, 1.0)").c_str());
        s += Format("        %s = vec4(rgb, a);\n", dest);
        s += "    }\n";
    }
    s += "    vec4 color = current;\n";
    if (key.specularEnable)
        s += "    color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.alphaFunc)
        s += Format("    {\n        float a = floor(color.a * 255.0 + 0.5);\n"
                    "        if (!(%s))\n            discard;\n    }\n",
                    Compare(key.alphaFunc));
    if (key.fog == 2) {
        s += key.fogMode == D3DFOG_LINEAR
                 ? "    float fog = (uFogParams.y - vFog) * uFogParams.w;\n"
             : key.fogMode == D3DFOG_EXP ? "    float fog = exp(-uFogParams.z * vFog);\n"
                                         : "    float fog = exp(-pow(uFogParams.z * vFog, 2.0));\n";
        s += "    color.rgb = mix(uFogColor.rgb, color.rgb, clamp(fog, 0.0, 1.0));\n";
    } else if (key.fog) {
        s += "    color.rgb = mix(uFogColor.rgb, color.rgb, clamp(vFog, 0.0, 1.0));\n";
    }
    s += "    oColor = color;\n}\n";
    return s;
}

namespace {

GLuint Compile(GLenum type, const std::string& text) {
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "Direct3D OpenGL back end: shader failed to compile:\n%s\n%s\n", log,
                     text.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

Program* ProgramCache::Get(const PipelineKey& key) {
    auto it = programs_.find(key);
    if (it != programs_.end())
        return it->second.get();
    ++compiles_;
    auto program = std::make_unique<Program>();
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderText(key));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderText(key));
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        programs_[key] = nullptr;
        return nullptr;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vs);
    glAttachShader(name, fs);
    glLinkProgram(name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(name, sizeof log, nullptr, log);
        std::fprintf(stderr, "Direct3D OpenGL back end: program failed to link:\n%s\n", log);
        glDeleteProgram(name);
        programs_[key] = nullptr;
        return nullptr;
    }
    Program& p = *program;
    p.name = name;
    auto at = [name](const char* uniform) { return glGetUniformLocation(name, uniform); };
    p.worldViewProj = at("uWorldViewProj");
    p.worldView = at("uWorldView");
    p.world = at("uWorld");
    p.clipPlanes = at("uClipPlanes");
    p.normalMatrix = at("uNormalMatrix");
    p.viewport = at("uViewport");
    p.pixelOffset = at("uPixelOffset");
    p.materialDiffuse = at("uMaterialDiffuse");
    p.materialAmbient = at("uMaterialAmbient");
    p.materialSpecular = at("uMaterialSpecular");
    p.materialEmissive = at("uMaterialEmissive");
    p.materialPower = at("uMaterialPower");
    p.ambient = at("uAmbient");
    p.lightDiffuse = at("uLightDiffuse");
    p.lightSpecular = at("uLightSpecular");
    p.lightAmbient = at("uLightAmbient");
    p.lightPosition = at("uLightPosition");
    p.lightDirection = at("uLightDirection");
    p.lightRange = at("uLightRange");
    p.lightAttenuation = at("uLightAttenuation");
    p.lightSpot = at("uLightSpot");
    p.textureMatrix = at("uTextureMatrix");
    p.textureFactor = at("uTextureFactor");
    p.bumpMatrix = at("uBumpMatrix");
    p.bumpLuminance = at("uBumpLuminance");
    p.fogColor = at("uFogColor");
    p.fogParams = at("uFogParams");
    p.alphaRef = at("uAlphaRef");
    p.pointParams = at("uPointParams");
    p.pointScale = at("uPointScale");
    glUseProgram(name);
    for (unsigned i = 0; i < kStages; ++i) {
        p.sampler[i] = at(Format("uSampler%u", i).c_str());
        if (p.sampler[i] >= 0)
            glUniform1i(p.sampler[i], static_cast<GLint>(i));
    }
    Program* result = program.get();
    programs_[key] = std::move(program);
    return result;
}

void ProgramCache::Release() {
    for (auto& entry : programs_)
        if (entry.second)
            glDeleteProgram(entry.second->name);
    programs_.clear();
}

ProgramCache::~ProgramCache() = default;

} // namespace Platform::D3D9::GL
