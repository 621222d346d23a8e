// Character entities of the generated tube: holding the last pose, the
// motion queue's whole-number speed, out-of-range motions, the event window
// (a table of frames, ticks and wraps), an emitter riding its bone, speed
// events, attachments, the skinned pose against the rest pose, the drawing
// state a layer sees, and the morphing variant's blended frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"
#include "Services/Sound/ZK_Media.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "Sound/SoundControl.h"
#include "Support/CharacterFixture.h"
#include "Support/TempFolder.h"

namespace CharacterEntityTestFile {

namespace {

using namespace Zelkor;

// An error handler is a plain function with no test object to write to, so the messages collect
// here as "text/caption". The list outlives a single test, which is why the first fixture empties
// it before it loads anything.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

// A kNow motion replaces the current one at once; a kQueued motion waits until the current one has
// ended.
const ZKAnimationMode kNow = ZKAnimationMode(0);
const ZKAnimationMode kQueued = ZKAnimationMode(1);

// Loads the "Tube" type from an archive in a temporary folder and creates one entity of it. That
// entity has no objects of its own: it poses the type's mesh and skeleton in place, so a test that
// adds a second entity of the same type shares them.
class CharacterEntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        ZK.Settings.HardwarePipeline = 0;
        ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
        tube = ZK.LoadCharacterType("Tube");
        ASSERT_NE(tube, nullptr);
        entity = ZK.CreateCharacterEntity("walker", "Tube");
        ASSERT_NE(entity, nullptr);
    }
    // TearDown runs before the members are destroyed, so the archive is closed while its temporary
    // folder still exists. The handler goes last, so that errors from closing are still recorded.
    void TearDown() override {
        ZK.FileSystem.CloseLibrary();
        ZK.RegisterErrorHandler(nullptr);
    }
    // Steps one tick at a time until CurrentMotion is -2, the mark of a motion that has ended and
    // holds its pose. It returns silently when the limit is reached, so the caller has to check
    // the state it expects.
    void StepUntilHeld(int limit) {
        for (int i = 0; i < limit && entity->CurrentMotion != -2; ++i)
            entity->Animate(1);
    }
    TempFolder folder;
    // Both pointers come from ZK and are released with ZK.DeleteResource. A test that deletes one
    // must not use it afterwards.
    ZKCharacter* tube = nullptr;
    ZKCharacterEntity* entity = nullptr;
};

TEST_F(CharacterEntityTest, StartsLoopingTheFirstMotion) {
    // The streamed g_fatal[0] is evaluated only when the expectation fails, which is when the list
    // has an element, so an empty list is not indexed.
    EXPECT_TRUE(g_fatal.empty()) << g_fatal[0];
    EXPECT_EQ(entity->Type, ZK_RESOURCE_CHARACTERENTITY);
    EXPECT_EQ(entity->CurrentMotion, 0);
    EXPECT_EQ(entity->Loop, 1);
    EXPECT_EQ(entity->Animating, 1);
    ASSERT_EQ(entity->LayerEntities.size(), 1u);
    ASSERT_NE(entity->BonesEntities[0], nullptr);
    // One matrix for each of the tube's two bones.
    EXPECT_EQ(entity->UserMatrices.size(), 2u);
    EXPECT_EQ((*tube->Layers[0]->MotionList)[0]->LastFrame, 40); // from the keys
}

TEST_F(CharacterEntityTest, ANonLoopingMotionHoldsItsLastFrame) {
    entity->InitiateMotion(1, kNow, 0, 1.0f);
    EXPECT_EQ((*tube->Layers[0]->MotionList)[1]->LastFrame, 30);
    StepUntilHeld(100);
    // CurrentMotion no longer names a motion while holding; PreviousMotion keeps the number, here
    // 1, that later Animate calls pose from.
    EXPECT_EQ(entity->CurrentMotion, -2);
    EXPECT_EQ(entity->PreviousMotion, 1);
    EXPECT_EQ(entity->Frame, 30.0);
    entity->Animate(1); // holding poses the last motion and moves nothing
    EXPECT_EQ(entity->Frame, 30.0);
    EXPECT_EQ(entity->CurrentMotion, -2);
}

