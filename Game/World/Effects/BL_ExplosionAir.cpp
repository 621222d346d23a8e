// The explosions in the air: the air burst, the big air burst with its
// burning debris, and the air strike whose mesh (never drawn) carries the
// dust and smoke dummies that leave puffs along their paths. The three share
// the flip-book frames of "TShell_NN.dds", each class with its own list.
#include <cstdio>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;
using Zelkor::ZKParticle;
using Zelkor::ZKTexture;

namespace {

// CreateParticle and the texture probes below work relative to this folder or to plain vectors, so
// both shared constants stand here once for the three classes.
constexpr const char* FrameFolder = "Media/Textures/Particles/ExplosionTankShell";
// CreateParticle takes its vectors by address, so the zero velocity of the dust and smoke puffs
// needs an object to point to.
const D3DXVECTOR3 Zero(0.0f, 0.0f, 0.0f);

// Fills an empty frame list; a list left empty is searched again next time.
void FillFrames(std::vector<BLResourceRef<ZKTexture>>& frames) {
    // The first frame stands for the whole list: once it is no longer live, all references are
    // dropped so that the search below can fill the list anew.
    if (!frames.empty() && !BLEffects::IsLive(frames.front()))
        frames.clear();
    if (!frames.empty() || !ZK.Device)
        return;
    // The probes below use bare file names, so the frame folder has to be made current first.
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath(FrameFolder));
    // Numbers start at 01 and the first name that yields no texture ends the list: with 01, 02 and
    // 04 present, two frames are taken.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "TShell_%02d.dds", n);
        ZKTexture* frame = BLEffects::ProbeTexture(name);
        if (!frame)
            break;
        frames.push_back(frame);
    }
}

// Puts the particle's frame of the class's list on its material; a frame
// the list does not have is left alone.
template <std::vector<BLResourceRef<ZKTexture>>* Frames> void DrawFrame(void* address) {
    // A draw procedure receives just the particle's address, so the frame list is a template
    // argument and each class registers its own instance.
    auto* particle = static_cast<ZKParticle*>(address);
    // Particle frames count from 1 and the list from 0: frame 3 shows element 2, and frame 0 gives
    // -1, which the range check turns away.
    const int index = particle->Frame - 1;
    if (particle->Material && index >= 0 && std::size_t(index) < Frames->size())
        particle->Material->SetTexture(0, (*Frames)[std::size_t(index)]);
}

// Loads an animated template once and gives its particle type the frames.
void LoadAnimated(int& cache, const std::string& path,
                  const std::vector<BLResourceRef<ZKTexture>>& frames, long frameTime,
                  Zelkor::ZKParticleProc draw) {
    // A cache of -1 means not loaded yet; any other value leaves the type as it was set up.
    if (cache != -1)
        return;
    BLEffects::LoadDescriptor(cache, path);
    if (ZKParticle* type = BLEffects::ParticleTypeOf(cache)) {
        // The frame count is read here, once per template, so the list must be filled before the
        // first load.
        type->SetAnimation(1, long(frames.size()), frameTime, 0);
        type->SetDrawProc(draw);
    }
}

// D3DX matrices work on row vectors, so the translation stands in the fourth row.
D3DXVECTOR3 Translation(const D3DXMATRIX& m) {
    return D3DXVECTOR3(m._41, m._42, m._43);
}

// Sets the progress speed and the auto-kill flag before AddObject, so that both are in place when
// the animator takes the explosion over.
void Start(BLExplosion* explosion, float speed) {
    explosion->m_fAnimationSpeed = speed;
    explosion->m_bAnimAutoKill = true;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(explosion);
}

} // namespace

// ---- Air burst ----------------------------------------------------------------------------

void BLExplosionAir::Explode(const D3DXVECTOR3& p) {
    // The frames come first because LoadAnimated takes its animation range from the size of this
    // list.
    FillFrames(s_Frames);
    LoadAnimated(s_iExplosionTemplate, "Media\\ParticleSystems\\AIR_EXPLOSION.xml", s_Frames, 2,
                 &DrawFrame<&BLExplosionAir::s_Frames>);
    BLEffects::LoadDescriptor(s_iSmokeTemplate, "Media\\ParticleSystems\\SHOT_SMOKE_BIG.xml");
    // The burst is shown 200 units above the given point, while the sound is played at the point
    // itself.
    const D3DXVECTOR3 c = p + D3DXVECTOR3(0.0f, 200.0f, 0.0f);
    BLEffects::EmitterAt(c, s_iExplosionTemplate);
    BLEffects::EmitterAt(c, s_iSmokeTemplate);
    // It ends at its first update; the emitters run on by themselves.
    Start(this, 100.0f);
    BLEffects::PlayEffectSound(p, ESK_Air, ESE_Explosion);
}

