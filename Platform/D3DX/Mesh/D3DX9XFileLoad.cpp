// Builds a frame hierarchy from a parsed .x file: frames with their transforms,
// meshes (polygons fanned into triangles, vertices split where a corner's
// normal differs) with normals, texture coordinates, vertex colours, further
// vertex elements (DeclData: tangents, binormals, ...), the material list with
// textures and effect instances, and skin weights; then the
// animation sets as keyframed sets on a controller whose outputs are the
// frames' matrices. Every count and index is checked against the file.
#include "D3DX/Mesh/D3DX9Anim.h"
#include "D3DX/Mesh/D3DX9MeshInternal.h"
#include "D3DX/Mesh/D3DX9XFileInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

using XFile::Cursor;
using XFile::XObject;

// The material records handed to CreateMeshContainer, with the strings and
// values they point at.
struct EffectParam {
    std::string name;
    D3DXEFFECTDEFAULTTYPE type;
    // Laid out by type: packed 4-byte floats, a string with its closing zero, or one 4-byte DWORD.
    std::vector<uint8_t> bytes;
};
struct MaterialData {
    D3DMATERIAL9 material{};
    std::string texture;
    bool hasTexture = false;
    std::string effectFile;
    bool hasEffect = false;
    std::vector<EffectParam> params;
};

const XObject* Child(const XObject& o, const char* type) {
    for (const XObject& c : o.children)
        if (c.type == type)
            return &c;
    return nullptr;
}

bool ReadMaterial(const XObject& o, MaterialData& m) {
    Cursor c(o);
    float v[11];
    // The order is diffuse RGBA, power, specular RGB, emissive RGB: 4 + 1 + 3 + 3 = 11 values.
    // Specular and emissive carry no alpha, so 1 is put in; Ambient keeps its zero from
    // MaterialData.
    for (float& f : v)
        if (!c.Float(f))
            return false;
    m.material.Diffuse = {v[0], v[1], v[2], v[3]};
    m.material.Power = v[4];
    m.material.Specular = {v[5], v[6], v[7], 1.0f};
    m.material.Emissive = {v[8], v[9], v[10], 1.0f};
    if (const XObject* t = Child(o, "TextureFilename")) {
        Cursor tc(*t);
        m.hasTexture = tc.String(m.texture);
    }
    if (const XObject* e = Child(o, "EffectInstance")) {
        Cursor ec(*e);
        if (!ec.String(m.effectFile))
            return false;
        m.hasEffect = true;
        for (const XObject& p : e->children) {
            Cursor pc(p);
            EffectParam param;
            // The name comes first in a parameter, so it is read before the type is looked at; a
            // child without one fails even if its type is unknown and would be skipped.
            if (!pc.String(param.name))
                return false;
            if (p.type == "EffectParamFloats") {
                uint32_t n;
                if (!pc.Count(n, 1))
                    return false;
                param.type = D3DXEDT_FLOATS;
                param.bytes.resize(size_t(n) * 4);
                for (uint32_t i = 0; i < n; ++i) {
                    float f;
                    if (!pc.Float(f))
                        return false;
                    std::memcpy(&param.bytes[i * 4], &f, 4);
                }
            } else if (p.type == "EffectParamString") {
                std::string value;
                if (!pc.String(value))
                    return false;
                param.type = D3DXEDT_STRING;
                param.bytes.assign(value.begin(), value.end());
                // The zero is counted in the size handed on: a value of "abc" gives 4 bytes.
                param.bytes.push_back(0);
            } else if (p.type == "EffectParamDWord") {
                double value;
                if (!pc.Number(value) || value < 0 || value > 4294967295.0)
                    return false;
                const DWORD d = DWORD(value);
                param.type = D3DXEDT_DWORD;
                param.bytes.resize(4);
                std::memcpy(param.bytes.data(), &d, 4);
            } else {
                continue;
            }
            m.params.push_back(std::move(param));
        }
    }
    return true;
}

// vertices and weights run in parallel: weights[i] belongs to vertices[i]. The numbers refer to
// the file's positions, not to the split output vertices.
struct SkinBone {
    std::string name;
    std::vector<DWORD> vertices; // source vertex numbers
    std::vector<float> weights;
    D3DXMATRIX offset;
};