// The queue keeps speeds as whole numbers, so the 1.5 passed here arrives as 1 when the motion
// starts. A motion started with kNow does not go through the queue.
TEST_F(CharacterEntityTest, QueuedMotionsPlayAtWholeNumberSpeeds) {
    entity->InitiateMotion(1, kNow, 0, 1.0f);
    entity->InitiateMotion(0, kQueued, 1, 1.5f);
    EXPECT_EQ(entity->CurrentMotion, 1);
    // Motion 1 is 30 frames long, so 31 single ticks carry it past its end and start the queued
    // motion. That one loops, so CurrentMotion does not become -2 and the limit is what ends the
    // stepping.
    StepUntilHeld(31);
    EXPECT_EQ(entity->CurrentMotion, 0);
    EXPECT_EQ(entity->Speed, 1.0f);
    EXPECT_EQ(entity->Loop, 1);
    EXPECT_TRUE(entity->MotionQueue.empty());
    // Motion 0 is looping by now, so this entry is still waiting in the queue when it is cleared.
    entity->InitiateMotion(1, kQueued, 0, 2);
    entity->ClearAnimationQueue();
    EXPECT_TRUE(entity->MotionQueue.empty());
}

TEST_F(CharacterEntityTest, MotionNumbersOutsideTheListStartTheFirst) {
    // The list holds motions 0 and 1, so 2 is the first number past its end; 7 lies well past it
    // and -3 before it.
    for (long motion : {7L, -3L, 2L}) {
        // Motion 1 is made current first, so a 0 afterwards can only come from the second call and
        // not from the state left by the previous round.
        entity->InitiateMotion(1, kNow, 0, 1);
        entity->InitiateMotion(motion, kNow, 0, 1);
        EXPECT_EQ(entity->CurrentMotion, 0) << motion;
    }
}

TEST_F(CharacterEntityTest, EventsFireInsideTheirWindow) {
    // Walk: emitter at frame 10, speed at frame 20.
    ZK.ParticleEngine.AllocEmitters(8);
    ZK.ParticleEngine.AllocParticles(8, 8);
    struct Case {
        double frame;
        int wrapped;
        float ticks;
        bool emitter, speed;
    };
    // The rows describe a window that includes its first frame and excludes its last. From frame
    // 10 for 1 tick the emitter at 10 fires; from frame 9 for 1 tick it does not. After a wrap the
    // window opens at frame 0 instead: frame 12 plus 4 ticks covers 0 to 16 and catches the
    // emitter but not the speed event at 20, while frame 19 plus 2 ticks reaches 21 and catches
    // both.
    const Case cases[] = {
        {8, 0, 4, true, false},  {18, 0, 4, false, true},   {12, 0, 4, false, false},
        {10, 0, 1, true, false}, {9, 0, 1, false, false},   {12, 1, 4, true, false},
        {19, 1, 2, true, true},  {30, 0, 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Emitters and speed are reset for each row, so what is counted below was caused by that
        // row alone.
        ZK.ParticleEngine.FreeActiveEmitters();
        entity->SpeedVector = D3DXVECTOR3(0, 0, 0);
        // PlayAnimationEvents takes its window from Frame and Wrapped, so the test sets them
        // directly and needs no Animate call to reach a frame.
        entity->Frame = c.frame;
        entity->Wrapped = c.wrapped;
        entity->PlayAnimationEvents(0, c.ticks);
        EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), c.emitter ? 1 : 0);
        EXPECT_EQ(entity->SpeedVector, c.speed ? D3DXVECTOR3(0, 0, 2) : D3DXVECTOR3(0, 0, 0));
    }
    // Starting the emitter has made the layer's own particle system the active one, and it stays
    // active after the call.
    EXPECT_EQ(ZK.ParticleEngine.ActiveSystem, tube->Layers[0]->ParticleSystem);
    ZK.ParticleEngine.FreeEmitters();
    ZK.ParticleEngine.FreeParticles();
}

TEST_F(CharacterEntityTest, AnEmitterRidesItsBone) {
    ZK.ParticleEngine.AllocEmitters(4);
    ZK.ParticleEngine.AllocParticles(4, 4);
    entity->SetPosition(D3DXVECTOR3(5, 0, 0));
    entity->Frame = 10;
    entity->Wrapped = 0;
    entity->PlayAnimationEvents(0, 1);
    ZKEmitter* emitter = nullptr;
    // The window from frame 10 for 1 tick starts a single emitter, so the one active entry in the
    // pool is the one wanted.
    for (ZKEmitter* e : ZK.ParticleEngine.EmitterPool)
        if (e->Active)
            emitter = e;
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->CharacterEntity, entity);
    EXPECT_EQ(emitter->Bone, 1); // "Tip"
    // The tip's pivot stays put whatever the swing: it rides at (0, 1, 0).
    emitter->BoneOffset = D3DXVECTOR3(0, 1, 0);
    // The emitter has to follow the entity after it was started: x is 5 from SetPosition plus 2
    // from this move, so 7, and y is the 1 of the bone offset.
    entity->Move(D3DXVECTOR3(2, 0, 0));
    ZK.ParticleEngine.Update(1);
    EXPECT_NEAR(emitter->Origin.x, 7, 1e-4f);
    EXPECT_NEAR(emitter->Origin.y, 1, 1e-4f);
    EXPECT_EQ(emitter->CurrentPosition, emitter->Origin);
    // A removed entity leaves no emitter pointing at it.
    ZK.DeleteResource(entity);
    EXPECT_EQ(emitter->CharacterEntity, nullptr);
    // Another update with the entity gone: the emitter is still in the pool and must not reach for
    // the deleted entity's bones.
    ZK.ParticleEngine.Update(1);
    ZK.ParticleEngine.FreeEmitters();
    ZK.ParticleEngine.FreeParticles();
}

