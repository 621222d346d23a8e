// Character types: a table of ".scr" scripts and what each leaves in the
// type (the last-line rule, exact animation words, ATTACH_BONE keeping
// blanks, lines with nothing to act on); the generated tube loaded from its
// archive, a second load reading nothing, the optimisation switch restored on
// every path, the fatal texts, shared animations loaded first (and a cycle
// of them, or a type naming itself, refused), and entities of unknown types.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Meshes/ZK_Object.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/CharacterFixture.h"
#include "Support/TempFolder.h"

namespace CharacterTypeTestFile {

namespace {

using namespace Zelkor;

// The cases put character scripts and whole ".chr" archives through the engine and check the type
// that results. The script table parses loose files directly on a fresh character, while the
// others write archives built from the generated tube and go through LoadCharacterType. Errors
// arrive in g_fatal as "text/caption" by way of RecordFatal, which the fixture registers before
// each test. TearDown also closes the current archive, so that one left open does not decide where
// the next test finds its files.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

// Looks for an exact "text/caption" entry anywhere in the list, so further errors beside the
// expected one do not matter.
bool Has(const std::string& text) {
    for (const std::string& f : g_fatal)
        if (f == text)
            return true;
    return false;
}

class CharacterTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override {
        ZK.FileSystem.CloseLibrary();
        ZK.RegisterErrorHandler(nullptr);
    }
    TempFolder folder;
};

// One row of the script table: a script and a check that runs on the character parsed from it. An
// ASSERT inside a check leaves just that function, so the loop still goes on to the next row.
struct ScriptCase {
    const char* name;
    const char* script;
    std::function<void(const ZKCharacter&)> check;
};

TEST_F(CharacterTypeTest, ScriptTable) {
    const ScriptCase cases[] = {
        {"last line never handled", "MAX_HEALTH 50\nSCALE 2 3 4",
         [](const ZKCharacter& c) {
             EXPECT_EQ(c.MaxHealth, 50.0f);
             // SCALE is on the last line and so is never handled; the scale keeps its starting
             // value of 1 on each axis.
             EXPECT_EQ(c.Scale, D3DXVECTOR3(1, 1, 1));
         }},
        {"lower-case animation word keeps the type",
         "NUM_LAYERS 1\nMESH_LAYER 0\nANIMATION_TYPE MRP\nANIMATION_TYPE anm\n\n",
         [](const ZKCharacter& c) {
             ASSERT_EQ(c.Layers.size(), 1u);
             // The second ANIMATION_TYPE line is recognised, but its word "anm" matches none of
             // the upper-case ones, so MRP stays.
             EXPECT_EQ(c.Layers[0]->MotionData.Kind, ZK_MOTION_MRP);
         }},
        {"every animation word",
         "NUM_LAYERS 5\nMESH_LAYER 0\nANIMATION_TYPE ANM\n"
         "MESH_LAYER 1\nANIMATION_TYPE ANS\nMESH_LAYER 2\nANIMATION_TYPE MRP\n"
         "MESH_LAYER 3\nANIMATION_TYPE ANB\nMESH_LAYER 4\n"
         "animation_type ATTACHED\n\n",
         [](const ZKCharacter& c) {
             ASSERT_EQ(c.Layers.size(), 5u);
             // The words are assigned to layers 0 to 4 in the order ANM, ANS, MRP, ANB, ATTACHED,
             // which is also their numeric order, so layer k must hold kind k.
             for (int k = 0; k < 5; ++k)
                 EXPECT_EQ(c.Layers[std::size_t(k)]->MotionData.Kind, k);
         }},
        {"attach bone keeps its blanks",
         "NUM_LAYERS 1\nMESH_LAYER 0\nATTACH_BONE Left Hand  Bone\n\n",
         [](const ZKCharacter& c) { EXPECT_EQ(c.Layers[0]->AttachBone, "Left Hand  Bone"); }},
        {"short attach bone line names no bone", "NUM_LAYERS 1\nMESH_LAYER 0\nATTACH_BONE\n\n",
         [](const ZKCharacter& c) { EXPECT_EQ(c.Layers[0]->AttachBone, ""); }},
        {"layer lines before a layer or beyond the list are ignored",
         "MESH_FILE a.zko\nNUM_LAYERS 1\nMESH_LAYER 3\nMOT_FILE b.mot\nMESH_LAYER 0\n"
         "MESH_FILE Tube.ZKO\n\n",
         [](const ZKCharacter& c) {
             // The first MESH_FILE came before any layer existed, and MESH_LAYER 3 is beyond a
             // list of one, so "b.mot" went nowhere. Only the file named after MESH_LAYER 0
             // arrives, with its capitals kept.
             EXPECT_EQ(c.Layers[0]->MeshFile, "Tube.ZKO");
             EXPECT_EQ(c.Layers[0]->MotFile, "");
         }},
        {"boxes: chosen, out of range, before a box",
         "NUM_LAYERS 1\nBBOXLAYER 0\nBBOXMIN 9 9 9\nBBOXSEG 256\nBBOXMAX 8 8 8\nBBOXSEG 2\n"
         "BBOXMIN -1 -2 -3\nBBOXMAX 1 2 3\n\n",
         [](const ZKCharacter& c) {
             // The 9s come before a box is chosen and the 8s follow BBOXSEG 256, which is out of
             // range. Both are dropped, and box 2 takes the last two lines.
             const ZK_CHARACTER_BBOX& b = c.Layers[0]->Boxes[2];
             EXPECT_EQ(b.Set, 1);
             EXPECT_EQ(b.MinZ, -3.0f);
             EXPECT_EQ(b.MaxY, 2.0f);
             // Goes over every other box, so a dropped line that landed in the wrong box would be
             // found.
             for (int s = 0; s < ZK_CHARACTER_MESHLAYER::MaxBoxes; ++s) {
                 if (s != 2) {
                     EXPECT_EQ(c.Layers[0]->Boxes[s].Set, 0) << s;
                 }
             }
         }},
        {"flags, source, rotation, offset, files",
         "OMIT_NORMALS\nhardware_skinning\nSHARE_ANIMATIONS Other\nROTATION 0 90 0\n"
         "NUM_LAYERS 1\nMESH_LAYER 0\nLAYER_ACTIVE 1\nMESH_LOCATION_OFFSET 1 2 3\n"
         "BONES_FILE b.zko\nANIM_FILE a.anb\nWEIGHT_FILE w.wgt\nPART_FILE p.par\n\n",
         [](const ZKCharacter& c) {
             // 7 is three bits, one for each of the lines OMIT_NORMALS, hardware_skinning and
             // SHARE_ANIMATIONS.
             EXPECT_EQ(c.Flags, 7u);
             EXPECT_EQ(c.SharedSource, "Other");
             EXPECT_EQ(c.Rotation, D3DXVECTOR3(0, 90, 0));
             const ZK_CHARACTER_MESHLAYER& l = *c.Layers[0];
             EXPECT_EQ(l.Active, 1);
             EXPECT_EQ(l.MeshLocationOffset, D3DXVECTOR3(1, 2, 3));
             EXPECT_EQ(l.BonesFile, "b.zko");
             EXPECT_EQ(l.AnimFile, "a.anb");
             EXPECT_EQ(l.WeightFile, "w.wgt");
             EXPECT_EQ(l.PartFile, "p.par");
         }},
        {"an absurd layer count is refused", "NUM_LAYERS 100000000\nNUM_LAYERS -2\n\n",
         [](const ZKCharacter& c) { EXPECT_TRUE(c.Layers.empty()); }},
    };
    for (const ScriptCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder::Write("case.scr", std::string(test.script));
        ZKFile file;
        ASSERT_TRUE(file.fopen("case.scr"));
        // A new character for each row, so nothing one script sets can reach the next.
        ZKCharacter character;
        EXPECT_EQ(character.ParseCharacterScript(&file, file.Size), 0);
        file.fclose();
        test.check(character);
    }
    // This covers the row that shares animations with "Other" as well: parsing just records the
    // name, and a missing source is reported only when a type is loaded.
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterTypeTest, TheTubeLoadsAndASecondLoadReadsNothing) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    // Set to 1 beforehand so that the check after loading can tell that the loader gave the
    // setting back.
    ZK.Settings.UseMeshObjects = 1;
    ZKCharacter* tube = ZK.LoadCharacterType("Tube");
    ASSERT_NE(tube, nullptr);
    EXPECT_TRUE(g_fatal.empty()) << g_fatal[0];
    EXPECT_EQ(ZK.Settings.UseMeshObjects, 1);
    EXPECT_EQ(tube->Type, ZK_RESOURCE_CHARACTER);
    ASSERT_EQ(tube->Layers.size(), 1u);
    const ZK_CHARACTER_MESHLAYER& layer = *tube->Layers[0];
    ASSERT_NE(layer.Mesh, nullptr);
    ASSERT_NE(layer.Bones, nullptr);
    // One vertex for each side of each ring, the number the generator put into the mesh.
    EXPECT_EQ(layer.Mesh->Segments[0]->NumVertices,
              CharacterFixture::Rings * CharacterFixture::Sides);
    ASSERT_NE(layer.DeformedMesh, nullptr);
    EXPECT_EQ(tube->MaxInfluences, 2);
    ASSERT_EQ(layer.MotionList->size(), 2u);
    EXPECT_EQ(tube->FindMotion("Bow", 0), 1);
    ASSERT_NE(layer.MotionData.MovementSet, nullptr);
    EXPECT_EQ(layer.MotionData.MovementSet->NumKeyframeSets, 2);
    EXPECT_NE(layer.ParticleSystem, nullptr);
    EXPECT_EQ(layer.Bones->LastKeyframe, -1); // motions install their own keys
    // -1 means that no motion has been installed; loading alone does not start one.
    EXPECT_EQ(tube->InstalledMotion, -1);

