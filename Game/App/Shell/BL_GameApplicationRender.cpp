// Stand-in: the frame rendering clears and presents the frame; the passes, the
// render method and the shadow-map casters draw nothing yet.
#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"

using Zelkor::ZK;

void BLGameApplication::Render() {
    if (!m_bRenderWorld || !ZK.Device)
        return;
    ZK.NewFrame();
    m_Viewport.Clear();
    ZK.RenderFrame();
    ZK.Flip();
}

void BLGameApplication::RenderMethod() {}

void BLGameApplication::RenderShadowMapCasters(int) {}
