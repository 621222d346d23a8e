// An ID3DXAllocateHierarchy for the tests: keeps copies of what the loader
// hands over (names, materials, effect instances with their defaults,
// adjacency) and references to the mesh and skin, and counts what is alive so
// that a test can see everything given back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "D3DX/Mesh/D3DX9Anim.h"

namespace XTest {

// One effect default. The value is kept as raw bytes, and type tells the test how to read them.
struct Default {
    std::string name;
    D3DXEFFECTDEFAULTTYPE type;
    std::vector<unsigned char> bytes;
};

// Name and pAdjacency of the base point into the members here, so a container must stay where it
// was allocated and its name and adjacency must not change afterwards.
struct Container : D3DXMESHCONTAINER {
    std::string name;
    std::vector<D3DMATERIAL9> materials;
    std::vector<std::string> textures;
    std::vector<std::string> effectFiles;
    std::vector<std::vector<Default>> defaults;
    std::vector<DWORD> adjacency;
};

struct Frame : D3DXFRAME {
    std::string name;
};

// The counts rise only once an object is complete and fall when it is destroyed. Zero therefore
// means a balanced load, and a negative count means something was destroyed twice.
class Allocator final : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        // Tested before the decrement: starting at 2, the calls see 2, 1 and 0, and the third is
        // refused. The value then goes negative, so later calls succeed again.
        if (failFrameAfter-- == 0) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        // The braces zero the child, sibling and container pointers, which D3DXFrameDestroy
        // follows, and leave Name null for an unnamed frame.
        auto* frame = new Frame{};
        if (name) {
            frame->name = name;
            frame->Name = frame->name.data();
        }
        ++frames;
        *out = frame;
        return S_OK;
    }
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data,
                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effects,
                                DWORD count, const DWORD* adjacency, ID3DXSkinInfo* skin,
                                D3DXMESHCONTAINER** out) override {
        auto* c = new Container{};
        if (name) {
            c->name = name;
            c->Name = c->name.data();
        }
        c->MeshData = *data;
        // The struct copy takes only the pointer, so a reference of its own keeps the mesh alive
        // once the loader releases its own.
        c->MeshData.pMesh->AddRef();
        c->NumMaterials = count;
        for (DWORD i = 0; i < count; ++i) {
            c->materials.push_back(materials[i].MatD3D);
            // A missing file name arrives as null, which std::string cannot take, so it is stored
            // as empty.
            c->textures.push_back(materials[i].pTextureFilename ? materials[i].pTextureFilename
                                                                : "");
            c->effectFiles.push_back(effects[i].pEffectFilename ? effects[i].pEffectFilename : "");
            std::vector<Default> list;
            for (DWORD d = 0; d < effects[i].NumDefaults; ++d) {
                const D3DXEFFECTDEFAULT& e = effects[i].pDefaults[d];
                const auto* bytes = static_cast<const unsigned char*>(e.pValue);
                list.push_back({e.pParamName, e.Type, {bytes, bytes + e.NumBytes}});
            }
            c->defaults.push_back(list);
        }
        // Three neighbours per face, so 12 faces give 36 entries.
        c->adjacency.assign(adjacency, adjacency + data->pMesh->GetNumFaces() * 3);
        c->pAdjacency = c->adjacency.data();
        c->pSkinInfo = skin;
        // Meshes without skin weights come with a null skin.
        if (skin)
            skin->AddRef();
        ++containers;
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        --frames;
        // The cast back is required: D3DXFRAME has no virtual destructor, so deleting through it
        // would not destroy the name.
        delete static_cast<Frame*>(frame);
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* base) override {
        auto* c = static_cast<Container*>(base);
        // Drops the references taken at creation while the container still holds the pointers.
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo)
            c->pSkinInfo->Release();
        --containers;
        delete c;
        return S_OK;
    }

    int frames = 0;
    int containers = 0;
    int failFrameAfter = -1; // refuse the (n+1)th frame
};

} // namespace XTest
