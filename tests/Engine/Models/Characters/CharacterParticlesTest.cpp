// Particle definition files: the system, particle and emitter types built
// from keyword lines, the last-line rule and its error, lower-case keywords,
// types numbered by allocation, remembered rotation angles, lines with
// nothing to act on, the missing-texture and missing-model errors, the
// materials of sprite and mesh entities, and the draw procedure's frame
// object and alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace CharacterParticlesTestFile {

namespace {

using namespace Zelkor;

// The cases have a character read particle definition text for layer 0 and inspect the particle
// system it builds there, or call the draw procedure on particles made by hand. Errors go through
// RecordFatal, which the fixture registers as the engine's error handler, into g_fatal as
// "text/caption"; SetUp empties that list, so each test sees its own errors. The device fixture
// wraps the plain one: it starts a window before the plain SetUp and stops it after the plain
// TearDown, for the cases that load textures and models.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

class CharacterParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is global and outlives a test, so what an earlier case recorded has to go
        // before the handler is registered.
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        character.AddLayers(1);
    }
    void TearDown() override {
        // The engine outlives the fixture, and reading a file leaves ActiveSystem pointing at the
        // system made for this character. TearDown runs before the fixture's members are
        // destroyed, so the pointer is gone by the time the character is.
        ZK.ParticleEngine.ActiveSystem = nullptr;
        ZK.RegisterErrorHandler(nullptr);
    }
    // Writes the text, has layer 0 read it and returns that layer's system, which is null when the
    // text built none.
    ZKParticleSystem* Read(const std::string& text) {
        TempFolder::Write("parts.txt", text);
        character.ReadParticleTypes(0, "parts.txt");
        return character.Layers[0]->ParticleSystem;
    }
    TempFolder folder;
    ZKCharacter character;
};