// ---- Big air burst ------------------------------------------------------------------------

void BLExplosionAirBig::Explode(const D3DXVECTOR3& p) {
    FillFrames(s_Frames);
    LoadAnimated(s_iExplosionTemplate, "Media\\ParticleSystems\\AIR_EXPLOSION_BIG.xml", s_Frames, 3,
                 &DrawFrame<&BLExplosionAirBig::s_Frames>);
    BLEffects::LoadDescriptor(s_iSmokeTemplate, "Media\\ParticleSystems\\SHOT_SMOKE_BIG.xml");
    BLEffects::LoadDescriptor(s_iLightTemplate, "Media\\ParticleSystems\\LIGHT_EXPLOSION_AIR.xml");
    BLEffects::LoadDescriptor(s_iTrailTemplate, "Media\\ParticleSystems\\SMOKE_TRAIL_01.xml");
    BLEffects::LoadDescriptor(s_iFlareTemplate, "Media\\ParticleSystems\\FLARE_01.xml");
    BLEffects::LoadDescriptor(s_iFireTemplate, "Media/ParticleSystems/KAMIKADZE_FIRE.xml");
    const D3DXVECTOR3 c = p + D3DXVECTOR3(0.0f, 200.0f, 0.0f);
    BLEffects::EmitterAt(c, s_iExplosionTemplate);
    BLEffects::EmitterAt(c, s_iSmokeTemplate);
    BLEffects::EmitterAt(c, s_iLightTemplate);
    // The cast to unsigned keeps the remainder from being negative, so there are 5 to 10 pieces: a
    // random 17 leaves 5 and gives 10.
    const int pieces = int(std::uint32_t(ZK.Math.GetRand()) % 6) + 5;
    m_Debris.reserve(std::size_t(pieces));
    m_SmokeTrails.reserve(std::size_t(pieces));
    m_Fires.reserve(std::size_t(pieces));
    ZKParticle* flare = BLEffects::ParticleTypeOf(s_iFlareTemplate);
    for (int i = 0; i < pieces; ++i) {
        // One random vector sets both offset and velocity, so a piece flies straight away from the
        // centre: (0.5, 0, 0) starts 100 units out with velocity 20 along the same axis.
        const D3DXVECTOR3 r = ZK.Math.GetRandomVector();
        const D3DXVECTOR3 at = c + 200.0f * r, velocity = 40.0f * r;
        ZKParticle* piece =
            flare ? ZK.ParticleEngine.CreateParticle(flare, &at, &velocity) : nullptr;
        if (!piece)
            continue; // the engine's particle pool is full: the piece is left out whole
        // The three lists grow together, so index i names one piece with its trail and its fire;
        // Update relies on this.
        m_Debris.push_back(piece);
        // Both emitters start at the centre and not at the piece; Update carries them to it.
        m_SmokeTrails.push_back(BLEffects::EmitterAt(c, s_iTrailTemplate));
        m_Fires.push_back(BLEffects::EmitterAt(c, s_iFireTemplate));
    }
    Start(this, 0.02f);
    BLEffects::PlayEffectSound(p, ESK_AirBig, ESE_Explosion);
}

bool BLExplosionAirBig::Update(float frameTime) {
    // While the base class still reports progress, the trails and fires are moved after their
    // pieces each update.
    if (BLBaseObject::Update(frameTime)) {
        for (std::size_t i = 0; i < m_Debris.size(); ++i) {
            BLEffects::MoveEmitter(m_SmokeTrails[i], m_Debris[i]->Position);
            BLEffects::MoveEmitter(m_Fires[i], m_Debris[i]->Position);
        }
        return true;
    }
    // The pieces live in the engine's particle pool and are not deleted here: those still active
    // are made to fade out, and inactive ones are left alone.
    for (ZKParticle* piece : m_Debris)
        if (piece->Active)
            piece->AlphaDelta = -10.0f;
    // Unlike the burst's other emitters, these were tied to the pieces and have to be removed
    // explicitly.
    for (std::size_t i = 0; i < m_Debris.size(); ++i) {
        BLEffects::RemoveEmitter(m_SmokeTrails[i]);
        BLEffects::RemoveEmitter(m_Fires[i]);
    }
    m_Debris.clear();
    m_SmokeTrails.clear();
    m_Fires.clear();
    return false;
}

