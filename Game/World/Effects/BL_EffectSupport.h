// What the battlefield effects share: the game clock's readings, silent
// probes of their data files (a missing file is logged once, never a box),
// the active camera's view test, the effect sounds, the removal of emitters
// they started, handing ground decals to the terrain, and the seams through
// which they pass damage to the game rules (empty until those rules exist).
#pragma once

#include <string>

#include "Foundation/Support/BL_Timer.h"
#include "D3DX/Math/D3DX9Math.h"
#include "World/Environment/BL_EnvironmentResource.h"

namespace Zelkor {
class ZKEmitter;
class ZKEngineResource;
class ZKMaterial;
class ZKObjectX;
class ZKParticle;
class ZKTexture;
} // namespace Zelkor

class BLStaticTerrainDecal;
class BLUnit;

// The effect sound kinds (object class 54, effect flag 1).
enum enEffectSoundKind {
    ESK_Bazuka = 1,
    ESK_StopTime = 3,
    ESK_Artillery = 6,
    ESK_AirStrike = 7,
    ESK_AirBig = 8,
    ESK_Air = 9,
    ESK_TankShell = 10,
    ESK_ShellToIron = 11,
    ESK_Water = 12,
};

// Sound events of the effects.
enum enEffectSoundEvent {
    ESE_Born = 1,
    ESE_Dying = 2,
    ESE_Cast = 5,
    ESE_Fly = 6,
    ESE_Explosion = 7,
};

namespace BLEffects {

constexpr int EffectSoundClass = 54;

// Seconds of game time since the clock started (0 without a clock).
inline float Now() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}
// The game's frame time: the clock's scaled frame seconds.
inline float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

// Whether the point lies inside the active camera's view frustum; false
// without a camera.
bool IsInView(const D3DXVECTOR3& point);

// Whether a file below the game root exists (path relative to the root,
// either slash).
bool RootFileExists(const std::string& relative);
// A particle descriptor below the game root, loaded once into the cache: -1
// stays until the file can be loaded. A missing file is probed without the
// particle manager's error box and logged once per name.
int LoadDescriptor(int& cache, const std::string& relative);
// A texture by name from the engine's current folder, or null when the file
// is not there (probed first: a missing frame ends a frame list silently).
Zelkor::ZKTexture* ProbeTexture(const std::string& name);
// An .x model below the game root, or null (logged once) when it is missing.
Zelkor::ZKObjectX* LoadModel(const std::string& relative);
// The effect of the model's first material, for "g_fAlphaFade".
void SetAlphaFade(Zelkor::ZKObjectX* model, float alpha);
// The particle type of a loaded template, or null for -1 (no error box).
Zelkor::ZKParticle* ParticleTypeOf(int templateIndex);
// An emitter of a loaded template at the point, or null for -1.
Zelkor::ZKEmitter* EmitterAt(const D3DXVECTOR3& point, int templateIndex);
// Whether a class-wide engine resource survived the engine (tests restart
// it): one the engine no longer lists is forgotten.
bool IsLive(const Zelkor::ZKEngineResource* resource);
template <typename T> bool IsLive(const BLResourceRef<T>& resource) {
    return resource.IsListed();
}
// Logs a missing resource once per name.
void ReportMissingOnce(const std::string& what);

// Forgets the effects' class-wide descriptor numbers, particle types, group
// templates and rolling state: they belong to one particle manager, and the
// next one numbers its descriptors afresh.
void ForgetParticleCaches();
// Forgets the effects' class-wide models and frame lists, which belong to
// the engine that loaded them (a restarted engine loads them again).
void ForgetEngineCaches();

// PlaySound3D at the point with the effect key (54, kind, 1, event, 0).
void PlayEffectSound(const D3DXVECTOR3& point, int kind, int event);

// Removes an emitter the effect started; null and the particle manager's
// placeholder are passed over.
void RemoveEmitter(Zelkor::ZKEmitter* emitter);
// Moves a live emitter: its origin and its current position.
void MoveEmitter(Zelkor::ZKEmitter* emitter, const D3DXVECTOR3& position);

// Gives a set-up decal to the terrain's dynamic decals (with the ground
// height callback); a decal the terrain refuses (no engine decal, no
// terrain) is deleted here. Returns the decal kept, or null.
BLStaticTerrainDecal* AddGroundDecal(BLStaticTerrainDecal* decal);
// Sets a kept decal's alpha on its engine decal.
void SetDecalAlpha(BLStaticTerrainDecal* decal, float alpha);

// A texture object of the game's own, outside the engine's resource lists,
// shared by the effects of one class: made by the first, released with the
// last. It holds the frame's scene copy only while one of them draws, so the
// scene texture is never released through it.
class SceneTextureShare {
public:
    void Acquire();
    // The last release deletes the object and clears the material stage
    // that still points at it.
    void Release(Zelkor::ZKMaterial* material, int stage);
    // Points the object at the application's scene copy (nothing without
    // one) and returns it; Detach lets go of the copy again.
    Zelkor::ZKTexture* Attach();
    void Detach();
    Zelkor::ZKTexture* Texture() const { return m_pTexture; }
    int References() const { return m_iReferences; }

private:
    Zelkor::ZKTexture* m_pTexture = nullptr;
    int m_iReferences = 0;
};

} // namespace BLEffects

// The game rules' side of the effects' hits: the logic core installs the
// damage model's routines while it exists (without it hits do nothing); the
// tests install spies.
struct BLEffectDamage {
    // A direct hit of a unit (napalm): attacker (may be null), attacker
    // class, damage kind, target, amount, hit flag.
    static inline void (*ApplyDamage)(BLUnit* attacker, int attackerClass, int damageKind,
                                      BLUnit* target, float damage, int hitFlag) = nullptr;
    // The area hit of a projectile: attacker type, damage kind, point.
    static inline void (*ApplySplashDamage)(int attackerType, int damageKind,
                                            const D3DXVECTOR3& point) = nullptr;
    // The same with the shooter that is still in the match, whose type and
    // enemy some rules read (the rifleman's grenade, aimed shots).
    static inline void (*ApplyShooterSplash)(BLUnit* shooter, int attackerType, int damageKind,
                                             const D3DXVECTOR3& point) = nullptr;
};
