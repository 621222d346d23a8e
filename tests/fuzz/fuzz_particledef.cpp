// Fuzz target: character particle definition files through
// ZKCharacter::ReadParticleTypes; every emitter type built names a particle
// type of its own system (or none).
#include <algorithm>
#include <cstdint>

#include "FuzzSupport.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Zelkor;
    FuzzSupport::OfferInput(data, size);
    ZKCharacter character;
    character.AddLayers(1);
    character.ReadParticleTypes(0, "input");
    if (const ZKParticleSystem* system = character.Layers[0]->ParticleSystem) {
        for (const ZKEmitter* e : system->EmitterTypes)
            if (e->ParticleType &&
                std::find(system->ParticleTypes.begin(), system->ParticleTypes.end(),
                          e->ParticleType) == system->ParticleTypes.end())
                __builtin_trap();
    }
    ZK.ParticleEngine.ActiveSystem = nullptr;
    ZK.DeleteAllResource(ZK_RESOURCE_PARTICLESYSTEM);
    ZK.DeleteAllResource(ZK_RESOURCE_MATERIAL);
    ZK.DeleteAllResource(ZK_RESOURCE_ENTITY);
    return 0;
}