    // With the archive gone from disk, the next call can succeed only by returning the type
    // already held. The same pointer and a resource count of 1 confirm that nothing was loaded
    // again.
    std::remove("Tube.chr");
    EXPECT_EQ(ZK.LoadCharacterType("Tube"), tube);
    EXPECT_EQ(ZK.Characters.GetNumResources(), 1);
}

TEST_F(CharacterTypeTest, OptimisationSwitchIsRestoredOnEveryPath) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    // The script names a mesh that is not among the archive's members, so this load gets as far as
    // the mesh and fails there.
    ASSERT_TRUE(CharacterFixture::WriteArchive(
        "NoMesh.chr", {{"NoMesh.scr", CharacterFixture::Text("NUM_LAYERS 1\nMESH_LAYER 0\n"
                                                             "ANIMATION_TYPE ANS\n"
                                                             "MESH_FILE none.zko\n\n")}}));
    // Four ways through the loader: a full load, a type already loaded, an archive that does not
    // exist, and a load that fails on its mesh. Each has to leave the setting as it found it,
    // whether that was 1 or 0.
    const char* names[] = {"Tube", "Tube", "Missing", "NoMesh"};
    for (std::uint8_t setting : {std::uint8_t(1), std::uint8_t(0)})
        for (const char* name : names) {
            SCOPED_TRACE(name);
            ZK.Settings.UseMeshObjects = setting;
            ZK.LoadCharacterType(name);
            EXPECT_EQ(ZK.Settings.UseMeshObjects, setting);
        }
    EXPECT_EQ(ZK.LoadCharacterType("Missing"), nullptr);
    EXPECT_TRUE(Has("Cannot open character mesh/none.zko"));
}

