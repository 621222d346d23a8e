// Fuzz target: .x files (text, binary and compressed) through the D3DX loader
// onto the recording device, with every skin converted to an indexed blended
// mesh and the animation controller cloned and advanced; everything made is
// given back through the allocator.
#include <cstdlib>
#include <string>

#include "D3DX/Mesh/D3DX9Anim.h"
#include "Direct3D/D3D9.h"
#include "FuzzDevice.h"
#include "Window/Window.h"

namespace {

// The added string owns the characters that the inherited Name points at, so Name stays valid
// exactly as long as the object does.
struct Container : D3DXMESHCONTAINER {
    std::string name;
};
struct Frame : D3DXFRAME {
    std::string name;
};

// Keeps the mesh and skin; reads every material and effect default it is given.
class Allocator final : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        // The braces zero the inherited part, so the sibling, child and mesh links start null and
        // an unnamed frame keeps a null Name.
        auto* f = new Frame{};
        if (name) {
            f->name = name;
            f->Name = f->name.data();
        }
        *out = f;
        return S_OK;
    }
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data,
                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effects,
                                DWORD count, const DWORD* adjacency, ID3DXSkinInfo* skin,
                                D3DXMESHCONTAINER** out) override {
        // Reading through every pointer up to its stated count makes a wrong count or a dangling
        // pointer show up here; adding to a member gives the reads a use.
        for (DWORD i = 0; i < count; ++i) {
            sum += materials[i].pTextureFilename ? std::string(materials[i].pTextureFilename).size()
                                                 : 0;
            for (DWORD d = 0; d < effects[i].NumDefaults; ++d)
                for (DWORD b = 0; b < effects[i].pDefaults[d].NumBytes; ++b)
                    sum += static_cast<const unsigned char*>(effects[i].pDefaults[d].pValue)[b];
        }
        // Adjacency holds one entry per triangle edge, so 12 faces mean 36 entries.
        for (DWORD i = 0; i < data->pMesh->GetNumFaces() * 3; ++i)
            sum += adjacency[i];
        auto* c = new Container{};
        if (name) {
            c->name = name;
            c->Name = c->name.data();
        }
        // This copies only the pointer, so the container takes its own reference to the mesh, and
        // to the skin if there is one. DestroyMeshContainer releases both.
        c->MeshData = *data;
        data->pMesh->AddRef();
        c->pSkinInfo = skin;
        if (skin)
            skin->AddRef();
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override {
        // The cast back to the real type is needed: D3DXFRAME has no virtual destructor, so
        // deleting through it would not destroy the string.
        delete static_cast<Frame*>(f);
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* base) override {
        auto* c = static_cast<Container*>(base);
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo)
            c->pSkinInfo->Release();
        delete c;
        return S_OK;
    }
    size_t sum = 0;
};

// Siblings are followed by the loop and children by recursion, so only nesting uses stack. The
// limit of 64 levels keeps a deeply nested input from exhausting it; frames below that are
// skipped.
void Exercise(D3DXFRAME* frame, int depth) {
    for (; frame && depth < 64; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            if (!c->pSkinInfo)
                continue;
            DWORD influences = 0, combinations = 0;
            ID3DXBuffer* table = nullptr;
            ID3DXMesh* blended = nullptr;
            // The palette size of 4 makes a skin with more bones split into several bone
            // combinations. On success the table and the new mesh belong to the caller.
            if (SUCCEEDED(c->pSkinInfo->ConvertToIndexedBlendedMesh(
                    c->MeshData.pMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, 4, nullptr,
                    nullptr, nullptr, nullptr, &influences, &combinations, &table, &blended))) {
                table->Release();
                blended->Release();
            }
        }
        Exercise(frame->pFrameFirstChild, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IDirect3DDevice9* device = FuzzSupport::FuzzDevice();
    if (!device)
        std::abort(); // nothing would be tested
    Allocator alloc;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    if (FAILED(D3DXLoadMeshHierarchyFromXInMemory(data, DWORD(size), D3DXMESH_MANAGED, device,
                                                  &alloc, nullptr, &root, &controller)))
        return 0;
    Exercise(root, 0);
    if (controller) {
        ID3DXAnimationController* clone = nullptr;
        // The clone gets the original's own limits for outputs, sets and events, but two tracks.
        if (SUCCEEDED(controller->CloneAnimationController(
                controller->GetMaxNumAnimationOutputs(), controller->GetMaxNumAnimationSets(), 2,
                controller->GetMaxNumEvents(), &clone))) {
            // The weight change runs from 0.0 to 0.1, so the first step of 0.37 passes its end;
            // the second makes a long jump to 12.87.
            clone->KeyTrackWeight(0, 0.5f, 0.0, 0.1, D3DXTRANSITION_LINEAR);
            clone->AdvanceTime(0.37, nullptr);
            clone->AdvanceTime(12.5, nullptr);
            clone->Release();
        }
        controller->AdvanceTime(0.25, nullptr);
        controller->Release();
    }
    // The hierarchy must go back through the allocator that made it, because only its Destroy
    // methods know the real types.
    D3DXFrameDestroy(root, &alloc);
    return 0;
}
