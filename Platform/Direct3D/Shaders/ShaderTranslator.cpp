// HLSL through glslang and SPIRV-Cross, assembly and bytecode through
// MojoShader, both ending as GLSL 4.50 with one convention for the back end:
// vertex inputs at the attribute locations of the vertex set-up, vec4 varyings
// `v_<SEMANTIC>`, pixel outputs `out_COLORn`, and a wrapper `main` that applies
// Direct3D's half-pixel offset. Translations are cached by their input.
#include "Direct3D/Shaders/ShaderTranslator.h"
#include "Direct3D/Shaders/ShaderBytes.h"
#include "Direct3D/Shaders/ShaderDiskCache.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <mojoshader.h>
#include <spirv_cross_c.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <regex>

namespace Platform::Shaders {

namespace {

// Looks for a finished result before doing any work, and records what it had to compute.
// TranslateHlsl asks the in-memory map, then the disk cache, and then runs parse, link, SPIR-V and
// SpirvToGlsl. TranslateBytecode first lets Decode unpack a translation that Encode hid in the
// tokens, then asks the map, and then hands the tokens to MojoShader and FromMojo. Preprocess and
// Assemble are separate steps that yield text and tokens, not GLSL. The two translators share one
// map under g_cacheMutex, which is held for lookup and store but not during translation. The
// counter here rises just when a translator really runs.
std::atomic<size_t> g_translations{0};

// glslang needs its process-wide set-up before a TShader is built, so both users call this first.
// call_once makes concurrent first calls wait until the set-up is finished.
void InitializeGlslang() {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// glslang 12's lit() multiplies where Direct3D raises to the power.
constexpr const char* kPreamble =
    "float4 fx_lit(float l, float h, float m) { return float4(1.0, max(l, 0.0), "
    "(l < 0.0 || h < 0.0) ? 0.0 : pow(max(h, 0.0), m), 1.0); }\n#define lit fx_lit\n";

// The HLSL functionality switch makes glslang write semantics into the SPIR-V, and SpirvToGlsl
// names the stage interface from them. Automatic locations and bindings satisfy the Vulkan rules
// for shaders that give none; SpirvToGlsl later removes or replaces them.
void SetUpHlsl(glslang::TShader& shader, EShLanguage language) {
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
}

// The same flags serve preprocessing, parsing and linking, so the steps agree on the dialect they
// accept.
constexpr auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules |
                                                    EShMsgReadHlsl | EShMsgHlslDX9Compatible);

// Bridges glslang's include callbacks to the caller's IncludeSource, which is borrowed and must
// outlive the preprocessing call. With a null source an include finds nothing.
class Includer final : public glslang::TShader::Includer {
public:
    explicit Includer(IncludeSource* source) : source_(source) {}
    IncludeResult* includeLocal(const char* name, const char*, size_t) override {
        return Open(true, name);
    }
    IncludeResult* includeSystem(const char* name, const char*, size_t) override {
        return Open(false, name);
    }
    // The string behind the result is freed here, through userData, because IncludeResult itself
    // holds just a pointer to the characters. A null result is accepted, and must be tested before
    // userData is read.
    void releaseInclude(IncludeResult* result) override {
        if (result)
            delete static_cast<std::string*>(result->userData);
        delete result;
    }

private:
    // Reads the file into a heap string whose address stays fixed, so the data pointer given to
    // glslang remains valid until releaseInclude. On failure the unique_ptr still owns the string
    // and frees it, and the null return tells glslang that the include was not found.
    IncludeResult* Open(bool local, const char* name) {
        auto text = std::make_unique<std::string>();
        if (!source_ || !source_->Open(local, name, text.get()))
            return nullptr;
        const std::string* kept = text.release();
        return new IncludeResult(name, kept->data(), kept->size(), const_cast<std::string*>(kept));
    }
    IncludeSource* source_;
};

// glslang reports "ERROR: file:line: text"; D3DX reads "file(line): error: text".
std::string Messages(const char* log) {
    std::string out;
    // For example "ERROR: a.fx:12: bad token" becomes "a.fx(12): error: bad token". The two
    // spellings differ only in layout, so the file, line and text are carried over as they are.
    static const std::regex line(R"(^(ERROR|WARNING): ([^:]*):(\d+): (.*)$)");
    std::string text = log ? log : "";
    size_t start = 0;
    // Walks the log line by line. A last line without a newline ends at the text's size, and start
    // then moves one past it, which ends the loop.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string one = text.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        if (std::regex_match(one, m, line)) {
            // Warnings match the pattern but add nothing, so the caller's error text holds no
            // warnings in glslang's form.
            if (m[1] == "ERROR")
                out += m[2].str() + "(" + m[3].str() + "): error: " + m[4].str() + "\n";
        } else if (!one.empty() && one.find("compilation terminated") == std::string::npos &&
                   one.find("errors generated") == std::string::npos &&
                   one.find("compilation errors.") == std::string::npos) {
            // Lines of another shape are kept as they are, since they may carry the sole
            // explanation of a failure; the closing summaries filtered above say nothing new.
            out += one + "\n";
        }
    }
    return out;
}

// Usage name and index of a semantic ("TEXCOORD3" -> TEXCOORD, 3).
void SplitSemantic(std::string semantic, std::string* usage, unsigned* index) {
    for (char& c : semantic)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // System-value names fold into the Direct3D 9 ones: "SV_Target1" loses its prefix, splits into
    // TARGET and 1, and ends as COLOR 1. The comparison works because the name was put in upper
    // case first.
    if (semantic.rfind("SV_", 0) == 0)
        semantic = semantic.substr(3);
    // Scans back over trailing digits only. Without any, digits stays at the full length and the
    // index is 0, so "COLOR" and "COLOR0" name the same thing.
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
        --digits;
    *usage = semantic.substr(0, digits);
    *index =
        digits < semantic.size() ? static_cast<unsigned>(std::stoul(semantic.substr(digits))) : 0;
    if (*usage == "TARGET")
        *usage = "COLOR";
}

// The back end's attribute locations (GLPipeline.h), -1 where it feeds none.
int AttributeLocation(const std::string& usage, unsigned index) {
    // These numbers are a contract with the vertex set-up: changing one here without the other
    // feeds a shader the wrong attribute. Both POSITION and POSITIONT land on 0.
    if ((usage == "POSITION" || usage == "POSITIONT") && index == 0)
        return 0;
    if (usage == "NORMAL" && index == 0)
        return 1;
    if (usage == "COLOR" && index < 2)
        return 2 + static_cast<int>(index);
    if (usage == "PSIZE" && index == 0)
        return 4;
    // Eight coordinate sets take locations 5 to 12, which is why TANGENT begins at 13.
    if (usage == "TEXCOORD" && index < 8)
        return 5 + static_cast<int>(index);
    if (usage == "TANGENT" && index == 0)
        return 13;
    if (usage == "BINORMAL" && index == 0)
        return 14;
    // A semantic with no place in the table, such as BLENDWEIGHT, or an index past the range, such
    // as TEXCOORD8, ends here.
    return -1;
}

