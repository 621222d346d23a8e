// Vertex formats and declarations as model files store them with shaders and
// meshes: flexible-vertex-format words, Direct3D 9 declarations written out in
// words (and the older stream/register form), the eight built-in shader
// declarations, and the upload of vertex-shader constants.
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

namespace {

// Words are read into buffers of 128 characters: longer ones are cut.
constexpr std::size_t MaxWord = 127;

// The words of one line, upper-cased for comparison.
std::vector<std::string> Words(std::string_view line) {
    // Splits at any white space, so the carriage return of a Windows line end disappears as well.
    // A blank line gives an empty vector, which the visitors have to test before reading words[0].
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        std::string word;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            // Characters past the limit are skipped but still consumed, so the rest of a long word
            // does not turn into a second word.
            if (word.size() < MaxWord)
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
            ++i;
        }
        if (!word.empty())
            words.push_back(std::move(word));
    }
    return words;
}

// Calls visit once per line with its words, blank lines included. The text must be non-null and
// zero-terminated. A final newline does not produce an extra empty line.
template <class Visit> void ForEachLine(const char* text, Visit visit) {
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        visit(Words(rest.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

// A missing word and one that does not start with a number both read as 0, so "DX_STREAM" alone
// means stream 0.
long Number(const std::vector<std::string>& words, std::size_t index) {
    return index < words.size() ? std::strtol(words[index].c_str(), nullptr, 10) : 0;
}

struct FormatWord {
    const char* Word;
    // Bytes the component adds to the vertex.
    long Size;
    // Bits or-ed into the format code.
    long Code;
};
constexpr FormatWord FormatWords[] = {
    {"D3DFVF_DIFFUSE", 4, 0x40},  {"D3DFVF_NORMAL", 12, 0x10}, {"D3DFVF_PSIZE", 4, 0x20},
    {"D3DFVF_SPECULAR", 4, 0x80}, {"D3DFVF_XYZ", 12, 0x2},     {"D3DFVF_XYZB1", 12, 0x6},
    {"D3DFVF_XYZB2", 16, 0x8},    {"D3DFVF_XYZB3", 20, 0xA},   {"D3DFVF_XYZB4", 24, 0xC},
    {"D3DFVF_XYZB5", 28, 0xE},    {"D3DFVF_TEX1", 8, 0x100},   {"D3DFVF_TEX2", 16, 0x200},
    {"D3DFVF_TEX3", 24, 0x300},   {"D3DFVF_TEX4", 32, 0x400},  {"D3DFVF_TEX5", 40, 0x500},
    {"D3DFVF_TEX6", 48, 0x600},   {"D3DFVF_TEX7", 56, 0x700},  {"D3DFVF_TEX8", 64, 0x800},
    {"D3DFVF_UBYTE4", 4, 0x1000},
};

// Declaration vocabularies; a name's value is its position.
struct TypeName {
    const char* Name;
    int Size;
};
// The position is stored directly as the element's Type, so the order must stay that of
// D3DDECLTYPE: TYPE_FLOAT3 is at 2, TYPE_D3DCOLOR at 4. Size is in bytes and advances the running
// offset.
constexpr TypeName TypeNames[] = {
    {"TYPE_FLOAT1", 4},    {"TYPE_FLOAT2", 8},  {"TYPE_FLOAT3", 12}, {"TYPE_FLOAT4", 16},
    {"TYPE_D3DCOLOR", 4},  {"TYPE_UBYTE4", 4},  {"TYPE_SHORT2", 4},  {"TYPE_SHORT4", 8},
    {"TYPE_UBYTE4N", 4},   {"TYPE_SHORT2N", 4}, {"TYPE_SHORT4N", 8}, {"TYPE_USHORT2N", 4},
    {"TYPE_USHORT4N", 8},  {"TYPE_UDEC3", 4},   {"TYPE_DEC3N", 4},   {"TYPE_FLOAT16_2", 4},
    {"TYPE_FLOAT16_4", 8},
};
// Ordered as D3DDECLMETHOD, since the position becomes the Method byte.
constexpr const char* MethodNames[] = {
    "METHOD_DEFAULT", "METHOD_PARTIALU", "METHOD_PARTIALV",        "METHOD_CROSSUV",
    "METHOD_UV",      "METHOD_LOOKUP",   "METHOD_LOOKUPPRESAMPLED"};
// Ordered as D3DDECLUSAGE: USAGE_TEXCOORD, for instance, is at 5.
constexpr const char* UsageNames[] = {"USAGE_POSITION",  "USAGE_BLENDWEIGHT", "USAGE_BLENDINDICES",
                                      "USAGE_NORMAL",    "USAGE_PSIZE",       "USAGE_TEXCOORD",
                                      "USAGE_TANGENT",   "USAGE_BINORMAL",    "USAGE_TESSFACTOR",
                                      "USAGE_POSITIONT", "USAGE_COLOR",       "USAGE_FOG",
                                      "USAGE_DEPTH",     "USAGE_SAMPLE"};
// The older form's register types.
constexpr TypeName RegisterTypes[] = {{"FLOAT1", 4},  {"FLOAT2", 8},   {"FLOAT3", 12},
                                      {"FLOAT4", 16}, {"D3DCOLOR", 4}, {"UBYTE4", 4}};

// Exact comparison, which works because the words arrive upper-cased. The result is the position
// or -1, so callers must test for a negative value before narrowing it to a byte.
template <std::size_t N> int FindName(const char* const (&names)[N], const std::string& word) {
    for (std::size_t i = 0; i < N; ++i)
        if (word == names[i])
            return static_cast<int>(i);
    return -1;
}

template <std::size_t N> int FindType(const TypeName (&types)[N], const std::string& word) {
    for (std::size_t i = 0; i < N; ++i)
        if (word == types[i].Name)
            return static_cast<int>(i);
    return -1;
}

constexpr D3DVERTEXELEMENT9 EndElement = D3DDECL_END();

// The eight built-in declarations: position, normal and a three-float colour,
// then 1 to 8 two-float texture sets.
struct BuiltInDeclarations {
    // Row n - 1 serves n texture sets. The longest row needs three fixed elements, eight sets and
    // the end marker, 12 in all.
    D3DVERTEXELEMENT9 Elements[8][3 + 8 + 1];
    BuiltInDeclarations() {
        for (int sets = 1; sets <= 8; ++sets) {
            D3DVERTEXELEMENT9* e = Elements[sets - 1];
            e[0] = {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
            e[1] = {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0};
            e[2] = {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0};
            // The three fixed elements take 12 bytes each, so set 0 starts at 36 and set 7 at 36 +
            // 8 * 7 = 92.
            for (int set = 0; set < sets; ++set)
                e[3 + set] = {0,
                              static_cast<WORD>(36 + 8 * set),
                              D3DDECLTYPE_FLOAT2,
                              D3DDECLMETHOD_DEFAULT,
                              D3DDECLUSAGE_TEXCOORD,
                              static_cast<BYTE>(set)};
            // The marker follows the last set used, so shorter rows end early: with two sets it is
            // element 5.
            e[3 + sets] = EndElement;
        }
    }
};

} // namespace

// Adds up component sizes and ors their codes, one component per line, reading only the first word
// except for EXTRA. The lines D3DFVF_XYZ, D3DFVF_NORMAL and D3DFVF_TEX1 give 12 + 12 + 8 = 32
// bytes and code 0x112. Unknown words are ignored.
long ZKEngine::ParseFVF(const char* text, long* size) {
    long code = 0, bytes = 0;
    if (!text || !*text) {
        // Without text the format is position, normal and diffuse colour: 12 + 12 + 4 = 28 bytes.
        code = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
        bytes = 28;
    } else {
        ForEachLine(text, [&](const std::vector<std::string>& words) {
            if (words.empty())
                return;
            // EXTRA takes its byte count from the second word: "EXTRA 8" makes the vertex 8 bytes
            // larger.
            if (words[0] == "EXTRA") {
                bytes += Number(words, 1);
                code |= 0x1;
                return;
            }
            for (const FormatWord& entry : FormatWords) {
                if (words[0] == entry.Word) {
                    bytes += entry.Size;
                    code |= entry.Code;
                    return;
                }
            }
        });
    }
    if (size)
        *size = bytes;
    return code;
}

// Fills the caller's array in text order. The end marker is written for an END line and takes a
// slot like an element, so three elements need a capacity of 4. With null or empty text the array
// is not touched.
void ZKEngine::ParseVertexDecl(const char* text, D3DVERTEXELEMENT9* elements, int capacity) {
    if (!text || !*text || !elements || capacity <= 0)
        return;
    int count = 0;
    // The text sets no limit of its own: elements beyond the caller's room are dropped.
    auto next = [&]() -> D3DVERTEXELEMENT9* {
        // Hands out the next free slot, or null when the array is full; each use must test for
        // null.
        return count < capacity ? &elements[count++] : nullptr;
    };
    WORD stream = 0;
    int offset = 0;
    std::vector<std::string> first;
    // The first line that has words decides which of the two forms the whole text is read as.
    ForEachLine(text, [&](const std::vector<std::string>& words) {
        if (first.empty() && !words.empty())
            first = words;
    });
    if (!first.empty() && first[0] == "DX_STREAM") {
        ForEachLine(text, [&](const std::vector<std::string>& words) {
            if (words.empty())
                return;
            if (words[0] == "DX_STREAM") {
                stream = static_cast<WORD>(Number(words, 1));
                // Offsets count from the start of a stream's own vertex, so each DX_STREAM line
                // starts again at 0. FLOAT3, FLOAT3 and FLOAT2 elements after it get offsets 0, 12
                // and 24.
                offset = 0;
            } else if (words[0] == "END") {
                if (D3DVERTEXELEMENT9* e = next())
                    *e = EndElement;
            } else if (words.size() >= 4) {
                D3DVERTEXELEMENT9* e = next();
                if (!e)
                    return;
                e->Stream = stream;
                e->Offset = static_cast<WORD>(offset);
                // A name not in its list leaves that byte as the array held it.
                if (const int type = FindType(TypeNames, words[0]); type >= 0) {
                    e->Type = static_cast<BYTE>(type);
                    // Only a known type moves the offset; after an unknown one the next element
                    // gets the same offset.
                    offset += TypeNames[type].Size;
                }
                if (const int method = FindName(MethodNames, words[1]); method >= 0)
                    e->Method = static_cast<BYTE>(method);
                if (const int usage = FindName(UsageNames, words[2]); usage >= 0)
                    e->Usage = static_cast<BYTE>(usage);
                e->UsageIndex = static_cast<BYTE>(Number(words, 3));
            }
        });
        return;
    }
    MessageBoxA(WindowHandle, "Using DX8 or invalid declaration!", "Vertex Declaration",
                MB_SETFOREGROUND | MB_SYSTEMMODAL);
    // The older form: the running offset is never reset by a stream change.
    ForEachLine(text, [&](const std::vector<std::string>& words) {
        if (words.empty())
            return;
        if (words[0] == "STREAM") {
            stream = static_cast<WORD>(Number(words, 1));
        } else if (words[0] == "REG") {
            // The type is the third word, as in "REG 0 FLOAT3"; the register number itself is not
            // read. An unknown type uses neither a slot nor any bytes.
            const int type = words.size() >= 3 ? FindType(RegisterTypes, words[2]) : -1;
            if (type < 0)
                return;
            D3DVERTEXELEMENT9* e = next();
            if (!e)
                return;
            *e = {stream, static_cast<WORD>(offset), static_cast<BYTE>(type),
                  0,      D3DDECLUSAGE_POSITION,     0};
            // After FLOAT3 and D3DCOLOR the next register starts at 12 + 4 = 16.
            offset += RegisterTypes[type].Size;
        } else if (words[0] == "END") {
            if (D3DVERTEXELEMENT9* e = next())
                *e = EndElement;
        }
    });
}

const D3DVERTEXELEMENT9* ZKEngine::GetVertexShaderDecl(long format) {
    // Built on the first call and kept for the life of the program, so callers can hold the
    // returned pointer and must not free it.
    static const BuiltInDeclarations declarations;
    // The low four bits hold the number of texture sets: 0x12 selects two sets, while 0 and 9 to
    // 15 give null.
    const long sets = format & 0xF;
    if (sets < 1 || sets > 8)
        return nullptr;
    return declarations.Elements[sets - 1];
}

// Here count is in registers of four floats, so data must hold 4 * count values. A call with no
// device, no data, a zero count or a negative register does nothing.
void ZKEngine::SetVertexShaderConstant(int firstRegister, const float* data, int count) {
    if (Device && data && count > 0 && firstRegister >= 0)
        Device->SetVertexShaderConstantF(static_cast<UINT>(firstRegister), data,
                                         static_cast<UINT>(count));
}

} // namespace Zelkor
