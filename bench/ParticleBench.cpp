// The particle engine's update with full pools at the game's sizes (32768
// particles, 2048 quads, 4096 emitters): every particle moves, fades, scales
// and is queued into its draw batch each update. Beside it, a plain loop
// moves, fades and scales 32768 packed records, the floor the update is
// measured against, and the same loop over 32768 of the engine's own particle
// records, whose size sets the floor for any update of them (particles per
// second in all three).
#include <benchmark/benchmark.h>

#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace {

using namespace Zelkor;

constexpr int kParticles = 32768;

void BM_ParticleEngineUpdate(benchmark::State& state) {
    ZKParticleEngine& engine = ZK.ParticleEngine;
    engine.FreeParticles();
    engine.FreeEmitters();
    engine.AllocParticles(kParticles, 2048);
    engine.AllocEmitters(4096);
    engine.SetSortingCellSize(100000);
    ZKTexture texture;
    texture.Width = texture.Height = 16;
    ZKMaterial material;
    material.SetTexture(0, &texture);
    material.SetRenderMethod(40);
    ZKParticleSystem system;
    ZKParticle* type = system.AllocateParticleType();
    type->SetMaterial(&material);
    type->SetMovement(1);
    // Slow enough that no particle dies during a run.
    type->SetAlpha(255, -1e-5f);
    type->SetScale(1, 1e-5f);
    engine.SetActiveParticleSystem(&system);
    for (int i = 0; i < kParticles; ++i) {
        const D3DXVECTOR3 at(float(i % 181), 0, float(i / 181)), velocity(0.01f, 0.02f, 0.0f);
        engine.CreateParticle(type, &at, &velocity);
    }
    for (auto _ : state) {
        engine.Update(1);
        // What Render leaves behind: every batch emptied for the next update.
        for (ZK_PARTICLE_BATCH* batch : engine.Batches)
            batch->Particles.clear();
    }
    state.SetItemsProcessed(state.iterations() * engine.GetNumLiveParticles());
    engine.FreeParticles();
    engine.FreeEmitters();
    engine.LiveParticles = 0;
    engine.ActiveSystem = nullptr;
}
BENCHMARK(BM_ParticleEngineUpdate);

struct PackedParticle {
    float x, y, z;
    float vx, vy, vz;
    float alpha, alphaDelta;
    float scale, scaleDelta;
};

void BM_PlainParticleLoop(benchmark::State& state) {
    std::vector<PackedParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i)
        particles[std::size_t(i)] = {float(i % 181), 0, float(i / 181), 0.01f, 0.02f, 0, 255,
                                     -1e-5f,         1, 1e-5f};
    const float dt = 1;
    for (auto _ : state) {
        for (PackedParticle& p : particles) {
            p.x += p.vx * dt, p.y += p.vy * dt, p.z += p.vz * dt;
            p.alpha += p.alphaDelta * dt;
            p.scale += p.scaleDelta * dt;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainParticleLoop);

// The same plain loop over the engine's own particle records: the floor that
// the record's size and field order set for any update of them.
void BM_PlainLoopOverParticleRecords(benchmark::State& state) {
    std::vector<ZKParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        ZKParticle& p = particles[std::size_t(i)];
        p.Position = D3DXVECTOR3(float(i % 181), 0, float(i / 181));
        p.Velocity = D3DXVECTOR3(0.01f, 0.02f, 0.0f);
        p.Alpha = 255, p.AlphaDelta = -1e-5f, p.ScaleDelta = 1e-5f;
        p.Active = 1;
    }
    const float dt = 1;
    for (auto _ : state) {
        for (ZKParticle& p : particles) {
            if (!p.Active)
                continue;
            p.Position += p.Velocity * dt;
            p.Alpha += p.AlphaDelta * dt;
            p.Scale += p.ScaleDelta * dt;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainLoopOverParticleRecords);

} // namespace
