// The minimap's level image: the level drawn once from straight above into a
// 512 x 512 target, written as the level's DDS file (the user's cache when
// the data tree has none) and taken back as the map's texture, so the next
// start of the level only loads it.
#include <filesystem>

#include "Foundation/Base/BL_MissionMarkers.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "World/Environment/BL_Water.h"
#include "Presentation/Overlay/BL_MiniMap.h"

using Zelkor::ZK;

namespace {

constexpr int ImageSize = 512;
constexpr float MinImageEntityRadius = 100.0f;

} // namespace

void BLMiniMap::RenderImageScene() {
    if (g_pBLTerrain) {
        g_pBLTerrain->Render(3, 0.0f, 1);
        // The level's own decals only: short-lived craters do not belong in
        // an image that is kept.
        g_pBLTerrain->RenderDecals(0.0f, true, false, true);
    }
    if (g_pWorldScene) {
        // The scene's larger models in plain colour; small props would only
        // speckle the image.
        ZK.SetTechniqueOverrideName("RenderSimple");
        for (BLObject* object : g_pWorldScene->SceneObjects()) {
            if (g_pMissionMarkers && g_pMissionMarkers->IsMissionMarker(object))
                continue;
            for (BLEntity* entity : object->m_Entities) {
                const Zelkor::ZKBoundingSphere* sphere =
                    entity->m_pEntity ? entity->m_pEntity->GetBoundingSphere() : nullptr;
                if (sphere && sphere->Radius > MinImageEntityRadius)
                    entity->Render(3);
            }
        }
        ZK.SetTechniqueOverrideName(nullptr);
    }
    if (g_pWorldScene && g_pWorldScene->Water()) {
        g_pWorldScene->Water()->MakeAllPlanesVisible();
        g_pWorldScene->Water()->RenderWaves();
    }
}

bool BLMiniMap::GenerateImage() {
    if (!ZK.Device)
        return false;
    const std::string path = ImagePath(g_GameSettings.LevelName, true);
    float w = 0, h = 0;
    WorldSize(w, h);
    if (path.empty() || w <= 0 || h <= 0)
        return false;

    auto* target =
        new Zelkor::ZKRenderTarget(0, ImageSize, ImageSize, "RTMiniMap", D3DFMT_R5G6B5, 0);
    if (!target->Texture) {
        delete target;
        return false;
    }
    D3DVIEWPORT9 viewport{};
    ZK.Device->GetViewport(&viewport);
    const D3DXMATRIX view = ZK.ViewMatrix, projection = ZK.ProjectionMatrix;
    const int fog = ZK.Fog.State;
    // The target's activation makes its viewport the current one; it goes with the target.
    Zelkor::ZKViewport* const savedViewport = ZK.CurrentViewport;
    target->SaveBackBuffer();
    target->SetActive();
    ZK.Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ZK.Fog.SetState(0);

    // Straight down on the middle of the level, north (+z) up the image.
    const D3DXVECTOR3 eye(w / 2, 10000, h / 2), at(w / 2, 0, h / 2), up(-1, 0, 0);
    D3DXMATRIX topView, ortho;
    D3DXMatrixLookAtLH(&topView, &eye, &at, &up);
    D3DXMatrixOrthoOffCenterLH(&ortho, -w / 2, w / 2, -h / 2, h / 2, 100.0f, 50000.0f);
    ZK.SetViewTransform(&topView);
    ZK.SetProjectionTransform(&ortho);
    if (ZK.CurrentCamera)
        ZK.CurrentCamera->CalculatePlanes(1, &topView, &ortho);

    // The scene's effects draw random numbers from the game's sequence; the
    // image is made only on a level's first play, so the draws are given back
    // or that play would fight differently from every later one.
    const std::int32_t randPosition = ZK.Math.GetRandPosition();
    const bool began = SUCCEEDED(ZK.Device->BeginScene());
    RenderImageScene();
    if (began)
        ZK.Device->EndScene();
    ZK.Math.SetRandPosition(randPosition);

    ZK.Fog.SetState(fog);
    ZK.SetViewTransform(&view);
    ZK.SetProjectionTransform(&projection);
    if (ZK.CurrentCamera)
        ZK.CurrentCamera->CalculatePlanes(1, &view, &projection);
    target->RestoreBackBuffer();
    ZK.CurrentViewport = savedViewport;
    ZK.Device->SetViewport(&viewport);
    ZK.LastMaterial = nullptr;

    const bool saved = BL_Util::SaveRenderTargetAsDds(target->Texture, ImageSize, path);
    delete target;
    if (!saved)
        return false;
    // The new file replaces the image, also one shared under the old name.
    if (m_pImage)
        ZK.DeleteResource(m_pImage);
    m_pImage = nullptr;
    if (m_pMapMaterial)
        m_pMapMaterial->SetTexture(0, nullptr);
    const std::filesystem::path file(path);
    ZK.FileSystem.ChangeDir(file.parent_path().string());
    m_pImage = ZK.LoadTexture(file.filename().string().c_str(), 0);
    if (m_pMapMaterial)
        m_pMapMaterial->SetTexture(0, m_pImage);
    m_bImageMissing = m_pImage ? 0 : 1;
    return m_pImage != nullptr;
}
