// The game's single owner of the engine's particle machinery: one particle
// system for every game particle, the particle templates (four built in, the
// rest read from descriptor files), live emitters started from templates,
// particle groups, and the per-frame hiding of the level's placed systems.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEmitter;
class ZKMaterial;
class ZKMaterialEffect;
class ZKParticle;
class ZKParticleSystem;
class ZKTexture;
} // namespace Zelkor

class BLParticleGroup;
struct BLPlacedParticleSystem;

struct BLParticleTemplate {
    Zelkor::ZKTexture* m_pTexture = nullptr;
    Zelkor::ZKMaterial* m_pMaterial = nullptr;
    Zelkor::ZKParticle* m_pParticleType = nullptr;
    Zelkor::ZKEmitter* m_pEmitterType = nullptr;
};

// The per-particle procedure of descriptors with a smooth alpha fade: fade in
// to half opacity, then out at the same rate.
void SmoothAlphaFadeProc(void* particle);

class BLParticleSystemManager : public BLSingleton {
public:
    static constexpr int BuiltInTemplates = 4;

    BLParticleSystemManager();
    ~BLParticleSystemManager() override;
    BLParticleSystemManager(const BLParticleSystemManager&) = delete;
    BLParticleSystemManager& operator=(const BLParticleSystemManager&) = delete;

    // Builds the engine particle system and the built-in templates, once.
    // The effect (may be null) draws the particles.
    void CreateMaterials(Zelkor::ZKMaterialEffect* effect = nullptr);
    // The template of a descriptor file, or -1 when it is missing or malformed.
    int LoadParticleSystemDescriptor(const std::string& path);
    // A live emitter of the template, or the dummy emitter when none can start.
    Zelkor::ZKEmitter* CreateEmitter(const D3DXMATRIX* rotation, int templateIndex);
    Zelkor::ZKEmitter* CreateEmitterAt(const D3DXVECTOR3& position, int templateIndex);
    void RemoveEmitter(Zelkor::ZKEmitter* emitter);
    void RemoveEmitterOf(BLPlacedParticleSystem* system);
    void AddTemplate(int emitterTypeIndex, int particleTypeIndex, Zelkor::ZKTexture* texture,
                     Zelkor::ZKMaterial* material, Zelkor::ZKParticle* particleType,
                     Zelkor::ZKEmitter* emitterType);
    void SetMappedName(int templateIndex, const std::string& fileName);
    // The descriptor file a template came from, or empty.
    std::string GetDescriptorName(int templateIndex) const;
    int FindTemplate(const std::string& name) const;
    Zelkor::ZKParticle* GetParticleType(int templateIndex);

    BLParticleGroup* LoadGroup(const std::string& path);
    // Writes "Media/ParticleSystems/Groups/<name>.xml" and each member's
    // descriptor (BL_ParticleGroupSave.cpp); false when nothing was written.
    bool SaveGroup(BLParticleGroup* group);
    BLParticleGroup* CloneGroup(const BLParticleGroup* source);
    BLParticleGroup* FindGroup(const std::string& name) const;
    void RemoveGroup(int position);
    void DeleteGroup(BLParticleGroup* group);

    // Every engine emitter was freed (a level went): the emitter records are
    // forgotten and the dummy emitter runs again.
    void OnEmittersFreed();

    void Update(float frameSeconds);
    void UpdatePlacedEmitter(BLPlacedParticleSystem* system);
    // Every emitter the game started stands still while its position lies
    // inside a stop-time zone; one skipped this frame keeps its byte.
    void FreezeEmittersInStopTime();

    std::vector<std::unique_ptr<BLParticleTemplate>> m_Templates;
    std::vector<Zelkor::ZKParticle*> m_ParticleTypes;
    std::vector<Zelkor::ZKEmitter*> m_EmitterTypes;
    std::map<int, std::string> m_TemplateFiles;
    std::map<Zelkor::ZKEmitter*, int> m_EmitterTemplates;
    std::vector<BLParticleGroup*> m_Groups;
    int m_nTemplateCount = 0;
    Zelkor::ZKParticleSystem* m_pParticleSystem = nullptr;
    Zelkor::ZKEmitter* m_pDummyEmitter = nullptr;
    bool m_bEmittersFrozen = false; // some emitter's frozen byte may be set

    static inline BLParticleSystemManager* s_pInstance = nullptr;

private:
    struct TemplateValues;
    int BuildTemplate(const TemplateValues& values);
    void ReportFile(const char* utf8Text, const std::string& path);
};

inline BLParticleSystemManager*& g_pBLParticleSystemManager = BLParticleSystemManager::s_pInstance;