// Turns parsed objects into frames and mesh containers through the caller's allocator. It keeps
// pointers into the parsed tree, so the tree must outlive it and stay unchanged.
class Builder {
public:
    Builder(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
            const std::vector<XObject>& top)
        : options_(options), device_(device), alloc_(alloc) {
        // Collects shared materials before any mesh is built, so a mesh can refer to one that
        // stands later in the file. With duplicate names emplace keeps the first.
        for (const XObject& o : top)
            if (o.type == "Material" && !o.name.empty())
                globalMaterials_.emplace(o.name, &o);
    }

    // Recursive: creates the frame, then its child frames and meshes. *out is set as soon as the
    // frame exists, so after a failure further down the part already built still hangs from the
    // root and can be destroyed.
    HRESULT Frame(const XObject& o, D3DXFRAME** out) {
        *out = nullptr;
        D3DXFRAME* frame = nullptr;
        HRESULT hr = alloc_->CreateFrame(o.name.empty() ? nullptr : o.name.c_str(), &frame);
        if (FAILED(hr) || !frame)
            return FAILED(hr) ? hr : E_FAIL;
        *out = frame;
        D3DXMatrixIdentity(&frame->TransformationMatrix);
        // The 16 values go in row by row: the one at index 7 lands in m[1][3]. Without this object
        // the frame keeps the identity.
        if (const XObject* m = Child(o, "FrameTransformMatrix")) {
            Cursor c(*m);
            for (int i = 0; i < 16; ++i)
                if (!c.Float(frame->TransformationMatrix.m[i / 4][i % 4]))
                    return E_FAIL;
        }
        // Animations find their frames by name, so unnamed ones are left out. Parents are added
        // before their children.
        if (!o.name.empty())
            named_.push_back(frame);
        // Each link points at the slot that takes the next item, so frames chain through
        // pFrameSibling and containers through pNextMeshContainer in file order, with no special
        // case for the first.
        D3DXFRAME** childLink = &frame->pFrameFirstChild;
        D3DXMESHCONTAINER** meshLink = &frame->pMeshContainer;
        for (const XObject& c : o.children) {
            if (c.type == "Frame") {
                hr = Frame(c, childLink);
                if (*childLink)
                    childLink = &(*childLink)->pFrameSibling;
            } else if (c.type == "Mesh") {
                hr = MeshContainer(c, meshLink);
                if (*meshLink)
                    meshLink = &(*meshLink)->pNextMeshContainer;
            }
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }

    // A mesh outside any frame gets an unnamed frame of its own.
    HRESULT LooseMesh(const XObject& o, D3DXFRAME** out) {
        *out = nullptr;
        D3DXFRAME* frame = nullptr;
        HRESULT hr = alloc_->CreateFrame(nullptr, &frame);
        if (FAILED(hr) || !frame)
            return FAILED(hr) ? hr : E_FAIL;
        *out = frame;
        D3DXMatrixIdentity(&frame->TransformationMatrix);
        return MeshContainer(o, &frame->pMeshContainer);
    }

    const std::vector<D3DXFRAME*>& NamedFrames() const { return named_; }

private:
    HRESULT MeshContainer(const XObject& o, D3DXMESHCONTAINER** out);

    DWORD options_;
    IDirect3DDevice9* device_;
    ID3DXAllocateHierarchy* alloc_;
    std::map<std::string, const XObject*> globalMaterials_;
    std::vector<D3DXFRAME*> named_;
};

// Works in stages: read and check the file's arrays, split positions into output vertices, create
// and fill the mesh, spread the skin weights over the split vertices, then pass everything to
// CreateMeshContainer. Positions, colours and texture coordinates stay indexed by source position;
// sourceOf and normalOf lead back to the file's arrays from an output vertex.
HRESULT Builder::MeshContainer(const XObject& o, D3DXMESHCONTAINER** out) {
    *out = nullptr;
    Cursor c(o);
    uint32_t numPositions, numPolygons;
    if (!c.Count(numPositions, 3))
        return E_FAIL;
    std::vector<D3DXVECTOR3> positions(numPositions);
    for (D3DXVECTOR3& p : positions)
        if (!c.Float(p.x) || !c.Float(p.y) || !c.Float(p.z))
            return E_FAIL;
    // The smallest polygon takes 4 values, its corner count and 3 indices, so the count is bounded
    // before polygonStart is allocated.
    if (!c.Count(numPolygons, 4) || numPositions == 0 || numPolygons == 0)
        return E_FAIL;
    // Polygons as corner lists; triangles fan out from each polygon's first corner.
    std::vector<uint32_t> polygonStart(numPolygons + 1), corners;
    for (uint32_t f = 0; f < numPolygons; ++f) {
        uint32_t n;
        if (!c.Count(n, 1) || n < 3)
            return E_FAIL;
        // Polygon f owns the corners from polygonStart[f] up to, not including, polygonStart[f +
        // 1]. A triangle followed by a quad gives 0, 3, 7; the extra last entry spares the final
        // polygon a special case.
        polygonStart[f] = uint32_t(corners.size());
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t index;
            if (!c.Index(index, numPositions))
                return E_FAIL;
            corners.push_back(index);
        }
    }
    polygonStart[numPolygons] = uint32_t(corners.size());

