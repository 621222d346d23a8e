// A campaign level's story meets a level its designer changed in the editor:
// while the editor is open the story waits, and once the designer plays on,
// a story call that misses a group the designer deleted stops the story with
// a line in the log instead of ending the program.
#include "Game/Foundation/Data/GameLevel.h"

#include <string>

#include "Foundation/Base/BL_RunningMission.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Match/BL_Player.h"

namespace EditorStoryTestFile {

namespace {

class EditorStory : public GameLevel::Fixture {
protected:
    void SetUp() override {
        StartServices();
        StartDevice();
        g_GameSettings.EditorKeysEnabled = 1;
    }
    // The level's event whose handler binds the group "Base" (level02).
    static BLEvent* AtBase() {
        for (BLEvent* event : g_pBLAI->m_Events)
            if (event->m_sName == "AtBase")
                return event;
        return nullptr;
    }
    // The logic core's call when the event's condition is met.
    static void Fire(const BLEvent* event) {
        BLRunningMission::OnEvent(event->m_iFunction, event->m_sName);
    }
};

TEST_F(EditorStory, AStoryMissingADeletedGroupStopsAndTheProgramGoesOn) {
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];
    ASSERT_NE(AtBase(), nullptr);
    editor.EnterWorldEditMode();
    editor.ClearAllGroups(); // Alt+J

    // The event's condition met while the designer still edits.
    Fire(AtBase());
    EXPECT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];
    for (int frame = 0; frame < 30; ++frame)
        g_pBLAI->Update();
    EXPECT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];

    // Back in the game: the story looks for "Base" and stops.
    editor.EnterGameMode();
    EXPECT_FALSE(BLRunningMission::StoryHeld());
    Fire(AtBase());
    EXPECT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];
    EXPECT_TRUE(BLRunningMission::StoryHeld());
    EXPECT_NE(MainLog().find("Group <Base> not found!!!: the level was changed in the editor"),
              std::string::npos);
}

TEST_F(EditorStory, ALevelNeverEditedStillReportsAMissingGroup) {
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_NE(AtBase(), nullptr);
    BLScript::DeleteGroup(std::string("Base"));
    Fire(AtBase());
    EXPECT_TRUE(Fatal("Group <Base> not found!!!"));
    EXPECT_FALSE(BLRunningMission::StoryHeld());
}

} // namespace

} // namespace EditorStoryTestFile