TEST_F(CharacterTypeTest, FatalTexts) {
    struct Case {
        const char* type;
        const char* script;
        std::vector<std::string> fatal;
    };
    // Orphan fails to find its source and then has no animations to share, hence two texts. Self
    // is never looked up as a source, so it gives only the second. Broken has its own animations
    // but weights that do not fit.
    const Case cases[] = {
        {"Orphan",
         "SHARE_ANIMATIONS Ghost\nNUM_LAYERS 1\nMESH_LAYER 0\nANIMATION_TYPE ANB\n"
         "MESH_FILE tube.zko\n\n",
         {"Cannot find animation source/Ghost",
          "Cannot find shared animation source/CHR_LoadCharacterType"}},
        // Naming itself must not take (and delete) its own motion list.
        {"Self",
         "SHARE_ANIMATIONS Self\nNUM_LAYERS 1\nMESH_LAYER 0\nANIMATION_TYPE ANB\n"
         "MESH_FILE tube.zko\n\n",
         {"Cannot find shared animation source/CHR_LoadCharacterType"}},
        {"Broken",
         "NUM_LAYERS 1\nMESH_LAYER 0\nANIMATION_TYPE ANB\nMESH_FILE tube.zko\n"
         "BONES_FILE bones.zko\nANIM_FILE tube.anb\nWEIGHT_FILE bad.wgt\n\n",
         {"Weights do not match the character mesh or its bones/bad.wgt"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type);
        g_fatal.clear();
        std::vector<ZKLibraryMember> members =
            CharacterFixture::TubeMembers(std::string(test.script));
        // The first member is the script. It has to carry the type's name, since the archive is
        // loaded under that name.
        members[0].Name = std::string(test.type) + ".scr";
        // A weight naming a bone the skeleton lacks.
        members.push_back({"bad.wgt", MotionData::Weights({{{{5, 0, 0, 0, 1}}}})});
        ASSERT_TRUE(CharacterFixture::WriteArchive(std::string(test.type) + ".chr", members));
        ZKCharacter* character = ZK.LoadCharacterType(test.type);
        // These errors cost a part of the type, not the type itself: the character is still
        // returned.
        EXPECT_NE(character, nullptr);
        for (const std::string& text : test.fatal)
            EXPECT_TRUE(Has(text)) << text;
        // EXPECT_NE above does not stop the test, so the pointer is checked again before use.
        if (character) {
            // None of the three gets usable weights, so no mesh to deform is made.
            EXPECT_EQ(character->Layers[0]->DeformedMesh, nullptr);
            EXPECT_FALSE(character->Layers[0]->SharedMotionList);
        }
    }
}

TEST_F(CharacterTypeTest, SharedAnimationLoadsItsSourceFirstAndEndsWithItsOwnArchive) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    // The script names no animation or motion file, so whatever motions Copy ends up with must
    // come from Tube. The skeleton and the weights are its own.
    std::vector<ZKLibraryMember> copy = CharacterFixture::TubeMembers(
        "SHARE_ANIMATIONS Tube\nNUM_LAYERS 1\nMESH_LAYER 0\nLAYER_ACTIVE 1\nANIMATION_TYPE ANB\n"
        "MESH_FILE tube.zko\nBONES_FILE bones.zko\nWEIGHT_FILE tube.wgt\n\n");
    copy[0].Name = "Copy.scr";
    ASSERT_TRUE(CharacterFixture::WriteArchive("Copy.chr", copy));

    ZKCharacter* character = ZK.LoadCharacterType("Copy");
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(g_fatal.empty()) << g_fatal[0];
    // A lookup rather than a load: Tube is found here because loading Copy brought it in.
    auto* source = static_cast<ZKCharacter*>(ZK.FindResource("Tube", ZK_RESOURCE_CHARACTER));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(ZK.Characters.GetResourceIndex(source), 0); // loaded first
    EXPECT_EQ(ZK.FileSystem.LibraryOpen, 0u);             // closed again after loading
    // The pointers are equal, so both types use one list and one movement set rather than copies.
    EXPECT_EQ(character->Layers[0]->MotionList, source->Layers[0]->MotionList);
    EXPECT_EQ(character->Layers[0]->MotionData.MovementSet,
              source->Layers[0]->MotionData.MovementSet);
    // Entities of both types play the shared motions on their own skeletons.
    ZKCharacterEntity* a = ZK.CreateCharacterEntity("a", "Tube");
    ZKCharacterEntity* b = ZK.CreateCharacterEntity("b", "Copy");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Motion 1 belongs to the shared list, yet starting it on b has to put the keys into the
    // skeleton of Copy, as the last check shows.
    b->InitiateMotion(1, ZKAnimationMode(0), 0, 1);
    EXPECT_EQ(b->CurrentMotion, 1);
    EXPECT_EQ(character->Layers[0]->Bones->LastKeyframe, 30);
}