// Maps MojoShader's numeric usage through a name, so both translators share one location table.
// The names must stay in the order of MojoShader's usage enumeration. Usage 5 with index 2 is
// TEXCOORD2, which gives location 7.
int MojoLocation(int usage, int index) {
    static const char* kNames[] = {"POSITION",   "BLENDWEIGHT", "BLENDINDICES", "NORMAL",
                                   "PSIZE",      "TEXCOORD",    "TANGENT",      "BINORMAL",
                                   "TESSFACTOR", "POSITIONT",   "COLOR",        "FOG"};
    if (usage < 0 || usage >= static_cast<int>(std::size(kNames)))
        return -1;
    return AttributeLocation(kNames[usage], static_cast<unsigned>(index));
}

// Builds the GLSL spelling of a scalar or vector: a signed base with size 3 gives "ivec3", and
// size 1 gives the plain scalar name. A base that is neither signed nor unsigned 32-bit integer is
// spelled as float.
std::string GlslType(spvc_basetype base, unsigned size) {
    const char* prefix = base == SPVC_BASETYPE_INT32    ? "i"
                         : base == SPVC_BASETYPE_UINT32 ? "u"
                                                        : "";
    if (size == 1)
        return base == SPVC_BASETYPE_INT32    ? "int"
               : base == SPVC_BASETYPE_UINT32 ? "uint"
                                              : "float";
    return std::string(prefix) + "vec" + std::to_string(size);
}

// Indexed by component count, 0 to 4. Four components need no swizzle, and interfaceVar admits
// just sizes 1 to 4, which keeps Wrap's lookup within the table.
const char* kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};

// Missing components are filled from (0, 0, 0, 1), so a two-component value uv travels as vec4(uv,
// 0.0, 1.0). A pixel shader that reads more components than the vertex shader wrote therefore gets
// defined values.
std::string PadToVec4(const std::string& expr, unsigned size) {
    switch (size) {
    case 1:
        return "vec4(" + expr + ", 0.0, 0.0, 1.0)";
    case 2:
        return "vec4(" + expr + ", 0.0, 1.0)";
    case 3:
        return "vec4(" + expr + ", 1.0)";
    default:
        return "vec4(" + expr + ")";
    }
}

// Pairs the variable the translated code uses (local, with its own type and size) with the vec4
// that crosses between the stages (shared). Wrap writes the copies between the two.
struct Varying {
    std::string local, shared, type;
    unsigned size;
};

// User clip planes of shader draws are in clip space, as Direct3D takes them:
// each distance is measured from the position the shader wrote, before the
// pixel-centre offset. Planes the device leaves disabled are not read by GL.
std::string ClipPlaneDeclaration() {
    // Wrap and FromMojo both declare the planes through this, so the uniform has one name and size
    // whichever translator made the shader.
    return "uniform vec4 dx_ClipPlanes[6];\n";
}
// The text reads gl_Position, so it belongs after dx_main() and ahead of the line that adds
// dx_PixelOffset. Both callers put it there.
std::string ClipDistances() {
    std::string text;
    for (int i = 0; i < 6; ++i) // constant indices: GLSL sizes gl_ClipDistance from them
        text += "    gl_ClipDistance[" + std::to_string(i) + "] = dot(gl_Position, dx_ClipPlanes[" +
                std::to_string(i) + "]);\n";
    return text;
}

// Turns the translated main into dx_main and wraps it: varyings travel as vec4
// named by semantic, positions get Direct3D's pixel-centre offset.
std::string Wrap(std::string glsl, Stage stage, const std::vector<Varying>& varyings) {
    // The exact spelling matters, because the entry function is found by plain text search.
    // Without a match the text is returned untouched, with no wrapper and no renamed varyings.
    const size_t at = glsl.find("void main()");
    if (at == std::string::npos)
        return glsl;
    // 11 is the length of "void main()". The old entry becomes an ordinary function, so the new
    // main can run code before and after it.
    glsl.replace(at, 11, "void dx_main()");
    std::string declarations, before, after;
    for (const Varying& v : varyings) {
        const std::string direction = stage == Stage::Vertex ? "out " : "in ";
        // With a size of 2, "out vec2 s_TEXCOORD0;" loses its "out" and becomes a plain global
        // that dx_main still writes. The new main then stores vec4(s_TEXCOORD0, 0.0, 1.0) into
        // v_TEXCOORD0. The pixel side does the reverse and reads v_TEXCOORD0.xy into its own
        // global before dx_main. As both sides declare a vec4, the stages may use different widths
        // for one semantic and still link.
        const std::string original = direction + v.type + " " + v.local + ";";
        const size_t declared = glsl.find(original);
        if (declared != std::string::npos)
            glsl.replace(declared, original.size(), v.type + " " + v.local + ";");
        declarations += direction + "vec4 " + v.shared + ";\n";
        if (stage == Stage::Vertex)
            after += "    " + v.shared + " = " + PadToVec4(v.local, v.size) + ";\n";
        else
            before +=
                "    " + v.local + " = " + v.type + "(" + v.shared + kSwizzles[v.size] + ");\n";
    }
    if (stage == Stage::Vertex) {
        declarations += "uniform vec2 dx_PixelOffset;\n" + ClipPlaneDeclaration();
        // The offset is multiplied by w because the perspective divide comes later. With w = 4 an
        // offset of 0.01 is added as 0.04 and is 0.01 again after the divide, the same shift at
        // any depth.
        after += ClipDistances() + "    gl_Position.xy += dx_PixelOffset * gl_Position.w;\n";
    }
    // Declarations go after the #version line and its extensions.
    size_t insert = 0;
    // insert ends up just past the leading run of lines that start with '#', or at 0 when there is
    // none. GLSL wants #version first and extensions before other code, so declarations can't
    // simply go at the top.
    for (size_t line = 0; line < glsl.size();) {
        size_t end = glsl.find('\n', line);
        if (end == std::string::npos)
            break;
        if (glsl[line] != '#')
            break;
        insert = line = end + 1;
    }
    glsl.insert(insert, declarations);
    // The wrapper is appended last because GLSL needs dx_main and the variables declared before
    // they are used. Inputs are filled in before the call, and outputs are read after it.
    glsl += "\nvoid main()\n{\n" + before + "    dx_main();\n" + after + "}\n";
    return glsl;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Rewrites of HLSL that glslang's DX9 mode needs: POSITION/VPOS outputs and
// DEPTH are only built-ins under their SV_ names.
std::string RewriteSemantics(const std::string& source) {
    // The word boundary keeps POSITION1 and POSITIONT as they are, while POSITION, POSITION0 and
    // VPOS change. Inputs are rewritten as well; SplitSemantic takes the SV_ off again, so a
    // vertex input still resolves to POSITION.
    static const std::regex position(R"(:(\s*)(POSITION0?|VPOS)\b)", std::regex::icase);
    static const std::regex depth(R"(:(\s*)(DEPTH0?)\b)", std::regex::icase);
    // $1 puts back the white space after the colon, including a line break, so the line numbers in
    // glslang's messages still fit the caller's source.
    std::string s = std::regex_replace(source, position, ":$1SV_Position");
    return std::regex_replace(s, depth, ":$1SV_Depth");
}

// Explicit `: register(cN)` / `: register(sN)` bindings of globals.
std::map<std::string, uint32_t> ExplicitRegisters(const std::string& source, char kind) {
    // Works on the source text, matching a name, an optional array size, an optional semantic and
    // then the register. For "float4x4 World : WORLD : register(c4);" and kind 'c' it records
    // World as 4. kind must be lower case, since the letter found is lowered before comparing. If
    // a name occurs twice, the later binding wins.
    std::map<std::string, uint32_t> found;
    static const std::regex binding(
        R"(\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?::\s*[A-Za-z_]\w*\s*)?:\s*register\s*\(\s*([cCsS])(\d+)\s*\))");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), binding);
         it != std::sregex_iterator(); ++it) {
        if (std::tolower(static_cast<unsigned char>((*it)[2].str()[0])) == kind)
            found[(*it)[1].str()] = static_cast<uint32_t>(std::stoul((*it)[3].str()));
    }
    return found;
}