TEST_F(CharacterEntityTest, ALayerWithoutParticleSystemStartsNoEmitters) {
    ZK.ParticleEngine.AllocEmitters(4);
    ZKParticleSystem* system = tube->Layers[0]->ParticleSystem;
    tube->Layers[0]->ParticleSystem = nullptr;
    // Cleared as well, so that a system left active by earlier work cannot supply the emitter in
    // place of the layer's missing one.
    ZK.ParticleEngine.ActiveSystem = nullptr;
    entity->Frame = 10;
    entity->Wrapped = 0;
    entity->PlayAnimationEvents(0, 1);
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), 0);
    // A layer with no particle system is a normal case: the emitter event is skipped and no error
    // is raised.
    EXPECT_TRUE(g_fatal.empty());
    // The type gets its system back before the fixture is taken down, since the local variable was
    // the only thing here still holding it.
    tube->Layers[0]->ParticleSystem = system;
    ZK.ParticleEngine.FreeEmitters();
}

// Four calls leave two attachments. The same entity may be attached to one bone twice, a null
// entity is ignored without a message, and an unknown bone name raises an error and attaches
// nothing.
TEST_F(CharacterEntityTest, AttachmentsByBone) {
    ZKEntity* sword = ZK.CreateEntity(CharacterFixture::MakeTube("sword", 0.2f), "sword");
    entity->AttachEntityToBone(sword, "Tip", D3DXVECTOR3(0, 0.5f, 0), D3DXVECTOR3(0, 0, 0));
    entity->AttachEntityToBone(sword, "Tip", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 90, 0));
    entity->AttachEntityToBone(nullptr, "Tip", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    entity->AttachEntityToBone(sword, "Nope", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    ASSERT_EQ(entity->Attachments.size(), 2u);
    EXPECT_EQ(entity->Attachments.front()->BoneSegment, 1);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Bone not found/Nope");
    // One call removes both entries for the sword, not just the first one found.
    entity->RemoveAttachedEntity(sword);
    EXPECT_TRUE(entity->Attachments.empty());
}

TEST_F(CharacterEntityTest, TheSkinnedPoseBendsTheTipAndKeepsTheFoot) {
    // A reference into the mesh that Animate rewrites in place, so each read below sees the pose
    // of the latest Animate call.
    const ZKSegment& tubeSegment = *entity->LayerEntities[0]->Object->Segments[0];
    // Walk at frame 0 swings the tip -30 degrees about z (about its pivot).
    entity->InitiateMotion(0, kNow, 1, 1);
    // Zero ticks pose the entity at its current frame without moving time on.
    entity->Animate(0);
    for (int r = 0; r < CharacterFixture::Rings; ++r) {
        SCOPED_TRACE(r);
        // Vertices are stored ring by ring, so r * Sides is the first vertex of ring r, the same
        // one that TubeVertex(r, 0) gives at rest.
        const ZK_VERTEX& v = tubeSegment.Vertices[r * CharacterFixture::Sides];
        const D3DXVECTOR3 rest = CharacterFixture::TubeVertex(r, 0);
        const D3DXVECTOR3 now(v.x, v.y, v.z);
        D3DXVECTOR3 moved = now - rest;
        // Rings 0 and 1 belong to the part below the bend and must stay at rest; from ring 2
        // upwards the swing has to show.
        if (r < 2)
            EXPECT_LT(D3DXVec3Length(&moved), 1e-4f);
        else
            EXPECT_GT(D3DXVec3Length(&moved), 0.05f);
    }
    // The top ring turned about (0, 1, 0): its distance from the pivot stays.
    const ZK_VERTEX& top = tubeSegment.Vertices[4 * CharacterFixture::Sides];
    const D3DXVECTOR3 fromPivot(top.x, top.y - 1, top.z);
    const D3DXVECTOR3 restFromPivot = CharacterFixture::TubeVertex(4, 0) - D3DXVECTOR3(0, 1, 0);
    EXPECT_NEAR(D3DXVec3Length(&fromPivot), D3DXVec3Length(&restFromPivot), 1e-4f);
    // A 90 degree user matrix on the root turns the whole tube.
    D3DXMATRIX quarter;
    D3DXMatrixRotationZ(&quarter, 1.5707963f);
    // The matrices take part in posing only once they are enabled, and their effect shows after
    // the next Animate.
    entity->EnableUserMatrices(true);
    entity->SetUserMatrix(0, quarter);
    entity->SetUserMatrix(9, quarter); // no such bone: ignored
    entity->Animate(0);
    const ZK_VERTEX& foot = tubeSegment.Vertices[CharacterFixture::Sides]; // ring 1, y = 0.5
    // A quarter turn about z takes (x, y) to (-y, x), so a point at height 0.5 ends at x = -0.5.
    EXPECT_NEAR(foot.x, -0.5f, 1e-4f);
}

// The pose to blend from is captured by InitiateMotion itself: the stored rotations are read right
// after the call, with no Animate in between. Had the new motion been applied first, they would
// show its upright start instead.
TEST_F(CharacterEntityTest, ANewMotionBlendsFromThePoseShownBeforeIt) {
    entity->Blending = 1;
    entity->InitiateMotion(0, kNow, 1, 1);
    for (int i = 0; i < 20; ++i)
        entity->Animate(1);
    ASSERT_EQ(entity->Frame, 20.0);
    // Walk at frame 20 holds the tip 30 degrees about z; Bow starts upright.
    const float walkTip = std::sin(15.0f * 3.14159265f / 180.0f);
    entity->InitiateMotion(1, kNow, 0, 1);
    ASSERT_GE(entity->StoredRotations.size(), 2u);
    // Compared without its sign because q and -q describe the same rotation.
    EXPECT_NEAR(std::fabs(entity->StoredRotations[1].z), walkTip, 1e-3f);
    EXPECT_NEAR(entity->StoredRotations[1].x, 0.0f, 1e-3f);
}

TEST_F(CharacterEntityTest, TypesWithoutMotionsOrLayersPlayNothing) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"Still", "NUM_LAYERS 1\nMESH_LAYER 0\nLAYER_ACTIVE 1\nANIMATION_TYPE ANB\n"
                  "MESH_FILE tube.zko\nBONES_FILE bones.zko\nANIM_FILE tube.anb\n"
                  "WEIGHT_FILE tube.wgt\nMOT_FILE none.mot\n\n"},
        {"Empty", "MAX_HEALTH 3\n\n"},
    };
    ZK.ParticleEngine.AllocEmitters(4);
    // "Still" has a skeleton and mesh but an empty motion list, and "Empty" has no layers at all.
    // Stepping, firing events and queueing must each cope with nothing to play.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZKLibraryMember> members = CharacterFixture::TubeMembers(c.script);
        // The first member is the script, and its name has to match the type's name for the type
        // to be found.
        members[0].Name = std::string(c.name) + ".scr";
        ASSERT_TRUE(CharacterFixture::WriteArchive(std::string(c.name) + ".chr", members));
        ASSERT_NE(ZK.LoadCharacterType(c.name), nullptr);
        ZKCharacterEntity* still = ZK.CreateCharacterEntity("still", c.name);
        ASSERT_NE(still, nullptr);
        for (int step = 0; step < 3; ++step) {
            still->PlayAnimationEvents(0, 5);
            still->Animate(5);
        }
        // Neither type has a motion 3 or a motion 0 to fall back on, so the queue path too must
        // end without starting anything.
        still->InitiateMotion(3, kQueued, 0, 1);
        still->Animate(1);
        EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), 0);
        EXPECT_EQ(still->SpeedVector, D3DXVECTOR3(0, 0, 0));
        ZK.DeleteResource(still);
    }
    EXPECT_TRUE(g_fatal.empty()) << g_fatal[0];
    ZK.ParticleEngine.FreeEmitters();
}