// ---- Air strike ---------------------------------------------------------------------------

void BLExplosionAirStrike::LoadResources() {
    // A model that is no longer live is let go first, so that the test below loads it again.
    if (s_pModel && !BLEffects::IsLive(s_pModel))
        s_pModel = nullptr;
    if (!s_pModel)
        s_pModel = BLEffects::LoadModel("Media/ZKO/FX/AirStrikeExplosion.X");
    BLEffects::LoadDescriptor(s_iFireTemplate, "Media\\ParticleSystems\\FireTorch.xml");
    BLEffects::LoadDescriptor(s_iLightTemplate, "Media\\ParticleSystems\\LIGHT_EXPLOSION.xml");
    BLEffects::LoadDescriptor(s_iDirtTemplate, "Media\\ParticleSystems\\DIRT_EXPLOSION.xml");
    BLEffects::LoadDescriptor(
        s_iKernelTemplate,
        "Media\\ParticleSystems\\ExplosionGroup_EXPLOSION_ARTILLERY_SMOKE_KERNEL.xml");
    // The particle type itself is kept besides the template number, because StepDummies creates
    // single particles of it without an emitter.
    if (BLEffects::LoadDescriptor(s_iDustTemplate, "Media\\ParticleSystems\\DUST_EXPLOSION.xml") !=
        -1)
        s_pDustType = BLEffects::ParticleTypeOf(s_iDustTemplate);
    if (BLEffects::LoadDescriptor(s_iSmokeTemplate,
                                  "Media\\ParticleSystems\\SMOKE_EXPLOSION.xml") != -1)
        s_pSmokeType = BLEffects::ParticleTypeOf(s_iSmokeTemplate);
    FillFrames(s_Frames);
    LoadAnimated(s_iWaveTemplate, "Media\\ParticleSystems\\AIR_STRIKE_EXPLOSION.xml", s_Frames, 2,
                 &DrawFrame<&BLExplosionAirStrike::s_Frames>);
}

// Reserves room up front so that the lists seldom regrow during the strike; 10 and 20 cover the 9
// dust and 19 smoke dummies that Explode looks for.
BLExplosionAirStrike::BLExplosionAirStrike() {
    m_Fires.reserve(20);
    m_DustParticles.reserve(512);
    m_SmokeParticles.reserve(1024);
    m_DustFrames.reserve(10);
    m_SmokeFrames.reserve(20);
    m_DustPositions.reserve(10);
    m_SmokePositions.reserve(20);
}

BLExplosionAirStrike::~BLExplosionAirStrike() {
    // The fires follow the dummies and have to go with the strike; the dust and smoke particles
    // stay with the engine's pool.
    for (Zelkor::ZKEmitter* fire : m_Fires)
        BLEffects::RemoveEmitter(fire);
    BLReleaseEngineResource(m_pEntity);
}

