// Missions ordering units in a named building through the unit's key, and
// the text lines that show a UI template's text.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Presentation/Camera/BL_Camera.h"

namespace {

using BuildingWorld::At;
using UnitWorld::Fatal;

// Both tests start from the same state: unit types 0 and 7 are registered and the engine log is
// empty.
class ScriptOrdersTest : public BuildingWorld::Fixture {
protected:
    ScriptOrdersTest() {
        // The 100 is the price in minerals: three queued units of type 0 bring the player from
        // 1000 down to 700.
        Prototype(0, 100, 1);
        Prototype(7, 100, 1);
        Zelkor::ZK.Log.Clear();
    }
    // A working barracks named "North" of player 0: type 0 on the key "A",
    // type 7 on a key that is no upper-case letter.
    BLBuildingUnit* North() {
        BLBuildingUnit* barracks = Building(0, At(4, 4));
        barracks->m_sBuildingName = "North";
        // Type 5 is left out on purpose, so ordering it is refused for want of an entry, while
        // type 7 has an entry and is refused over its key 'a'.
        barracks->m_UnitCreatings = {{0, 5.0f, true, 'A'}, {7, 5.0f, true, 'a'}};
        BLPlayer* player = Player(0);
        // Set again on every call, so each case counts its spending from 1000 whatever the case
        // before it spent.
        player->m_iMinerals = 1000;
        player->m_iFood = 10;
        player->m_iFoodUsage = 0;
        return barracks;
    }
    // Only the first 48 characters are looked for, anywhere in a log line; a shorter text is
    // looked for whole. The refusal text is thus matched up to "in this ".
    static bool GameLogHas(const std::string& text) {
        const std::string start = text.substr(0, 48);
        for (int line = 0; line < Zelkor::ZK.Log.NumLines; ++line)
            if (std::string(Zelkor::ZK.Log.GetString(line)).find(start) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ScriptOrdersTest, UnitsAreOrderedThroughTheirKeyOrNotAtAll) {
    const std::string refused = "BLScript::OrderUnit, Unit doesn't Order in this Building!!!!!!";
    struct Case {
        const char* Name;
        int Count;
        const char* Building;
        int Type;
        int Queued;
        bool Refused;
    };
    // An unknown building name and a count of zero are quiet: nothing is queued and no error is
    // raised. Only a building that is found but cannot take the order reports one.
    const Case cases[] = {
        {"three through the key", 3, "North", 0, 3, false},
        {"none asked", 0, "North", 0, 0, false},
        {"no building of that name", 2, "South", 0, 0, false},
        {"a type the building does not train", 2, "North", 5, 0, true},
        {"a key that is no upper-case letter", 1, "North", 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLBuildingUnit* barracks = North();
        // Cleared after the barracks is set up, so that whatever is found below comes from this
        // case's order alone.
        UnitWorld::Fatals().clear();
        Zelkor::ZK.Log.Clear();
        BLScript::OrderUnit(c.Count, c.Building, c.Type, "Wave");
        ASSERT_EQ(static_cast<int>(barracks->m_BuildingTasks.size()), c.Queued);
        for (const auto& task : barracks->m_BuildingTasks) {
            EXPECT_EQ(task->UnitClass, c.Type);
            EXPECT_EQ(task->GroupName, "Wave");
        }
        EXPECT_EQ(Player(0)->m_iMinerals, 1000 - 100 * c.Queued);
        if (c.Refused) {
            EXPECT_EQ(UnitWorld::Fatals(), (std::vector<Fatal>{{refused, "Error"}}));
            EXPECT_TRUE(GameLogHas(refused));
        } else {
            EXPECT_TRUE(UnitWorld::Fatals().empty());
        }
        // This barracks is not removed before the next case places another, so it gives up its
        // tasks and its name; otherwise "North" could still lead to the old one.
        barracks->CancelAllTasks();
        barracks->m_sBuildingName.clear();
    }
}

// Lets the test say whether a camera path is running, which decides the colour of a hint's text.
struct PathCamera : BLCamera {
    bool IsPathRunning() const override { return Running; }
    bool Running = false;
};

TEST_F(ScriptOrdersTest, TemplateTextLinesShowTheTemplatesText) {
    BLGameUI ui;
    ui.m_pHUD = std::make_unique<BLHUDInterface>();
    const std::string file = Folders.Temp.Path + "/UITemplates.xml";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the templates are loaded from it.
    std::ofstream(file)
        << "<UI><UIElement Name=\"MsnTxtGo\" Text=\"text of MsnTxtGo\"/>"
           "<UIElement Name=\"HintTxtBunker\" Text=\"text of HintTxtBunker\"/></UI>";
    ui.LoadUITemplatesFrom(file, 1024.0f, 768.0f);
    PathCamera camera;
    App.m_pCamera = &camera;
    BLScript::ShowTextLineByKey("MsnTxtGo", 12);
    BLScript::ShowHintText("HintTxtBunker");
    // The same hint is shown again with only the camera's state changed: the text colour goes from
    // 0xFF000000 to 0xFFC8C8FF, and the background and portrait stay.
    camera.Running = true;
    BLScript::ShowHintText("HintTxtBunker");
    EXPECT_TRUE(UnitWorld::Fatals().empty());
    // A missing template is a fatal error; the line still shows, empty.
    BLScript::ShowTextLineByKey("MsnTxtNowhere", 3);
    EXPECT_EQ(UnitWorld::Fatals(),
              (std::vector<Fatal>{{"UI template 'MsnTxtNowhere' not found !", "Error"}}));

    struct Expected {
        const char* Text;
        unsigned TextColor, BackgroundColor;
        int Portrait;
    };
    // One row for each call above, in call order. The text lines carry the portrait they were
    // given, 12 and 3; the hints are given none and show 54.
    const Expected expected[] = {
        {"text of MsnTxtGo", 0xFFFFFFFFu, 0xC8006400u, 12},
        {"text of HintTxtBunker", 0xFF000000u, 0x64282828u, 54},
        {"text of HintTxtBunker", 0xFFC8C8FFu, 0x64282828u, 54},
        {"", 0xFFFFFFFFu, 0xC8006400u, 3},
    };
    const auto& lines = ui.m_pHUD->m_MissionMessages;
    // Stops the test on a different count, since the loop uses the same index for both lists.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].Text, expected[i].Text);
        EXPECT_EQ(lines[i].Seconds, 10.0f);
        EXPECT_EQ(lines[i].TextColor, expected[i].TextColor);
        EXPECT_EQ(lines[i].BackgroundColor, expected[i].BackgroundColor);
        EXPECT_EQ(lines[i].Portrait, expected[i].Portrait);
    }
    // The camera is a local of this test, so the application must let go of it before it is
    // destroyed.
    App.m_pCamera = nullptr;
}

} // namespace