// Owns the SPIRV-Cross context for one translation. Parsed code, compiler, resource lists and
// returned strings belong to the context and go with it, so whatever must outlast it has to be
// copied into the Translation.
class SpvcContext {
public:
    SpvcContext() { spvc_context_create(&context_); }
    ~SpvcContext() { spvc_context_destroy(context_); }
    spvc_context get() const { return context_; }

private:
    spvc_context context_ = nullptr;
};

// The pointers returned refer to a list owned by the context and are good for as long as it lives.
std::vector<const spvc_reflected_resource*> Resources(spvc_resources resources,
                                                      spvc_resource_type type) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, type, &list, &count);
    std::vector<const spvc_reflected_resource*> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(&list[i]);
    return out;
}

// Turns one stage's SPIR-V into wrapped GLSL and fills the constant, register and sampler tables
// of out. The HLSL source is needed as well, because explicit registers are read from its text. On
// false, out may already be partly filled and errors says why. registerLimit is the number of
// constant registers that may be handed out.
bool SpirvToGlsl(const std::vector<unsigned>& spirv, Stage stage, const std::string& source,
                 uint32_t registerLimit, Translation* out, std::string* errors) {
    SpvcContext context;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    // Taking ownership passes the parsed code to the compiler, so ir isn't used again after this.
    if (spvc_context_parse_spirv(context.get(), spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context.get(), SPVC_BACKEND_GLSL, ir,
                                     SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) != SPVC_SUCCESS) {
        *errors +=
            std::string("error: ") + spvc_context_get_last_error_string(context.get()) + "\n";
        return false;
    }
    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    const bool vertex = stage == Stage::Vertex;
    const char* prefix = vertex ? "vs" : "ps";

    // Globals: one block; registers go to the constants the stage uses, in
    // declaration order after those bound explicitly.
    const auto explicitC = ExplicitRegisters(source, 'c');
    for (const spvc_reflected_resource* block :
         Resources(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
        // The stage prefix keeps the two blocks apart when a vertex and a pixel shader are linked
        // into one GL program, where uniform blocks of the same name would have to match in
        // layout. blockName hands the name to the caller.
        const std::string blockName = std::string(prefix) + "_Globals";
        spvc_compiler_set_name(compiler, block->base_type_id, blockName.c_str());
        spvc_compiler_set_name(compiler, block->id, (std::string(prefix) + "_globals").c_str());
        // The numbers removed here were given out automatically for Vulkan. Without them the GLSL
        // fixes no binding point, and the block is found by name.
        spvc_compiler_unset_decoration(compiler, block->id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(compiler, block->id, SpvDecorationDescriptorSet);
        out->blockName = blockName;
        spvc_type type = spvc_compiler_get_type_handle(compiler, block->base_type_id);
        size_t size = 0;
        spvc_compiler_get_declared_struct_size(compiler, type, &size);
        out->blockSize = static_cast<uint32_t>(size);
        const spvc_buffer_range* ranges = nullptr;
        size_t rangeCount = 0;
        // Yields just the members the code really reads. The others get no register and no entry
        // in the constant table, although they still occupy bytes within blockSize.
        spvc_compiler_get_active_buffer_ranges(compiler, block->id, &ranges, &rangeCount);
        std::vector<bool> used(spvc_type_get_num_member_types(type), false);
        for (size_t i = 0; i < rangeCount; ++i)
            if (ranges[i].index < used.size())
                used[ranges[i].index] = true;
        // Working record for one used constant. offset and the strides are bytes in the uniform
        // block; vectors is the number of registers one array element takes, and components is how
        // many values of each register are used.
        struct Member {
            unsigned index;
            ConstantInfo info;
            uint32_t offset, arrayStride, matrixStride, vectors, components;
        };
        std::vector<Member> members;
        for (unsigned i = 0; i < used.size(); ++i) {
            if (!used[i])
                continue;
            Member m{};
            m.index = i;
            spvc_type member =
                spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, i));
            m.info.name = spvc_compiler_get_member_name(compiler, block->base_type_id, i);
            if (const char* semantic = spvc_compiler_get_member_decoration_string(
                    compiler, block->base_type_id, i, SpvDecorationUserSemantic))
                m.info.semantic = semantic;
            spvc_compiler_type_struct_member_offset(compiler, type, i, &m.offset);
            const spvc_basetype base = spvc_type_get_basetype(member);
            // glslang stores an HLSL bool in a uniform block as a 32-bit uint, so an unsigned
            // member is reported as Bool.
            m.info.type = base == SPVC_BASETYPE_INT32     ? ConstantInfo::Int
                          : base == SPVC_BASETYPE_UINT32  ? ConstantInfo::Bool
                          : base == SPVC_BASETYPE_BOOLEAN ? ConstantInfo::Bool
                                                          : ConstantInfo::Float;
            const unsigned vecsize = spvc_type_get_vector_size(member);
            const unsigned columns = spvc_type_get_columns(member);
            // Starts at 1 so that a constant that is not an array counts as one element; the size
            // of each array dimension is multiplied in.
            m.info.elements = 1;
            for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(member); ++d)
                m.info.elements *= std::max<unsigned>(1, spvc_type_get_array_dimension(member, d));
            if (spvc_type_get_num_array_dimensions(member))
                spvc_compiler_type_struct_member_array_stride(compiler, type, i, &m.arrayStride);
            if (columns > 1) {
                spvc_compiler_type_struct_member_matrix_stride(compiler, type, i, &m.matrixStride);
                // glslang keeps HLSL's RxC as R SPIR-V columns of C; RowMajor
                // there is Direct3D's default column_major register layout.
                const bool rowMajor = spvc_compiler_has_member_decoration(
                    compiler, block->base_type_id, i, SpvDecorationRowMajor);
                // For a float4x3 SPIR-V has 4 columns of 3, reported as 4 rows and 3 columns. With
                // the RowMajor decoration it fills 3 registers of 4 components, one for each HLSL
                // column; otherwise it fills 4 registers of 3.
                m.info.rows = columns, m.info.columns = vecsize;
                m.info.klass = rowMajor ? ConstantInfo::MatrixColumns : ConstantInfo::MatrixRows;
                m.vectors = rowMajor ? vecsize : columns;
                m.components = rowMajor ? columns : vecsize;
            } else {
                m.info.columns = vecsize;
                m.info.klass = vecsize > 1 ? ConstantInfo::Vector : ConstantInfo::Scalar;
                m.vectors = 1, m.components = vecsize;
            }
            // A constant that is not an array has no stride from the compiler. Registers are 16
            // bytes wide, so one element spans vectors times 16, and neighbouring vectors lie 16
            // bytes apart.
            if (!m.arrayStride)
                m.arrayStride = m.vectors * 16;
            if (!m.matrixStride)
                m.matrixStride = 16;
            m.info.regCount = m.vectors * m.info.elements;
            members.push_back(m);
        }
        // One flag for each register. fits tests a whole run, limit included, and place marks the
        // run, so constants placed through the pair never overlap.
        std::vector<bool> taken(registerLimit, false);
        auto fits = [&](uint32_t reg, uint32_t count) {
            if (reg + count > registerLimit)
                return false;
            for (uint32_t r = reg; r < reg + count; ++r)
                if (taken[r])
                    return false;
            return true;
        };
        auto place = [&](Member& m, uint32_t reg) {
            m.info.reg = reg;
            for (uint32_t r = reg; r < reg + m.info.regCount; ++r)
                taken[r] = true;
        };
        // Explicit bindings go first, so that an automatic one can't take their registers. One
        // that runs past the limit or meets a taken register is placed automatically instead. The
        // pointers stay valid because members no longer grows after this point.
        std::vector<Member*> pending;
        for (Member& m : members) {
            auto it = explicitC.find(m.info.name);
            if (it != explicitC.end() && fits(it->second, m.info.regCount))
                place(m, it->second);
            else
                pending.push_back(&m);
        }
        for (Member* m : pending) {
            // First fit from register 0, so gaps left by explicit bindings are used. If c2 is
            // taken, a constant of four registers fails at 0, 1 and 2 and lands on c3 to c6.
            // Reaching the limit means that no free run is long enough.
            uint32_t reg = 0;
            while (reg < registerLimit && !fits(reg, m->info.regCount))
                ++reg;
            if (reg >= registerLimit) {
                *errors += "error: too many constants for the " + std::string(prefix) +
                           " registers (" + std::to_string(registerLimit) + ")\n";
                return false;
            }
            place(*m, reg);
        }
        // Goes through members, not pending, so the table keeps declaration order whatever
        // registers were chosen.
        for (const Member& m : members) {
            out->constants.push_back(m.info);
            RegisterCopy::Kind kind = m.info.type == ConstantInfo::Int    ? RegisterCopy::Int
                                      : m.info.type == ConstantInfo::Bool ? RegisterCopy::Bool
                                                                          : RegisterCopy::Float;
            // One copy for each array element, since the block's array stride need not equal the
            // registers' spacing. For two 4x4 matrices at c10, block offset 64 and stride 64, the
            // copies are c10 to offset 64 and c14 to offset 128, four registers each.
            for (uint32_t e = 0; e < m.info.elements; ++e) {
                RegisterCopy copy;
                copy.kind = kind;
                copy.block = true;
                copy.offset = m.offset + e * m.arrayStride;
                copy.stride = m.matrixStride;
                copy.components = m.components;
                copy.reg = m.info.reg + e * m.vectors;
                copy.count = m.vectors;
                out->registers.push_back(copy);
            }
        }
        break; // glslang makes one global block
    }

    // Samplers: explicit sN bindings, else in order of declaration.
    const auto explicitS = ExplicitRegisters(source, 's');
    uint32_t nextSampler = 0;
    // Sixteen sampler registers are available. Explicit ones are marked in a pass of their own
    // before any is handed out, so a sampler declared earlier without a register can't take one
    // that a later sampler names.
    std::vector<bool> samplerTaken(16, false);
    auto samplers = Resources(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE);
    for (const spvc_reflected_resource* s : samplers) {
        auto it = explicitS.find(s->name);
        if (it != explicitS.end() && it->second < 16)
            samplerTaken[it->second] = true;
    }
    for (const spvc_reflected_resource* s : samplers) {
        spvc_compiler_unset_decoration(compiler, s->id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(compiler, s->id, SpvDecorationDescriptorSet);
        SamplerSlot slot;
        slot.name = s->name;
        auto it = explicitS.find(s->name);
        if (it != explicitS.end() && it->second < 16) {
            slot.reg = it->second;
        } else {
            // nextSampler only moves forward. With s0 bound explicitly, the first two unbound
            // samplers get s1 and s2. An explicit register of 16 or above is ignored, and that
            // sampler is numbered here too.
            while (nextSampler < 16 && samplerTaken[nextSampler])
                ++nextSampler;
            if (nextSampler >= 16) {
                *errors += "error: too many samplers\n";
                return false;
            }
            slot.reg = nextSampler;
            samplerTaken[nextSampler] = true;
        }
        spvc_type image = spvc_compiler_get_type_handle(compiler, s->type_id);
        // Samplers also appear in the constant table, after the uniforms, so a caller can look one
        // up by name like any other constant.
        ConstantInfo info;
        info.name = slot.name;
        info.klass = ConstantInfo::Object;
        info.sampler = true;
        const SpvDim dim = spvc_type_get_image_dimension(image);
        // Cube and volume images are told apart by their dimension; anything else counts as a 2D
        // sampler.
        info.type = dim == SpvDimCube ? ConstantInfo::SamplerCube
                    : dim == SpvDim3D ? ConstantInfo::Sampler3D
                                      : ConstantInfo::Sampler2D;
        info.reg = slot.reg;
        out->constants.push_back(info);
        out->samplers.push_back(slot);
    }

    // Stage interface, renamed by semantic.
    std::vector<Varying> varyings;
    auto semanticOf = [&](const spvc_reflected_resource* r) {
        const char* s =
            spvc_compiler_get_decoration_string(compiler, r->id, SpvDecorationUserSemantic);
        return std::string(s ? s : "");
    };
    // Names one interface variable by its role. Vertex inputs take the set-up's locations, pixel
    // outputs become out_COLORn at location n, and what passes between the stages is queued for
    // Wrap.
    auto interfaceVar = [&](const spvc_reflected_resource* r, bool input) {
        std::string usage;
        unsigned index = 0;
        SplitSemantic(semanticOf(r), &usage, &index);
        const std::string semantic = usage + std::to_string(index);
        spvc_type type = spvc_compiler_get_type_handle(compiler, r->type_id);
        const unsigned size = spvc_type_get_vector_size(type);
        if (vertex && input) {
            spvc_compiler_set_name(compiler, r->id, ("a_" + semantic).c_str());
            const int location = AttributeLocation(usage, index);
            // Without a place in the table, the automatic location has to go as well; left in, it
            // could coincide with one the set-up uses for another attribute.
            if (location >= 0)
                spvc_compiler_set_decoration(compiler, r->id, SpvDecorationLocation,
                                             static_cast<unsigned>(location));
            else
                spvc_compiler_unset_decoration(compiler, r->id, SpvDecorationLocation);
        } else if (!vertex && !input) {
            spvc_compiler_set_name(compiler, r->id, ("out_COLOR" + std::to_string(index)).c_str());
            spvc_compiler_set_decoration(compiler, r->id, SpvDecorationLocation, index);
        } else {
            spvc_compiler_set_name(compiler, r->id, ("s_" + semantic).c_str());
            // The location must be removed before compiling. Otherwise the declaration starts with
            // a layout qualifier, which would remain in front of the plain global that Wrap makes
            // of it. The stages are matched by name instead.
            spvc_compiler_unset_decoration(compiler, r->id, SpvDecorationLocation);
            // Matrices and arrays don't fit a single vec4, so they get no wrapper entry and stay
            // declared under their s_ name.
            if (size >= 1 && size <= 4 && spvc_type_get_columns(type) == 1 &&
                !spvc_type_get_num_array_dimensions(type))
                varyings.push_back({"s_" + semantic, "v_" + semantic,
                                    GlslType(spvc_type_get_basetype(type), size), size});
        }
    };
    // Direct3D 9's compiler refuses inputs and outputs of semantics it does not know.
    auto known = [&](const spvc_reflected_resource* r) {
        std::string usage;
        unsigned index = 0;
        const std::string semantic = semanticOf(r);
        SplitSemantic(semantic, &usage, &index);
        static const char* kKnown[] = {
            "",      "POSITION", "POSITIONT", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",
            "PSIZE", "TEXCOORD", "TANGENT",   "BINORMAL",    "TESSFACTOR",   "COLOR",
            "FOG",   "DEPTH",    "VPOS",      "VFACE"};
        for (const char* name : kKnown)
            if (usage == name)
                return true;
        *errors += "error: invalid semantic '" + semantic + "'\n";
        return false;
    };
    bool semanticsKnown = true;
    // known(r) stands on the left of && so that it runs even after an earlier failure, and the
    // caller is told of each bad semantic at once.
    for (const spvc_reflected_resource* r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT))
        semanticsKnown = known(r) && semanticsKnown;
    for (const spvc_reflected_resource* r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT))
        semanticsKnown = known(r) && semanticsKnown;
    if (!semanticsKnown)
        return false;
    // Renaming waits until the semantics have passed the check above, because interfaceVar relies
    // on the usage names being sensible.
    for (const spvc_reflected_resource* r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT))
        interfaceVar(r, true);
    for (const spvc_reflected_resource* r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT))
        interfaceVar(r, false);

    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    // Desktop GLSL without Vulkan semantics, so the output has no descriptor sets and can be given
    // to OpenGL.
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);
    const char* glsl = nullptr;
    // The text is produced from the compiler's present state, so the names and decorations set
    // above take effect only because they come before this call.
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl) {
        *errors +=
            std::string("error: ") + spvc_context_get_last_error_string(context.get()) + "\n";
        return false;
    }
    // Wrap takes its text as a std::string, which copies it out of the context's memory before the
    // context is destroyed on return.
    out->glsl = Wrap(glsl, stage, varyings);
    return true;
}

