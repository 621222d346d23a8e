// Mission commands on the local player's upgrades and on the minimap: an
// upgrade granted outright, and a pulsing signal at a ground point.
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_MatchEvents.h"

namespace {

// Mines are laid by every unit that can: their upgrade reaches all units.
constexpr int MinesUpgrade = 4;
// The signal's colour: opaque white.
constexpr std::uint32_t SignalColor = 0xFFFFFFFFu;

} // namespace

void BLScript::EnableUpgrade(int type) {
    return BLMissionCalls::Seam(&BLMissionCalls::EnableUpgrade, type).Otherwise([&] {
        const BLUpgrade* upgrade =
            g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(type) : nullptr;
        BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr;
        if (!upgrade || !player || type < 0 || type >= BLPlayer::NumUpgrades)
            return;
        player->m_Upgrades[type].IsComplete = true;
        if (type == MinesUpgrade)
            player->ApplyUpgradeToAllUnits();
        else
            player->ApplyUpgrade(*upgrade);
    });
}

void BLScript::MinimapSignal(int kind, float x, float z, float size, float duration) {
    return BLMissionCalls::Seam(&BLMissionCalls::MinimapSignal, kind, x, z, size, duration)
        .Otherwise([&] {
            BLMatchEvents::MapMarker(D3DXVECTOR3(x, 0.0f, z), size, duration, kind, SignalColor);
        });
}
