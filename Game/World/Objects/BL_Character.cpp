// Stand-in: a character descriptor reads its name and proves its model loads.
#include "World/Objects/BL_Character.h"

#include <vector>

#include "App/Data/TXMLDoc.h"
#include "App/Shell/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Mesh/D3DX9Anim.h"
#include "System/Win32.h"

namespace {

// Keeps nothing: the frames and containers live only until the load is proved.
class ProbeAllocator final : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char*, D3DXFRAME** out) override {
        *out = new D3DXFRAME{};
        return S_OK;
    }
    HRESULT CreateMeshContainer(const char*, const D3DXMESHDATA* data, const D3DXMATERIAL*,
                                const D3DXEFFECTINSTANCE*, DWORD, const DWORD*, ID3DXSkinInfo* skin,
                                D3DXMESHCONTAINER** out) override {
        auto* container = new D3DXMESHCONTAINER{};
        container->MeshData = *data;
        if (container->MeshData.pMesh)
            container->MeshData.pMesh->AddRef();
        container->pSkinInfo = skin;
        if (skin)
            skin->AddRef();
        *out = container;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        delete frame;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override {
        if (container->MeshData.pMesh)
            container->MeshData.pMesh->Release();
        if (container->pSkinInfo)
            container->pSkinInfo->Release();
        delete container;
        return S_OK;
    }
};

} // namespace

void BLCharacter::Load(TXMLNode* element) {
    if (!element)
        return;
    m_Name = element->GetAttribute("Name", "");
    m_File = element->GetAttribute("file", "");
}

bool BLCharacter::LoadFromFile(const std::string& file) {
    const std::string path = g_GameSettings.MakeRootPath("Media\\CHR\\" + file);
    const std::string resolved = Platform::ResolvePath(path);
    m_bLoaded = false;
    IDirect3DDevice9* device = Zelkor::ZK.Device;
    if (!device) {
        // Without a device only the file's presence can be checked.
        m_bLoaded = Zelkor::ZK.FileSystem.FileExists(path);
        return m_bLoaded;
    }
    ProbeAllocator allocator;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    if (SUCCEEDED(D3DXLoadMeshHierarchyFromXA(resolved.c_str(), D3DXMESH_MANAGED, device,
                                              &allocator, nullptr, &root, &controller)) &&
        root)
        m_bLoaded = true;
    if (controller)
        controller->Release();
    if (root)
        D3DXFrameDestroy(root, &allocator);
    return m_bLoaded;
}
