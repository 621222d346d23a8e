/*
 * Checks how the particle manager turns XML descriptors into templates, templates into live
 * emitters, and emitters into groups that start, move and turn together. Each test gets a
 * temporary game root and a fresh manager, writes the descriptors it needs there and then reads
 * the manager's lists and the engine's emitter fields. Templates are addressed by index, with the
 * built-in ones first and loaded ones after them. Errors do not throw: the engine's error handler
 * collects their texts, and the calls answer with -1, null or a shared dummy emitter. The engine
 * and its handler are global, so they are state the tests share.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

namespace ParticleManagerTestFile {

namespace {

using namespace Zelkor;

// Texts passed to the engine's error handler since the last clear. It is a global because the
// handler lambda captures nothing and could not reach a fixture member.
std::vector<std::string> g_fatal;

// A game root with a particle-system folder, and a set-up manager.
class ParticleManagerTest : public testing::Test {
protected:
    // The root folder and its subfolders are in place before CreateMaterials runs. After that call
    // the manager already holds its built-in templates and its dummy emitter, which the tests
    // count on.
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
        g_GameSettings.RootDir = Folder.Path + "/";
        std::filesystem::create_directories(Folder.Path + "/Media/Textures/Particles");
        std::filesystem::create_directories(Folder.Path + "/Media/ParticleSystems/Groups");
        Manager.CreateMaterials();
        ASSERT_NE(Manager.m_pParticleSystem, nullptr);
    }
    // The handler sits in the global engine and would otherwise stay registered after this test.
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    // Writes a descriptor with the system element's attributes and children.
    std::string Descriptor(const std::string& file, const std::string& attributes,
                           const std::string& children = "") {
        const std::string path = Folder.Path + "/Media/ParticleSystems/" + file;
        TempFolder::Write(path, "<FX><ParticleSystem " + attributes + ">" + children +
                                    "</ParticleSystem></FX>");
        return path;
    }
    // Loads a descriptor under a name not used before and returns its template index. The unique
    // name matters: a second descriptor with a known name would give back the earlier template and
    // ignore the new attributes. The counter is static, so it also runs on from test to test.
    int Load(const std::string& attributes, const std::string& children = "") {
        static int counter = 0;
        const std::string name = "d" + std::to_string(++counter);
        return Manager.LoadParticleSystemDescriptor(
            Descriptor(name + ".xml", "Name=\"" + name + "\" " + attributes, children));
    }
    // The index is not checked here. Callers must pass one that a load or a lookup has just
    // returned, since -1 would turn into a huge offset.
    ZKParticle* Particle(int index) {
        return Manager.m_Templates[std::size_t(index)]->m_pParticleType;
    }
    ZKEmitter* Emitter(int index) {
        return Manager.m_Templates[std::size_t(index)]->m_pEmitterType;
    }

    TempFolder Folder;
    // Declared after the folder, so the manager is destroyed first, while its files still exist.
    BLParticleSystemManager Manager;
};

TEST_F(ParticleManagerTest, BuiltInTemplatesComeFirst) {
    // The built-in templates hold the indices 0 to 3 in this fixed order. Other tests use these
    // numbers directly, and code that falls back to template 0 gets one that emits no particles.
    // The lookup is case-sensitive, so "empty" is not "EMPTY".
    EXPECT_EQ(Manager.FindTemplate("EMPTY"), 0);
    EXPECT_EQ(Manager.FindTemplate("HumanBloodPartMat"), 1);
    EXPECT_EQ(Manager.FindTemplate("Smoke_DamagePartMat"), 2);
    EXPECT_EQ(Manager.FindTemplate("Human_federal_gen_explodePartMat"), 3);
    EXPECT_EQ(Manager.FindTemplate("empty"), -1);
    EXPECT_EQ(Emitter(0)->NumParticles, 0);
    EXPECT_TRUE(Emitter(0)->Flags & ZK_EMIT_KEEP);
    EXPECT_EQ(Emitter(1)->NumParticles, 27);
    EXPECT_FLOAT_EQ(Particle(1)->Gravity, -0.75f);
    EXPECT_EQ(Manager.m_Templates[3]->m_pMaterial->RenderMethod, 134);
    ASSERT_NE(Manager.m_pDummyEmitter, nullptr);
    // The dummy is a real emitter made from template 0, and it is listed in the emitter map like
    // the others.
    EXPECT_EQ(Manager.m_EmitterTemplates.at(Manager.m_pDummyEmitter), 0);

    const int first =
        Manager.LoadParticleSystemDescriptor(Descriptor("Fire/first.xml", "Name=\"first\""));
    EXPECT_EQ(first, 4);
    // Template index, particle type and emitter type run in step: entry 4 of each list belongs to
    // the same descriptor, and the engine's particle system holds the very same type pointer at
    // that place.
    ASSERT_EQ(Manager.m_ParticleTypes.size(), 5u);
    EXPECT_EQ(Manager.m_EmitterTypes[4]->ParticleType, Manager.m_ParticleTypes[4]);
    EXPECT_EQ(Manager.m_pParticleSystem->ParticleTypes[4], Manager.m_ParticleTypes[4]);
    EXPECT_EQ(Manager.GetDescriptorName(first), "Fire/first.xml"); // kept below the folder
    // The texture folder is current after a new template.
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::path(Folder.Path + "/Media/Textures/Particles"));
}

TEST_F(ParticleManagerTest, DescriptorValues) {
    // Each row loads one descriptor and checks what becomes of a single setting. Delays are cut to
    // whole numbers and kept within 1 to 32767: 2.9 gives 2, 0.5 gives 1 and 1e9 gives 32767.
    // Particle counts have the same upper limit, so 70000 becomes 32767. The unknown render style
    // 5 gives the same method, 134, as no style at all.
    const struct {
        const char* Attributes;
        const char* Children;
        std::function<void(ZKMaterial*, ZKParticle*, ZKEmitter*)> Check;
    } cases[] = {
        {"", "",
         [](ZKMaterial* m, ZKParticle* p, ZKEmitter* e) {
             // This row without attributes fixes the defaults: gravity, alpha and drag stay off
             // unless asked for, while the movement flag is set on the particle but not on the
             // emitter.
             EXPECT_EQ(m->RenderMethod, 134);
             EXPECT_FALSE(p->Flags & (ZK_PART_GRAVITY | ZK_PART_ALPHA | ZK_PART_DRAG));
             EXPECT_TRUE(e->Flags & ZK_EMIT_KEEP); // no emitter life: kept
             EXPECT_FALSE(e->Flags & ZK_EMIT_MOVEMENT);
             EXPECT_TRUE(p->Flags & ZK_PART_MOVEMENT);
         }},
        {"RenderStyle=\"5\"", "",
         [](ZKMaterial* m, ZKParticle*, ZKEmitter*) { EXPECT_EQ(m->RenderMethod, 134); }},
        {"RenderStyle=\"1\"", "",
         [](ZKMaterial* m, ZKParticle*, ZKEmitter*) { EXPECT_EQ(m->RenderMethod, 40); }},
        {"RenderStyle=\"2\"", "",
         [](ZKMaterial* m, ZKParticle*, ZKEmitter*) { EXPECT_EQ(m->RenderMethod, 106); }},
        {"Gravity=\"3.4028235e38\"", "",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) { EXPECT_FALSE(p->Flags & ZK_PART_GRAVITY); }},
        {"Gravity=\"0.5\"", "",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) {
             // The largest float, in the row before, stands for no gravity and leaves the flag
             // clear. An ordinary value sets both the flag and the number.
             EXPECT_TRUE(p->Flags & ZK_PART_GRAVITY);
             EXPECT_FLOAT_EQ(p->Gravity, 0.5f);
         }},
        {"Delay=\"2.9\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_EQ(e->Delay, 2.0f); }},
        {"Delay=\"0.5\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_EQ(e->Delay, 1.0f); }},
        {"Delay=\"1e9\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_EQ(e->Delay, 32767.0f); }},
        {"NumParticles=\"70000\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_EQ(e->NumParticles, 32767); }},
        {"NumParticles=\"3\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_EQ(e->NumParticles, 3); }},
        {"EmtTimeLimit=\"1\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) {
             // A time limit ends the keeping of the emitter. A limit of exactly 1 is a special
             // case and makes a single burst; 40, in the next row, is stored as it is.
             EXPECT_FALSE(e->Flags & ZK_EMIT_KEEP);
             EXPECT_TRUE(e->Flags & ZK_EMIT_SINGLE_BURST);
         }},
        {"EmtTimeLimit=\"40\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) {
             EXPECT_FALSE(e->Flags & ZK_EMIT_KEEP);
             EXPECT_EQ(e->TimeLimit, 40);
         }},
        {"Movement=\"2\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_FALSE(e->Flags & ZK_EMIT_MOVEMENT); }},
        {"Movement=\"1\"", "",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) { EXPECT_TRUE(e->Flags & ZK_EMIT_MOVEMENT); }},
        {"", "<AlphaFade/>",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) {
             EXPECT_TRUE(p->Flags & ZK_PART_ALPHA);
             // An empty element is enough to switch the fade on: it starts fully opaque at 255 and
             // goes down by 1.
             EXPECT_EQ(p->InitialAlpha, 255.0f);
             EXPECT_EQ(p->AlphaDelta, -1.0f);
         }},
        {"", "<Scale/>",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) {
             // Here too the element may be empty: the scale then starts at 1 and shrinks by 0.005.
             EXPECT_EQ(p->InitialScale, 1.0f);
             EXPECT_FLOAT_EQ(p->ScaleDelta, -0.005f);
         }},
        {"",
         "<Spray SprayVelocity=\"4\" SpraySpread=\"2\"><SprayRotation x=\"1\" y=\"2\" "
         "z=\"3\"/></Spray>",
         [](ZKMaterial*, ZKParticle*, ZKEmitter* e) {
             EXPECT_TRUE(e->Flags & ZK_EMIT_SPRAY);
             EXPECT_EQ(e->SprayVelocity, 4.0f);
             EXPECT_EQ(e->SpraySpread, 2.0f);
         }},
        {"SmoothAlphaFade=\"1\"", "",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) {
             EXPECT_EQ(p->DrawProc, &SmoothAlphaFadeProc);
         }},
        {"", "",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) {
             // Without the attribute there is still a draw procedure, only a different one, so the
             // pointer can't be used to tell whether a fade was asked for.
             ASSERT_NE(p->DrawProc, nullptr);
             EXPECT_NE(p->DrawProc, &SmoothAlphaFadeProc);
         }},
        {"Mesh=\"../../../outside.X\"", "",
         [](ZKMaterial*, ZKParticle* p, ZKEmitter*) { EXPECT_EQ(p->EntityX, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Attributes) + c.Children);
        const int index = Load(c.Attributes, c.Children);
        // Indices below 4 belong to the built-in templates and -1 means a failed load. Stopping
        // here also keeps the lookups below within the list.
        ASSERT_GE(index, 4);
        EXPECT_EQ(Emitter(index)->ParticleType, Particle(index));
        c.Check(Manager.m_Templates[std::size_t(index)]->m_pMaterial, Particle(index),
                Emitter(index));
    }
    // None of the rows counts as an error, not even the mesh that could not be had: the template
    // is made without it.
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ParticleManagerTest, SecondNameReusesTheFirstTemplate) {
    const int first = Manager.LoadParticleSystemDescriptor(
        Descriptor("a.xml", "Name=\"Same\" NumParticles=\"3\""));
    const std::filesystem::path folder = std::filesystem::current_path();
    // Leaves the texture folder on purpose, so that the check at the end can tell whether the
    // second load changed the directory. A reused name must not.
    std::filesystem::current_path(Folder.Path);
    const int second = Manager.LoadParticleSystemDescriptor(
        Descriptor("b.xml", "Name=\"Same\" NumParticles=\"9\""));
    EXPECT_EQ(second, first);
    // The first descriptor wins entirely: its count of 3 stays, the 9 is dropped, and the recorded
    // file remains a.xml.
    EXPECT_EQ(Emitter(first)->NumParticles, 3);
    EXPECT_EQ(Manager.m_nTemplateCount, first + 1);
    EXPECT_EQ(Manager.GetDescriptorName(first), "a.xml");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(Folder.Path));
    (void)folder;
}

TEST_F(ParticleManagerTest, BadDescriptorsAndGroupsAreReported) {
    // The source text is UTF-8 while the manager reports in code page 1251, so the expected
    // messages are converted before they are compared.
    const std::string missing =
        Platform::Utf8ToCp1251("Не найден файл-дескриптор партикл-системы: ");
    const std::string malformed =
        Platform::Utf8ToCp1251("Неправильный формат файла-дескриптора партикл-системы: ");
    const std::string root = Folder.Path + "/Media/ParticleSystems/";
    // Three ways to go wrong inside a file that exists. The lower-case root and the root without
    // children parse but count as malformed. The cut-off XML cannot be parsed at all and is
    // reported with the same text as a missing file.
    TempFolder::Write(root + "lower.xml", "<fx><ParticleSystem Name=\"x\"/></fx>");
    TempFolder::Write(root + "childless.xml", "<FX/>");
    TempFolder::Write(root + "broken.xml", "<FX><ParticleSystem");
    TempFolder::Write(root + "Groups/childless.xml", "<PSGroup/>");
    const struct {
        std::string Path;
        std::string Text;
        bool Group;
    } cases[] = {
        {root + "none.xml", missing, false},       {root + "broken.xml", missing, false},
        {root + "lower.xml", malformed, false},    {root + "childless.xml", malformed, false},
        {root + "Groups/none.xml", missing, true}, {root + "Groups/childless.xml", malformed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // Emptied for each case, because the comparison below demands exactly one message, made of
        // the text and the full path.
        g_fatal.clear();
        if (c.Group)
            EXPECT_EQ(Manager.LoadGroup(c.Path), nullptr);
        else
            EXPECT_EQ(Manager.LoadParticleSystemDescriptor(c.Path), -1);
        EXPECT_EQ(g_fatal, std::vector<std::string>{c.Text + c.Path});
    }
    // A failed load leaves no trace: only the four built-in templates remain, and no half-made
    // group is listed.
    EXPECT_EQ(Manager.m_nTemplateCount, 4);
    EXPECT_TRUE(Manager.m_Groups.empty());
}

TEST_F(ParticleManagerTest, EmittersAndTheDummy) {
    ZKEmitter* emitter = Manager.CreateEmitter(nullptr, 2);
    ASSERT_NE(emitter, nullptr);
    EXPECT_NE(emitter, Manager.m_pDummyEmitter);
    EXPECT_EQ(Manager.m_EmitterTemplates.at(emitter), 2);
    EXPECT_TRUE(emitter->Flags & ZK_EMIT_MOVEMENT);
    Manager.RemoveEmitter(emitter);
    // The manager forgets a removed emitter at once. The emitter's memory belongs to the engine's
    // pool and can still be read here, now marked inactive.
    EXPECT_EQ(Manager.m_EmitterTemplates.count(emitter), 0u);
    EXPECT_EQ(emitter->Active, 0);

    ZKEmitter* placed = Manager.CreateEmitterAt(D3DXVECTOR3(1, 2, 3), 1);
    EXPECT_EQ(placed->CurrentPosition, D3DXVECTOR3(1, 2, 3));
    Manager.RemoveEmitter(placed);

    // Only 0 to 3 are valid at this point, so 4 is the first index past the end. Callers get the
    // dummy instead of null and may use the result without a check.
    for (int bad : {-1, 4, 1000})
        EXPECT_EQ(Manager.CreateEmitter(nullptr, bad), Manager.m_pDummyEmitter) << bad;
    // A full pool gives the same dummy every time; removing it keeps it.
    std::vector<ZKEmitter*> live;
    // Fills the pool until the manager has nothing left but the dummy, which is what ends the
    // loop.
    for (ZKEmitter* e = Manager.CreateEmitter(nullptr, 1); e != Manager.m_pDummyEmitter;
         e = Manager.CreateEmitter(nullptr, 1))
        live.push_back(e);
    // With the dummy, which takes a slot of its own, that makes 4096 emitters.
    EXPECT_EQ(live.size(), 4095u);
    EXPECT_EQ(Manager.CreateEmitter(nullptr, 1), Manager.m_pDummyEmitter);
    Manager.RemoveEmitter(Manager.m_pDummyEmitter);
    // Many callers may hold the dummy at the same time, so removing it must leave it active for
    // the others.
    EXPECT_EQ(Manager.m_pDummyEmitter->Active, 1);
    for (ZKEmitter* e : live)
        Manager.RemoveEmitter(e);
    // Only the dummy is left.
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), 1);

    // Unlike a bad index in CreateEmitter, an unknown particle type is reported and gives null.
    // The types end at 3 here.
    EXPECT_EQ(Manager.GetParticleType(5), nullptr);
    EXPECT_EQ(g_fatal, std::vector<std::string>{Platform::Utf8ToCp1251(
                           "Попытка получить темплейт неизвестного партикла")});
    EXPECT_EQ(Manager.GetParticleType(1), Particle(1));
}

// A moved emitter emits from where it was moved to, also when it moves on
// by its own velocity: the engine starts each update from the origin.
TEST_F(ParticleManagerTest, AMovedEmitterUpdatesFromItsNewPlace) {
    const D3DXVECTOR3 to(500.0f, 10.0f, -300.0f);
    // One velocity of zero and one that moves the emitter. With (2, 0, -1) the emitter stands at
    // (506, 10, -303) after the third update; with zero it stays where it was put.
    for (const D3DXVECTOR3& velocity : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 0, -1)}) {
        ZKEmitter* emitter = Manager.CreateEmitterAt(D3DXVECTOR3(1, 2, 3), 2);
        // The dummy would make the checks below meaningless, since moving it does nothing.
        ASSERT_NE(emitter, Manager.m_pDummyEmitter);
        ASSERT_TRUE(emitter->Flags & ZK_EMIT_MOVEMENT);
        emitter->Velocity = velocity;
        BLEffects::MoveEmitter(emitter, to);
        EXPECT_EQ(emitter->CurrentPosition, to);
        for (int update = 1; update <= 3; ++update) {
            ZK.ParticleEngine.Update(1.0f);
            EXPECT_EQ(emitter->CurrentPosition, to + float(update) * velocity)
                << "update " << update << ", velocity " << velocity.x << "," << velocity.z;
        }
        Manager.RemoveEmitter(emitter);
    }
    // The placeholder the pool hands out when full is never moved.
    const D3DXVECTOR3 dummy = Manager.m_pDummyEmitter->CurrentPosition;
    // The origin is compared as well as the position, because a changed origin alone would show up
    // only at the next update.
    const D3DXVECTOR3 dummyOrigin = Manager.m_pDummyEmitter->Origin;
    BLEffects::MoveEmitter(Manager.m_pDummyEmitter, to);
    BLEffects::MoveEmitter(nullptr, to);
    EXPECT_EQ(Manager.m_pDummyEmitter->CurrentPosition, dummy);
    EXPECT_EQ(Manager.m_pDummyEmitter->Origin, dummyOrigin);
}

TEST_F(ParticleManagerTest, GroupMembersStartAfterTheirDelays) {
    const std::string root = Folder.Path + "/Media/ParticleSystems/";
    Descriptor("fire.xml", "Name=\"fire\"");
    TempFolder::Write(root + "Groups/Boom.xml",
                      "<PSGroup><ParticleSystem Name=\"fire.xml\" StartTime=\"0\"/>"
                      "<ParticleSystem Name=\"fire.xml\" StartTime=\"0.5\"/>"
                      "<ParticleSystem Name=\"gone.xml\" StartTime=\"1\"/>"
                      "<ParticleSystem Name=\"fire.xml\" StartTime=\"2\"/></PSGroup>");
    // The group takes its name from the file, without folder or extension. Its members name their
    // descriptors by path below the particle-system folder.
    BLParticleGroup* group = Manager.LoadGroup(root + "Groups/Boom.xml");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_Name, "Boom");
    ASSERT_EQ(group->m_Emitters.size(), 3u); // the missing descriptor is left out
    EXPECT_EQ(Manager.FindGroup("Boom"), group);
    // Reads the disabled flag of each member in order, so one comparison shows which of them have
    // started.
    auto paused = [&] {
        std::vector<bool> flags;
        for (ZKEmitter* e : group->m_Emitters)
            flags.push_back((e->Flags & ZK_EMIT_DISABLED) != 0);
        return flags;
    };
    Manager.Update(5.0f); // not running until restarted
    EXPECT_EQ(paused(), (std::vector<bool>{true, true, true}));

    // Restart only sets the group going. Even the member with delay 0 stays paused until the next
    // Update.
    BLParticleGroup::Restart(group);
    EXPECT_EQ(paused(), (std::vector<bool>{true, true, true}));
    Manager.Update(0.1f);
    EXPECT_EQ(paused(), (std::vector<bool>{false, true, true}));
    // The elapsed time is now 0.6 s, past the delay of 0.5 but not that of 2. The next update
    // brings it to 2.1 s and starts the last member, and with nobody left to start the group stops
    // running. Its emitters go on.
    Manager.Update(0.5f);
    EXPECT_EQ(paused(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(group->m_bRunning);
    Manager.Update(1.5f);
    EXPECT_EQ(paused(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(group->m_bRunning);

    // A clone copies the start times but has emitters of its own, so starting or deleting it does
    // not touch the original.
    BLParticleGroup* clone = Manager.CloneGroup(group);
    ASSERT_EQ(clone->m_Emitters.size(), 3u);
    EXPECT_EQ(clone->m_StartTimes, group->m_StartTimes);
    EXPECT_NE(clone->m_Emitters[0], group->m_Emitters[0]);
    const int live = ZK.ParticleEngine.GetNumLiveEmitters();
    Manager.DeleteGroup(clone);
    // Deleting a group gives its three emitters back to the pool.
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), live - 3);
    // The pointer is stale by now, so DeleteGroup may only compare it with the list and must not
    // look inside it. An index outside the list, as in the next call, is ignored too.
    Manager.DeleteGroup(clone); // no longer listed: nothing happens
    Manager.RemoveGroup(7);
    EXPECT_EQ(Manager.m_Groups.size(), 1u);

    auto* empty = new BLParticleGroup();
    Manager.m_Groups.push_back(empty);
    BLParticleGroup::Restart(empty);
    // With no member to wait for, the group ends at its first update, even one that takes no time.
    Manager.Update(0.0f);
    EXPECT_FALSE(empty->m_bRunning);
}

TEST_F(ParticleManagerTest, GroupPlacement) {
    BLParticleGroup group;
    D3DXMATRIX local;
    // The two members get different offsets, 5 along z and 2 along x, so that a mix-up between
    // them would show.
    D3DXMatrixTranslation(&local, 0, 0, 5);
    ZKEmitter* a = Manager.CreateEmitter(nullptr, 1);
    ZKEmitter* b = Manager.CreateEmitter(nullptr, 1);
    BLParticleGroup::AddSystem(&group, a, 0, local);
    D3DXMatrixTranslation(&local, 2, 0, 0);
    BLParticleGroup::AddSystem(&group, b, 0, local);
    // Joining a group makes an emitter kept and paused, since from then on the group decides when
    // it starts.
    EXPECT_TRUE(a->Flags & ZK_EMIT_KEEP);
    EXPECT_TRUE(a->Flags & ZK_EMIT_DISABLED);

    BLParticleGroup::Move(D3DXVECTOR3(10, 0, 0), &group);
    // The translation is in the fourth row of the matrix. The group's place and the member's
    // offset add up: a stands at x 10, z 5, and b at x 10 + 2 = 12.
    EXPECT_FLOAT_EQ(a->Orientation._41, 10);
    EXPECT_FLOAT_EQ(a->Orientation._43, 5);
    EXPECT_FLOAT_EQ(b->Orientation._41, 12);

    // A quarter turn about the vertical axis around the group's origin.
    BLParticleGroup::Rotate(D3DXVECTOR3(0, 90, 0), &group);
    EXPECT_NEAR(group.m_Transform._41, 10, 1e-4f);
    D3DXVECTOR3 placed;
    const D3DXVECTOR3 origin(0, 0, 0);
    // Carrying the zero point through the emitter's matrix gives its place in the world. The turn
    // must keep its distance of 5 from the group and swing the offset from z to x; fabs accepts
    // either direction of turn.
    D3DXVec3TransformCoord(&placed, &origin, &a->Orientation);
    EXPECT_NEAR(std::hypot(placed.x - 10, placed.z), 5, 1e-3f);
    EXPECT_NEAR(std::fabs(placed.x - 10), 5, 1e-3f); // the offset now lies along x
    EXPECT_NEAR(placed.y, 0, 1e-4f);

    // The argument is the growth, not the factor: each offset is multiplied by 1 plus it. So 1
    // doubles 5 to 10 and 2 to 4, and 0 leaves the 4 as it is.
    BLParticleGroup::ScaleOffsets(&group, D3DXVECTOR3(1, 1, 1));
    EXPECT_FLOAT_EQ(group.m_LocalTransforms[0]._43, 10);
    EXPECT_FLOAT_EQ(group.m_LocalTransforms[1]._41, 4);
    BLParticleGroup::ScaleOffsets(&group, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(group.m_LocalTransforms[1]._41, 4);

    BLParticleGroup::MoveSystem(5, &group, D3DXVECTOR3(1, 1, 1)); // no such member
    BLParticleGroup::RotateSystem(&group, D3DXVECTOR3(0, 90, 0), -1);
    // The offset is added to the member's own transform and the emitter follows at once, without
    // an update. The group stands at height 0 and was turned only about the vertical, so y is
    // simply 3.
    BLParticleGroup::MoveSystem(1, &group, D3DXVECTOR3(0, 3, 0));
    EXPECT_FLOAT_EQ(group.m_LocalTransforms[1]._42, 3);
    EXPECT_NEAR(b->CurrentPosition.y, 3, 1e-4f);
}

TEST_F(ParticleManagerTest, PlacedSystemHiddenByItsFlag) {
    BLPlacedParticleSystem system;
    // Hiding only sets the emitter's SkipUpdate and keeps the emitter, so showing the system again
    // needs no new one.
    system.m_pEmitter = Manager.CreateEmitter(nullptr, 1);
    system.m_bVisible = false;
    Manager.UpdatePlacedEmitter(&system);
    EXPECT_EQ(system.m_pEmitter->SkipUpdate, 1);
    system.m_bVisible = true;
    Manager.UpdatePlacedEmitter(&system); // no fog, no camera: shown
    EXPECT_EQ(system.m_pEmitter->SkipUpdate, 0);
    BLPlacedParticleSystem none;
    // A placed system may have no emitter, and updating it must then do nothing.
    Manager.UpdatePlacedEmitter(&none);
    Manager.RemoveEmitterOf(&system);
    // The pointer is cleared along with the removal, so the system can't go on using a slot that
    // the pool may give to another emitter.
    EXPECT_EQ(system.m_pEmitter, nullptr);
}

TEST(SmoothAlphaFadeTest, TurnsAtHalfOpacity) {
    // A rising alpha that reaches 128 is set to 127 and its delta changes sign, so the particle
    // fades out as fast as it came in. Both 128 and 200 with delta 5 give 127 and -5. Below 128,
    // or when alpha is falling or still, nothing changes, and this is why 200 with -5 is left
    // alone.
    const struct {
        float Alpha, Delta, WantAlpha, WantDelta;
    } cases[] = {
        {100, 5, 100, 5},   {128, 5, 127, -5}, {200, 5, 127, -5},
        {200, -5, 200, -5}, {128, 0, 128, 0},
    };
    for (const auto& c : cases) {
        ZKParticle particle;
        particle.Alpha = c.Alpha;
        particle.AlphaDelta = c.Delta;
        SmoothAlphaFadeProc(&particle);
        EXPECT_EQ(particle.Alpha, c.WantAlpha) << c.Alpha << " " << c.Delta;
        EXPECT_EQ(particle.AlphaDelta, c.WantDelta) << c.Alpha << " " << c.Delta;
    }
    SmoothAlphaFadeProc(nullptr);
}

// A fatal error shuts the engine down, freeing the particle system with all
// other resources; the level's unload that follows frees the emitters and
// must neither use the freed system for a new placeholder nor free it again.
TEST_F(ParticleManagerTest, AnEngineShutDownTakesTheSystemWithIt) {
    // Without a dummy at the start, the null check at the end would prove nothing.
    ASSERT_NE(Manager.m_pDummyEmitter, nullptr);
    ZK.Shutdown();
    Manager.OnEmittersFreed();
    // The manager has to drop its own pointers too, as it is destroyed with the fixture, after the
    // engine has already shut down.
    EXPECT_EQ(Manager.m_pParticleSystem, nullptr);
    EXPECT_EQ(Manager.m_pDummyEmitter, nullptr);
    EXPECT_EQ(ZK.ParticleEngine.ActiveSystem, nullptr);
}

} // namespace

} // namespace ParticleManagerTestFile