TEST_F(CharacterTypeTest, ASharingCycleIsRefusedNotRecursed) {
    // Each script consists of one line naming the other type as its source. Loading Ping asks for
    // Pong, which asks for Ping while that is still loading; the second request must be turned
    // down, or the calls would never end.
    const char* names[2][2] = {{"Ping", "Pong"}, {"Pong", "Ping"}};
    for (const auto& n : names)
        ASSERT_TRUE(CharacterFixture::WriteArchive(
            std::string(n[0]) + ".chr",
            {{std::string(n[0]) + ".scr",
              CharacterFixture::Text("SHARE_ANIMATIONS " + std::string(n[1]) + "\n\n")}}));
    EXPECT_NE(ZK.LoadCharacterType("Ping"), nullptr);
    EXPECT_NE(ZK.FindResource("Pong", ZK_RESOURCE_CHARACTER), nullptr);
    // Two archives were opened, one inside the other's load, and neither may be left current.
    EXPECT_EQ(ZK.FileSystem.LibraryOpen, 0u);
}

TEST_F(CharacterTypeTest, LoadingLeavesTheArchiveThatWasCurrentBefore) {
    ASSERT_TRUE(CharacterFixture::WriteArchive(
        "Other.chr", {{"inside.txt", CharacterFixture::Text("archived")}}));
    TempFolder::Write("plain.txt", std::string("on disk"));
    // One row starts with no archive open, the other with Other.chr. The type names differ because
    // a type that is already loaded is returned without reading an archive, and the second row
    // would then prove nothing.
    const struct {
        const char* Type;
        const char* Before;
    } cases[] = {{"Tube", ""}, {"Pipe", "Other.chr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        std::vector<ZKLibraryMember> members = CharacterFixture::TubeMembers();
        members[0].Name = std::string(c.Type) + ".scr";
        ASSERT_TRUE(CharacterFixture::WriteArchive(std::string(c.Type) + ".chr", members));
        if (*c.Before)
            ZK.FileSystem.OpenLibrary(c.Before);
        ASSERT_NE(ZK.LoadCharacterType(c.Type), nullptr);
        ZKFile file;
        bool opened = false;
        if (*c.Before) {
            // Loading Pipe had to make its own archive current for a while; afterwards Other.chr
            // must be back, and its member readable.
            EXPECT_EQ(ZK.FileSystem.OpenLibraryName, c.Before);
            opened = file.fopen("inside.txt");
        } else {
            // Files on disk are found again.
            EXPECT_EQ(ZK.FileSystem.LibraryOpen, 0u);
            // With no archive current, a plain name is looked up on disk again. An archive left
            // open would hide the file.
            opened = file.fopen("plain.txt");
        }
        EXPECT_TRUE(opened);
        if (opened)
            file.fclose();
        // Closes Other.chr so that the archive state does not carry over into another row or test.
        ZK.FileSystem.CloseLibrary();
    }
}

TEST_F(CharacterTypeTest, EntitiesOfUnknownTypesAreNull) {
    EXPECT_EQ(ZK.CreateCharacterEntity("someone", "Nobody"), nullptr);
    // A refused entity must not leave an entry behind under its name.
    EXPECT_EQ(ZK.CharacterEntities.GetNumResources(), 0);
}

} // namespace

} // namespace CharacterTypeTestFile