    // Per-corner normal numbers, matching the polygons one for one.
    std::vector<D3DXVECTOR3> normals;
    std::vector<uint32_t> cornerNormal;
    if (const XObject* n = Child(o, "MeshNormals")) {
        Cursor nc(*n);
        uint32_t count, faces;
        if (!nc.Count(count, 3))
            return E_FAIL;
        normals.resize(count);
        for (D3DXVECTOR3& v : normals)
            if (!nc.Float(v.x) || !nc.Float(v.y) || !nc.Float(v.z))
                return E_FAIL;
        // The normal faces have no link to the polygons but their order, so both the number of
        // faces and each corner count must agree.
        if (!nc.Count(faces, 4) || faces != numPolygons || count == 0)
            return E_FAIL;
        cornerNormal.resize(corners.size());
        for (uint32_t f = 0; f < numPolygons; ++f) {
            uint32_t k;
            if (!nc.Count(k, 1) || k != polygonStart[f + 1] - polygonStart[f])
                return E_FAIL;
            for (uint32_t i = 0; i < k; ++i)
                if (!nc.Index(cornerNormal[polygonStart[f] + i], count))
                    return E_FAIL;
        }
    }
    std::vector<float> uv;
    if (const XObject* t = Child(o, "MeshTextureCoords")) {
        Cursor tc(*t);
        uint32_t count;
        if (!tc.Count(count, 2) || count != numPositions)
            return E_FAIL;
        uv.resize(size_t(count) * 2);
        for (float& f : uv)
            if (!tc.Float(f))
                return E_FAIL;
    }
    std::vector<DWORD> colors;
    if (const XObject* vc = Child(o, "MeshVertexColors")) {
        Cursor cc(*vc);
        uint32_t count;
        if (!cc.Count(count, 5))
            return E_FAIL;
        // Positions the list doesn't name stay opaque white; if one is named twice, the later
        // entry wins.
        colors.assign(numPositions, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index;
            float rgba[4];
            if (!cc.Index(index, numPositions) || !cc.Float(rgba[0]) || !cc.Float(rgba[1]) ||
                !cc.Float(rgba[2]) || !cc.Float(rgba[3]))
                return E_FAIL;
            DWORD packed = 0;
            // Packs RGBA as A8R8G8B8: red shifts by 16, green by 8, blue by 0, alpha by 24. Adding
            // 0.5 rounds to nearest, so (1, 0.5, 0, 1) gives 0xFFFF8000.
            for (int k = 0; k < 4; ++k)
                packed |= DWORD(std::clamp(rgba[k], 0.0f, 1.0f) * 255.0f + 0.5f)
                          << (k == 3 ? 24 : 16 - 8 * k);
            colors[index] = packed;
        }
    }
    // DeclData: further elements as (type, method, usage, usage index), then
    // one block of words per position holding them in the listed order.
    std::vector<D3DVERTEXELEMENT9> extra;
    std::vector<uint32_t> extraWords;
    UINT extraBytes = 0;
    if (const XObject* dd = Child(o, "DeclData")) {
        Cursor dc(*dd);
        uint32_t count, words;
        if (!dc.Count(count, 4) || count == 0 || count >= MAX_FVF_DECL_SIZE)
            return E_FAIL;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type, method, usage, index;
            if (!dc.Index(type, D3DDECLTYPE_UNUSED) ||
                !dc.Index(method, D3DDECLMETHOD_LOOKUPPRESAMPLED + 1) ||
                !dc.Index(usage, D3DDECLUSAGE_SAMPLE + 1) || !dc.Index(index, 16))
                return E_FAIL;
            const UINT size = D3DXMesh::TypeSize(BYTE(type));
            if (size == 0)
                return E_FAIL;
            // The offset counts from the start of the extra block; the fixed part's size is added
            // once the vertex format is known.
            extra.push_back(
                {0, WORD(extraBytes), BYTE(type), BYTE(method), BYTE(usage), BYTE(index)});
            extraBytes += size;
        }
        // Two three-float elements make 24 bytes, or 6 words per position, so 100 positions need
        // exactly 600 words. 64-bit arithmetic keeps the products from wrapping.
        if (!dc.Count(words, 1) || uint64_t(words) * 4 != uint64_t(numPositions) * extraBytes)
            return E_FAIL;
        extraWords.resize(words);
        for (uint32_t& word : extraWords) {
            double value;
            if (!dc.Number(value) || value < 0 || value > 4294967295.0 ||
                value != double(uint32_t(value)))
                return E_FAIL;
            word = uint32_t(value);
        }
    }
    // Materials: one number per polygon (the last one repeats when the list is
    // short), then the material objects or references in order.
    std::vector<MaterialData> materials;
    std::vector<uint32_t> polygonMaterial(numPolygons, 0);
    if (const XObject* ml = Child(o, "MeshMaterialList")) {
        Cursor mc(*ml);
        uint32_t count, listed;
        // Materials are child objects or references, not values, so the first count can't be
        // measured against the values left; it is compared with the materials found at the end.
        if (!mc.Count(count, 0) || !mc.Count(listed, 1) || listed > numPolygons || count > 65536)
            return E_FAIL;
        for (uint32_t f = 0; f < listed; ++f)
            if (!mc.Index(polygonMaterial[f], std::max<uint32_t>(count, 1)))
                return E_FAIL;
        // With 5 polygons and the listed numbers 0, 1 the result is 0, 1, 1, 1, 1. With nothing
        // listed, all stay at 0 and listed - 1 is never formed.
        for (uint32_t f = listed; f < numPolygons && listed; ++f)
            polygonMaterial[f] = polygonMaterial[listed - 1];
        size_t reference = 0;
        for (const XObject& m : ml->children)
            if (m.type == "Material") {
                materials.emplace_back();
                if (!ReadMaterial(m, materials.back()))
                    return E_FAIL;
            }
        for (const std::string& name : ml->references) {
            // Finds named top-level materials; an unknown name fails the mesh instead of shifting
            // the numbers of the materials after it.
            auto it = globalMaterials_.find(name);
            if (it == globalMaterials_.end())
                return E_FAIL;
            materials.emplace_back();
            if (!ReadMaterial(*it->second, materials.back()))
                return E_FAIL;
            ++reference;
        }
        if (materials.size() != count)
            return E_FAIL;
    }

    // Output vertices: one per (position, normal) pair that a corner uses.
    std::unordered_map<uint64_t, DWORD> vertexOf;
    std::vector<uint32_t> sourceOf, normalOf;
    std::vector<DWORD> indices, attributes;
    std::vector<DWORD> cornerVertex(corners.size());
    // Position and normal share one 64-bit key, position in the high half. emplace returns the
    // existing entry for a repeated pair, so corners share a vertex when both agree: a cube with 8
    // positions and 6 face normals gives 8 * 3 = 24 vertices.
    for (size_t k = 0; k < corners.size(); ++k) {
        const uint32_t normal = cornerNormal.empty() ? 0 : cornerNormal[k];
        auto [it, fresh] =
            vertexOf.emplace((uint64_t(corners[k]) << 32) | normal, DWORD(sourceOf.size()));
        if (fresh) {
            sourceOf.push_back(corners[k]);
            normalOf.push_back(normal);
        }
        cornerVertex[k] = it->second;
    }
    // A quad a, b, c, d becomes a b c and a c d: a polygon of n corners gives n - 2 triangles,
    // each with the polygon's material as its attribute. The winding is kept.
    for (uint32_t f = 0; f < numPolygons; ++f)
        for (uint32_t k = polygonStart[f] + 1; k + 1 < polygonStart[f + 1]; ++k) {
            indices.push_back(cornerVertex[polygonStart[f]]);
            indices.push_back(cornerVertex[k]);
            indices.push_back(cornerVertex[k + 1]);
            attributes.push_back(polygonMaterial[f]);
        }
    const DWORD numVertices = DWORD(sourceOf.size()), numFaces = DWORD(attributes.size());
    // The bits must match the copying below, which writes position, normal, colour and texture
    // coordinates in that order, the order an FVF vertex has.
    DWORD fvf = D3DFVF_XYZ;
    if (!normals.empty())
        fvf |= D3DFVF_NORMAL;
    if (!colors.empty())
        fvf |= D3DFVF_DIFFUSE;
    if (!uv.empty())
        fvf |= D3DFVF_TEX1;
    // The declaration: the fixed elements first, then DeclData's after them.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
        return E_FAIL;
    const UINT fixedBytes = D3DXGetFVFVertexSize(fvf);
    UINT length = D3DXGetDeclLength(decl);
    // Using >= rather than > leaves room for the end marker.
    if (length + extra.size() >= MAX_FVF_DECL_SIZE)
        return E_FAIL;
    for (D3DVERTEXELEMENT9 e : extra) {
        // length grows as elements are added, so this also catches duplicates within DeclData
        // itself.
        for (UINT i = 0; i < length; ++i)
            if (decl[i].Usage == e.Usage && decl[i].UsageIndex == e.UsageIndex)
                return E_FAIL; // one element per usage and index
        // With position, normal and one texture pair the fixed part is 12 + 12 + 8 = 32 bytes, so
        // the first extra element lands at 32.
        e.Offset = WORD(e.Offset + fixedBytes);
        decl[length++] = e;
    }
    decl[length] = D3DDECL_END();
    DWORD options = options_ & ~D3DXMESH_32BIT;
    // 16-bit indices can't reach beyond 65535, so large meshes switch to 32-bit even if the caller
    // didn't ask. Splitting can push a mesh past this though its positions alone would fit.
    if (numVertices > 0xFFFF || (options_ & D3DXMESH_32BIT))
        options |= D3DXMESH_32BIT;
    ID3DXMesh* made = nullptr;
    HRESULT hr = D3DXCreateMesh(numFaces, numVertices, options, decl, device_, &made);
    if (FAILED(hr))
        return hr;
    // Gives up this function's reference on every way out from here; a container that keeps the
    // mesh needs its own.
    std::unique_ptr<ID3DXMesh, void (*)(ID3DXMesh*)> mesh(made, [](ID3DXMesh* m) { m->Release(); });
    D3DXMesh::MeshCopy copy;
    D3DXMesh::AsMesh(made)->Read(copy);
    const UINT stride = copy.stride;
    for (DWORD v = 0; v < numVertices; ++v) {
        BYTE* at = copy.Vertex(v);
        std::memcpy(at, &positions[sourceOf[v]], 12);
        // offset moves past the elements that are present, so it stays in step with the FVF.
        // Texture coordinates come last and needn't advance it, as the extra block starts at
        // fixedBytes.
        UINT offset = 12;
        if (!normals.empty()) {
            std::memcpy(at + offset, &normals[normalOf[v]], 12);
            offset += 12;
        }
        if (!colors.empty()) {
            std::memcpy(at + offset, &colors[sourceOf[v]], 4);
            offset += 4;
        }
        if (!uv.empty())
            std::memcpy(at + offset, &uv[size_t(sourceOf[v]) * 2], 8);
        if (extraBytes)
            std::memcpy(at + fixedBytes, &extraWords[size_t(sourceOf[v]) * (extraBytes / 4)],
                        extraBytes);
        (void)stride;
    }
    copy.indices = indices;
    copy.attributes = attributes;
    if (!D3DXMesh::AsMesh(made)->Write(copy))
        return E_FAIL;

    // Skin: each bone's source vertices reach every output vertex made from them.
    std::vector<SkinBone> bones;
    for (const XObject& s : o.children) {
        if (s.type != "SkinWeights")
            continue;
        Cursor sc(s);
        SkinBone bone;
        uint32_t count;
        // Each influence needs two values, an index and a weight, which bounds count before the
        // arrays are sized. All indices come first, then all weights, then the 16 matrix values.
        if (!sc.String(bone.name) || !sc.Count(count, 2))
            return E_FAIL;
        bone.vertices.resize(count);
        bone.weights.resize(count);
        for (DWORD& v : bone.vertices)
            if (!sc.Index(v, numPositions))
                return E_FAIL;
        for (float& w : bone.weights)
            if (!sc.Float(w))
                return E_FAIL;
        for (int i = 0; i < 16; ++i)
            if (!sc.Float(bone.offset.m[i / 4][i % 4]))
                return E_FAIL;
        bones.push_back(std::move(bone));
    }
    ID3DXSkinInfo* skin = nullptr;
    if (!bones.empty()) {
        // Once this succeeds there is no return before the Release below; an early one added in
        // between would leak skin.
        hr = D3DXCreateSkinInfo(numVertices, decl, DWORD(bones.size()), &skin);
        if (FAILED(hr))
            return hr;
        // Inverts sourceOf. If position 5 was split into vertices 9 and 14, a bone weight on 5 is
        // given in full to both, so the copies move together and no crack opens at the seam.
        std::vector<std::vector<DWORD>> outputsOf(numPositions);
        for (DWORD v = 0; v < numVertices; ++v)
            outputsOf[sourceOf[v]].push_back(v);
        for (DWORD b = 0; b < bones.size(); ++b) {
            std::vector<DWORD> vertices;
            std::vector<float> weights;
            for (size_t i = 0; i < bones[b].vertices.size(); ++i)
                for (DWORD v : outputsOf[bones[b].vertices[i]]) {
                    vertices.push_back(v);
                    weights.push_back(bones[b].weights[i]);
                }
            skin->SetBoneName(b, bones[b].name.c_str());
            skin->SetBoneOffsetMatrix(b, &bones[b].offset);
            skin->SetBoneInfluence(b, DWORD(vertices.size()), vertices.data(), weights.data());
        }
    }

    std::vector<DWORD> adjacency(size_t(numFaces) * 3);
    // An epsilon of 0 matches exactly equal positions, so triangles still count as neighbours
    // across vertices split for their normals.
    made->GenerateAdjacency(0.0f, adjacency.data());
    // These arrays hold bare pointers into materials and defaults, so both must stay unresized
    // until CreateMeshContainer returns; whatever the allocator wants to keep, it must copy.
    std::vector<D3DXMATERIAL> d3dxMaterials(materials.size());
    std::vector<D3DXEFFECTINSTANCE> effects(materials.size());
    std::vector<std::vector<D3DXEFFECTDEFAULT>> defaults(materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        MaterialData& m = materials[i];
        d3dxMaterials[i].MatD3D = m.material;
        d3dxMaterials[i].pTextureFilename = m.hasTexture ? m.texture.data() : nullptr;
        for (EffectParam& p : m.params)
            defaults[i].push_back({p.name.data(), p.type, DWORD(p.bytes.size()), p.bytes.data()});
        effects[i].pEffectFilename = m.hasEffect ? m.effectFile.data() : nullptr;
        effects[i].NumDefaults = DWORD(defaults[i].size());
        // Taken after the last push_back, since growing defaults[i] could move its storage.
        effects[i].pDefaults = defaults[i].empty() ? nullptr : defaults[i].data();
    }
    D3DXMESHDATA data{};
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = made;
    std::string name = o.name;
    hr = alloc_->CreateMeshContainer(name.empty() ? nullptr : name.c_str(), &data,
                                     d3dxMaterials.empty() ? nullptr : d3dxMaterials.data(),
                                     effects.empty() ? nullptr : effects.data(),
                                     DWORD(materials.size()), adjacency.data(), skin, out);
    if (skin)
        skin->Release();
    if (SUCCEEDED(hr) && !*out)
        hr = E_FAIL;
    return hr;
}

