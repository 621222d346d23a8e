// Skin info: per bone its name, offset matrix and the vertices it moves with
// their weights; remapping after the mesh's vertices move; and the conversion
// into an indexed blended mesh, cut into bone combinations that each fit a
// matrix palette.
#include "D3DX/Mesh/D3DX9MeshInternal.h"

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <string>

namespace {

using namespace D3DXMesh;

// vertices and weights run in parallel, entry i of one belonging to entry i of the other. The
// named flag tells a bone given an empty name from one that was never named.
struct Bone {
    std::string name;
    bool named = false;
    D3DXMATRIX offset;
    std::vector<DWORD> vertices;
    std::vector<FLOAT> weights;
};

struct Influence {
    DWORD bone;
    float weight;
};

class SkinInfo final : public RefCounted<ID3DXSkinInfo> {
public:
    SkinInfo(DWORD numVertices, std::vector<D3DVERTEXELEMENT9> decl, DWORD numBones)
        : numVertices_(numVertices), decl_(std::move(decl)), bones_(numBones) {
        // A default-constructed D3DXMATRIX holds no defined values, so each offset is set
        // explicitly.
        for (Bone& b : bones_)
            D3DXMatrixIdentity(&b.offset);
    }

    // Replaces the bone's whole list. All vertex numbers are checked before anything is stored, so
    // a refused call leaves the old list in place, and a count of zero empties it.
    HRESULT SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices,
                             const FLOAT* weights) override {
        if (bone >= bones_.size() || (count && (!vertices || !weights)))
            return D3DERR_INVALIDCALL;
        for (DWORD i = 0; i < count; ++i)
            if (vertices[i] >= numVertices_)
                return D3DERR_INVALIDCALL;
        bones_[bone].vertices.assign(vertices, vertices + count);
        bones_[bone].weights.assign(weights, weights + count);
        return D3D_OK;
    }
    DWORD GetNumBoneInfluences(DWORD bone) override {
        return bone < bones_.size() ? DWORD(bones_[bone].vertices.size()) : 0;
    }
    // Both arrays must have room for as many entries as GetNumBoneInfluences reports, as no size
    // is passed in.
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) override {
        if (bone >= bones_.size() || !vertices || !weights)
            return D3DERR_INVALIDCALL;
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return D3D_OK;
    }
    HRESULT GetMaxVertexInfluences(DWORD* out) override {
        if (!out)
            return D3DERR_INVALIDCALL;
        // Every list entry counts, zero weights included. The result can therefore exceed the
        // figure from ConvertToIndexedBlendedMesh, which skips such weights and stops at four.
        std::vector<DWORD> count(numVertices_, 0);
        DWORD most = 0;
        for (const Bone& b : bones_)
            for (DWORD v : b.vertices)
                most = std::max(most, ++count[v]);
        *out = most;
        return D3D_OK;
    }
    DWORD GetNumBones() override { return DWORD(bones_.size()); }
    HRESULT SetBoneName(DWORD bone, const char* name) override {
        if (bone >= bones_.size() || !name)
            return D3DERR_INVALIDCALL;
        bones_[bone].name = name;
        bones_[bone].named = true;
        return D3D_OK;
    }
    const char* GetBoneName(DWORD bone) override {
        // The pointer leads into the stored string, so it holds only until the bone is named again
        // or the skin info is destroyed.
        return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
    }
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* m) override {
        if (bone >= bones_.size() || !m)
            return D3DERR_INVALIDCALL;
        bones_[bone].offset = *m;
        return D3D_OK;
    }
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override {
        // Hands out the stored matrix itself; writing through the pointer changes the bone.
        return bone < bones_.size() ? &bones_[bone].offset : nullptr;
    }
    HRESULT Clone(ID3DXSkinInfo** out) override {
        if (!out)
            return D3DERR_INVALIDCALL;
        // Built with no bones, because the assignment below brings over the whole list with names,
        // offsets and influences.
        auto* copy = new (std::nothrow) SkinInfo(numVertices_, decl_, 0);
        if (!copy)
            return E_OUTOFMEMORY;
        copy->bones_ = bones_;
        *out = copy;
        return D3D_OK;
    }
    // remap[n] names the old vertex that new vertex n came from, as in the vertex remap of
    // OptimizeInplace. With {2,0,2} the influences of old vertex 2 go to new vertices 0 and 2, and
    // those of old vertex 1 disappear.
    HRESULT Remap(DWORD numVertices, DWORD* remap) override {
        if (!remap)
            return D3DERR_INVALIDCALL;
        // The whole map is checked before any bone changes, since the entries index newOf below.
        for (DWORD n = 0; n < numVertices; ++n)
            if (remap[n] >= numVertices_)
                return D3DERR_INVALIDCALL;
        // New vertices of each old vertex, then each bone's list rebuilt.
        std::vector<std::vector<DWORD>> newOf(numVertices_);
        for (DWORD n = 0; n < numVertices; ++n)
            newOf[remap[n]].push_back(n);
        for (Bone& b : bones_) {
            std::vector<DWORD> vertices;
            std::vector<FLOAT> weights;
            for (size_t i = 0; i < b.vertices.size(); ++i)
                for (DWORD n : newOf[b.vertices[i]]) {
                    vertices.push_back(n);
                    weights.push_back(b.weights[i]);
                }
            b.vertices = std::move(vertices);
            b.weights = std::move(weights);
        }
        // Set last, as the checks and newOf above still rely on the old count. Later influences
        // are checked against the new one.
        numVertices_ = numVertices;
        return D3D_OK;
    }
    DWORD GetFVF() override {
        DWORD fvf = 0;
        // Gives 0 when the declaration cannot be expressed as an FVF code.
        return SUCCEEDED(D3DXFVFFromDeclarator(decl_.data(), &fvf)) ? fvf : 0;
    }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) override {
        if (!out)
            return D3DERR_INVALIDCALL;
        std::copy(decl_.begin(), decl_.end(), out);
        return D3D_OK;
    }
    HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* mesh, DWORD options, DWORD paletteSize,
                                        const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                        DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                        DWORD* maxVertexInfluences, DWORD* numCombinations,
                                        ID3DXBuffer** combinationTable, ID3DXMesh** out) override;