// MojoShader's GLSL 1.20 made into GLSL 4.50 core with the shared convention.
std::string FromMojo(const MOJOSHADER_parseData& p, Stage stage) {
    // MojoShader's text becomes one part of a larger source with its own header. Its #version line
    // must go, since the header supplies one and GLSL allows it only at the start.
    std::string text = p.output ? std::string(p.output, static_cast<size_t>(p.output_len)) : "";
    const size_t version = text.find("#version 120");
    if (version != std::string::npos)
        text.erase(version, 12);
    // Attributes at the vertex set-up's locations.
    for (int i = 0; i < p.attribute_count && stage == Stage::Vertex; ++i) {
        const MOJOSHADER_attribute& a = p.attributes[i];
        // The exact declaration is replaced where it occurs; an attribute not declared that way is
        // skipped. One without a location still changes from "attribute" to "in", because the old
        // keyword doesn't exist in the core profile.
        const std::string from = std::string("attribute vec4 ") + a.name + ";";
        const size_t at = text.find(from);
        if (at == std::string::npos)
            continue;
        const int location = MojoLocation(a.usage, a.index);
        const std::string to =
            (location >= 0 ? "layout(location = " + std::to_string(location) + ") in vec4 "
                           : std::string("in vec4 ")) +
            a.name + ";";
        text.replace(at, from.size(), to);
    }
    // The old built-in varyings and outputs are gone from core GLSL. They take the same v_ and
    // out_COLOR names that the HLSL path uses, so shaders from either translator can be linked
    // with each other.
    static const std::regex texCoord(R"(gl_TexCoord\[(\d)\])");
    text = std::regex_replace(text, texCoord, "v_TEXCOORD$1");
    static const std::regex fragData(R"(gl_FragData\[(\d)\])");
    text = std::regex_replace(text, fragData, "out_COLOR$1");
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        // The search resumes after the inserted text, so a replacement that contained its own
        // pattern couldn't loop for ever.
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replaceAll("gl_FrontColor", "v_COLOR0");
    replaceAll("gl_FrontSecondaryColor", "v_COLOR1");
    replaceAll("gl_SecondaryColor", "v_COLOR1");
    replaceAll("gl_Color", "v_COLOR0");
    replaceAll("gl_FogFragCoord", "v_FOG0.x");
    replaceAll("gl_FragColor", "out_COLOR0");
    // Globals may only start with constants in 4.50: inputs copied in main.
    std::string copies;
    // Must follow the renaming above, as it looks for v_ names. "vec4 t = v_TEXCOORD0;" is split:
    // the global stays as "vec4 t;" and "t = v_TEXCOORD0;" goes into main.
    static const std::regex initialised(R"(^(vec4 \w+) = (v_\w+);$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), initialised);
         it != std::sregex_iterator(); ++it) {
        // Skips the five characters of "vec4 " to leave the bare variable name.
        std::string name = (*it)[1].str().substr(5);
        copies += "    " + name + " = " + (*it)[2].str() + ";\n";
    }
    // Comes after the copies were collected, because it removes the initialisers they were read
    // from.
    text = std::regex_replace(text, initialised, "$1;");
    // The texture functions named by type and stage don't exist in core GLSL, so macros map them
    // to the overloaded ones and the shader's body needs no change.
    std::string header =
        "#version 450 core\n"
        "#define texture2D texture\n#define texture2DProj textureProj\n"
        "#define texture2DLod textureLod\n#define texture2DProjLod textureProjLod\n"
        "#define textureCube texture\n#define textureCubeLod textureLod\n"
        "#define texture3D texture\n";
    const char* direction = stage == Stage::Vertex ? "out" : "in";
    // Both stages declare the same fixed set, so a vertex and a pixel shader agree on the
    // interface whichever varyings each one uses.
    for (int i = 0; i < 8; ++i)
        header += std::string(direction) + " vec4 v_TEXCOORD" + std::to_string(i) + ";\n";
    header += std::string(direction) + " vec4 v_COLOR0;\n" + direction + " vec4 v_COLOR1;\n" +
              direction + " vec4 v_FOG0;\n";
    if (stage == Stage::Pixel)
        for (int i = 0; i < 4; ++i)
            header += "layout(location = " + std::to_string(i) + ") out vec4 out_COLOR" +
                      std::to_string(i) + ";\n";
    else
        header += "uniform vec2 dx_PixelOffset;\n" + ClipPlaneDeclaration();
    const size_t main = text.find("void main()");
    if (main != std::string::npos)
        text.replace(main, 11, "void dx_main()");
    // Every varying is declared whether the shader writes it or not: those it
    // leaves alone read as 0 (an unwritten specular colour adds nothing)
    // rather than as whatever the rasteriser makes of an unset output.
    std::string unwritten;
    if (stage == Stage::Vertex) {
        for (int i = 0; i < 8; ++i)
            unwritten += "    v_TEXCOORD" + std::to_string(i) + " = vec4(0.0);\n";
        unwritten += "    v_COLOR0 = vec4(0.0);\n    v_COLOR1 = vec4(0.0);\n"
                     "    v_FOG0 = vec4(0.0);\n";
    }
    // The order counts: zeroes first, so that they can't erase what the shader writes; then the
    // copied inputs, which dx_main reads; then dx_main itself, and after it the clip distances and
    // the offset, which need its final position.
    text = header + text + "\nvoid main()\n{\n" + unwritten + copies + "    dx_main();\n";
    if (stage == Stage::Vertex)
        text += ClipDistances() + "    gl_Position.xy += dx_PixelOffset * gl_Position.w;\n";
    return text + "}\n";
}

