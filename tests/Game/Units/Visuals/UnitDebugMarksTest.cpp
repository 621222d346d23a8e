// The units' debug marks: Ctrl+V and Ctrl+B switch the logic core's two unit
// debug switches (with the cheat switch outside a network game, or in an
// editor mode), and a unit draws its box and line, or its range circles of
// ten segments (the attack range only for a unit that attacks by default),
// only while the matching switch is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Direct3D/D3D9Control.h"
#include "Game/Units/UnitWorld.h"
#include "Units/Model/BL_AllUnits.h"
#include "Presentation/Input/BL_Input.h"

namespace {

constexpr int KeyV = 47, KeyB = 48;

// A unit that never attacks on its own.
class PeacefulUnit : public BLUnit {
public:
    int GetDefaultAttackMode() const override { return 0; }
};

class UnitDebugMarksTest : public UnitWorld::Fixture {
protected:
    UnitDebugMarksTest() { StartDevice(); }
    ~UnitDebugMarksTest() override {
        Platform::D3D9::EnableRecorder(false);
        Platform::D3D9::ClearRecorder();
        g_GameSettings.DebugKeysEnabled = 0;
        App.m_iEditorMode = 0;
        App.BLNetMode = 0;
    }
    // The line strips one DrawDebug call draws, as their line counts.
    std::vector<int> Strips(BLUnit& unit) {
        // Draws count only inside a scene.
        Zelkor::ZK.Device->BeginScene();
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        unit.DrawDebug();
        Platform::D3D9::EnableRecorder(false);
        Zelkor::ZK.Device->EndScene();
        std::vector<int> lines;
        for (const auto& call : Platform::D3D9::RecordedCalls())
            if (call.name.rfind("DrawPrimitive", 0) == 0 && call.arguments.rfind("3,", 0) == 0)
                lines.push_back(std::stoi(call.arguments.substr(2)));
        return lines;
    }
    void Press(int code) {
        input.m_bCtrl = 1;
        input.HandleKey(code);
        input.m_bCtrl = 0;
    }

    BLAI Logic;
    BLInput input;
};

TEST_F(UnitDebugMarksTest, CtrlVAndCtrlBSwitchTheMarksWhereCheatsOrTheEditorAllow) {
    struct Case {
        int cheat, editorMode, netMode;
        bool switches;
    } cases[] = {
        {0, 0, 0, false},                   // game mode without the cheat switch
        {1, 0, 0, true},  {1, 0, 1, false}, // never a cheat in a network game
        {0, 1, 0, true},  {0, 4, 2, true},  // any editor mode
    };
    for (const Case& c : cases) {
        g_GameSettings.DebugKeysEnabled = c.cheat;
        App.m_iEditorMode = c.editorMode;
        App.BLNetMode = c.netMode;
        Logic.m_bUnitDebugBoxes = Logic.m_bUnitDebugRanges = false;
        Press(KeyV);
        EXPECT_EQ(Logic.m_bUnitDebugBoxes, c.switches) << c.cheat << c.editorMode << c.netMode;
        EXPECT_FALSE(Logic.m_bUnitDebugRanges);
        Press(KeyB);
        EXPECT_EQ(Logic.m_bUnitDebugRanges, c.switches);
        Press(KeyV);
        EXPECT_FALSE(Logic.m_bUnitDebugBoxes) << "a second press switches back";
        // Without Ctrl the letters are not these switches.
        input.HandleKey(KeyV);
        EXPECT_FALSE(Logic.m_bUnitDebugBoxes);
    }
}

TEST_F(UnitDebugMarksTest, RangeCirclesFollowTheSwitchAndTheAttackMode) {
    BLUnit fighter;
    PeacefulUnit peaceful;
    for (BLUnit* unit : {static_cast<BLUnit*>(&fighter), static_cast<BLUnit*>(&peaceful)}) {
        unit->m_fAttackRadiusFar = 800.0f;
        unit->m_fAttackRadiusNear = 100.0f;
        unit->m_fSightRange = 1500.0f;
    }
    EXPECT_TRUE(Strips(fighter).empty()) << "both switches off";
    Logic.m_bUnitDebugBoxes = true;
    EXPECT_TRUE(Strips(fighter).empty()) << "no model: no box and no line";
    Logic.m_bUnitDebugBoxes = false;
    Logic.m_bUnitDebugRanges = true;
    EXPECT_EQ(Strips(fighter), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(Strips(peaceful), (std::vector<int>{10, 10})) << "no attack circle";
    // A range of 0 or less draws no circle.
    fighter.m_fSightRange = 0.0f;
    fighter.m_fAttackRadiusNear = -1.0f;
    EXPECT_EQ(Strips(fighter), (std::vector<int>{10}));
    Logic.m_bUnitDebugRanges = false;
}

TEST_F(UnitDebugMarksTest, TheBoxSwitchDrawsTheModelsBoxAndALineToIt) {
    LoadTemplates();
    BLUnit* unit = g_pBLAllUnits->CreateUnit(0, "", 0, true);
    ASSERT_NE(unit, nullptr);
    App.m_Units.push_back(unit);
    ASSERT_NE(unit->m_pModel, nullptr);
    Logic.m_bUnitDebugBoxes = true;
    Zelkor::ZK.Graphics.SetColor(0x12345678u);
    const std::vector<int> strips = Strips(*unit);
    EXPECT_EQ(Zelkor::ZK.Graphics.Color, 0x12345678u) << "the drawing colour is given back";
    ASSERT_GE(strips.size(), 2u);
    EXPECT_EQ(strips.back(), 1) << "the line from above the unit to above its model";
    for (std::size_t i = 0; i + 1 < strips.size(); ++i)
        EXPECT_EQ(strips[i], 15) << "a box is one strip over its twelve edges";
    Logic.m_bUnitDebugBoxes = false;
}

} // namespace
