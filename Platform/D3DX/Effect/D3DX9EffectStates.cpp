// The state names an effect pass or sampler_state block may assign and the
// symbolic values each takes. Names and values match without case or
// underscores ("ZWriteEnable", "ZWRITEENABLE", "Src_Alpha"); a value may also be
// a number, a D3D constant's full name (D3DBLEND_SRCALPHA), or several values
// joined by '|'. Symbolic values depend on the state: "None" is 1 for CullMode
// and 0 for MipFilter.
#include "D3DX/Effect/D3DX9EffectInternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Platform::D3DX::Fx {

namespace {

// The value set of a state, which decides how its assigned text is read. FindState takes a state's
// set from the States table to fill in floatValue, and StateValue gets it back through ValuesOf
// and looks words up in that set's names from NamesOf. Number, Float and Color have no names
// there. A new enumerator without an entry in NamesOf still works, but accepts just TRUE, FALSE
// and numbers.
enum class Values : uint8_t {
    Number,
    Bool,
    Float,
    Color,
    ZBuffer,
    Fill,
    Shade,
    Blend,
    BlendOp,
    Compare,
    Cull,
    StencilOp,
    Fog,
    MaterialSource,
    ColorMask,
    VertexBlend,
    TextureOp,
    TextureArg,
    TexCoordIndex,
    TransformFlags,
    Filter,
    Address,
};

// One row of the state table. The number is meaningful only together with the kind, because the
// D3D enumerations overlap: 7 is D3DRS_ZENABLE as a render state and D3DSAMP_MIPFILTER as a
// sampler state.
struct StateInfo {
    StateAssignment::Kind kind;
    uint32_t state;
    Values values;
};

// Drops underscores and uppercases the rest, so "Src_Alpha" and "SRCALPHA" both become "SRCALPHA".
// State names pass through here both when the table is built and when it is searched; value names
// in NamesOf do not, so they must be written in this form already.
std::string Key(const std::string& text) {
    std::string key;
    for (char c : text)
        if (c != '_')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// Maps normalised state names to their rows. FindState searches it by name, ValuesOf by kind and
// number.
const std::map<std::string, StateInfo>& States() {
    using K = StateAssignment::Kind;
    // Built once, on the first call, and constant afterwards. Callers rely on getting the same map
    // each time: FindState compares an iterator from one call with end() from another and keeps a
    // reference to the row.
    static const std::map<std::string, StateInfo> table = [] {
        std::map<std::string, StateInfo> t;
        // Adds a render state under its normalised name. A second entry with the same key would
        // silently replace the first, whichever helper added it, since the three helpers share one
        // map.
        auto render = [&](const char* name, D3DRENDERSTATETYPE state, Values values) {
            t[Key(name)] = {K::Render, static_cast<uint32_t>(state), values};
        };
        // Depth buffering has its own set rather than Bool because it takes USEW as well as TRUE
        // and FALSE.
        render("ZEnable", D3DRS_ZENABLE, Values::ZBuffer);
        render("FillMode", D3DRS_FILLMODE, Values::Fill);
        render("ShadeMode", D3DRS_SHADEMODE, Values::Shade);
        render("ZWriteEnable", D3DRS_ZWRITEENABLE, Values::Bool);
        render("AlphaTestEnable", D3DRS_ALPHATESTENABLE, Values::Bool);
        render("LastPixel", D3DRS_LASTPIXEL, Values::Bool);
        render("SrcBlend", D3DRS_SRCBLEND, Values::Blend);
        render("DestBlend", D3DRS_DESTBLEND, Values::Blend);
        render("CullMode", D3DRS_CULLMODE, Values::Cull);
        render("ZFunc", D3DRS_ZFUNC, Values::Compare);
        render("AlphaRef", D3DRS_ALPHAREF, Values::Number);
        render("AlphaFunc", D3DRS_ALPHAFUNC, Values::Compare);
        render("DitherEnable", D3DRS_DITHERENABLE, Values::Bool);
        render("AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, Values::Bool);
        render("FogEnable", D3DRS_FOGENABLE, Values::Bool);
        render("SpecularEnable", D3DRS_SPECULARENABLE, Values::Bool);
        render("FogColor", D3DRS_FOGCOLOR, Values::Color);
        render("FogTableMode", D3DRS_FOGTABLEMODE, Values::Fog);
        // D3D takes float render states as the raw bits of the float in a DWORD. Marking such a
        // state Float is what makes StateValue store bits; as a Number, "1.0" would be stored as
        // the integer 1.
        render("FogStart", D3DRS_FOGSTART, Values::Float);
        render("FogEnd", D3DRS_FOGEND, Values::Float);
        render("FogDensity", D3DRS_FOGDENSITY, Values::Float);
        render("RangeFogEnable", D3DRS_RANGEFOGENABLE, Values::Bool);
        render("StencilEnable", D3DRS_STENCILENABLE, Values::Bool);
        render("StencilFail", D3DRS_STENCILFAIL, Values::StencilOp);
        render("StencilZFail", D3DRS_STENCILZFAIL, Values::StencilOp);
        render("StencilPass", D3DRS_STENCILPASS, Values::StencilOp);
        render("StencilFunc", D3DRS_STENCILFUNC, Values::Compare);
        render("StencilRef", D3DRS_STENCILREF, Values::Number);
        render("StencilMask", D3DRS_STENCILMASK, Values::Number);
        render("StencilWriteMask", D3DRS_STENCILWRITEMASK, Values::Number);
        render("TextureFactor", D3DRS_TEXTUREFACTOR, Values::Color);
        // D3DRS_WRAP0 to D3DRS_WRAP7 are consecutive, so the number can be computed: Wrap3 is
        // D3DRS_WRAP0 + 3. The loop must stop at 8, because D3DRS_WRAP8 and up are numbered in a
        // separate range.
        for (int i = 0; i < 8; ++i)
            render(("Wrap" + std::to_string(i)).c_str(),
                   static_cast<D3DRENDERSTATETYPE>(D3DRS_WRAP0 + i), Values::Number);
        render("Clipping", D3DRS_CLIPPING, Values::Bool);
        render("Lighting", D3DRS_LIGHTING, Values::Bool);
        render("Ambient", D3DRS_AMBIENT, Values::Color);
        render("FogVertexMode", D3DRS_FOGVERTEXMODE, Values::Fog);
        render("ColorVertex", D3DRS_COLORVERTEX, Values::Bool);
        render("LocalViewer", D3DRS_LOCALVIEWER, Values::Bool);
        render("NormalizeNormals", D3DRS_NORMALIZENORMALS, Values::Bool);
        render("DiffuseMaterialSource", D3DRS_DIFFUSEMATERIALSOURCE, Values::MaterialSource);
        render("SpecularMaterialSource", D3DRS_SPECULARMATERIALSOURCE, Values::MaterialSource);
        render("AmbientMaterialSource", D3DRS_AMBIENTMATERIALSOURCE, Values::MaterialSource);
        render("EmissiveMaterialSource", D3DRS_EMISSIVEMATERIALSOURCE, Values::MaterialSource);
        render("VertexBlend", D3DRS_VERTEXBLEND, Values::VertexBlend);
        // A mask with one bit per clip plane, given as plain numbers. Planes 0 and 2 can be
        // written as "5" or as "1 | 4".
        render("ClipPlaneEnable", D3DRS_CLIPPLANEENABLE, Values::Number);
        render("PointSize", D3DRS_POINTSIZE, Values::Float);
        render("PointSize_Min", D3DRS_POINTSIZE_MIN, Values::Float);
        render("PointSpriteEnable", D3DRS_POINTSPRITEENABLE, Values::Bool);
        render("PointScaleEnable", D3DRS_POINTSCALEENABLE, Values::Bool);
        render("PointScale_A", D3DRS_POINTSCALE_A, Values::Float);
        render("PointScale_B", D3DRS_POINTSCALE_B, Values::Float);
        render("PointScale_C", D3DRS_POINTSCALE_C, Values::Float);
        render("MultiSampleAntialias", D3DRS_MULTISAMPLEANTIALIAS, Values::Bool);
        render("MultiSampleMask", D3DRS_MULTISAMPLEMASK, Values::Number);
        render("PointSize_Max", D3DRS_POINTSIZE_MAX, Values::Float);
        render("IndexedVertexBlendEnable", D3DRS_INDEXEDVERTEXBLENDENABLE, Values::Bool);
        render("ColorWriteEnable", D3DRS_COLORWRITEENABLE, Values::ColorMask);
        render("TweenFactor", D3DRS_TWEENFACTOR, Values::Float);
        render("BlendOp", D3DRS_BLENDOP, Values::BlendOp);
        render("ScissorTestEnable", D3DRS_SCISSORTESTENABLE, Values::Bool);
        render("SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS, Values::Float);
        render("AntialiasedLineEnable", D3DRS_ANTIALIASEDLINEENABLE, Values::Bool);
        render("TwoSidedStencilMode", D3DRS_TWOSIDEDSTENCILMODE, Values::Bool);
        render("CCW_StencilFail", D3DRS_CCW_STENCILFAIL, Values::StencilOp);
        render("CCW_StencilZFail", D3DRS_CCW_STENCILZFAIL, Values::StencilOp);
        render("CCW_StencilPass", D3DRS_CCW_STENCILPASS, Values::StencilOp);
        render("CCW_StencilFunc", D3DRS_CCW_STENCILFUNC, Values::Compare);
        render("ColorWriteEnable1", D3DRS_COLORWRITEENABLE1, Values::ColorMask);
        render("ColorWriteEnable2", D3DRS_COLORWRITEENABLE2, Values::ColorMask);
        render("ColorWriteEnable3", D3DRS_COLORWRITEENABLE3, Values::ColorMask);
        render("BlendFactor", D3DRS_BLENDFACTOR, Values::Color);
        render("SRGBWriteEnable", D3DRS_SRGBWRITEENABLE, Values::Bool);
        render("DepthBias", D3DRS_DEPTHBIAS, Values::Float);
        render("SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE, Values::Bool);
        render("SrcBlendAlpha", D3DRS_SRCBLENDALPHA, Values::Blend);
        render("DestBlendAlpha", D3DRS_DESTBLENDALPHA, Values::Blend);
        render("BlendOpAlpha", D3DRS_BLENDOPALPHA, Values::BlendOp);

        // Adds a texture stage state; the kind keeps its number apart from a render or sampler
        // state with the same number.
        auto stage = [&](const char* name, D3DTEXTURESTAGESTATETYPE state, Values values) {
            t[Key(name)] = {K::Stage, static_cast<uint32_t>(state), values};
        };
        stage("ColorOp", D3DTSS_COLOROP, Values::TextureOp);
        stage("ColorArg0", D3DTSS_COLORARG0, Values::TextureArg);
        stage("ColorArg1", D3DTSS_COLORARG1, Values::TextureArg);
        stage("ColorArg2", D3DTSS_COLORARG2, Values::TextureArg);
        stage("AlphaOp", D3DTSS_ALPHAOP, Values::TextureOp);
        stage("AlphaArg0", D3DTSS_ALPHAARG0, Values::TextureArg);
        stage("AlphaArg1", D3DTSS_ALPHAARG1, Values::TextureArg);
        stage("AlphaArg2", D3DTSS_ALPHAARG2, Values::TextureArg);
        stage("ResultArg", D3DTSS_RESULTARG, Values::TextureArg);
        stage("BumpEnvMat00", D3DTSS_BUMPENVMAT00, Values::Float);
        stage("BumpEnvMat01", D3DTSS_BUMPENVMAT01, Values::Float);
        stage("BumpEnvMat10", D3DTSS_BUMPENVMAT10, Values::Float);
        stage("BumpEnvMat11", D3DTSS_BUMPENVMAT11, Values::Float);
        stage("BumpEnvLScale", D3DTSS_BUMPENVLSCALE, Values::Float);
        stage("BumpEnvLOffset", D3DTSS_BUMPENVLOFFSET, Values::Float);
        stage("TexCoordIndex", D3DTSS_TEXCOORDINDEX, Values::TexCoordIndex);
        stage("TextureTransformFlags", D3DTSS_TEXTURETRANSFORMFLAGS, Values::TransformFlags);
        stage("Constant", D3DTSS_CONSTANT, Values::Color);

        // Adds a sampler state. Apart from Texture, these are the only names FindState accepts
        // inside a sampler_state block.
        auto sampler = [&](const char* name, D3DSAMPLERSTATETYPE state, Values values) {
            t[Key(name)] = {K::Sampler, static_cast<uint32_t>(state), values};
        };
        sampler("AddressU", D3DSAMP_ADDRESSU, Values::Address);
        sampler("AddressV", D3DSAMP_ADDRESSV, Values::Address);
        sampler("AddressW", D3DSAMP_ADDRESSW, Values::Address);
        sampler("BorderColor", D3DSAMP_BORDERCOLOR, Values::Color);
        sampler("MagFilter", D3DSAMP_MAGFILTER, Values::Filter);
        sampler("MinFilter", D3DSAMP_MINFILTER, Values::Filter);
        sampler("MipFilter", D3DSAMP_MIPFILTER, Values::Filter);
        sampler("MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, Values::Float);
        sampler("MaxMipLevel", D3DSAMP_MAXMIPLEVEL, Values::Number);
        sampler("MaxAnisotropy", D3DSAMP_MAXANISOTROPY, Values::Number);
        sampler("SRGBTexture", D3DSAMP_SRGBTEXTURE, Values::Bool);
        // These four have no D3D state number, so the kind alone identifies them and the number
        // stays 0. Their Number set also leaves floatValue false in FindState.
        t[Key("Texture")] = {K::Texture, 0, Values::Number};
        t[Key("Sampler")] = {K::SamplerBlock, 0, Values::Number};
        t[Key("VertexShader")] = {K::VertexShader, 0, Values::Number};
        t[Key("PixelShader")] = {K::PixelShader, 0, Values::Number};
        return t;
    }();
    return table;
}

// Which value set each state takes, found again from the kind and number.
Values ValuesOf(const StateAssignment& a) {
    // A linear scan, since the map is ordered by name. The result is unambiguous as long as no two
    // names share both kind and number; if an alias is ever added, it must use the same value set
    // as the first name, or the alphabetically earlier one decides.
    for (const auto& [name, info] : States())
        if (info.kind == a.kind && info.state == a.state)
            return info.values;
    // A kind and number not in the table fall back to plain numbers.
    return Values::Number;
}

using Names = std::map<std::string, uint32_t>;

// Returns the symbolic names of one value set. The reference stays valid for the life of the
// program, because both the table and the empty fallback are static.
const Names& NamesOf(Values values) {
    // Keys must be uppercase without underscores, because StateValue compares them with the output
    // of Key. That is why D3DTOP_MODULATEALPHA_ADDCOLOR is listed as MODULATEALPHAADDCOLOR; a key
    // with an underscore or a lowercase letter could never match.
    static const std::map<Values, Names> table = [] {
        std::map<Values, Names> t;
        t[Values::Bool] = {{"TRUE", 1}, {"FALSE", 0}};
        t[Values::ZBuffer] = {{"TRUE", D3DZB_TRUE}, {"FALSE", D3DZB_FALSE}, {"USEW", D3DZB_USEW}};
        t[Values::Fill] = {
            {"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};
        t[Values::Shade] = {
            {"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}};
        t[Values::Blend] = {{"ZERO", D3DBLEND_ZERO},
                            {"ONE", D3DBLEND_ONE},
                            {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                            {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                            {"SRCALPHA", D3DBLEND_SRCALPHA},
                            {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                            {"DESTALPHA", D3DBLEND_DESTALPHA},
                            {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                            {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                            {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                            {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                            {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
                            {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA},
                            {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
                            {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR}};
        t[Values::BlendOp] = {{"ADD", D3DBLENDOP_ADD},
                              {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                              {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
                              {"MIN", D3DBLENDOP_MIN},
                              {"MAX", D3DBLENDOP_MAX}};
        t[Values::Compare] = {{"NEVER", D3DCMP_NEVER},
                              {"LESS", D3DCMP_LESS},
                              {"EQUAL", D3DCMP_EQUAL},
                              {"LESSEQUAL", D3DCMP_LESSEQUAL},
                              {"GREATER", D3DCMP_GREATER},
                              {"NOTEQUAL", D3DCMP_NOTEQUAL},
                              {"GREATEREQUAL", D3DCMP_GREATEREQUAL},
                              {"ALWAYS", D3DCMP_ALWAYS}};
        t[Values::Cull] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
        t[Values::StencilOp] = {
            {"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
            {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
            {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
            {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}};
        t[Values::Fog] = {{"NONE", D3DFOG_NONE},
                          {"EXP", D3DFOG_EXP},
                          {"EXP2", D3DFOG_EXP2},
                          {"LINEAR", D3DFOG_LINEAR}};
        t[Values::MaterialSource] = {
            {"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}};
        // Each channel is one bit, so names combine with '|': "Red | Green | Blue" gives 1 | 2 | 4
        // = 7, which leaves alpha unwritten.
        t[Values::ColorMask] = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"ALPHA", 8}};
        // The digit in a name is not always its value: 0WEIGHTS is 256, while a plain 0 means
        // DISABLE. StateValue tries names before numbers, so "1WEIGHTS" is found here and never
        // reaches Number, which would reject the trailing letters.
        t[Values::VertexBlend] = {{"DISABLE", 0},  {"1WEIGHTS", 1},   {"2WEIGHTS", 2},
                                  {"3WEIGHTS", 3}, {"TWEENING", 255}, {"0WEIGHTS", 256}};
        t[Values::TextureOp] = {{"DISABLE", D3DTOP_DISABLE},
                                {"SELECTARG1", D3DTOP_SELECTARG1},
                                {"SELECTARG2", D3DTOP_SELECTARG2},
                                {"MODULATE", D3DTOP_MODULATE},
                                {"MODULATE2X", D3DTOP_MODULATE2X},
                                {"MODULATE4X", D3DTOP_MODULATE4X},
                                {"ADD", D3DTOP_ADD},
                                {"ADDSIGNED", D3DTOP_ADDSIGNED},
                                {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
                                {"SUBTRACT", D3DTOP_SUBTRACT},
                                {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
                                {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
                                {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
                                {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
                                {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
                                {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
                                {"PREMODULATE", D3DTOP_PREMODULATE},
                                {"MODULATEALPHAADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
                                {"MODULATECOLORADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
                                {"MODULATEINVALPHAADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                                {"MODULATEINVCOLORADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                                {"BUMPENVMAP", D3DTOP_BUMPENVMAP},
                                {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
                                {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3},
                                {"MULTIPLYADD", D3DTOP_MULTIPLYADD},
                                {"LERP", D3DTOP_LERP}};
        // COMPLEMENT and ALPHAREPLICATE are modifier bits to be joined to a source: "Texture |
        // Complement" is 0x2 | 0x10 = 0x12.
        t[Values::TextureArg] = {{"DIFFUSE", D3DTA_DIFFUSE},
                                 {"CURRENT", D3DTA_CURRENT},
                                 {"TEXTURE", D3DTA_TEXTURE},
                                 {"TFACTOR", D3DTA_TFACTOR},
                                 {"SPECULAR", D3DTA_SPECULAR},
                                 {"TEMP", D3DTA_TEMP},
                                 {"CONSTANT", D3DTA_CONSTANT},
                                 {"COMPLEMENT", D3DTA_COMPLEMENT},
                                 {"ALPHAREPLICATE", D3DTA_ALPHAREPLICATE}};
        // The generation modes sit in the upper 16 bits and leave the lower ones for a coordinate
        // set index, so "CameraSpaceNormal | 1" gives 0x10001.
        t[Values::TexCoordIndex] = {
            {"PASSTHRU", D3DTSS_TCI_PASSTHRU},
            {"CAMERASPACENORMAL", D3DTSS_TCI_CAMERASPACENORMAL},
            {"CAMERASPACEPOSITION", D3DTSS_TCI_CAMERASPACEPOSITION},
            {"CAMERASPACEREFLECTIONVECTOR", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
            {"SPHEREMAP", D3DTSS_TCI_SPHEREMAP}};
        // PROJECTED is a separate flag of 256 that joins a count: "Count3 | Projected" is 3 | 256
        // = 259.
        t[Values::TransformFlags] = {
            {"DISABLE", D3DTTFF_DISABLE}, {"COUNT1", D3DTTFF_COUNT1},
            {"COUNT2", D3DTTFF_COUNT2},   {"COUNT3", D3DTTFF_COUNT3},
            {"COUNT4", D3DTTFF_COUNT4},   {"PROJECTED", D3DTTFF_PROJECTED}};
        t[Values::Filter] = {{"NONE", D3DTEXF_NONE},
                             {"POINT", D3DTEXF_POINT},
                             {"LINEAR", D3DTEXF_LINEAR},
                             {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                             {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD},
                             {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD}};
        t[Values::Address] = {{"WRAP", D3DTADDRESS_WRAP},
                              {"MIRROR", D3DTADDRESS_MIRROR},
                              {"CLAMP", D3DTADDRESS_CLAMP},
                              {"BORDER", D3DTADDRESS_BORDER},
                              {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}};
        return t;
    }();
    // Sets without names get this empty map instead of a null, so StateValue can search the result
    // without a check.
    static const Names none;
    auto it = table.find(values);
    return it == table.end() ? none : it->second;
}

// D3D constant prefixes an effect may spell out in full.
constexpr const char* kPrefixes[] = {
    "D3DZB",        "D3DFILL", "D3DSHADE", "D3DBLENDOP",          "D3DBLEND", "D3DCMP", "D3DCULL",
    "D3DSTENCILOP", "D3DFOG",  "D3DMCS",   "D3DCOLORWRITEENABLE", "D3DVBF",   "D3DTOP", "D3DTA",
    "D3DTSSTCI",    "D3DTTFF", "D3DTEXF",  "D3DTADDRESS"};

// Parses one numeric word. With asFloat the result is the float's bit pattern, otherwise an
// integer. It returns false on an empty word, on text that does not start with a number or on an
// unexpected suffix, and then leaves *value untouched.
bool Number(const std::string& word, bool asFloat, uint32_t* value) {
    if (word.empty())
        return false;
    const char* begin = word.c_str();
    char* end = nullptr;
    // The hex test is needed because E and F are also hex digits: "0x1E" must stay the integer 30,
    // while "1e3" is read as a float.
    const bool looksFloat = word.find_first_of(".eEfF") != std::string::npos &&
                            word.rfind("0x", 0) != 0 && word.rfind("0X", 0) != 0;
    if (asFloat || looksFloat) {
        float f = std::strtof(begin, &end);
        // A single trailing f or F is allowed, so "0.5f" passes and "0.5x" fails. The end == begin
        // test rejects words that merely contain one of the letters, such as "FLAT".
        if (end == begin || (*end && std::strcmp(end, "f") != 0 && std::strcmp(end, "F") != 0))
            return false;
        // For a float state the bits are copied unchanged, so "1" becomes 0x3F800000. For an
        // integer state the fraction is cut off, so "2.9" becomes 2.
        if (asFloat) {
            std::memcpy(value, &f, 4);
        } else {
            *value = static_cast<uint32_t>(static_cast<int64_t>(f));
        }
        return true;
    }
    // Base 0 lets the prefix choose the radix: "0x10" is 16, "010" is octal 8 and "10" is ten. The
    // value is then cut to its low 32 bits.
    const unsigned long long n = std::strtoull(begin, &end, 0);
    // Allows C-style suffixes such as 10u, 10L or 10UL; the test looks at the first character
    // after the digits.
    if (end == begin || (*end && std::toupper(static_cast<unsigned char>(*end)) != 'U' &&
                         std::toupper(static_cast<unsigned char>(*end)) != 'L'))
        return false;
    *value = static_cast<uint32_t>(n);
    return true;
}

} // namespace

// Resolves a state name and fills in the kind, number and floatValue of the assignment; other
// fields are not touched. On false nothing has been written. StateValue needs the kind and number
// set here to find the value set again.
bool FindState(const std::string& name, bool inSampler, StateAssignment* assignment) {
    auto it = States().find(Key(name));
    if (it == States().end())
        return false;
    const StateInfo& info = it->second;
    // Inside a sampler_state block only sampler states and Texture pass. Sampler itself has the
    // kind SamplerBlock and is refused there, as are render, stage and shader names. Outside such
    // a block this check lets sampler states through as well.
    if (inSampler && info.kind != StateAssignment::Sampler && info.kind != StateAssignment::Texture)
        return false;
    assignment->kind = info.kind;
    assignment->state = info.state;
    // True only for sets stored as float bits. Colours are packed integers and count as non-float.
    assignment->floatValue = info.values == Values::Float;
    return true;
}

// Turns the words of an assigned value into the 32 bits to be stored. Kind and number must already
// be set, as FindState does. *value is written only on success, and the result is not checked
// against the range the state accepts.
bool StateValue(const StateAssignment& assignment, const std::vector<std::string>& words,
                uint32_t* value) {
    const Values values = ValuesOf(assignment);
    const Names& names = NamesOf(values);
    // Float states take one number and no names or '|'. The words are joined first because a minus
    // sign may arrive as its own word: "-" and "0.5" become "-0.5", stored as 0xBF000000. An empty
    // list gives an empty text, which Number rejects.
    if (values == Values::Float) {
        std::string text;
        for (const std::string& w : words)
            text += w;
        return Number(text, true, value);
    }
    uint32_t result = 0;
    // expectValue is true at the start and after '|', and false after a value, so values and
    // separators must alternate. negate applies to the next value only.
    bool negate = false, expectValue = true;
    for (const std::string& word : words) {
        // A '|' at the start or after another '|' does not enter here; it falls through to the
        // value lookup, matches no name or number, and fails the whole value.
        if (word == "|" && !expectValue) {
            expectValue = true;
            continue;
        }
        // Signs before a value toggle, so two cancel out. A '-' directly after a value is not
        // subtraction and is refused by the next check.
        if (word == "-" && expectValue) {
            negate = !negate;
            continue;
        }
        // Two values with no '|' between them, such as "Red Green".
        if (!expectValue)
            return false;
        uint32_t one = 0;
        // The normalised key serves the name lookups only. Number gets the original word, so
        // underscores are not dropped from digits: "1_0" fails instead of becoming 10.
        std::string key = Key(word);
        auto found = names.find(key);
        if (found == names.end())
            for (const char* prefix : kPrefixes)
                if (key.rfind(prefix, 0) == 0) {
                    // A match on the prefix alone does not end the search, since one prefix can
                    // begin another. "D3DTADDRESS_WRAP" first matches D3DTA, which leaves the
                    // unknown "DDRESSWRAP"; the loop goes on to D3DTADDRESS and finds "WRAP". The
                    // rest of the word is looked up only in this state's own set.
                    found = names.find(key.substr(std::strlen(prefix)));
                    if (found != names.end())
                        break;
                }
        // The state's own names come first, then TRUE and FALSE as 1 and 0 for any non-float
        // state, then numbers. AlphaRef therefore accepts "true" even though its set has no names.
        if (found != names.end())
            one = found->second;
        else if (key == "TRUE" || key == "FALSE")
            one = key == "TRUE";
        else if (!Number(word, false, &one))
            return false;
        // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF, which for MultiSampleMask enables
        // every sample. Values are ORed rather than added, so repeating a flag changes nothing.
        result |= negate ? static_cast<uint32_t>(-static_cast<int64_t>(one)) : one;
        negate = false;
        expectValue = false;
    }
    // Still waiting for a value here means the list was empty or ended in '|' or '-'.
    if (expectValue)
        return false;
    *value = result;
    return true;
}

} // namespace Platform::D3DX::Fx
