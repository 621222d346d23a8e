// The class-wide caches of the effects, forgotten together: the descriptor
// numbers, particle types and group templates belong to the particle manager
// that made them, the models and frame lists to the engine that loaded them.
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Effects/SE_Laser.h"

namespace BLEffects {

// Has to run before effects use a new particle manager. The value -1 makes LoadDescriptor load
// again, and makes ParticleTypeOf and EmitterAt return null; a number kept from the old manager
// would count as loaded and could name another descriptor. If a fire template was 3 and the new
// manager gives 3 to smoke, the effect would emit smoke.
void ForgetParticleCaches() {
    BLExplosionAir::s_iExplosionTemplate = BLExplosionAir::s_iSmokeTemplate = -1;
    BLExplosionAirBig::s_iExplosionTemplate = BLExplosionAirBig::s_iSmokeTemplate = -1;
    BLExplosionAirBig::s_iLightTemplate = BLExplosionAirBig::s_iTrailTemplate = -1;
    BLExplosionAirBig::s_iFlareTemplate = BLExplosionAirBig::s_iFireTemplate = -1;
    BLExplosionAirStrike::s_iFireTemplate = BLExplosionAirStrike::s_iLightTemplate = -1;
    BLExplosionAirStrike::s_iDirtTemplate = BLExplosionAirStrike::s_iKernelTemplate = -1;
    BLExplosionAirStrike::s_iWaveTemplate = BLExplosionAirStrike::s_iDustTemplate = -1;
    BLExplosionAirStrike::s_iSmokeTemplate = -1;
    BLExplosionAirStrike::s_pDustType = BLExplosionAirStrike::s_pSmokeType = nullptr;
    // The smoke's turn runs on from one air strike to the next.
    BLExplosionAirStrike::s_fSmokeAngle = 0.0f;
    // IsGroupLive in BL_Explosion.cpp compares addresses alone, so an old template could pass as
    // live if the new manager happened to hold a group at the same address. Null rules that out
    // and makes the next LoadResources load the file.
    BLExplosionArtilleryWithTrails::s_pGroupTemplate = nullptr;
    BLExplosionTankShell::s_pGroupTemplate = nullptr;
    SEExplosionWater::s_pGroupTemplate = nullptr;
    BLLightning::s_iFlashTemplate = -1;
    BLNapalm::s_iFireTemplate = -1;
    BLProtectionShield::s_iShieldTemplate = BLProtectionShield::s_iRefractionTemplate = -1;
    BLProtectionShield::s_iKillTemplate = -1;
    BLStopTime::s_iFlashTemplate = -1;
    BLTimeGhost::s_iPortalTemplate = BLTimeGhost::s_iRefractTemplate = -1;
    BLTimeGhost::s_iBornTemplate = BLTimeGhost::s_iSmokeTemplate = -1;
    BLTimeGhost::s_iFireTemplate = -1;
    BLTimeReturn::s_iPortalTemplate = BLTimeReturn::s_iBornTemplate = -1;
    BLTracerRocket::s_iTrailTemplate = BLTracerRocket::s_iFireTemplate = -1;
    BLArtilleryShell::s_iTrailTemplate = BLArtilleryShell::s_iFireTemplate = -1;
    SELaser::s_iFlareTemplate = SELaser::s_iDamageTemplate = -1;
}

// For the ground blasts, LoadModel in BL_Explosion.cpp loads when the reference is null or no
// longer live, so the next LoadResources fills it again. A class that gains a static model or
// frame list needs a line here.
void ForgetEngineCaches() {
    BLExplosionAir::s_Frames.clear();
    BLExplosionAirBig::s_Frames.clear();
    BLExplosionAirStrike::s_Frames.clear();
    BLExplosionAirStrike::s_pModel = nullptr;
    BLExplosionArtilleryWithTrails::s_pModel = nullptr;
    BLExplosionTankShell::s_pModel = nullptr;
    BLLightning::s_pModel = nullptr;
    BLLightning::s_Frames.clear();
    BLProtectionShield::s_pModel = nullptr;
    BLStopTime::s_pModel = nullptr;
    BLTimeGhost::s_pMesh = nullptr;
    BLTimeReturn::s_pMesh = nullptr;
    SEFireShot::s_Meshes.clear();
    SELaser::s_pMesh = nullptr;
}

} // namespace BLEffects