// Needs LoadResources to have run, since it loads nothing itself. Without a live model the dummies
// and their puffs are left out, but the emitters, crater, light and sound still come.
void BLExplosionAirStrike::Explode(const D3DXVECTOR3& p) {
    m_vCentre = p + D3DXVECTOR3(0.0f, 100.0f, 0.0f);
    BLEffects::EmitterAt(m_vCentre, s_iDirtTemplate);
    BLEffects::EmitterAt(m_vCentre, s_iKernelTemplate);
    if (BLEffects::IsLive(s_pModel))
        m_pEntity = ZK.CreateEntityX(s_pModel, "AirStrikeExplEnt");
    if (m_pEntity) {
        // Motion, place, turn and the double scale are set before Animate(0), so that the dummy
        // positions read below belong to the placed mesh and the first puff paths start there.
        m_pEntity->InitiateMotion(0, Zelkor::ZKAnimationMode(0), 0, 1.0f);
        m_pEntity->SetPosition(p);
        m_pEntity->SetRotation(D3DXVECTOR3(0.0f, ZK.Math.GetRandomMinMax(0.0f, 360.0f), 0.0f));
        m_pEntity->SetScale(D3DXVECTOR3(2.0f, 2.0f, 2.0f));
        m_pEntity->Animate(0.0f);
        char name[32];
        // Dummies are numbered without gaps from 01, and the first missing name ends the search.
        // The matrix pointers are kept and read again every frame; the positions are the starts of
        // the next paths.
        for (int n = 1; n <= 9; ++n) {
            std::snprintf(name, sizeof name, "dummy_dust_%02d", n);
            const D3DXMATRIX* frame = m_pEntity->GetFrameCombinedMatrixByName(name);
            if (!frame)
                break;
            m_DustFrames.push_back(frame);
            m_DustPositions.push_back(Translation(*frame));
        }
        for (int n = 1; n <= 19; ++n) {
            std::snprintf(name, sizeof name, "dummy_smoke_%02d", n);
            const D3DXMATRIX* frame = m_pEntity->GetFrameCombinedMatrixByName(name);
            if (!frame)
                break;
            m_SmokeFrames.push_back(frame);
            m_SmokePositions.push_back(Translation(*frame));
            // An entry is added even when no emitter can be made, so that fire i stays matched to
            // smoke dummy i.
            m_Fires.push_back(
                s_iFireTemplate != -1 && g_pBLParticleSystemManager
                    ? g_pBLParticleSystemManager->CreateEmitter(nullptr, s_iFireTemplate)
                    : nullptr);
        }
    }
    BLEffects::EmitterAt(m_vCentre, s_iLightTemplate);
    PlaceCrater(CreateCrater(2600.0f, 2600.0f), m_vCentre, CraterFadeSpeed);
    // A short flash of light on the ground: from alpha 255 at 6 a tick it is gone in about 43
    // ticks, while the crater takes 1,275.
    auto* light = new BLStaticTerrainDecal;
    light->Setup("LightDecal01.dds", "", "", 3600.0f, 3600.0f, 0.0f);
    light->SetPosition(m_vCentre);
    light->DisableLighting();
    if (light->m_pMaterial)
        light->m_pMaterial->SetColor(255.0f, 255.0f, 170.0f);
    BLEffects::SetDecalAlpha(light, 255.0f);
    light->m_fFadeSpeed = -6.0f;
    BLEffects::AddGroundDecal(light);
    m_bWaveStarted = false;
    m_fElapsed = 0.0f;
    BLEffects::PlayEffectSound(p, ESK_AirStrike, ESE_Explosion);
    // Start is not used here: this class's Update does not call the base one, so the progress
    // speed is 0 and the return value of Update alone ends the strike.
    m_bAnimAutoKill = true;
    m_nDrawList = 2;
    m_fAnimationSpeed = 0.0f;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
}

// A frame of 0.02 s gives 2 puffs, one of 0.005 s gives none, and a zero or negative time gives
// none either.
int BLExplosionAirStrike::PuffCount(float frameSeconds) {
    return frameSeconds > 0.0f ? int(frameSeconds / PuffStep) : 0;
}

std::vector<D3DXVECTOR3> BLExplosionAirStrike::PuffPoints(const D3DXVECTOR3& previous,
                                                          const D3DXVECTOR3& current, int count) {
    std::vector<D3DXVECTOR3> points;
    // No puff this frame: dividing the path by zero puffs has no meaning.
    if (count <= 0)
        return points;
    // The general path would put a single puff at the previous point; it belongs at the current
    // one.
    if (count == 1) {
        points.push_back(current);
        return points;
    }
    // The path includes its start and leaves out its end, where the next path begins: from 0 to 30
    // with 3 puffs the points are 0, 10 and 20.
    const D3DXVECTOR3 step = (current - previous) / float(count);
    D3DXVECTOR3 at = previous;
    for (int i = 0; i < count; ++i, at += step)
        points.push_back(at);
    return points;
}