TEST_F(CharacterParticlesTest, TypesFromKeywordLines) {
    // The numbers 5, 1 and 9 on the NUMBER lines do not place a type: each such line appends the
    // next one, so the particle types land at 0 and 1 and the emitter type at 0.
    ZKParticleSystem* system = Read("MAX_PARTICLE_TYPES 4\n"
                                    "MAX_EMITTER_TYPES 4\n"
                                    "PARTICLE_NUMBER 5\n"
                                    "particle_alpha 65636 -3\n"
                                    "PARTICLE_SCALE 2 0.5\n"
                                    "PARTICLE_TIME_LIMIT 40\n"
                                    "PARTICLE_COLOR_CYCLE 2\n"
                                    "PARTICLE_COLOR 1 10 20 30 12.5\n"
                                    "PARTICLE_ANIMATION 0 3 2 1\n"
                                    "PARTICLE_NUMBER 1\n"
                                    "PARTICLE_MOVEMENT 1\n"
                                    "PARTICLE_GRAVITY -0.25\n"
                                    "EMITTER_NUMBER 9\n"
                                    "EMITTER_ANGULAR_ROTATION 0 90 0\n"
                                    "EMITTER_ROTATION_DISTANCE 1 0 0\n"
                                    "EMITTER_PARTICLE_TYPE 1\n"
                                    "EMITTER_DELAY 4\n"
                                    "EMITTER_NUM_PARTICLES 3\n"
                                    "EMITTER_BOUNCE 0.5 2\n"
                                    "EMITTER_RANDOM_DISTANCE 7\n"
                                    "EMITTER_SPRAY 0 0 1 0.5 3\n"
                                    "EMITTER_TIME_LIMIT 1\n"
                                    "\n");
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_EQ(system->Name, "ParticleSystem1");
    EXPECT_EQ(ZK.ParticleEngine.ActiveSystem, system);
    ASSERT_EQ(system->ParticleTypes.size(), 2u);
    const ZKParticle& first = *system->ParticleTypes[0];
    // 65636 is 65536 + 100, so the low 16 bits hold 100.
    EXPECT_EQ(first.InitialAlpha, 100.0f); // 65636 as 16 bits, signed
    EXPECT_EQ(first.AlphaDelta, -3.0f);
    EXPECT_EQ(first.InitialScale, 2.0f);
    EXPECT_EQ(first.TimeLimit, 40);
    EXPECT_EQ(first.NumColors, 2);
    // On a PARTICLE_COLOR line the key index comes first, then red, green and blue, then the time.
    // The line "1 10 20 30 12.5" therefore puts 20 in green key 1 and 12.5 in key time 1.
    EXPECT_EQ(first.GreenKeys[1], 20);
    EXPECT_EQ(first.KeyTimes[1], 12.5f);
    // Masked to the loop bit, so this check says nothing about the other flags of the type.
    EXPECT_EQ(first.Flags & ZK_PART_ANIM_LOOP, ZK_PART_ANIM_LOOP);
    // An exact comparison: the second type has the flags of its own two lines and nothing carried
    // over from the first.
    EXPECT_EQ(system->ParticleTypes[1]->Flags, ZK_PART_MOVEMENT | ZK_PART_GRAVITY);
    ASSERT_EQ(system->EmitterTypes.size(), 1u);
    const ZKEmitter& e = *system->EmitterTypes[0];
    // The 1 on EMITTER_PARTICLE_TYPE is a position in the list of types, so it means the second
    // one made.
    EXPECT_EQ(e.ParticleType, system->ParticleTypes[1]);
    EXPECT_EQ(e.Delay, 4.0f);
    EXPECT_EQ(e.NumParticles, 3);
    // The first number of EMITTER_BOUNCE goes to y alone while x and z stay 1; the second number
    // is the bounce limit.
    EXPECT_EQ(e.BounceVector, D3DXVECTOR3(1, 0.5f, 1));
    EXPECT_EQ(e.MaxBounces, 2);
    EXPECT_EQ(e.RandomDistance, 7.0f);
    // The fourth number of the spray line is the spread, after the three numbers of a vector.
    EXPECT_EQ(e.SpraySpread, 0.5f);
    EXPECT_TRUE(e.Flags & ZK_EMIT_SINGLE_BURST);
    // No base rotation line before the distance: zero base angles.
    EXPECT_EQ(e.BaseRotation, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(e.AngularRotation, D3DXVECTOR3(0, 90, 0));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The 90 degrees of angular rotation must not show up in the current rotation, which starts
    // from the base angles. The comparison is by bytes, so even a negative zero would fail it.
    EXPECT_EQ(std::memcmp(&e.CurrentRotation, &identity, sizeof identity), 0);
}

TEST_F(CharacterParticlesTest, AFileEndingOnItsSystemLineIsParsedIncorrectly) {
    // The line that would create the system is the last one and is never handled, so the file ends
    // with no system and the error is raised.
    EXPECT_EQ(Read("MAX_EMITTER_TYPES 1"), nullptr);
    ASSERT_EQ(g_fatal.size(), 1u);
    // The caption is a single blank, hence the blank after the slash.
    EXPECT_EQ(g_fatal[0],
              "Particle System file parsed incorrectly.  Try adding a blank line to the end./ ");
    // Emptied so that the second read, whose system line is followed by a blank one, is judged by
    // its own errors.
    g_fatal.clear();
    EXPECT_NE(Read("MAX_EMITTER_TYPES 1\n\n"), nullptr);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterParticlesTest, MissingOrEmptyFileDoesNothing) {
    character.ReadParticleTypes(0, "absent.txt");
    // An empty file gives no system either, but unlike a file that stops on its system line it
    // raises no error.
    EXPECT_EQ(Read(""), nullptr);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterParticlesTest, LinesWithNothingToActOnAreSkipped) {
    // The system comes into being with MAX_EMITTER_TYPES, so the first PARTICLE_NUMBER has nowhere
    // to put a type. That is why one particle type is expected below although two lines ask for
    // one.
    ZKParticleSystem* system = Read("PARTICLE_NUMBER 0\n" // before the system
                                    "MAX_EMITTER_TYPES 1\n"
                                    "PARTICLE_ALPHA 1 1\n"          // no particle type yet
                                    "EMITTER_DELAY 3\n"             // no emitter type yet
                                    "PARTICLE_MATERIAL_METHOD 40\n" // no material yet
                                    "PARTICLE_NUMBER 0\n"
                                    "PARTICLE_MATERIAL 0\n" // no entity 0
                                    "EMITTER_NUMBER 0\n"
                                    "EMITTER_PARTICLE_TYPE 1\n" // no particle type 1
                                    "PARTICLE_ALPHA\n"          // a value missing
                                    "\n");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->ParticleTypes.size(), 1u);
    // The PARTICLE_ALPHA line without values came after the type was made, so it did have a
    // target; it must still leave the flags untouched.
    EXPECT_EQ(system->ParticleTypes[0]->Flags, 0u);
    // The draw procedure stays unset because PARTICLE_MATERIAL 0 found no entity to attach.
    EXPECT_EQ(system->ParticleTypes[0]->DrawProc, nullptr);
    ASSERT_EQ(system->EmitterTypes.size(), 1u);
    // Only type 0 exists when the emitter asks for type 1, so the link stays null.
    EXPECT_EQ(system->EmitterTypes[0]->ParticleType, nullptr);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterParticlesTest, MaterialsAndAMissingTexture) {
    ZKParticleSystem* system = Read("MAX_EMITTER_TYPES 1\n"
                                    "PARTICLE_MATERIAL_ENTITY 0\n"
                                    "PARTICLE_MATERIAL_METHOD 134\n"
                                    "PARTICLE_MATERIAL_NAME Spark\n"
                                    "PARTICLE_MATERIAL_TEXTURE nothere.bmp\n"
                                    "\n");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Cannot open particle texture/nothere.bmp");
    // The material is registered under its name even though its texture could not be opened.
    auto* material = static_cast<ZKMaterial*>(ZK.FindResource("Spark", ZK_RESOURCE_MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->RenderMethod, 134);
    EXPECT_EQ(material->Color.a, 255.0f);
    // Having failed to get its texture, the material is not entered in the system's own list,
    // although the engine can still find it by name.
    EXPECT_TRUE(system->Materials.empty());
}

// With a device: textures and models load, entities draw.
class CharacterParticleDeviceTest : public CharacterParticlesTest {
protected:
    // The window comes first, then the plain SetUp. A failed ASSERT leaves SetUp at once, and
    // gtest then skips the test body.
    void SetUp() override {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        CharacterParticlesTest::SetUp();
    }
    // Undone in reverse order: the active system and the error handler are reset while the engine
    // still has its window.
    void TearDown() override {
        CharacterParticlesTest::TearDown();
        RecordingEngine::Stop(Window);
    }
    HWND Window = nullptr;
};

TEST_F(CharacterParticleDeviceTest, SpriteAndMeshEntitiesTakeTheirMaterials) {
    GoldenImage::WriteBmp("spark.bmp", std::vector<std::uint32_t>(16, 0xFFFFFF), 4, 4);
    // The MESH lines look their material up by name, so Glow has to exist before the file is read.
    auto* glow = static_cast<ZKMaterial*>(ZK.CreateResource("Glow", ZK_RESOURCE_MATERIAL));
    ZKObject* model = ZK.AllocSprite(glow);
    ASSERT_NE(model, nullptr);
    // Puts the model on disk for the two MESH lines to load; the call returns 1 on success.
    ASSERT_EQ(ZK.SaveZKO("shard.zko", model, 0), 1);
    ZKParticleSystem* system = Read("MAX_EMITTER_TYPES 1\n"
                                    "PARTICLE_MATERIAL_ENTITY 0\n"
                                    "PARTICLE_MATERIAL_NAME Spark\n"
                                    "PARTICLE_MATERIAL_TEXTURE spark.bmp\n"
                                    "PARTICLE_MATERIAL_MESH shard.zko Glow\n"
                                    "PARTICLE_MATERIAL_MESH shard.zko NoSuchMaterial\n"
                                    "\n");
    ASSERT_NE(system, nullptr);
    // The message after << is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(g_fatal.empty()) << g_fatal.front();
    auto* spark = static_cast<ZKMaterial*>(ZK.FindResource("Spark", ZK_RESOURCE_MATERIAL));
    ASSERT_NE(spark, nullptr);
    // One entity and one object for the texture, then one of each for both MESH lines, in file
    // order: 1 + 2 = 3. Loading the same model twice still gives two separate entries.
    ASSERT_EQ(system->Entities.size(), 3u);
    ASSERT_EQ(system->Objects.size(), 3u);
    // Glow was made elsewhere and is merely used by an entity, so it is not listed among the
    // system's own materials.
    EXPECT_EQ(system->Materials, std::vector<ZKMaterial*>{spark});
    EXPECT_EQ(system->Entities[0]->Name, "particle");
    EXPECT_EQ(system->Entities[0]->Object, system->Objects[0]);
    EXPECT_EQ(system->Entities[0]->Material, spark);
    EXPECT_EQ(system->Entities[1]->Object, system->Objects[1]);
    EXPECT_EQ(system->Entities[1]->Material, glow);
    // A name that names no material leaves the entity without one.
    EXPECT_EQ(system->Entities[2]->Material, nullptr);
}

TEST_F(CharacterParticleDeviceTest, AModelThatDoesNotLoadIsReported) {
    // A model that fails to load costs its own line, not the whole system.
    ASSERT_NE(Read("MAX_EMITTER_TYPES 1\n"
                   "PARTICLE_MATERIAL_MESH absent.zko Glow\n"
                   "\n"),
              nullptr);
    EXPECT_EQ(g_fatal, std::vector<std::string>{"Cannot load zko file/absent.zko"});
}

TEST_F(CharacterParticleDeviceTest, DrawProcedureShowsTheFramesObjectAndItsAlpha) {
    ZKParticleSystem system;
    ZKMaterial* materials[2] = {
        static_cast<ZKMaterial*>(ZK.CreateResource("FrameA", ZK_RESOURCE_MATERIAL)),
        static_cast<ZKMaterial*>(ZK.CreateResource("FrameB", ZK_RESOURCE_MATERIAL))};
    // Object k is a sprite of material k, so a frame number picks out both the object to show and
    // the material to fade.
    for (ZKMaterial* m : materials) {
        m->SetAlpha(255);
        system.AddObject(ZK.AllocSprite(m));
    }
    ZKEntity* entity = ZK.CreateEntity(system.Objects[0], "particle");
    ASSERT_NE(entity, nullptr);
    struct Case {
        const char* What;
        std::uint32_t Flags;
        int Frame;
        int Shown; // index of the object the entity ends up with
        int Faded; // index of the material given the alpha, -1 for none
    };
    // The object changes when the animation flag is set and the frame is in range; the alpha is
    // passed on only if the alpha flag is set as well. With two objects, frames 0 and 1 are in
    // range, while 2 and -1 leave both the object and the alphas alone.
    const Case cases[] = {
        {"animated and fading", ZK_PART_ANIMATION | ZK_PART_ALPHA, 1, 1, 1},
        {"frame 0", ZK_PART_ANIMATION | ZK_PART_ALPHA, 0, 0, 0},
        {"animated only", ZK_PART_ANIMATION, 1, 1, -1},
        {"fading only", ZK_PART_ALPHA, 1, 0, -1},
        {"past the last object", ZK_PART_ANIMATION | ZK_PART_ALPHA, 2, 0, -1},
        {"before the first object", ZK_PART_ANIMATION | ZK_PART_ALPHA, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The entity and the materials are shared by the cases, so they are put back to object 0
        // and alpha 255 each time. Without that, a case expecting no change could see the result
        // of the one before.
        entity->Object = system.Objects[0];
        for (ZKMaterial* m : materials)
            m->SetAlpha(255);
        ZKParticle particle;
        particle.Flags = c.Flags;
        particle.Frame = static_cast<std::int16_t>(c.Frame);
        // Differs from the 255 in the materials, so a write to either of them shows.
        particle.Alpha = 77;
        particle.ParticleSystem = &system;
        particle.Entity = entity;
        ZKCharacterParticleDraw(&particle);
        EXPECT_EQ(entity->Object, system.Objects[std::size_t(c.Shown)]);
        // Both materials are checked, so an alpha written to the wrong one is caught too. A Faded
        // of -1 matches neither index and expects 255 twice.
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(materials[k]->Color.a, k == c.Faded ? 77.0f : 255.0f) << k;
    }
    // A particle without an entity is passed over.
    ZKParticle bare;
    bare.Flags = ZK_PART_ANIMATION;
    // Nothing is compared here: the call has to return without following the missing entity.
    ZKCharacterParticleDraw(&bare);
}

} // namespace

} // namespace CharacterParticlesTestFile