// ---- Serialisation inside the tokens
constexpr DWORD kTag = 0x4C47584Fu; // "OXGL"

// Remembers failures too: the errors text is kept so that repeating a bad translation gives the
// same messages without running the translator again.
struct CacheEntry {
    bool ok = false;
    Translation translation;
    std::string errors;
};

std::mutex g_cacheMutex;
// Callers hold g_cacheMutex while they use the reference. The map is created on first use, so it
// exists even if another static initialiser translates a shader.
std::map<std::string, CacheEntry>& Cache() {
    static std::map<std::string, CacheEntry> cache;
    return cache;
}

} // namespace

// Counts runs of a translator, failed ones included. Results from either cache, tokens that Decode
// can unpack and Preprocess leave it unchanged.
size_t TranslationCount() {
    return g_translations.load();
}

// Empties the memory only. What was stored on disk remains, so the next TranslateHlsl of the same
// source may still find it there.
void ForgetTranslations() {
    std::lock_guard lock(g_cacheMutex);
    Cache().clear();
}

// Accepts either case and leaves the outputs untouched on failure. "vs_2_0" gives 0xFFFE0200 and
// "ps_1_4" gives 0xFFFF0104, the token that starts Direct3D bytecode.
bool ParseProfile(const std::string& profileName, Stage* stage, DWORD* version) {
    static const std::regex form(R"(^(vs|ps)_([123])_(0|1|2|3|4|sw)$)");
    std::smatch m;
    const std::string profile = Lower(profileName);
    if (!std::regex_match(profile, m, form))
        return false;
    const bool vertex = m[1] == "vs";
    const unsigned major = static_cast<unsigned>(std::stoul(m[2].str()));
    // A software profile counts as minor 0, so "vs_2_sw" equals "vs_2_0". "vs_1_sw" becomes 1.0,
    // which the check below refuses.
    const unsigned minor = m[3] == "sw" ? 0 : static_cast<unsigned>(std::stoul(m[3].str()));
    const bool valid = vertex
                           ? (major == 1 && minor == 1) || (major >= 2 && minor == 0)
                           : (major == 1 && minor >= 1 && minor <= 4) || (major >= 2 && minor == 0);
    if (!valid)
        return false;
    *stage = vertex ? Stage::Vertex : Stage::Pixel;
    *version = (vertex ? 0xFFFE0000u : 0xFFFF0000u) | (major << 8) | minor;
    return true;
}