// Must run after the entity's Animate, because the new dummy positions are read from the matrices
// it moves.
void BLExplosionAirStrike::StepDummies(float t) {
    const int k = PuffCount(t);
    for (std::size_t i = 0; i < m_DustFrames.size(); ++i) {
        const D3DXVECTOR3 c = Translation(*m_DustFrames[i]);
        for (const D3DXVECTOR3& at : PuffPoints(m_DustPositions[i], c, k)) {
            // Dust is scattered around the path by a random vector times 30; the smoke below keeps
            // exactly to it.
            const D3DXVECTOR3 puff = at + 30.0f * ZK.Math.GetRandomVector();
            if (ZKParticle* particle =
                    s_pDustType ? ZK.ParticleEngine.CreateParticle(s_pDustType, &puff, &Zero)
                                : nullptr)
                m_DustParticles.push_back(particle);
        }
        // The position moves on even in a frame too short for a puff, so the next path starts
        // here.
        m_DustPositions[i] = c;
    }
    for (std::size_t i = 0; i < m_SmokeFrames.size(); ++i) {
        const D3DXVECTOR3 c = Translation(*m_SmokeFrames[i]);
        if (i < m_Fires.size())
            BLEffects::MoveEmitter(m_Fires[i], c);
        for (const D3DXVECTOR3& at : PuffPoints(m_SmokePositions[i], c, k)) {
            ZKParticle* particle =
                s_pSmokeType ? ZK.ParticleEngine.CreateParticle(s_pSmokeType, &at, &Zero) : nullptr;
            if (!particle)
                continue;
            // Each smoke puff is turned 0.15 radians further than the last, and the angle returns
            // to 0 after about 42 puffs, just past a full circle. The angle is static, so strikes
            // running together share it.
            particle->Angle = s_fSmokeAngle;
            s_fSmokeAngle += 0.15f;
            if (s_fSmokeAngle >= 6.3f)
                s_fSmokeAngle = 0.0f;
            m_SmokeParticles.push_back(particle);
        }
        m_SmokePositions[i] = c;
    }
}

// Time comes from FrameSeconds and not from the argument. The wave and the mesh both wait for the
// first 0.08 seconds; at 0.02 s a frame that is the fourth update or so.
bool BLExplosionAirStrike::Update(float) {
    const float t = BLEffects::FrameSeconds();
    m_fElapsed += t;
    if (m_fElapsed < WaveDelay)
        return true;
    // The flag lets the wave through once: a growing ground decal that fades from 250 at 8 a tick,
    // gone in about 32 ticks.
    if (!m_bWaveStarted) {
        BLEffects::EmitterAt(m_vCentre, s_iWaveTemplate);
        m_bWaveStarted = true;
        auto* wave = new BLStaticTerrainDecal;
        wave->Setup("ExplosionWave.dds", "", "", 200.0f, 200.0f, 0.0f);
        wave->SetPosition(m_vCentre);
        wave->DisableLighting();
        BLEffects::SetDecalAlpha(wave, 250.0f);
        wave->m_fFadeSpeed = -8.0f;
        wave->m_fGrowthSpeed = 0.4f;
        BLEffects::AddGroundDecal(wave);
    }
    // Without its mesh there are no dummies to follow: the strike ends with its wave.
    if (!m_pEntity)
        return false;
    // Animate comes before StepDummies, which reads the dummies' new places.
    m_pEntity->Animate(t);
    if (m_pEntity->MotionRemaining > 0.01) {
        StepDummies(t);
    } else {
        // The motion is at its end: the dust laid so far stops growing and starts to fade. Gravity
        // drops with the square of the index, so later puffs change more: 0.01 for puff 100, 0.25
        // for puff 500.
        for (std::size_t i = 0; i < m_DustParticles.size(); ++i) {
            ZKParticle* particle = m_DustParticles[i];
            if (!particle->Active)
                continue;
            particle->AlphaDelta = -1.0f;
            particle->ScaleDelta = 0.0f;
            particle->Gravity -= float(i * i) * 0.000001f;
        }
        for (ZKParticle* particle : m_SmokeParticles) {
            if (!particle->Active)
                continue;
            // Smoke keeps a twentieth of its growth and half of its fading speed, so it lingers.
            particle->ScaleDelta *= 0.05f;
            particle->AlphaDelta *= 0.5f;
        }
        // Emptying the lists makes the change above happen once, although this branch may run
        // again on later updates.
        m_DustParticles.clear();
        m_SmokeParticles.clear();
    }
    // The strike goes on after the last puff until the entity's current motion becomes -2.
    return m_pEntity->CurrentMotion != -2;
}
