// The rifleman's self-destruction: the blast of a mine at his feet.
#include "App/Shell/BL_GameApplication.h"
#include "Logic/Core/BL_AI.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Environment/BL_Water.h"

namespace {

// The blast is the mine's: its radius and its damage.
constexpr int MineType = 15;
constexpr int RocketDamage = 2;

} // namespace

void BLChineseInfantry::SelfDestruct() {
    BLUnit* mine = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(MineType) : nullptr;
    const float radius = mine ? mine->m_fSplashRadius : 0.0f;
    const D3DXVECTOR3 at = GetPosition();
    SetHealth(0.0f);
    if (g_pBLAI)
        g_pBLAI->ApplyAreaDamage(nullptr, MineType, RocketDamage, at, radius, 1.0f);
    // The animator owns a blast once it goes off; without one nothing shows.
    if (!g_pBLAnimator)
        return;
    BLWater* water = g_pGameApp ? g_pGameApp->m_pWater : nullptr;
    BLExplosion* explosion = nullptr;
    if (water && water->Splash(at, 0.0f, 0.0f))
        explosion = new SEExplosionWater;
    else
        explosion = new BLExplosionTankShell;
    // A suppressed explosion stays ours.
    if (!BLExplosion::ExplodeAt(explosion, at))
        delete explosion;
}