// The tube's script with extra lines after its own.
std::vector<ZKLibraryMember> TubeWith(const std::string& name, const std::string& extra,
                                      const std::string& layer0 = "") {
    // A blank line ends a script, so one newline is taken off, the extra lines are added and a
    // newline closes it again. A non-empty layer0 replaces the tube's script altogether and is
    // then followed by extra in the same way. Extra lines must end in a newline of their own, or
    // the closing blank line is lost.
    std::string script = CharacterFixture::TubeScript();
    script.pop_back(); // the closing empty line
    script = (layer0.empty() ? script : layer0) + extra + "\n";
    std::vector<ZKLibraryMember> members = CharacterFixture::TubeMembers(script);
    members[0].Name = name + ".scr";
    return members;
}

TEST_F(CharacterEntityTest, SetUpFailuresGiveTheirTexts) {
    struct Case {
        const char* name;
        std::string extra, layer0;
        // The messages expected, in the order they are raised.
        std::vector<std::string> fatal;
    };
    const Case cases[] = {
        {"BadBone",
         "NUM_LAYERS 1\nMESH_LAYER 1\nLAYER_ACTIVE 1\nANIMATION_TYPE ATTACHED\n"
         "MESH_FILE tube.zko\nATTACH_BONE Nope\n",
         "",
         {"Cannot find requested bone/Nope"}},
        {"NoBones",
         "",
         "NUM_LAYERS 1\nMESH_LAYER 0\nLAYER_ACTIVE 1\nANIMATION_TYPE ANB\nMESH_FILE tube.zko\n"
         "ANIM_FILE tube.anb\nWEIGHT_FILE tube.wgt\nMOT_FILE tube.mot\n",
         {"Weights do not match the character mesh or its bones/tube.wgt",
          "Cannot create bones entity.  Bones Object was probably not loaded/"
          "InitializeCharacterData"}},
        {"NoMesh",
         "",
         "NUM_LAYERS 1\nMESH_LAYER 0\nLAYER_ACTIVE 1\nANIMATION_TYPE ANS\nMESH_FILE gone.zko\n",
         {"Cannot open character mesh/gone.zko",
          "Cannot create entity.  Object was probably not loaded/InitializeCharacterData"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fatal.clear();
        ASSERT_TRUE(CharacterFixture::WriteArchive(std::string(c.name) + ".chr",
                                                   TubeWith(c.name, c.extra, c.layer0)));
        ASSERT_NE(ZK.LoadCharacterType(c.name), nullptr);
        ZKCharacterEntity* broken = ZK.CreateCharacterEntity("broken", c.name);
        // An entity is returned even when its set-up has failed, so callers cannot take a non-null
        // result as proof that its layers are complete.
        ASSERT_NE(broken, nullptr);
        // Animate has to skip the layers that could not be built. The whole list is compared after
        // it, so an extra message raised while animating fails the row.
        broken->Animate(1);
        EXPECT_EQ(g_fatal, c.fatal);
        ZK.DeleteResource(broken);
    }
}

TEST_F(CharacterEntityTest, AnAttachedLayerFollowsItsBone) {
    ASSERT_TRUE(CharacterFixture::WriteArchive(
        "Armed.chr", TubeWith("Armed", "NUM_LAYERS 1\nMESH_LAYER 1\nLAYER_ACTIVE 1\n"
                                       "ANIMATION_TYPE ATTACHED\nMESH_FILE tube.zko\n"
                                       "ATTACH_BONE Tip\nMESH_LOCATION_OFFSET 0 3 0\n")));
    ZKCharacter* armed = ZK.LoadCharacterType("Armed");
    ASSERT_NE(armed, nullptr);
    // The appended block brings its own NUM_LAYERS 1, yet the type ends with two layers: the block
    // adds to the tube's layer and does not replace it.
    ASSERT_EQ(armed->Layers.size(), 2u);
    EXPECT_TRUE(armed->Layers[1]->MotionList->empty()); // attached layers read no motions
    ZKCharacterEntity* knight = ZK.CreateCharacterEntity("knight", "Armed");
    ASSERT_NE(knight, nullptr);
    EXPECT_TRUE(g_fatal.empty()) << g_fatal[0];
    // The bone name "Tip" has been resolved to its segment number in the skeleton.
    EXPECT_EQ(armed->Layers[1]->AttachSegment, 1);
    ZKEntity* held = knight->LayerEntities[1];
    EXPECT_EQ(held->SegmentTransformations[0].Position, D3DXVECTOR3(0, 3, 0));
    // Poses the bones at frame 0, where the walk turns the tip by 30 degrees. Without a real turn
    // the comparison of the two matrices could pass with both still identity.
    knight->Animate(0);
    const D3DXMATRIX& tip = knight->BonesEntities[0]->SegmentTransformations[1].WorldMatrix;
    EXPECT_EQ(held->SegmentTransformations[0].RotationMatrix, tip);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_NE(tip, identity);                  // the walk has turned the tip
    knight->SetPosition(D3DXVECTOR3(1, 0, 0)); // each layer at its own offset
    EXPECT_EQ(held->Transformation.Position, D3DXVECTOR3(1, 3, 0));
    EXPECT_EQ(knight->LayerEntities[0]->Transformation.Position, D3DXVECTOR3(1, 0, 0));
}

TEST_F(CharacterEntityTest, ABonesObjectDeletedFirstFreesOnlyItsOwnKeys) {
    // The type's skeleton (entities without their own objects) and an entity's own.
    for (const bool duplicated : {true, false}) {
        SCOPED_TRACE(duplicated);
        auto* walker = static_cast<ZKCharacterEntity*>(
            ZK.CreateResource(duplicated ? "own" : "plain", ZK_RESOURCE_CHARACTERENTITY));
        // The flag is read while the entity is set up, so it must be in place before
        // InitializeCharacterData. That is why the entity comes from CreateResource here and not
        // from CreateCharacterEntity, which sets it up in one go.
        walker->RenderFlags = duplicated ? std::uint32_t{ZKCharacterEntity::DUPLICATE_OBJECTS} : 0u;
        walker->InitializeCharacterData(tube);
        walker->InitiateMotion(1, kNow, 0, 1);
        walker->Animate(1); // the bow's keys now sit in the skeleton's segments
        ZKObject* bones = walker->BonesEntities[0]->Object;
        ASSERT_NE(bones, nullptr);
        EXPECT_EQ(bones == tube->Layers[0]->Bones, !duplicated);
        // The segments of this object still refer to key lists that belong to the type's motions.
        // Those lists must outlive it, because the type frees them itself at the end of the test.
        ZK.DeleteResource(bones);
        // In the shared case the type and the fixture's entity still point at the deleted
        // skeleton, so both are cleared by hand. The duplicated case runs first and leaves the
        // type's skeleton whole for the second round.
        if (!duplicated) {
            tube->Layers[0]->Bones = nullptr;
            entity->BonesEntities[0]->Object = nullptr; // the fixture's walker shared it
        }
        walker->BonesEntities[0]->Object = nullptr;
        ZK.DeleteResource(walker);
    }
    // The motions' lists are freed once, with the type.
    ZK.DeleteResource(entity);
    entity = nullptr;
    // A key list already freed along with one of the skeletons would be freed a second time here.
    ZK.DeleteResource(tube);
    tube = nullptr;
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterEntityTest, DuplicatedObjectsAreTheEntitysOwn) {
    auto* own =
        static_cast<ZKCharacterEntity*>(ZK.CreateResource("own", ZK_RESOURCE_CHARACTERENTITY));
    own->RenderFlags = ZKCharacterEntity::DUPLICATE_OBJECTS;
    own->InitializeCharacterData(tube);
    ASSERT_NE(own->MeshObject, nullptr);
    EXPECT_NE(own->MeshObject, tube->Layers[0]->Mesh);
    EXPECT_NE(own->BonesObject, tube->Layers[0]->Bones);
    EXPECT_EQ(own->LayerEntities[0]->Object, own->MeshObject);
    // Its skeleton poses apart from the type's: the bow against the walk.
    own->InitiateMotion(1, kNow, 1, 1);
    entity->InitiateMotion(0, kNow, 1, 1);
    // Frame 25 lies inside both motions, the bow's 30 frames and the walk's 40, so neither has
    // wrapped when the poses are compared.
    for (int i = 0; i < 25; ++i) {
        own->Animate(1);
        entity->Animate(1);
    }
    EXPECT_NE(own->BonesEntities[0]->Object, entity->BonesEntities[0]->Object);
    EXPECT_NE(own->BonesEntities[0]->SegmentTransformations[1].WorldMatrix,
              entity->BonesEntities[0]->SegmentTransformations[1].WorldMatrix);
    // Counted while the entity's copies exist; deleting it must take away exactly two objects, its
    // mesh and its skeleton, and leave the type's.
    const int meshes = ZK.Meshes.GetNumResources();
    ZK.DeleteResource(own);
    EXPECT_EQ(ZK.Meshes.GetNumResources(), meshes - 2);
    entity->InitiateMotion(1, kNow, 1, 1); // the shared skeleton still plays
    entity->Animate(3);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterEntityTest, HardwareSkinningLeavesTheMeshToTheRenderer) {
    ASSERT_TRUE(CharacterFixture::WriteArchive(
        "Gpu.chr", TubeWith("Gpu", "",
                            std::string("HARDWARE_SKINNING\nOMIT_NORMALS\n") +
                                CharacterFixture::TubeScript())));
    ZKCharacter* gpu = ZK.LoadCharacterType("Gpu");
    ASSERT_NE(gpu, nullptr);
    ASSERT_NE(gpu->Layers[0]->DeformedMesh, nullptr);
    EXPECT_EQ(gpu->Layers[0]->DeformedMesh->NumBones, 2); // from "matrices.dat"
    ZKCharacterEntity* walker = ZK.CreateCharacterEntity("gpu", "Gpu");
    ASSERT_NE(walker, nullptr);
    // A copy, so it keeps the position from before Animate, while the reference taken afterwards
    // reads the mesh as it is then. They agree because the mesh is left at rest and only the bone
    // entity is handed on.
    const ZK_VERTEX rest = gpu->Layers[0]->Mesh->Segments[0]->Vertices[39];
    // Cleared first, so the pointer checked below can only have been set by this Animate call.
    ZK.CurrentBoneEntity = nullptr;
    walker->Animate(5);
    const ZK_VERTEX& now = gpu->Layers[0]->Mesh->Segments[0]->Vertices[39];
    EXPECT_EQ(now.x, rest.x);
    EXPECT_EQ(ZK.CurrentBoneEntity, walker->BonesEntities[0]);
    ZK.CurrentBoneEntity = nullptr;
}

TEST_F(CharacterEntityTest, FixedBoxesReplaceTheSegmentsBoxes) {
    ASSERT_TRUE(CharacterFixture::WriteArchive(
        "Boxed.chr", TubeWith("Boxed", "BBOXLAYER 0\nBBOXSEG 0\nBBOXMIN -1 0 -2\n"
                                       "BBOXMAX 1 4 2\n")));
    ZKCharacter* boxed = ZK.LoadCharacterType("Boxed");
    ASSERT_NE(boxed, nullptr);
    const ZKSegment& segment = *boxed->Layers[0]->Mesh->Segments[0];
    const ZKBoundingBox& box = segment.BoundingBox;
    EXPECT_EQ(box.Min, D3DXVECTOR3(-1, 0, -2));
    EXPECT_EQ(box.Max, D3DXVECTOR3(1, 4, 2));
    // The corners go around the face at the lower z, starting from Min, and then around the face
    // at the higher z in the same order, so corner k + 4 lies opposite corner k.
    const D3DXVECTOR3 corners[8] = {{-1, 0, -2}, {1, 0, -2}, {1, 4, -2}, {-1, 4, -2},
                                    {-1, 0, 2},  {1, 0, 2},  {1, 4, 2},  {-1, 4, 2}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(box.Corners[k], corners[k]) << k;
    // The box measures 2 by 4 by 4, so its diagonal is the root of 4 + 16 + 16 = 36, which is 6,
    // and the sphere's radius is 3.
    EXPECT_FLOAT_EQ(segment.BoundingSphere.Radius, std::sqrt(4.0f + 16 + 16) / 2);
    EXPECT_FLOAT_EQ(segment.BoundingSphere.TransformedRadius[3], segment.BoundingSphere.Radius);
}

// Records the skinning state each layer entity is drawn with.
struct SpyEntity : ZKEntity {
    // Copies the engine's current skinning state at the moment of drawing, since the deformed mesh
    // is cleared again before the character's Render returns.
    void Render() override {
        DeformedMesh = ZK.CurrentDeformedMesh;
        BoneEntity = ZK.CurrentBoneEntity;
    }
    ZK_DEFORMED_MESH* DeformedMesh = nullptr;
    ZKEntity* BoneEntity = nullptr;
};

TEST_F(CharacterEntityTest, RenderHandsEachLayerItsSkinningStateAndClearsIt) {
    auto* spy = new SpyEntity;
    // Built with new and not through CreateResource, so the type is set by hand and the entity is
    // then added to the engine's list.
    spy->Type = ZK_RESOURCE_ENTITY;
    ZK.Entities.Add(spy);
    // The old layer entity is deleted before its slot is overwritten, while the slot still leads
    // to it.
    ZK.DeleteResource(entity->LayerEntities[0]);
    entity->LayerEntities[0] = spy;
    entity->Render();
    EXPECT_EQ(spy->DeformedMesh, tube->Layers[0]->DeformedMesh);
    // Rules out the case where the equality above holds only because both pointers are null.
    EXPECT_NE(spy->DeformedMesh, nullptr);
    EXPECT_EQ(spy->BoneEntity, entity->BonesEntities[0]);
    EXPECT_EQ(ZK.CurrentDeformedMesh, nullptr);
}

TEST_F(CharacterEntityTest, TheMorphingTubeBlendsItsFrames) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("TubeMorph.chr", CharacterFixture::MorphMembers()));
    ASSERT_NE(ZK.LoadCharacterType("TubeMorph"), nullptr);
    ZKCharacterEntity* morph = ZK.CreateCharacterEntity("leaner", "TubeMorph");
    ASSERT_NE(morph, nullptr);
    EXPECT_TRUE(g_fatal.empty()) << g_fatal[0];
    const ZKSegment& segment = *morph->LayerEntities[0]->Object->Segments[0];
    struct Case {
        double frame;
        float lean; // x offset per unit of height
    };
    // Frame 20 closes the loop: past frame 10 the blend runs back to frame 0.
    for (const Case& c : {Case{2.5, 0.25f}, Case{10, 1}, Case{12.5, 0.75f}, Case{0, 0}}) {
        // The lean grows from 0 at frame 0 to 1 at frame 10, then falls back to 0 at frame 20:
        // frame 2.5 gives 0.25, and frame 12.5 gives (20 - 12.5) / 10 = 0.75. Frame 0 comes last
        // to show that nothing of the earlier poses remains.
        SCOPED_TRACE(c.frame);
        morph->Frame = c.frame;
        morph->Animate(0);
        const int top = 4 * CharacterFixture::Sides;
        const D3DXVECTOR3 rest = CharacterFixture::TubeVertex(4, 0, 100);
        EXPECT_NEAR(segment.Vertices[top].x, rest.x + rest.y * c.lean, 1.0f);
        EXPECT_NEAR(segment.Vertices[top].y, rest.y, 1.0f);
        // Normals are stored as signed bytes and divided by 128, so the largest value, 127, reads
        // back as 0.9921875 and not as 1.
        EXPECT_NEAR(segment.Vertices[top].ny, 127.0f / 128.0f, 1e-5f);
    }
}

// With the sound engine on a loopback device before the type loads, the
// motion list's sound is loaded and its event plays.
class CharacterSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The output kind has to be chosen before Initialize opens the device, so that the test
        // needs no sound hardware.
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Loopback);
        ZK.RegisterErrorHandler(RecordFatal);
        ZK.Media.SoundEngine.Use3D = 1;
        ASSERT_EQ(ZK.Media.SoundEngine.Initialize(), 1);
    }
    void TearDown() override {
        // Entities go first because playing sounds point at their positions, then the sound files,
        // then the engine. The default output is restored only once the engine has closed.
        ZK.DeleteAllResource(ZK_RESOURCE_CHARACTERENTITY);
        ZK.DeleteAllResource(ZK_RESOURCE_SOUNDFILE);
        ZK.Media.SoundEngine.Close();
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
        ZK.FileSystem.CloseLibrary();
        ZK.RegisterErrorHandler(nullptr);
    }
    TempFolder folder;
};

