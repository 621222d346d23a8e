// The mine's graph, trigger and explosion.
#include "Units/Factions/BL_RussianMine.h"

#include <cstdint>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Foundation/Base/BL_NetSendModes.h"
#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Model/BL_UnitGrid.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"

namespace {

// The area damage names the Russian mine as the attacker for both types.
constexpr int MineType = 15;
constexpr int ChineseMineType = 32;
constexpr int ExplosionKind = 3;
constexpr int NotEnemyFlag = 3;
constexpr float ShakeStrength = 30.0f;
constexpr float ShakeSeconds = 0.7f;

} // namespace

BLRussianMine::BLRussianMine(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianMine";
    CreateStateMachine();
    m_iUnitType = MineType;
    m_iFootprintRadius = -1;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 2;
    m_iDamageKind = ExplosionKind;
    FillAnimationTable();
    m_bHiddenMine = true;
    // The peer hears of it once the factory has given the mine its player.
    m_bNotEnemy = true;
}

void BLRussianMine::CreateStateMachine() {
    BLFactionGraphs::CreateMineGraph(*this, "BLRussianMine", __FILE__);
}

bool BLRussianMine::SetupVisuals() {
    if (!BLUnit::SetupVisuals())
        return false;
    SetRotation(D3DXVECTOR3(0.0f, Zelkor::ZK.Math.GetRandomMinMax(0.0f, 360.0f), 0.0f));
    SetOwnership(BLOwnership::Reset, 1);
    return true;
}

void BLRussianMine::AnnounceOnNetwork() {
    BLUnit::AnnounceOnNetwork();
    // The same conditions as the announcement: the factory is still
    // creating the mine, so it does not count as controlled here yet.
    if (!g_pNetState || !g_pNetState->IsNetGame() || m_bPrototype ||
        g_pGameState->LoadingSavedState() || !g_pNetState->IsRemotePlayerConnected() ||
        m_bSuppressNetMessages)
        return;
    if (BitStream* stream = BeginObjectMessage(194, SendMode)) {
        stream->Write(static_cast<std::int32_t>(NotEnemyFlag));
        stream->Write(true);
    }
}

bool BLRussianMine::IsTriggeredBy(const BLUnit& unit) const {
    if (&unit == this || (unit.m_iPlayer != 0 && unit.m_iPlayer != 1) || !m_pPlayer ||
        m_pPlayer->IsAlly(unit.m_iPlayer))
        return false;
    if (unit.GetOwnership() == BLOwnership::Outside || !unit.IsTargetable() ||
        unit.m_iUnitType == MineType || unit.m_iUnitType == ChineseMineType)
        return false;
    return BL_Util::IsWithinRadiusXZ(unit.GetPosition(), GetPosition(),
                                     unit.m_fCollisionRadius + 2.0f * m_fCollisionRadius);
}

bool BLRussianMine::UpdateAutoAttack() {
    if (!g_GameSettings.e_FindEnemyEnable || !g_pBLAI ||
        g_pBLAI->m_iFrameCounter % TriggerPeriod != 0 || !IsTargetable() || !m_pPlayer)
        return false;
    bool triggered = false;
    const D3DXVECTOR3 at = GetPosition();
    // The grid narrows the walk to the units near the mine while the unit
    // pass runs; otherwise the whole list is walked.
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    unsigned players = 0;
    for (int number = 0; number <= 1; ++number)
        if (!m_pPlayer->IsAlly(number))
            players |= 1u << number;
    const BLUnitGrid::Reach reach{2.0f * m_fCollisionRadius, 0.0f, 1.0f};
    const bool answered =
        players != 0 && grid.IsActive() && grid.Visit(at.x, at.z, reach, players, [&](int order) {
            const BLUnit* unit = grid.UnitAt(order);
            triggered = unit && IsTriggeredBy(*unit);
            return triggered;
        });
    if (!answered && players != 0 && g_pUnitRoster)
        for (const BLUnit* unit : g_pUnitRoster->m_Units)
            if (unit && IsTriggeredBy(*unit)) {
                triggered = true;
                break;
            }
    if (!triggered)
        return false;
    m_bHiddenMine = false;
    // Going off is what a mine is for: neither a lost unit nor a kill.
    m_bSetOff = true;
    SetHealth(0.0f);
    return true;
}

void BLRussianMine::OnKilled() {
    BLUnit::OnKilled();
    const D3DXVECTOR3 at = GetPosition();
    if (g_pBLAI)
        g_pBLAI->ApplyAreaDamage(this, MineType, ExplosionKind, at, m_fSplashRadius, 1.0f);
    // The animator owns a blast once it goes off; without one nothing shows.
    if (g_pBLAnimator) {
        BLExplosion* explosion = new BLExplosionArtilleryWithTrails;
        // A suppressed explosion stays ours.
        if (!BLExplosion::ExplodeAt(explosion, at))
            delete explosion;
    }
    BLMatchEvents::Shake(at, ShakeStrength, ShakeSeconds);
    if (ShouldSendNetMessage())
        if (BitStream* stream =
                BLNetBeginMessage(MessageExplosion, BLNetSendModes::PoolUnreliable)) {
            stream->Write(static_cast<std::int32_t>(ExplosionType));
            BLNetWriteVector(*stream, at);
        }
}
