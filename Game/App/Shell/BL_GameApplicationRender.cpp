// Stand-in: the frame rendering updates the fog of war every second frame,
// draws the water's reflections, clears the frame (depth only under a sky
// dome), draws the sky, the ground with its static decals and then the
// short-lived and unfogged decals, and the water, and presents; the reflected
// scene holds the sky and, with water quality on, the ground under the clip
// plane. The ground's shared effect parameters are only the fog-of-war and
// cloud textures, the clouds' offset and the terrain's size. The other
// passes, the render method and the shadow-map casters draw nothing yet.
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"

using Zelkor::ZK;

namespace {

void SetGroundEffectParams(const BLSky* sky) {
    ID3DXEffect* effect =
        g_pBLTerrain && g_pBLTerrain->m_pEffect ? g_pBLTerrain->m_pEffect->D3DEffect : nullptr;
    if (!effect)
        return;
    auto texture = [effect](const char* name, const Zelkor::ZKTexture* value) {
        if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, name); handle && value)
            effect->SetTexture(handle, value->BaseTexture());
    };
    texture("g_texTerrainFoWMap", g_pBLTerrain->m_pFogOfWarTexture);
    const float size = float(g_pBLTerrain->WorldScale() * g_pBLTerrain->GridWidth());
    if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, "g_fTerrainSize"))
        effect->SetFloat(handle, size);
    if (!sky)
        return;
    texture("g_texCloudsMap", sky->m_pCloudsTexture);
    const D3DXVECTOR4 clouds(sky->m_vCloudsOffset.x, sky->m_vCloudsOffset.y, sky->m_vCloudsScale.x,
                             sky->m_vCloudsScale.y);
    if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, "g_vCloudsTexOffset"))
        effect->SetVector(handle, &clouds);
}

} // namespace

void BLGameApplication::Render() {
    if (!m_bRenderWorld || !ZK.Device)
        return;
    static unsigned frame = 0;
    if (g_pBLTerrain && (++frame & 1u) == 0)
        g_pBLTerrain->UpdateFogOfWar();
    ZK.NewFrame();
    if (m_pWater)
        m_pWater->RenderReflection();
    m_Viewport.SetActive();
    // The fog colour is kept red-high; the device wants alpha-high.
    const auto fog = std::uint32_t(m_pFog ? m_pFog->m_iColor : 0);
    const D3DCOLOR clear = fog >> 8 | fog << 24;
    const bool dome = m_pSky && m_pSky->m_pDome && g_GameSettings.r_WireFrame != 1;
    ZK.Device->Clear(0, nullptr, dome ? D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                     clear, 1.0f, 0);
    m_SceneLights.Transform();
    if (m_pSky)
        m_pSky->Render(false);
    SetGroundEffectParams(m_pSky);
    if (g_pBLTerrain) {
        g_pBLTerrain->Render(0, m_fFrameTime, 1);
        g_pBLTerrain->RenderDecals(m_fFrameTime, false, true, true);
    }
    if (m_pWater)
        m_pWater->RenderWaves();
    ZK.RenderFrame();
    ZK.Flip();
}

void BLGameApplication::RenderReflectedScene() {
    if (!ZK.Device)
        return;
    ZK.Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    ZK.Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_SceneLights.Transform();
    if (m_pSky)
        m_pSky->Render(true);
    if (g_GameSettings.r_WaterQuality <= 0 || !g_pBLTerrain)
        return;
    ZK.Device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    g_pBLTerrain->Render(1, m_fFrameTime, 1);
    ZK.Device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

void BLGameApplication::CopyBackBufferToSceneTexture() {
    if (!ZK.Device || !m_pSceneTarget || !m_pSceneTarget->D3DTexture)
        return;
    IDirect3DSurface9* source = nullptr;
    IDirect3DSurface9* destination = nullptr;
    ZK.Device->GetRenderTarget(0, &source);
    m_pSceneTarget->D3DTexture->GetSurfaceLevel(0, &destination);
    if (source && destination)
        ZK.Device->StretchRect(source, nullptr, destination, nullptr, D3DTEXF_NONE);
    if (destination)
        destination->Release();
    if (source)
        source->Release();
}

void BLGameApplication::RenderMethod() {}

void BLGameApplication::RenderShadowMapCasters(int) {}
