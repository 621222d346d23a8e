// Motion list files: motions and their events from keyword lines, the
// last-line rule, lower-case keywords, MOTION numbers out of range, events
// appended by EVENT_NUMBER, lines with nothing to act on, and FindMotion.
#include <gtest/gtest.h>

#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/TempFolder.h"

namespace {

using namespace Zelkor;

// The cases write keyword text to a file in a temporary folder, let a character parse it and
// compare the motions and events it leaves on layer 0. SetUp adds that one layer first, because
// Parse goes through Layers[0] without a check. Parse hands back a reference to the layer's own
// list, not a copy, so what a test reads is the state that FindMotion searches as well.
class CharacterMotionListTest : public ::testing::Test {
protected:
    void SetUp() override { character.AddLayers(1); }
    ZKCharacterMotionList& Parse(const std::string& text) {
        TempFolder::Write("motions.txt", text);
        character.ParseCharacterMotions("motions.txt", 0);
        return *character.Layers[0]->MotionList;
    }
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // character and outlives it.
    TempFolder folder;
    ZKCharacter character;
};

TEST_F(CharacterMotionListTest, MotionsAndEventsOfEveryKind) {
    // No line of the file gives a hit distance, so the 12 expected in the collision event has to
    // come from the character. It must be set before the parse.
    character.HitDistance = 12;
    const auto& motions = Parse("NUM_MOTIONS 2\n"
                                "MOTION 0\n"
                                "MIN_DISTANCE 7\n"
                                "MOTION_NAME Walk\n"
                                "MOTION_FRAMES 3 40\n"
                                "react_name Flinch\n"
                                "MOTION_STRENGTH 2.5\n"
                                "BLOCK_FRAME 20\n"
                                "NUM_EVENTS 3\n"
                                "EVENT_NUMBER 0\n"
                                "EVENT_FRAME 5\n"
                                "EVENT_TYPE COLLISION\n"
                                "EVENT_HEIGHT HIGH\n"
                                "EVENT_DAMAGE 9.5\n"
                                "EVENT_NUMBER 1\n"
                                "EVENT_TYPE EMITTER\n"
                                "EMITTER_NUMBER 4\n"
                                "EMITTER_OPPOSITE\n"
                                "EMITTER_LOCATION 1 2 3\n"
                                "EMITTER_BONE Left Hand\n"
                                "EVENT_NUMBER 2\n"
                                "EVENT_TYPE TRAIL_COLOR\n"
                                "EVENT_COLOR 255 128 1\n"
                                "EVENT_NUMBER 3\n"
                                "EVENT_TYPE SPEED\n"
                                "EVENT_SPEED 0 0 4\n"
                                "MOTION 1\n"
                                "MOTION_NAME Run\n"
                                "\n");
    // An ASSERT, because the following lines index the list and would read past its end if it were
    // short.
    ASSERT_EQ(motions.size(), 2u);
    const ZK_CHARACTER_MOTION& walk = *motions[0];
    EXPECT_EQ(walk.Name, "Walk");
    EXPECT_EQ(walk.MinDistance, 50.0f); // the name resets the distances
    EXPECT_EQ(walk.MaxDistance, 5000.0f);
    EXPECT_EQ(walk.FirstFrame, 3);
    EXPECT_EQ(walk.LastFrame, 40);
    EXPECT_EQ(walk.ReactName, "Flinch");
    EXPECT_EQ(walk.Strength, 2.5f);
    // No line names the block switch itself: BLOCK_FRAME 20 sets both the switch and the frame.
    EXPECT_EQ(walk.Block, 1u);
    EXPECT_EQ(walk.BlockFrame, 20);
    ASSERT_EQ(walk.NumEvents, 4); // EVENT_NUMBER 3 appended one
    ASSERT_EQ(walk.Events.size(), 4u);
    const ZK_CHARACTER_EVENT& hit = *walk.Events[0];
    EXPECT_EQ(hit.Frame, 5);
    EXPECT_EQ(hit.Kind, ZK_EVENT_COLLISION);
    ASSERT_NE(hit.Collision, nullptr);
    // The word HIGH is stored as the number 3.
    EXPECT_EQ(hit.Collision->Height, 3);
    EXPECT_EQ(hit.Collision->Damage, 9.5f);
    EXPECT_EQ(hit.Collision->HitDistance, 12.0f);
    const ZK_CHARACTER_EVENT& spark = *walk.Events[1];
    ASSERT_NE(spark.Emitter, nullptr);
    EXPECT_EQ(spark.Emitter->EmitterType, 4);
    // EMITTER_OPPOSITE carries no value; the keyword alone sets the field to 1.
    EXPECT_EQ(spark.Emitter->Opposite, 1);
    EXPECT_EQ(spark.Emitter->Location, D3DXVECTOR3(1, 2, 3));
    // The bone name runs past the blank, so two words arrive as one name.
    EXPECT_EQ(spark.Emitter->BoneName, "Left Hand");
    ASSERT_NE(walk.Events[2]->Color, nullptr);
    // The three numbers fill the upper bytes in file order and the lowest byte is full: 255, 128,
    // 1 become FF, 80, 01, followed by FF.
    EXPECT_EQ(walk.Events[2]->Color->Color, 0xFF8001FFu);
    ASSERT_NE(walk.Events[3]->Speed, nullptr);
    EXPECT_EQ(walk.Events[3]->Speed->Speed, D3DXVECTOR3(0, 0, 4));
    EXPECT_EQ(motions[1]->Name, "Run");
}

TEST_F(CharacterMotionListTest, TheLastLineIsNeverHandled) {
    // The count is on the only line, which is also the last, so no motion is made.
    EXPECT_EQ(Parse("NUM_MOTIONS 2").size(), 0u);
    character.Layers[0]->MotionList->clear();
    EXPECT_EQ(Parse("NUM_MOTIONS 2\n").size(), 0u); // the empty remainder is no line
    // Here the "x" line is the last one and is passed over, which leaves the count on a line that
    // is handled.
    EXPECT_EQ(Parse("NUM_MOTIONS 2\nx\n").size(), 2u);
}

TEST_F(CharacterMotionListTest, MotionOutOfRangeTurnsFollowingLinesIntoNothing) {
    // Three motions have the numbers 0 to 2. MOTION 3 and MOTION -1 must deselect the current
    // motion rather than leave the earlier one selected, and MOTION 2 then selects again.
    const auto& motions = Parse("NUM_MOTIONS 3\n"
                                "MOTION 0\n"
                                "MOTION_NAME First\n"
                                "MOTION 3\n"
                                "MOTION_NAME Lost\n"
                                "NUM_EVENTS 2\n"
                                "EVENT_FRAME 9\n"
                                "MOTION -1\n"
                                "MOTION_NAME Lost\n"
                                "MOTION 2\n"
                                "MOTION_NAME Third\n"
                                "\n");
    EXPECT_EQ(motions[0]->Name, "First");
    // NUM_EVENTS 2 came after MOTION 3. Had motion 0 stayed selected, it would now own two events.
    EXPECT_TRUE(motions[0]->Events.empty());
    EXPECT_EQ(motions[1]->Name, "");
    EXPECT_EQ(motions[2]->Name, "Third");
}

TEST_F(CharacterMotionListTest, LinesWithNothingToActOnAreSkipped) {
    const auto& motions = Parse("MOTION_NAME Early\n" // no motion yet
                                "EVENT_FRAME 3\n"     // no event
                                "NUM_MOTIONS 1\n"
                                "MOTION 0\n"
                                "EVENT_TYPE SOUND\n" // no event yet
                                "EVENT_NUMBER 2\n"   // two beyond the count
                                "EVENT_FRAME 3\n"
                                "NUM_EVENTS 1\n"
                                "EVENT_NUMBER 0\n"
                                "EVENT_TYPE EMITTER\n"
                                "SOUND_DISTANCE 1 2\n" // wrong kind
                                "EVENT_DAMAGE 4\n"     // wrong kind
                                "EVENT_TYPE sound\n"   // kinds are case-sensitive
                                "EMITTER_BONE\n"       // a short line
                                "NUM_EVENTS 2\n"       // late: the list length is kept
                                "\n");
    ASSERT_EQ(motions.size(), 1u);
    const ZK_CHARACTER_MOTION& m = *motions[0];
    EXPECT_EQ(m.Name, "");
    // NUM_EVENTS adds to what is there: 1 and later 2 make 3. EVENT_NUMBER 2 added nothing, since
    // the list was empty then and only number 0 would have been next.
    ASSERT_EQ(m.Events.size(), 3u);
    EXPECT_EQ(m.NumEvents, 3);
    EXPECT_EQ(m.Events[0]->Kind, ZK_EVENT_EMITTER);
    // Both EVENT_FRAME 3 lines came while no event was selected, so the frame keeps its starting
    // value.
    EXPECT_EQ(m.Events[0]->Frame, 0);
    EXPECT_EQ(m.Events[0]->Emitter->BoneName, "");
    // SOUND_DISTANCE on an emitter event must not create sound data.
    EXPECT_EQ(m.Events[0]->Sound, nullptr);
}

TEST_F(CharacterMotionListTest, LongLinesContinueAsTheNextRead) {
    // A 79-character read ends inside the name: the remainder is a line of
    // its own whose first word is no keyword.
    const std::string longName(90, 'A');
    const auto& motions =
        Parse("NUM_MOTIONS 1\nMOTION 0\nMOTION_NAME " + longName + "\nMOTION_FRAMES 1 2\n\n");
    // The keyword and its blank use 12 of the 79 characters, so 67 letters reach the name. The
    // other 23 form the next line.
    EXPECT_EQ(motions[0]->Name, std::string(79 - 12, 'A'));
    EXPECT_EQ(motions[0]->LastFrame, 2);
}

TEST_F(CharacterMotionListTest, FindMotionIsCaseSensitive) {
    // Both motions carry the same name, so the search has to settle on the first, number 0.
    Parse("NUM_MOTIONS 2\nMOTION 0\nMOTION_NAME Walk\nMOTION 1\nMOTION_NAME Walk\n\n");
    EXPECT_EQ(character.FindMotion("Walk", 0), 0);
    EXPECT_EQ(character.FindMotion("walk", 0), -1);
    EXPECT_EQ(character.FindMotion("Wal", 0), -1);
    EXPECT_EQ(character.FindMotion("Walk", 1), -1); // no such layer
}

TEST_F(CharacterMotionListTest, MissingFileLeavesTheListEmpty) {
    character.ParseCharacterMotions("absent.txt", 0);
    EXPECT_TRUE(character.Layers[0]->MotionList->empty());
    // Layer 5 does not exist on this character. Nothing is compared; the call only has to return
    // without touching a layer.
    character.ParseCharacterMotions("absent.txt", 5);
}

} // namespace