private:
    DWORD numVertices_;
    std::vector<D3DVERTEXELEMENT9> decl_;
    std::vector<Bone> bones_;
};

// A group of faces with one attribute whose bones together fit the palette. The place of a bone in
// the list is the slot number written into the vertices, so the order must not change once
// vertices are built.
struct Combination {
    DWORD attribute;
    std::vector<DWORD> faces; // source faces
    std::vector<DWORD> bones; // palette slot -> bone
};

// Trims the influences, groups faces into combinations, lays out a vertex with weights and slots,
// and duplicates vertices shared between combinations. The mesh is then created, optionally
// reordered, and described in the output tables. The adjacency passed in is not used.
HRESULT SkinInfo::ConvertToIndexedBlendedMesh(ID3DXMesh* baseMesh, DWORD options, DWORD paletteSize,
                                              const DWORD*, DWORD* adjacencyOut, DWORD* faceRemap,
                                              ID3DXBuffer** vertexRemap, DWORD* maxVertexInfluences,
                                              DWORD* numCombinations,
                                              ID3DXBuffer** combinationTable, ID3DXMesh** out) {
    if (out)
        *out = nullptr;
    if (vertexRemap)
        *vertexRemap = nullptr;
    if (combinationTable)
        *combinationTable = nullptr;
    Mesh* mesh = AsMesh(baseMesh);
    MeshCopy source;
    // A slot is stored in one byte, hence the limit of 256. The mesh may have fewer vertices than
    // the skin info but not more.
    if (!mesh || !out || paletteSize == 0 || paletteSize > 256 || !mesh->Read(source) ||
        source.numVertices > numVertices_)
        return D3DERR_INVALIDCALL;

    // Each vertex keeps its four strongest influences, weights summing to one.
    std::vector<std::vector<Influence>> influences(source.numVertices);
    // Influences on vertices beyond the mesh and weights that are not positive are left out. Bones
    // are visited in ascending order, so among equal weights the stable sort favours the lower
    // bone.
    for (DWORD b = 0; b < bones_.size(); ++b)
        for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
            if (bones_[b].vertices[i] < source.numVertices && bones_[b].weights[i] > 0.0f)
                influences[bones_[b].vertices[i]].push_back({b, bones_[b].weights[i]});
    // Starts at one so that a mesh without influences still gets a valid layout.
    DWORD most = 1;
    for (auto& list : influences) {
        std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) {
            return a.weight > b.weight;
        });
        if (list.size() > 4)
            list.resize(4);
        // Summed after the cut to four, so the remaining weights fill the gap: 0.4, 0.3, 0.1, 0.1,
        // 0.1 lose the last, sum to 0.9 and become about 0.44, 0.33, 0.11, 0.11. An empty list has
        // nothing to divide.
        float sum = 0;
        for (const Influence& i : list)
            sum += i.weight;
        for (Influence& i : list)
            i.weight /= sum;
        most = std::max(most, DWORD(list.size()));
    }

    // Faces by attribute; a combination grows until the next face's bones
    // would overflow the palette.
    std::vector<DWORD> order(source.numFaces);
    for (DWORD f = 0; f < source.numFaces; ++f)
        order[f] = f;
    std::stable_sort(order.begin(), order.end(),
                     [&](DWORD a, DWORD b) { return source.attributes[a] < source.attributes[b]; });
    std::vector<Combination> combinations;
    for (DWORD f : order) {
        // The distinct bones of the three corners, at most twelve since each vertex keeps no more
        // than four.
        std::vector<DWORD> bones;
        for (int c = 0; c < 3; ++c)
            for (const Influence& i : influences[source.indices[f * 3 + c]])
                if (std::find(bones.begin(), bones.end(), i.bone) == bones.end())
                    bones.push_back(i.bone);
        if (bones.size() > paletteSize)
            return D3DERR_INVALIDCALL; // one triangle needs more bones than the palette holds
        // Only the newest combination is considered; a face never goes back to an earlier one,
        // even if its bones would fit there.
        Combination* current = combinations.empty() ? nullptr : &combinations.back();
        if (current && current->attribute == source.attributes[f]) {
            size_t added = 0;
            for (DWORD b : bones)
                added += std::find(current->bones.begin(), current->bones.end(), b) ==
                         current->bones.end();
            // With a palette of 4, a combination holding bones 1, 2, 3 and a face needing 3, 4, 5,
            // two bones are new and 3 + 2 exceeds 4, so a new combination begins.
            if (current->bones.size() + added > paletteSize)
                current = nullptr;
        } else {
            current = nullptr;
        }
        if (!current) {
            combinations.push_back({source.attributes[f], {}, {}});
            current = &combinations.back();
        }
        for (DWORD b : bones)
            if (std::find(current->bones.begin(), current->bones.end(), b) == current->bones.end())
                current->bones.push_back(b);
        current->faces.push_back(f);
    }

    // Layout: position, weights (one fewer than the most influences), palette
    // slots, then the source's other elements in their order.
    std::vector<D3DVERTEXELEMENT9> decl;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        // The running offset places each element right behind the previous one, and after the last
        // it is the stride of the new vertex.
        decl.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = WORD(offset + TypeSize(type));
    };
    const D3DVERTEXELEMENT9* position = FindElement(source.decl.data(), D3DDECLUSAGE_POSITION, 0);
    if (!position)
        return D3DERR_INVALIDCALL;
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    if (most > 1)
        add(BYTE(D3DDECLTYPE_FLOAT1 + most - 2), D3DDECLUSAGE_BLENDWEIGHT, 0);
    add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
    std::vector<std::pair<const D3DVERTEXELEMENT9*, WORD>> carried;
    for (const D3DVERTEXELEMENT9& e : source.decl) {
        // Stream 0xFF marks the end of a declaration.
        if (e.Stream == 0xFF)
            break;
        // Old blend data is dropped, because its slots would refer to a different palette.
        if (e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_BLENDWEIGHT ||
            e.Usage == D3DDECLUSAGE_BLENDINDICES)
            continue;
        // Keeps a pointer into source.decl along with the new offset, so source.decl must not
        // change until the vertices have been copied.
        carried.push_back({&e, offset});
        add(e.Type, e.Usage, e.UsageIndex);
    }
    decl.push_back(D3DVERTEXELEMENT9 D3DDECL_END());

    // One vertex per (combination, source vertex) it uses.
    std::vector<DWORD> oldOfNew, newIndices(size_t(source.numFaces) * 3), faceOrder,
        attributes(source.numFaces);
    std::vector<D3DXATTRIBUTERANGE> table;
    std::vector<DWORD> slotOf(bones_.size(), 0);
    std::vector<DWORD> combinationOfVertex;
    for (DWORD k = 0; k < combinations.size(); ++k) {
        const Combination& combination = combinations[k];
        // Started afresh for each combination. A vertex used by two of them is stored twice, since
        // the same bone can sit in a different slot in each palette.
        std::map<DWORD, DWORD> local;
        const DWORD vertexStart = DWORD(oldOfNew.size()), faceStart = DWORD(faceOrder.size());
        for (DWORD f : combination.faces) {
            const DWORD nf = DWORD(faceOrder.size());
            faceOrder.push_back(f);
            // The new attribute is the combination's number, so subset k is drawn with record k.
            // The original attribute survives in that record's table entry.
            attributes[nf] = k;
            for (int c = 0; c < 3; ++c) {
                const DWORD v = source.indices[f * 3 + c];
                // Nothing is inserted when the vertex is already known, and it->second then gives
                // the number it received the first time.
                auto [it, fresh] = local.emplace(v, DWORD(oldOfNew.size()));
                if (fresh) {
                    oldOfNew.push_back(v);
                    combinationOfVertex.push_back(k);
                }
                newIndices[nf * 3 + c] = it->second;
            }
        }
        // New vertices are numbered while their combination is being processed, so each
        // combination owns one unbroken range of them.
        table.push_back({k, faceStart, DWORD(combination.faces.size()), vertexStart,
                         DWORD(oldOfNew.size()) - vertexStart});
    }
    const DWORD newVertices = DWORD(oldOfNew.size());
    // Only the low bits are creation options; the optimisation flags sit higher and are acted on
    // further down.
    DWORD meshOptions = options & 0x000FFFFF;
    // Duplication can push the count past what 16-bit indices hold even if the source mesh used
    // them.
    if (newVertices > 0xFFFF)
        meshOptions |= D3DXMESH_32BIT;
    ID3DXMesh* made = nullptr;
    HRESULT hr = D3DXCreateMesh(source.numFaces, newVertices, meshOptions, decl.data(),
                                mesh->Device(), &made);
    if (FAILED(hr))
        return hr;
    Mesh* target = AsMesh(made);
    // Filled by hand and not through Read, so the declaration, stride and counts must agree with
    // the mesh just created.
    MeshCopy copy;
    copy.decl = decl;
    copy.stride = offset;
    copy.numVertices = newVertices;
    copy.numFaces = source.numFaces;
    copy.vertices.assign(size_t(offset) * newVertices, 0);
    copy.indices = newIndices;
    copy.attributes = attributes;
    for (DWORD n = 0; n < newVertices; ++n) {
        const DWORD v = oldOfNew[n];
        const Combination& combination = combinations[combinationOfVertex[n]];
        BYTE* dst = copy.Vertex(n);
        std::memcpy(dst, source.Vertex(v) + position->Offset, 12);
        float weights[4] = {0, 0, 0, 0};
        BYTE slots[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < influences[v].size(); ++i) {
            weights[i] = influences[v][i].weight;
            const DWORD bone = influences[v][i].bone;
            // The search always finds the bone, because a combination gathers every influence of
            // its faces' vertices.
            slots[i] = BYTE(std::find(combination.bones.begin(), combination.bones.end(), bone) -
                            combination.bones.begin());
        }
        // Weights beyond a vertex's own influences stay zero. With a maximum of three, two floats
        // go to offset 12 and the slots follow at offset 20.
        if (most > 1)
            std::memcpy(dst + 12, weights, (most - 1) * 4);
        std::memcpy(dst + 12 + (most > 1 ? (most - 1) * 4 : 0), slots, 4);
        for (const auto& [e, at] : carried)
            std::memcpy(dst + at, source.Vertex(v) + e->Offset, TypeSize(e->Type));
    }
    if (!target->Write(copy) ||
        FAILED(target->SetAttributeTable(table.data(), DWORD(table.size())))) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    // Each combination's faces are one contiguous subset already; the
    // vertex-cache walk reorders inside them.
    std::vector<DWORD> optFaces(source.numFaces);
    ID3DXBuffer* optVertices = nullptr;
    if ((options & D3DXMESHOPT_VERTEXCACHE) &&
        SUCCEEDED(made->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, optFaces.data(),
                                        &optVertices)) &&
        optVertices) {
        const DWORD* map = static_cast<const DWORD*>(optVertices->GetBufferPointer());
        std::vector<DWORD> composed(newVertices), faces(source.numFaces);
        // The walk's map leads from final vertices to those before it, and oldOfNew from there to
        // the source. If map[0] is 5 and oldOfNew[5] is 2, final vertex 0 comes from source vertex
        // 2. Faces are chained the same way.
        for (DWORD n = 0; n < newVertices; ++n)
            composed[n] = oldOfNew[map[n]];
        for (DWORD f = 0; f < source.numFaces; ++f)
            faces[f] = faceOrder[optFaces[f]];
        oldOfNew = std::move(composed);
        faceOrder = std::move(faces);
        optVertices->Release();
    }

    const size_t records = combinations.size();
    // One buffer holds the records followed by paletteSize bone numbers for each. Each BoneId
    // points into that same buffer, so it is valid only as long as the buffer lives.
    const size_t bytes = records * sizeof(D3DXBONECOMBINATION) + records * paletteSize * 4;
    if (combinationTable) {
        if (FAILED(D3DXCreateBuffer(DWORD(bytes), combinationTable))) {
            made->Release();
            return E_OUTOFMEMORY;
        }
        auto* record = static_cast<D3DXBONECOMBINATION*>((*combinationTable)->GetBufferPointer());
        DWORD* ids = reinterpret_cast<DWORD*>(record + records);
        DWORD count = DWORD(table.size());
        made->GetAttributeTable(table.data(), &count); // ranges after the reordering
        for (size_t k = 0; k < records; ++k) {
            record[k] = {combinations[k].attribute, table[k].FaceStart,   table[k].FaceCount,
                         table[k].VertexStart,      table[k].VertexCount, ids + k * paletteSize};
            // Slots past the combination's bones get UINT_MAX, so a reader can tell them from bone
            // 0.
            for (DWORD s = 0; s < paletteSize; ++s)
                record[k].BoneId[s] =
                    s < combinations[k].bones.size() ? combinations[k].bones[s] : UINT_MAX;
        }
    }
    // Taken from the finished mesh after any reordering, so the entries match the final face
    // numbers.
    if (adjacencyOut)
        made->ConvertPointRepsToAdjacency(nullptr, adjacencyOut);
    // Entry f is the source face now at place f, with the cache walk already included.
    if (faceRemap)
        std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
    // Several entries may name the same source vertex, one for each combination that uses it.
    if (vertexRemap && SUCCEEDED(D3DXCreateBuffer(newVertices * 4, vertexRemap)))
        std::memcpy((*vertexRemap)->GetBufferPointer(), oldOfNew.data(), size_t(newVertices) * 4);
    if (maxVertexInfluences)
        *maxVertexInfluences = most;
    if (numCombinations)
        *numCombinations = DWORD(records);
    *out = made;
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateSkinInfo(DWORD numVertices, const D3DVERTEXELEMENT9* declaration, DWORD numBones,
                           ID3DXSkinInfo** skin) {
    if (!skin)
        return D3DERR_INVALIDCALL;
    *skin = nullptr;
    // The declaration is copied into a vector that the skin info takes over, so the caller's array
    // is not needed afterwards.
    std::vector<D3DVERTEXELEMENT9> decl;
    if (!CopyDeclaration(declaration, decl) || numBones > 0x10000)
        return D3DERR_INVALIDCALL;
    *skin = new (std::nothrow) SkinInfo(numVertices, std::move(decl), numBones);
    // The nothrow form of new yields null when the object itself cannot be allocated, which is
    // reported as E_OUTOFMEMORY.
    return *skin ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skin) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    // The vertex format is first expanded into a declaration, so both ways of creating a skin info
    // go through the same checks.
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr))
        return hr;
    return D3DXCreateSkinInfo(numVertices, decl, numBones, skin);
}