TEST_F(CharacterSoundTest, ASoundEventPlaysAThreeDimensionalVoiceOnTheWalker) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ASSERT_NE(ZK.LoadCharacterType("Tube"), nullptr);
    // Loading the type has already brought in the sound named by its motion list; no entity is
    // needed for that.
    ASSERT_NE(ZK.FindResource("STEP.WAV", ZK_RESOURCE_SOUNDFILE), nullptr);
    ZKCharacterEntity* walker = ZK.CreateCharacterEntity("walker", "Tube");
    ASSERT_NE(walker, nullptr);
    walker->SetPosition(D3DXVECTOR3(3, 0, 4));
    const std::size_t before = ZK.Media.SoundEngine.Sounds.size();
    walker->Frame = 2; // the motion wrapped: the window starts at 0
    walker->Wrapped = 1;
    walker->PlayAnimationEvents(0, 1);
    ASSERT_EQ(ZK.Media.SoundEngine.Sounds.size(), before + 1);
    ZKSound* sound = ZK.Media.SoundEngine.Sounds.back();
    EXPECT_EQ(sound->Playing, 1);
    EXPECT_EQ(sound->Is3D, 1);
    // The voice holds a pointer to the layer entity's position and not a copy, so it follows the
    // walker. It also means the link has to be cut when the walker is deleted.
    EXPECT_EQ(sound->AttachedPosition, &walker->LayerEntities[0]->Transformation.Position);
    EXPECT_EQ(sound->Position, D3DXVECTOR3(3, 0, 4));
    float maximum = 0;
    ASSERT_NE(sound->Buffer3D, nullptr);
    sound->Buffer3D->GetMaxDistance(&maximum);
    EXPECT_FLOAT_EQ(maximum, 100.0f);
    // Outside the window nothing more plays; a removed walker is let go.
    walker->Wrapped = 0;
    // Without the wrap the window opens at frame 2, past the sound event that the window from 0
    // caught.
    walker->PlayAnimationEvents(0, 1);
    EXPECT_EQ(ZK.Media.SoundEngine.Sounds.size(), before + 1);
    ZK.DeleteResource(walker);
    EXPECT_EQ(sound->AttachedPosition, nullptr);
    // The voice may still be in the list, and updating it must work with no position to follow.
    ZK.Media.SoundEngine.Update();
}

} // namespace

} // namespace CharacterEntityTestFile
