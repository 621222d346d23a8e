/*
 * Runs a table of timed events against game time. Step waits for a loaded level outside the main
 * menu, fixes the start time and the centre once, then hands Play the stretch of time since its
 * previous call. Play changes no state of the round, so a caller may also drive it with windows of
 * its own.
 */
#include "World/Effects/BL_DemoRound.h"

#include <cstdlib>
#include <cstring>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Environment/BL_Terrain.h"

bool BLDemoRound::IsRequested() const {
    const char* demo = std::getenv("VELTARA_DEMO");
    return demo && std::strcmp(demo, m_sDemo) == 0;
}

void BLDemoRound::Play(BLEffectSpawner& effects, const D3DXVECTOR3& centre, float from,
                       float to) const {
    for (std::size_t i = 0; i < m_nEvents; ++i) {
        const BLDemoEvent& event = m_pEvents[i];
        // Open at the start and closed at the end, so abutting windows start an event once: 0.98
        // to 1.02 takes the event at 1.0, and the window from 1.02 passes it over.
        if (event.Time > from && event.Time <= to) {
            BL_Util::GetMainLog().Message("%s: %s", m_sLabel, event.Name);
            event.Start(effects, centre);
        }
    }
}

void BLDemoRound::Step(BLEffectSpawner& effects) {
    if (m_iRequested < 0)
        m_iRequested = IsRequested() ? 1 : 0;
    if (!m_iRequested || !g_pGameState || !g_pGameState->LevelLoaded() || g_GameSettings.IsMainMenu)
        return;
    const float now = BLEffects::Now();
    if (!m_bStarted) {
        m_bStarted = true;
        m_fStartTime = now;
        m_fLast = 0.0f;
        if (!BL_Util::ScreenToGroundPlane(g_pAppShell->ScreenWidth() / 2,
                                          g_pAppShell->ScreenHeight() / 2, 20000.0f, m_vCentre))
            m_vCentre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    const float elapsed = now - m_fStartTime;
    // Tests the previous time, not the new one, so the frame that crosses the end still plays its
    // events.
    if (m_fLast > m_fLength)
        return;
    Play(effects, m_vCentre, m_fLast, elapsed);
    m_fLast = elapsed;
}

D3DXVECTOR3 BLDemoRound::OnGround(const D3DXVECTOR3& centre, float dx, float dz) {
    const float x = centre.x + dx, z = centre.z + dz;
    return D3DXVECTOR3(x, g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f, z);
}
