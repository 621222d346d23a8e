// D3DXSaveMeshHierarchyToFileA in the binary .x form ("xof 0303bin 0032"):
// frames with their matrices, and per mesh container a Mesh with positions
// and triangles, MeshNormals (one normal per vertex), MeshTextureCoords (the
// first 2D set), DeclData for every other vertex element (tangents,
// binormals, colours, further sets) and a MeshMaterialList whose materials
// carry their texture file and effect instance. The reader (D3DX9XFile.cpp)
// takes the same tokens.
// Animation controllers and user data are not written.
#include "D3DX/Mesh/D3DX9Anim.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "D3DX/Mesh/D3DX9MeshInternal.h"
#include "System/Win32.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Token codes, each written as a 16-bit word. The name, string and list tokens are followed by a
// 32-bit count and that many characters or values; the braces and the semicolon stand alone.
enum : std::uint16_t {
    kName = 1,
    kString = 2,
    kIntegerList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kSemicolon = 20,
};

// Builds the token stream in memory. Nothing is checked for nesting, so whoever calls Open must
// call Close once for it, after everything that belongs inside.
class Writer {
public:
    std::vector<std::uint8_t> bytes;

    // Shifting out the low byte first gives little-endian output whatever the host's byte order.
    void Word(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Dword(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length counts characters only, with no terminating null. A string "abc" takes 2 + 4 + 3
    // bytes plus 2 for the semicolon, 11 in all, while a name of the same length takes 9.
    void Text(std::uint16_t token, const std::string& text) {
        Word(token);
        Dword(static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (token == kString)
            Word(kSemicolon); // a string ends with its terminator token
    }
    // "Type [name] {"
    void Open(const char* type, const char* name = nullptr) {
        Text(kName, type);
        // A null or empty name is left out entirely, so an unnamed frame or mesh goes straight
        // from its type to the brace.
        if (name && *name)
            Text(kName, name);
        Word(kOBrace);
    }
    void Close() { Word(kCBrace); }
    void Integers(const std::vector<std::uint32_t>& values) {
        Word(kIntegerList);
        Dword(static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t v : values)
            Dword(v);
    }
    // Same layout as Integers, with each float's bit pattern passed through Dword unchanged: 1.0f
    // is 0x3F800000 and is stored as 00 00 80 3F.
    void Floats(const std::vector<float>& values) {
        Word(kFloatList);
        Dword(static_cast<std::uint32_t>(values.size()));
        for (float f : values) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
    }
};

// The element's offset and its number in the declaration (-1 when missing).
bool FindElement(const D3DVERTEXELEMENT9* declaration, BYTE usage, BYTE type, int* offset,
                 int* number) {
    // Only stream 0, usage index 0 and the exact type match. The outputs are written on a match
    // alone, so the caller must preset them to -1 to recognise a missing element.
    for (UINT i = 0; i < D3DXGetDeclLength(declaration); ++i)
        if (declaration[i].Stream == 0 && declaration[i].Usage == usage &&
            declaration[i].UsageIndex == 0 && declaration[i].Type == type) {
            *offset = declaration[i].Offset;
            *number = static_cast<int>(i);
            return true;
        }
    return false;
}

// Writes one effect instance inside the material that is currently open. A null file name becomes
// an empty string, and a null pDefaults array counts as having no parameters.
void WriteEffect(Writer& w, const D3DXEFFECTINSTANCE& effect) {
    w.Open("EffectInstance");
    w.Text(kString, effect.pEffectFilename ? effect.pEffectFilename : "");
    for (DWORD i = 0; i < effect.NumDefaults && effect.pDefaults; ++i) {
        const D3DXEFFECTDEFAULT& d = effect.pDefaults[i];
        const std::string name = d.pParamName ? d.pParamName : "";
        const auto* value = static_cast<const std::uint8_t*>(d.pValue);
        // The type decides how the untyped pValue bytes are read. A value that is null or too
        // short still yields a parameter, with an empty string, an empty list or zero; a type
        // outside these three is skipped.
        switch (d.Type) {
        case D3DXEDT_STRING: {
            std::string text;
            // The text ends at the first null or at NumBytes, whichever comes first, so a value
            // without a terminator is not read past its end.
            if (value && d.NumBytes)
                text.assign(reinterpret_cast<const char*>(value),
                            strnlen(reinterpret_cast<const char*>(value), d.NumBytes));
            w.Open("EffectParamString");
            w.Text(kString, name);
            w.Text(kString, text);
            w.Close();
            break;
        }
        case D3DXEDT_FLOATS: {
            // Whole floats only: 10 bytes give 2 floats and the last 2 bytes are dropped. The
            // count goes out as an integer list before the float list.
            std::vector<float> floats(value ? d.NumBytes / 4 : 0);
            if (!floats.empty())
                std::memcpy(floats.data(), value, floats.size() * 4);
            w.Open("EffectParamFloats");
            w.Text(kString, name);
            w.Integers({static_cast<std::uint32_t>(floats.size())});
            w.Floats(floats);
            w.Close();
            break;
        }
        case D3DXEDT_DWORD: {
            std::uint32_t v = 0;
            if (value && d.NumBytes >= 4)
                std::memcpy(&v, value, 4);
            w.Open("EffectParamDWord");
            w.Text(kString, name);
            w.Integers({v});
            w.Close();
            break;
        }
        default:
            break;
        }
    }
    w.Close();
}

// Copies everything it needs out of the mesh before writing its first token, so a refused mesh
// adds nothing to the writer. Each buffer is unlocked before the next one is locked, so an early
// return leaves no lock held.
HRESULT WriteMesh(Writer& w, const D3DXMESHCONTAINER& container) {
    ID3DXMesh* mesh = container.MeshData.pMesh;
    if (container.MeshData.Type != D3DXMESHTYPE_MESH || !mesh)
        return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(declaration)))
        return D3DERR_INVALIDCALL;
    int position = -1, normal = -1, uv = -1;
    int positionNumber = -1, normalNumber = -1, uvNumber = -1;
    // A FLOAT3 position is required. The normal and the texture coordinates are optional, and
    // their offsets stay at -1 when absent, which later switches off their sections.
    if (!FindElement(declaration, D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3, &position,
                     &positionNumber))
        return D3DERR_INVALIDCALL;
    FindElement(declaration, D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3, &normal, &normalNumber);
    FindElement(declaration, D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT2, &uv, &uvNumber);
    // Every other element travels in DeclData, in declaration order.
    std::vector<D3DVERTEXELEMENT9> extra;
    for (int i = 0; i < static_cast<int>(D3DXGetDeclLength(declaration)); ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        // Elements are told apart by their index in the declaration; a missing one has number -1,
        // which no index equals. A normal or first texture set stored in another type was not
        // found above, so it lands here instead of being lost. Types without a size are left out
        // because there would be no bytes to copy.
        if (i != positionNumber && i != normalNumber && i != uvNumber && e.Stream == 0 &&
            D3DXMesh::TypeSize(e.Type))
            extra.push_back(e);
    }
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const DWORD vertices = mesh->GetNumVertices();
    const DWORD faces = mesh->GetNumFaces();

    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> declData;
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)))
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (DWORD v = 0; v < vertices; ++v) {
        const std::uint8_t* vertex = bytes + static_cast<size_t>(v) * stride;
        // Shared scratch space for the three attributes. The texture coordinates fill only the
        // first two floats, so only those two are appended.
        float f[3];
        std::memcpy(f, vertex + position, 12);
        positions.insert(positions.end(), f, f + 3);
        if (normal >= 0) {
            std::memcpy(f, vertex + normal, 12);
            normals.insert(normals.end(), f, f + 3);
        }
        if (uv >= 0) {
            std::memcpy(f, vertex + uv, 8);
            uvs.insert(uvs.end(), f, f + 2);
        }
        // Extra elements are copied as raw 32-bit words, whatever their type. A FLOAT3 tangent
        // gives 3 words and a D3DCOLOR gives 1, so a vertex with both adds 4 words.
        for (const D3DVERTEXELEMENT9& e : extra)
            for (UINT k = 0; k < D3DXMesh::TypeSize(e.Type); k += 4) {
                std::uint32_t word;
                std::memcpy(&word, vertex + e.Offset + k, 4);
                declData.push_back(word);
            }
    }
    mesh->UnlockVertexBuffer();

    // The braces make a list with one entry, the face count; parentheses would make that many
    // zeros. Each triangle then adds its corner count and three indices, so two triangles become
    // 2, 3, a, b, c, 3, d, e, f.
    std::vector<std::uint32_t> triangles{faces};
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)))
        return D3DERR_INVALIDCALL;
    // The mesh option tells whether indices are 32 or 16 bits wide; reading with the wrong width
    // would scramble the triangles. Both are widened to 32 bits in the list.
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (DWORD i = 0; i < faces * 3; ++i) {
        if (i % 3 == 0)
            triangles.push_back(3);
        triangles.push_back(wide ? static_cast<const DWORD*>(data)[i]
                                 : static_cast<const WORD*>(data)[i]);
    }
    mesh->UnlockIndexBuffer();

    std::vector<std::uint32_t> attributes;
    DWORD* ids = nullptr;
    if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids)))
        return D3DERR_INVALIDCALL;
    // One material index per face, copied because the locked pointer must not be used after the
    // unlock.
    attributes.assign(ids, ids + faces);
    mesh->UnlockAttributeBuffer();

    w.Open("Mesh", container.Name);
    w.Integers({vertices});
    w.Floats(positions);
    w.Integers(triangles);
    if (normal >= 0) {
        w.Open("MeshNormals");
        w.Integers({vertices});
        w.Floats(normals);
        w.Integers(triangles); // one normal per vertex: the same corners
        w.Close();
    }
    if (uv >= 0) {
        w.Open("MeshTextureCoords");
        w.Integers({vertices});
        w.Floats(uvs);
        w.Close();
    }
    if (!extra.empty()) {
        // Elements as (type, method, usage, usage index), then the vertices'
        // words, each vertex's elements in the listed order.
        std::vector<std::uint32_t> list{static_cast<std::uint32_t>(extra.size())};
        for (const D3DVERTEXELEMENT9& e : extra)
            list.insert(list.end(), {e.Type, e.Method, e.Usage, e.UsageIndex});
        list.push_back(static_cast<std::uint32_t>(declData.size()));
        list.insert(list.end(), declData.begin(), declData.end());
        w.Open("DeclData");
        w.Integers(list);
        w.Close();
    }
    if (container.NumMaterials) {
        // Material count, face count, then one index per face. An index beyond the materials
        // becomes 0, so every face refers to a material that is written below.
        std::vector<std::uint32_t> list{container.NumMaterials, faces};
        for (std::uint32_t id : attributes)
            list.push_back(id < container.NumMaterials ? id : 0);
        w.Open("MeshMaterialList");
        w.Integers(list);
        for (DWORD m = 0; m < container.NumMaterials; ++m) {
            // Without a pMaterials array the material stays zeroed and has no texture, but it is
            // still written so that the number of materials matches the count in the list.
            D3DMATERIAL9 material{};
            const char* texture = nullptr;
            if (container.pMaterials) {
                material = container.pMaterials[m].MatD3D;
                texture = container.pMaterials[m].pTextureFilename;
            }
            w.Open("Material");
            // Eleven floats in a fixed order: diffuse with alpha, power, then specular and
            // emissive as RGB. Ambient and the specular and emissive alphas are not stored.
            w.Floats({material.Diffuse.r, material.Diffuse.g, material.Diffuse.b,
                      material.Diffuse.a, material.Power, material.Specular.r, material.Specular.g,
                      material.Specular.b, material.Emissive.r, material.Emissive.g,
                      material.Emissive.b});
            if (texture && *texture) {
                w.Open("TextureFilename");
                w.Text(kString, texture);
                w.Close();
            }
            if (container.pEffects)
                WriteEffect(w, container.pEffects[m]);
            w.Close();
        }
        w.Close();
    }
    w.Close();
    return D3D_OK;
}

