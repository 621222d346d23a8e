// Fuzz target: particle-system descriptors and particle group files. The input
// is read as a descriptor, then as a group file whose members may name it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace {

struct Environment {
    Environment() {
        char pattern[] = "/tmp/fuzz-game-particles-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        std::filesystem::create_directories(Folder + "/Media/ParticleSystems/Groups");
        std::filesystem::create_directories(Folder + "/Media/Textures/Particles");
        g_GameSettings.RootDir = Folder + "/";
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        Manager->CreateMaterials();
    }
    // As at the game's end: the manager, then the engine's shutdown, which
    // frees the materials the manager made (engine resources).
    ~Environment() {
        Manager.reset();
        Zelkor::ZK.Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    std::optional<BLParticleSystemManager> Manager{std::in_place};
};

Environment& Env() {
    static Environment environment;
    return environment;
}

bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    if (size > 0) // an empty input may come without a buffer
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    const std::string descriptor = env.Folder + "/Media/ParticleSystems/input.xml";
    const std::string group = env.Folder + "/Media/ParticleSystems/Groups/input.xml";
    if (!WriteInput(descriptor, data, size) || !WriteInput(group, data, size))
        return 0;
    const int index = env.Manager->LoadParticleSystemDescriptor(descriptor);
    if (index != -1)
        env.Manager->RemoveEmitter(env.Manager->CreateEmitter(nullptr, index));
    if (BLParticleGroup* loaded = env.Manager->LoadGroup(group)) {
        BLParticleGroup::Restart(loaded);
        BLParticleGroup::Rotate(D3DXVECTOR3(10, 20, 30), loaded);
        env.Manager->Update(1.0f);
        env.Manager->DeleteGroup(loaded);
    }
    return 0;
}