bool Preprocess(const std::string& text, const std::string& fileName,
                const std::vector<Define>& defines, IncludeSource* includes, std::string* out,
                std::string* errors) {
    // glslang builds its whole table of built-in functions before it preprocesses
    // anything: a tenth of a second at each start, which the cache saves.
    const std::string key = PreprocessCacheKey(text, fileName, defines);
    if (!key.empty() && LoadCachedText(key, out))
        return true;
    InitializeGlslang();
    glslang::TShader shader(EShLangVertex);
    // glslang keeps pointers to the text, length, name and preamble rather than copies, so these
    // locals must live until preprocess has returned.
    const char* source = text.c_str();
    const int length = static_cast<int>(text.size());
    const char* name = fileName.c_str();
    shader.setStringsWithLengthsAndNames(&source, &length, &name, 1);
    SetUpHlsl(shader, EShLangVertex);
    std::string preamble;
    // A define without a value becomes 1, so an entry FOO with an empty value can be tested with
    // "#if FOO".
    for (const Define& d : defines)
        preamble += "#define " + d.name + " " + (d.value.empty() ? "1" : d.value) + "\n";
    shader.setPreamble(preamble.c_str());
    Includer includer(includes);
    std::string result;
    if (!shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages, &result,
                           includer)) {
        *errors += Messages(shader.getInfoLog());
        if (errors->empty())
            *errors = fileName + ": error: preprocessing failed\n";
        return false;
    }
    // Only a successful result is stored, so a failing source is preprocessed again and reports
    // its messages each time.
    if (!key.empty())
        StoreCachedText(key, result);
    *out = result;
    return true;
}