// Siblings are handled by the loop and children by recursion, so depth counts nesting levels only
// and a long row of siblings costs no stack. The root level is 0, and level 65 is the first
// refused.
HRESULT WriteFrame(Writer& w, const D3DXFRAME* frame, int depth) {
    // Hierarchies deeper than any model are refused rather than recursed.
    if (depth > 64)
        return D3DERR_INVALIDCALL;
    for (; frame; frame = frame->pFrameSibling) {
        w.Open("Frame", frame->Name);
        w.Open("FrameTransformMatrix");
        std::vector<float> m(16);
        std::memcpy(m.data(), &frame->TransformationMatrix, 64);
        w.Floats(m);
        w.Close();
        for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
            if (HRESULT hr = WriteMesh(w, *c); FAILED(hr))
                return hr;
        // Children are written before this frame's closing brace, which is what makes them its
        // children in the file. On failure the braces stay open, which is harmless because the
        // caller then drops the whole buffer.
        if (frame->pFrameFirstChild)
            if (HRESULT hr = WriteFrame(w, frame->pFrameFirstChild, depth + 1); FAILED(hr))
                return hr;
        w.Close();
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXSaveMeshHierarchyToFileA(const char* Filename, DWORD XFormat,
                                     const D3DXFRAME* pFrameRoot,
                                     ID3DXAnimationController* /*pAnimController*/,
                                     ID3DXSaveUserData* /*pUserDataSaver*/) {
    if (!Filename || !pFrameRoot)
        return D3DERR_INVALIDCALL;
    if (XFormat != D3DXF_FILEFORMAT_BINARY)
        return E_NOTIMPL;
    Writer w;
    const char header[] = "xof 0303bin 0032";
    // The array has 17 bytes with its terminating null; only the 16 header characters are copied,
    // and the first token follows directly.
    w.bytes.assign(header, header + 16);
    if (HRESULT hr = WriteFrame(w, pFrameRoot, 0); FAILED(hr))
        return hr;
    // Opened only once the whole hierarchy has been built, because "wb" empties an existing file;
    // a refused mesh or frame therefore leaves the old file as it was.
    FILE* out = Platform::OpenFile(Filename, "wb");
    if (!out)
        return D3DERR_INVALIDCALL;
    const bool written = std::fwrite(w.bytes.data(), 1, w.bytes.size(), out) == w.bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered data may fail to reach the disk only at that point.
    return std::fclose(out) == 0 && written ? D3D_OK : D3DERR_INVALIDCALL;
}
