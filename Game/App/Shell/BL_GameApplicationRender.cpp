// Stand-in: the frame rendering clears the frame, updates the fog of war every
// second frame, draws the ground with its static decals and then the
// short-lived and unfogged decals, and presents; the other passes, the render
// method and the shadow-map casters draw nothing yet.
#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

void BLGameApplication::Render() {
    if (!m_bRenderWorld || !ZK.Device)
        return;
    static unsigned frame = 0;
    if (g_pBLTerrain && (++frame & 1u) == 0)
        g_pBLTerrain->UpdateFogOfWar();
    ZK.NewFrame();
    m_Viewport.Clear();
    if (g_pBLTerrain) {
        g_pBLTerrain->Render(0, m_fFrameTime, 1);
        g_pBLTerrain->RenderDecals(m_fFrameTime, false, true, true);
    }
    ZK.RenderFrame();
    ZK.Flip();
}

void BLGameApplication::RenderMethod() {}

void BLGameApplication::RenderShadowMapCasters(int) {}
