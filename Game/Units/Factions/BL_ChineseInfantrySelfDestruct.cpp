// The rifleman's self-destruction: the blast of a mine at his feet, shown
// to the peer by message 91.
#include <cstdint>

#include "Foundation/Base/BL_WorldScene.h"
#include "Simulation/Core/BL_AI.h"
#include "Net/BitStream.h"
#include "Foundation/Base/BL_NetState.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_Animator.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Foundation/Base/BL_NetSendModes.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Environment/BL_Water.h"

namespace {

// The blast is the mine's: its radius and its damage.
constexpr int MineType = 15;
constexpr int RocketDamage = 2;
// The explosion kinds of message 91.
constexpr std::int32_t TankShellExplosion = 1;
constexpr std::int32_t WaterExplosion = 2;

// Message 91: int32 explosion kind, then the point in the packed vector form
// that the mine's message uses too, so one reader takes both.
void SendExplosion(std::int32_t kind, const D3DXVECTOR3& at) {
    BitStream* stream =
        BLNetBeginMessage(BLChineseInfantry::MessageExplosion, BLNetSendModes::PoolReliable);
    if (!stream)
        return;
    stream->Write(kind);
    BLNetWriteVector(*stream, at);
}

} // namespace

void BLChineseInfantry::SelfDestruct() {
    BLUnit* mine = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(MineType) : nullptr;
    const float radius = mine ? mine->m_fSplashRadius : 0.0f;
    const D3DXVECTOR3 at = GetPosition();
    SetHealth(0.0f);
    if (g_pBLAI)
        g_pBLAI->ApplyAreaDamage(nullptr, MineType, RocketDamage, at, radius, 1.0f);
    BLWater* water = g_pWorldScene ? g_pWorldScene->Water() : nullptr;
    const bool inWater = water && water->Splash(at, 0.0f, 0.0f);
    // The animator owns a blast once it goes off; without one nothing shows.
    if (g_pBLAnimator) {
        BLExplosion* explosion = nullptr;
        if (inWater)
            explosion = new SEExplosionWater;
        else
            explosion = new BLExplosionTankShell;
        // A suppressed explosion stays ours.
        if (!BLExplosion::ExplodeAt(explosion, at))
            delete explosion;
    }
    if (ShouldSendNetMessage())
        SendExplosion(inWater ? WaterExplosion : TankShellExplosion, at);
}