// One keyframed set from an AnimationSet object; matrix keys become scale,
// rotation and translation keys at the same times.
HRESULT AnimationSet(const XObject& o, double ticks, ID3DXKeyframedAnimationSet** out) {
    UINT animations = 0;
    for (const XObject& a : o.children)
        animations += a.type == "Animation";
    HRESULT hr = D3DXCreateKeyframedAnimationSet(o.name.c_str(), ticks, D3DXPLAY_LOOP, animations,
                                                 0, nullptr, out);
    if (FAILED(hr))
        return hr;
    for (const XObject& a : o.children) {
        if (a.type != "Animation")
            continue;
        // The target frame comes from a reference such as { Arm }, or else from a Frame nested in
        // the animation, the last one if there are several.
        std::string target = a.references.empty() ? std::string() : a.references.front();
        if (target.empty())
            for (const XObject& f : a.children)
                if (f.type == "Frame")
                    target = f.name;
        std::vector<D3DXKEY_VECTOR3> scale, translation;
        std::vector<D3DXKEY_QUATERNION> rotation;
        for (const XObject& k : a.children) {
            if (k.type != "AnimationKey")
                continue;
            Cursor c(k);
            uint32_t type, count;
            // Accepted types are 0, 1, 2 and 4. Each key has at least a time and a value count,
            // hence 2 per item.
            if (!c.Index(type, 5) || type == 3 || !c.Count(count, 2))
                return E_FAIL;
            // Values per key: 4 for a rotation, 16 for a matrix, 3 for scale or translation. A key
            // whose own count differs is refused, which also keeps v from overflowing.
            const uint32_t want = type == 0 ? 4 : type == 4 ? 16 : 3;
            for (uint32_t i = 0; i < count; ++i) {
                double time;
                uint32_t n;
                float v[16];
                if (!c.Number(time) || time < 0 || time > 1e9 || !c.Count(n, 1) || n != want)
                    return E_FAIL;
                for (uint32_t j = 0; j < n; ++j)
                    if (!c.Float(v[j]))
                        return E_FAIL;
                const float t = float(time);
                if (type == 0) { // stored w, x, y, z
                    // Stored 1, 0, 0, 0 becomes x 0, y 0, z 0, w 1, the identity.
                    rotation.push_back({t, D3DXQUATERNION(v[1], v[2], v[3], v[0])});
                } else if (type == 1) {
                    scale.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
                } else if (type == 2) {
                    translation.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
                } else {
                    D3DXMATRIX m(v);
                    D3DXVECTOR3 s, p;
                    D3DXQUATERNION r;
                    if (FAILED(D3DXMatrixDecompose(&s, &r, &p, &m)))
                        return E_FAIL;
                    scale.push_back({t, s});
                    rotation.push_back({t, r});
                    translation.push_back({t, p});
                }
            }
        }
        if (target.empty())
            continue;
        // Puts the keys in time order; the stable sort keeps file order for equal times. Each list
        // is sorted on its own, as their lengths can differ.
        auto byTime = [](const auto& a, const auto& b) { return a.Time < b.Time; };
        std::stable_sort(scale.begin(), scale.end(), byTime);
        std::stable_sort(rotation.begin(), rotation.end(), byTime);
        std::stable_sort(translation.begin(), translation.end(), byTime);
        hr = (*out)->RegisterAnimationSRTKeys(
            target.c_str(), UINT(scale.size()), UINT(rotation.size()), UINT(translation.size()),
            scale.data(), rotation.data(), translation.data(), nullptr);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Goes over the top-level objects twice: first for frames, loose meshes and the tick rate, then
// for animation sets, so a rate given late in the file still applies to every set. Failures after
// parsing meet at the end, where the outputs are released and nulled.
HRESULT Load(const uint8_t* bytes, size_t size, DWORD options, IDirect3DDevice9* device,
             ID3DXAllocateHierarchy* alloc, D3DXFRAME** root,
             ID3DXAnimationController** controller) {
    if (!root || !alloc || !device)
        return D3DERR_INVALIDCALL;
    *root = nullptr;
    if (controller)
        *controller = nullptr;
    std::vector<XObject> top;
    std::string error;
    if (!XFile::Parse(bytes, size, top, error))
        return E_FAIL;
    Builder builder(options, device, alloc, top);
    D3DXFRAME** link = root;
    HRESULT hr = D3D_OK;
    double ticks = 4800; // the format's default
    for (const XObject& o : top) {
        if (o.type == "Frame")
            hr = builder.Frame(o, link);
        else if (o.type == "Mesh")
            hr = builder.LooseMesh(o, link);
        else if (o.type == "AnimTicksPerSecond") {
            Cursor c(o);
            double value;
            if (!c.Number(value) || !(value >= 1) || value > 1e9)
                hr = E_FAIL;
            else
                ticks = value;
        }
        // Done before hr is tested, so a partly built frame is already reachable from *root for
        // the cleanup.
        if (*link)
            link = &(*link)->pFrameSibling;
        if (FAILED(hr))
            break;
    }
    if (SUCCEEDED(hr) && !*root)
        hr = E_FAIL; // nothing to show
    std::vector<ID3DXKeyframedAnimationSet*> sets;
    for (const XObject& o : top) {
        if (FAILED(hr) || o.type != "AnimationSet")
            continue;
        ID3DXKeyframedAnimationSet* set = nullptr;
        hr = AnimationSet(o, ticks, &set);
        // Kept even when filling it failed, so the loop below releases it with the others.
        if (set)
            sets.push_back(set);
    }
    if (SUCCEEDED(hr) && !sets.empty() && controller) {
        const auto& frames = builder.NamedFrames();
        hr = D3DXCreateAnimationController(UINT(frames.size()), UINT(sets.size()), 2, 30,
                                           controller);
        // Each output points straight at the frame's own matrix, so advancing the controller moves
        // the frames, which must outlive that use.
        for (D3DXFRAME* f : frames)
            if (SUCCEEDED(hr))
                (*controller)
                    ->RegisterAnimationOutput(f->Name, &f->TransformationMatrix, nullptr, nullptr,
                                              nullptr);
        for (ID3DXKeyframedAnimationSet* s : sets)
            if (SUCCEEDED(hr))
                hr = (*controller)->RegisterAnimationSet(s);
        // Track 0 starts with the first set in the file, so the model can animate without further
        // setup.
        if (SUCCEEDED(hr)) {
            (*controller)->SetTrackAnimationSet(0, sets.front());
            (*controller)->SetTrackEnable(0, TRUE);
        }
    }
    for (ID3DXKeyframedAnimationSet* s : sets)
        s->Release();
    if (FAILED(hr)) {
        if (*root)
            D3DXFrameDestroy(*root, alloc);
        *root = nullptr;
        if (controller && *controller) {
            (*controller)->Release();
            *controller = nullptr;
        }
    }
    return hr;
}

} // namespace

// The user-data argument is unnamed and ignored: extra objects in the file are passed over without
// a callback.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options,
                                           IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
                                           ID3DXLoadUserData*, D3DXFRAME** root,
                                           ID3DXAnimationController** controller) {
    if (!memory)
        return D3DERR_INVALIDCALL;
    return Load(static_cast<const uint8_t*>(memory), size, options, device, alloc, root,
                controller);
}

HRESULT D3DXLoadMeshHierarchyFromXA(const char* filename, DWORD options, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData*,
                                    D3DXFRAME** root, ID3DXAnimationController** controller) {
    // Cleared before any return, so the caller sees nulls even when the file can't be opened.
    if (root)
        *root = nullptr;
    if (controller)
        *controller = nullptr;
    if (!filename)
        return D3DERR_INVALIDCALL;
    // Engine paths may use backslashes.
    std::string path = filename;
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return D3DERR_NOTFOUND;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the insert, so the buffer never holds more than 512 MB of file data.
        if (bytes.size() + got > (512u << 20)) { // far beyond any model
            std::fclose(file);
            return E_OUTOFMEMORY;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    // An empty file gets through to Parse, which refuses anything under 16 bytes, and so ends as
    // E_FAIL rather than D3DERR_NOTFOUND.
    return Load(bytes.data(), bytes.size(), options, device, alloc, root, controller);
}
