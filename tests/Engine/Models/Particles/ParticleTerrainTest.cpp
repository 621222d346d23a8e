// Particle visibility over a terrain: a particle is queued for drawing only
// when it lies inside the terrain's patch grid on a patch that the terrain's
// latest culling pass marked visible.
#include "Engine/Terrain/TerrainFixture.h"

#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace {

using namespace TerrainTesting;

class ParticleTerrainTest : public TerrainDeviceTest {};

TEST_F(ParticleTerrainTest, OnlyParticlesOverVisiblePatchesAreQueued) {
    // 33 samples, patches of 8 cells, 128 world units a cell: 4 x 4 patches
    // of 1024 units.
    ZKTerrain* terrain = Load(33, Grid(33, [](int, int) { return std::uint16_t(0); }), 8);
    ASSERT_TRUE(terrain->IsLoaded());
    ASSERT_EQ(terrain->GetPatchWidth(), 4);
    ZK_TERRAIN_VBUFFER* patches = terrain->GetVBufferList();
    for (int i = 0; i < 16; ++i)
        patches[i].Visible = 0;
    patches[1 + 2 * 4].Visible = 1; // column 1, row 2

    ZKTexture texture;
    texture.Width = texture.Height = 4;
    ZKMaterial material;
    material.SetTexture(0, &texture);
    ZKParticleSystem system;
    ZKParticle* type = system.AllocateParticleType();
    type->SetMaterial(&material);
    ZKParticleEngine& engine = ZK.ParticleEngine;
    engine.AllocParticles(16, 4);
    engine.SetActiveParticleSystem(&system);
    engine.SetTerrain(terrain);
    struct Case {
        float x, z;
        bool drawn;
    };
    for (const Case& c : {Case{1500, 2500, true}, Case{1025, 2049, true}, Case{500, 2500, false},
                          Case{1500, 3500, false}, Case{-10, 2500, false}, Case{1500, -300, false},
                          Case{5000, 2500, false}, Case{1500, 4096, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        const D3DXVECTOR3 at(c.x, 0, c.z), still(0, 0, 0);
        ASSERT_NE(engine.CreateParticle(type, &at, &still), nullptr);
        engine.Update(1);
        int queued = 0;
        for (ZK_PARTICLE_BATCH* batch : engine.Batches) {
            queued += int(batch->Particles.size());
            batch->Particles.clear();
        }
        EXPECT_EQ(queued, c.drawn ? 1 : 0);
        engine.FreeActiveParticles();
    }
    engine.SetTerrain(nullptr);
    engine.FreeParticles();
    engine.LiveParticles = 0;
    engine.ActiveSystem = nullptr;
}

} // namespace