bool TranslateHlsl(const std::string& source, const std::string& fileName, const std::string& entry,
                   const std::string& profile, Translation* out, std::string* errors) {
    Stage stage;
    DWORD version;
    if (!ParseProfile(profile, &stage, &version)) {
        *errors += fileName + ": error: unknown profile '" + profile + "'\n";
        return false;
    }
    // The file name belongs to the key because the messages contain it. The profile is lowered so
    // that "VS_2_0" and "vs_2_0" share an entry, and the leading word keeps HLSL apart from
    // bytecode in the shared map.
    const std::string key =
        "hlsl\n" + fileName + "\n" + entry + "\n" + Lower(profile) + "\n" + source;
    {
        // The lock ends with this block, so other threads can use the map during a slow
        // translation. Two threads may then translate the same source at once; the later store
        // replaces the earlier one.
        std::lock_guard lock(g_cacheMutex);
        auto it = Cache().find(key);
        if (it != Cache().end()) {
            *out = it->second.translation;
            *errors += it->second.errors;
            return it->second.ok;
        }
    }
    // A disk hit is copied into the memory map, so the file is read once per process unless the
    // map is cleared. Only successes are stored on disk, so ok can be set without asking.
    if (CacheEntry kept; LoadCachedTranslation(key, &kept.translation)) {
        kept.ok = true;
        *out = kept.translation;
        std::lock_guard lock(g_cacheMutex);
        Cache()[key] = std::move(kept);
        return true;
    }
    ++g_translations;
    InitializeGlslang();
    CacheEntry entryResult;
    Translation& t = entryResult.translation;
    t.stage = stage;
    t.version = version;
    // The rewritten text goes to glslang, while SpirvToGlsl below gets the original source, in
    // which it looks for register bindings.
    const std::string rewritten = RewriteSemantics(source);
    const EShLanguage language = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
    auto shader = std::make_unique<glslang::TShader>(language);
    const char* text = rewritten.c_str();
    const int length = static_cast<int>(rewritten.size());
    const char* name = fileName.c_str();
    shader->setStringsWithLengthsAndNames(&text, &length, &name, 1);
    shader->setEntryPoint(entry.c_str());
    SetUpHlsl(*shader, language);
    shader->setPreamble(kPreamble);
    std::string messages;
    bool ok = shader->parse(GetDefaultResources(), 100, false, kMessages);
    if (!ok)
        messages += Messages(shader->getInfoLog());
    // Declared after the shader so that it is destroyed first; glslang requires a linked program
    // to go before the shaders it refers to.
    glslang::TProgram program;
    if (ok) {
        program.addShader(shader.get());
        // mapIO applies the automatic locations and bindings asked for in SetUpHlsl, so it has to
        // follow linking and come before the SPIR-V is generated.
        ok = program.link(kMessages) && program.mapIO();
        if (!ok)
            messages += Messages(program.getInfoLog());
    }
    if (ok) {
        std::vector<unsigned> spirv;
        glslang::SpvOptions options;
        options.disableOptimizer = true;
        glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &options);
        ok = SpirvToGlsl(spirv, stage, source, stage == Stage::Vertex ? 256 : 32, &t, &messages);
    }
    // SpirvToGlsl doesn't know the file name, so it is put in front of its message here.
    if (!ok && messages.rfind("error: invalid semantic", 0) == 0)
        messages = fileName + ": " + messages;
    // Replaces the whole log with one message that names the entry point the caller asked for.
    if (!ok && messages.find("Entry point not found") != std::string::npos)
        messages = fileName + ": error: entry point '" + entry + "' not found\n";
    if (!ok && messages.empty())
        messages = fileName + ": error: compilation failed\n";
    entryResult.ok = ok;
    entryResult.errors = messages;
    *errors += messages;
    *out = t;
    // A failure stays in memory only, so a later run of the program tries the translation afresh.
    if (ok)
        StoreCachedTranslation(key, t);
    std::lock_guard lock(g_cacheMutex);
    Cache()[key] = entryResult;
    return ok;
}

bool TranslateBytecode(const DWORD* tokens, size_t count, Translation* out, std::string* errors) {
    if (!tokens || count < 2) {
        *errors += "error: no shader tokens\n";
        return false;
    }
    // Tokens made by Encode already carry their GLSL, so neither the map nor MojoShader is needed.
    // Ordinary bytecode lacks the tag, makes Decode return false with out untouched, and goes on
    // below.
    if (Decode(tokens, count, out))
        return true;
    std::string key = "bytecode\n";
    // The key holds the raw token bytes, so only identical bytecode shares an entry.
    key.append(reinterpret_cast<const char*>(tokens), count * 4);
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = Cache().find(key);
        if (it != Cache().end()) {
            *out = it->second.translation;
            *errors += it->second.errors;
            return it->second.ok;
        }
    }
    ++g_translations;
    CacheEntry entry;
    const MOJOSHADER_parseData* p = MOJOSHADER_parse(
        MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const unsigned char*>(tokens),
        static_cast<unsigned>(count * 4), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    // p may be null, so it is tested before the error list is read; the first error is the one
    // reported.
    if (!p || p->error_count > 0) {
        entry.errors =
            std::string("error: ") +
            (p && p->errors && p->errors[0].error ? p->errors[0].error : "bad bytecode") + "\n";
    } else {
        Translation& t = entry.translation;
        t.stage = p->shader_type == MOJOSHADER_TYPE_VERTEX ? Stage::Vertex : Stage::Pixel;
        t.version = tokens[0];
        t.glsl = FromMojo(*p, t.stage);
        const std::string prefix = t.stage == Stage::Vertex ? "vs" : "ps";
        // Next free place in the uniform array of each kind: vec4, ivec4 and bool. Float uniforms
        // of 1, 3 and 1 registers get slots 0, 1 and 4, whatever their register numbers are, since
        // used registers are packed together.
        uint32_t slots[3] = {0, 0, 0};
        for (int i = 0; i < p->uniform_count; ++i) {
            const MOJOSHADER_uniform& u = p->uniforms[i];
            if (u.type < 0 || u.type > 2 || u.index < 0)
                continue;
            RegisterCopy copy;
            // Relies on RegisterCopy::Kind numbering float, int and bool as 0, 1 and 2, as
            // MojoShader does. The check above keeps other values from being cast or used as an
            // index into slots.
            copy.kind = static_cast<RegisterCopy::Kind>(u.type);
            copy.uniform = prefix + (u.type == 0   ? "_uniforms_vec4"
                                     : u.type == 1 ? "_uniforms_ivec4"
                                                   : "_uniforms_bool");
            copy.reg = static_cast<uint32_t>(u.index);
            // MojoShader gives 0 as the array count of a single register, which must still copy
            // and occupy one.
            copy.count = static_cast<uint32_t>(std::max(1, u.array_count));
            copy.slot = slots[u.type];
            slots[u.type] += copy.count;
            t.registers.push_back(copy);
        }
        for (int i = 0; i < p->sampler_count; ++i)
            t.samplers.push_back(
                {p->samplers[i].name, static_cast<uint32_t>(p->samplers[i].index)});
        entry.ok = true;
    }
    // The strings and arrays behind p end here, so the translation has to hold its own copies by
    // now.
    if (p)
        MOJOSHADER_freeParseData(p);
    *errors += entry.errors;
    *out = entry.translation;
    std::lock_guard lock(g_cacheMutex);
    Cache()[key] = entry;
    return entry.ok;
}

