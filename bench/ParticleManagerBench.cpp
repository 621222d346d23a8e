// The particle manager's per-frame work with 200 placed particle systems of a
// smoke descriptor (their hide checks, then the engine's particle update over
// their particles), beside the engine's particle update alone on the same
// emitters in the same run: the manager should add little to it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

namespace {

using namespace Zelkor;

// One shared Scene writes a smoke descriptor to a temporary folder, loads it through the manager,
// places the emitters and runs the engine until its pool has filled. One benchmark then times the
// manager's steps plus the engine's update, the other the engine's update alone, so their
// difference is the manager's share. Both work on the global particle engine and must clear its
// batches after each update.
constexpr int kSystems = 200;

struct Scene {
    Scene() {
        char pattern[] = "/tmp/particle-bench-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        std::filesystem::create_directories(Folder + "/Media/ParticleSystems");
        std::filesystem::create_directories(Folder + "/Media/Textures/Particles");
        g_GameSettings.RootDir = Folder + "/";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the manager loads it.
        std::ofstream(Folder + "/Media/ParticleSystems/smoke.xml")
            << "<FX><ParticleSystem Name=\"smoke\" RenderStyle=\"1\" NumParticles=\"2\" "
               "Delay=\"4\" RandomDistance=\"20\" PrtTimeLimit=\"120\"><AlphaFade "
               "AlphaInit=\"255\" "
               "AlphaDelta=\"-2\"/></ParticleSystem></FX>";
        Manager.CreateMaterials();
        const int index =
            Manager.LoadParticleSystemDescriptor(Folder + "/Media/ParticleSystems/smoke.xml");
        Systems.resize(kSystems);
        for (int i = 0; i < kSystems; ++i) {
            // Twenty systems to a row, 300 apart: i = 25 stands at (1500, 0, 300).
            const D3DXVECTOR3 at(float(i % 20) * 300.0f, 0, float(i / 20) * 300.0f);
            Systems[std::size_t(i)].m_pEmitter = Manager.CreateEmitterAt(at, index);
        }
        // This 200 counts updates, not systems, and is independent of kSystems.
        for (int i = 0; i < 200; ++i) // fill the particle pool to a steady state
            ZK.ParticleEngine.Update(1);
    }
    ~Scene() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    // Stands in for drawing: nothing renders here, so queued particles would pile up from update
    // to update.
    void ClearBatches() {
        for (ZK_PARTICLE_BATCH* batch : ZK.ParticleEngine.Batches)
            batch->Particles.clear();
    }
    std::string Folder;
    BLParticleSystemManager Manager;
    std::vector<BLPlacedParticleSystem> Systems;
};

// Created once, so the second benchmark continues with the emitters and particles the first left
// behind.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ManagerAndEngineUpdate(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        // The manager's checks and update run before the engine's, in the order of a frame. The
        // manager takes seconds, the engine a step of 1.
        for (BLPlacedParticleSystem& system : scene.Systems)
            scene.Manager.UpdatePlacedEmitter(&system);
        scene.Manager.Update(1.0f / 60.0f);
        ZK.ParticleEngine.Update(1);
        scene.ClearBatches();
    }
    // The live count is read once after the loop and taken for every iteration, which holds while
    // the pool is steady: 1000 iterations with 400 live particles count as 400000 items.
    state.SetItemsProcessed(state.iterations() * ZK.ParticleEngine.GetNumLiveParticles());
}
BENCHMARK(BM_ManagerAndEngineUpdate);

void BM_EngineUpdateAlone(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        ZK.ParticleEngine.Update(1);
        scene.ClearBatches();
    }
    state.SetItemsProcessed(state.iterations() * ZK.ParticleEngine.GetNumLiveParticles());
}
BENCHMARK(BM_EngineUpdateAlone);

} // namespace
