// The check-point list the HUD draws for the local player (BLPlayer keeps
// the points he may use and which one is offered).
#include "UI/HUD/BL_CheckPointList.h"

#include <cstdio>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Match/BL_Player.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace BLCheckPointList {

// Draws one text row per check point and keeps the player's offer up to date on the way. The order
// matters: an empty selection closes the panel, an offered point that can no longer be used gives
// way to the first usable one, and only then is a new offer marked on the minimap and the list
// drawn. With the panel closed nothing changes.
void Draw(BLPlayer& player) {
    if (!player.m_bCheckPointPanel)
        return;
    if (player.m_SelectedUnits.empty()) {
        player.m_bCheckPointPanel = false;
        return;
    }
    if (!player.CanUseCheckPoint(player.m_pCurrentCheckPoint) &&
        !player.m_UsableCheckPoints.empty())
        player.m_pCurrentCheckPoint = player.m_UsableCheckPoints.front();
    // The last marked point is remembered so that the marker is added once per change of offer,
    // not on each frame. A cancel entry gets no marker.
    if (player.m_pCurrentCheckPoint && !player.m_pCurrentCheckPoint->m_bIsCancel &&
        player.m_pCurrentCheckPoint != player.m_pLastMarkedCheckPoint) {
        player.m_pLastMarkedCheckPoint = player.m_pCurrentCheckPoint;
        if (BLMiniMap* map = g_pMatchUI ? g_pMatchUI->GetMiniMap() : nullptr;
            map && player.m_pCurrentCheckPoint->m_pSpawnPoint)
            map->AddEventMarker(player.m_pCurrentCheckPoint->m_pSpawnPoint->GetPosition(), 15.0f,
                                0.5f, 3, D3DCOLOR_ARGB(255, 0, 0, 255));
    }
    BLCheckPointManager* manager = g_pBLCheckPointManager;
    if (!manager)
        return;
    Zelkor::ZKGraphics& graphics = Zelkor::ZK.Graphics;
    const long x = g_GameSettings.r_ScreenWidth - 150;
    for (int n = 0; n < manager->GetCount(); ++n) {
        BLCheckPoint* point = manager->GetByIndex(n);
        // Rows run down from mid-screen, 10 pixels apart: at a height of 1080, row 3 stands at 540
        // + 30 = 570.
        const long y = g_GameSettings.r_ScreenHeight / 2 + 10 * n;
        char text[256];
        std::snprintf(text, sizeof text, "Alt+%i %s", n, point->GetName().c_str());
        if (player.CanUseCheckPoint(point)) {
            // With no offer so far, the first usable point in list order becomes it; its marker
            // can follow on the next call at the earliest.
            if (!player.m_pCurrentCheckPoint)
                player.m_pCurrentCheckPoint = point;
            if (point == player.m_pCurrentCheckPoint) {
                graphics.SetColor(Zelkor::ZKGraphics::MakeColor(100, 200, 50));
                graphics.Bar(x - 10, y - 2, x + 130, y + 8);
            }
            graphics.SetTextForeground(Zelkor::ZKGraphics::MakeColor(0, 200, 100));
        } else {
            graphics.SetTextForeground(Zelkor::ZKGraphics::MakeColor(0, 50, 50));
        }
        graphics.printf(x, y, "%s", text);
    }
}

} // namespace BLCheckPointList