bool Assemble(const std::string& text, const std::string& fileName,
              const std::vector<Define>& defines, std::vector<DWORD>* tokens, std::string* errors) {
    // The list borrows pointers into defines, which stays alive and unchanged until
    // MOJOSHADER_assemble has returned.
    std::vector<MOJOSHADER_preprocessorDefine> list;
    for (const Define& d : defines)
        list.push_back({d.name.c_str(), d.value.c_str()});
    const MOJOSHADER_parseData* p =
        MOJOSHADER_assemble(fileName.c_str(), text.data(), static_cast<unsigned>(text.size()),
                            nullptr, 0, nullptr, 0, list.data(), static_cast<unsigned>(list.size()),
                            nullptr, nullptr, nullptr, nullptr, nullptr);
    // Eight bytes is the smallest useful result, a version token and an end token. The length must
    // also be a multiple of 4, because it is copied into whole DWORDs below.
    bool ok = p && p->error_count == 0 && p->output && p->output_len >= 8 && p->output_len % 4 == 0;
    if (!ok) {
        for (int i = 0; p && i < p->error_count; ++i) {
            const MOJOSHADER_error& e = p->errors[i];
            *errors += std::string(e.filename ? e.filename : fileName.c_str()) + "(" +
                       std::to_string(e.error_position) + "): error: " + (e.error ? e.error : "") +
                       "\n";
        }
        if (errors->empty())
            *errors = fileName + ": error: assembly failed\n";
    } else {
        tokens->resize(static_cast<size_t>(p->output_len) / 4);
        // Copies the tokens into the caller's vector before the parse data that owns them is
        // freed.
        std::memcpy(tokens->data(), p->output, static_cast<size_t>(p->output_len));
    }
    if (p)
        MOJOSHADER_freeParseData(p);
    return ok;
}

// Packs a translation into a token stream shaped like a Direct3D shader: version token, comment
// blocks, end token. Decode reads the fields back in this exact order, so both must change
// together. The constants table is not written, so a decoded translation comes without one.
std::vector<DWORD> Encode(const Translation& t) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(t.stage));
    w.Str(t.glsl);
    w.Str(t.blockName);
    w.U32(t.blockSize);
    w.U32(static_cast<uint32_t>(t.registers.size()));
    for (const RegisterCopy& r : t.registers) {
        w.U32(r.kind);
        w.U32(r.block);
        w.Str(r.uniform);
        w.U32(r.slot), w.U32(r.offset), w.U32(r.stride), w.U32(r.components);
        w.U32(r.reg), w.U32(r.count);
    }
    w.U32(static_cast<uint32_t>(t.samplers.size()));
    for (const SamplerSlot& s : t.samplers) {
        w.Str(s.name);
        w.U32(s.reg);
    }
    // Pads to whole tokens, since the payload is copied as DWORDs. The length stored below
    // includes the padding, which Decode simply leaves unread.
    while (w.bytes.size() % 4)
        w.bytes.push_back(0);
    std::vector<DWORD> tokens{t.version};
    // Comment blocks hold at most 0x7FFF tokens: the tag, the payload's length,
    // then the payload spread over as many blocks as it needs.
    std::vector<DWORD> payload(w.bytes.size() / 4 + 2);
    payload[0] = kTag;
    payload[1] = static_cast<DWORD>(w.bytes.size());
    std::memcpy(payload.data() + 2, w.bytes.data(), w.bytes.size());
    for (size_t at = 0; at < payload.size();) {
        // The block length has 15 bits in the comment token. A payload of 40000 tokens is split
        // into blocks of 32767 and 7233.
        const size_t n = std::min<size_t>(0x7FFF, payload.size() - at);
        tokens.push_back(0xFFFEu | static_cast<DWORD>(n << 16));
        tokens.insert(tokens.end(), payload.begin() + static_cast<long>(at),
                      payload.begin() + static_cast<long>(at + n));
        at += n;
    }
    tokens.push_back(0x0000FFFFu);
    return tokens;
}

// Gives true only for tokens carrying Encode's payload, and writes to out at the very end, so a
// caller can go on to another translator after a false.
bool Decode(const DWORD* tokens, size_t count, Translation* out) {
    if (!tokens || count < 3)
        return false;
    std::vector<DWORD> payload;
    size_t i = 1;
    // Joins the comment blocks that directly follow the version token and stops at the first other
    // token. The tag must open the first block, so a shader that begins with an unrelated comment
    // is not taken for ours.
    while (i < count && (tokens[i] & 0xFFFF) == 0xFFFE) {
        const size_t n = (tokens[i] >> 16) & 0x7FFF;
        // i is below count here, so the subtraction can't wrap; a block that claims more tokens
        // than remain is refused before anything is read.
        if (n > count - i - 1)
            return false;
        payload.insert(payload.end(), tokens + i + 1, tokens + i + 1 + n);
        i += 1 + n;
    }
    // The length is in bytes and must fit within what follows the two header tokens, because the
    // reader is given exactly that many.
    if (payload.size() < 2 || payload[0] != kTag || payload[1] > (payload.size() - 2) * 4)
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(payload.data() + 2), payload[1]);
    Translation t;
    t.version = tokens[0];
    uint32_t stage, n;
    // The stage number is checked before it is cast, so no value outside the two stages gets into
    // the translation.
    if (!r.U32(&stage) || stage > 1 || !r.Str(&t.glsl) || !r.Str(&t.blockName) ||
        !r.U32(&t.blockSize) || !r.U32(&n))
        return false;
    t.stage = static_cast<Stage>(stage);
    for (uint32_t k = 0; k < n; ++k) {
        RegisterCopy c;
        uint32_t kind, block;
        // Same order as in Encode. A kind above 2 or more than four components can't describe a
        // register copy, so the whole payload is refused.
        if (!r.U32(&kind) || kind > 2 || !r.U32(&block) || !r.Str(&c.uniform) || !r.U32(&c.slot) ||
            !r.U32(&c.offset) || !r.U32(&c.stride) || !r.U32(&c.components) || !r.U32(&c.reg) ||
            !r.U32(&c.count) || c.components > 4)
            return false;
        c.kind = static_cast<RegisterCopy::Kind>(kind);
        c.block = block != 0;
        t.registers.push_back(c);
    }
    // n is used again for the number of samplers; the register loop has finished with it.
    if (!r.U32(&n))
        return false;
    for (uint32_t k = 0; k < n; ++k) {
        SamplerSlot s;
        if (!r.Str(&s.name) || !r.U32(&s.reg))
            return false;
        t.samplers.push_back(s);
    }
    *out = std::move(t);
    return true;
}

} // namespace Platform::Shaders
