// The skirmish screen: the maps its templates offer, when OK may be pressed,
// what OK asks of the application and in which order, the side boxes, and
// the places at 1024 x 768.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PregameWorld.h"

namespace {

// Drives the skirmish screen of the pre-game interface, partly by calling its button handler
// directly and partly by mouse clicks sent through the GUI. BuildWithMaps has to rewrite the
// template file in the private game root before Build loads it, which is how a test chooses its
// number of maps. What the screen then asks for or paints is read back from the recording
// environment, Env. Env lives as long as the test and outlasts a rebuilt interface, so its lists
// are cleared before a new count is taken.
class PregameSkirmishTest : public PregameWorld {
protected:
    // The interface's templates with `count` skirmish maps "Map 0", ...
    // of the levels "level60", ... instead of the game's own.
    BLPregameInterface& BuildWithMaps(int count) {
        const std::string path = Root + "/Media/GUI/UITemplates.xml";
        std::ifstream in(path, std::ios::binary);
        std::stringstream kept;
        for (std::string line; std::getline(in, line);) {
            // Dropping these lines also removes the maps of an earlier call in the same test, so
            // the maps do not pile up from case to case.
            if (line.find("HUDTxtCreateSkirmishMap") != std::string::npos)
                continue;
            // The new maps go in just before the closing tag. For n = 3 the line names
            // HUDTxtCreateSkirmishMap03 with the text "Map 3" and the level "level63".
            if (line.find("</UI>") != std::string::npos)
                for (int n = 0; n < count; ++n)
                    kept << "  <UIElement Name=\"HUDTxtCreateSkirmishMap" << (n < 10 ? "0" : "")
                         << n << "\" Text=\"Map " << n << "\" UserString=\"level6" << n << "\"/>\n";
            kept << line << '\n';
        }
        in.close();
        // Opening the file for writing empties it, so this must wait until the whole text is in
        // `kept`. The unnamed stream closes at the end of the statement, before Build reads the
        // file.
        std::ofstream(path, std::ios::binary) << kept.str();
        BLPregameInterface& p = Build();
        p.SetScreen(BL_UI_SKIRMISH);
        return p;
    }
    // The captions the screen paints on its four map buttons.
    std::vector<std::string> MapCaptions() {
        // The texts pile up over paints, so the fixed positions below hold only from an empty
        // list. The slice takes entries 2 to 5 and needs at least six recorded texts.
        Env.Texts.clear();
        P().PaintSkirmish();
        // OK and Cancel come first, the two side lines last.
        return {Env.Texts.begin() + 2, Env.Texts.begin() + 6};
    }
};

TEST_F(PregameSkirmishTest, TheMapsOfferedAndWhenOkMayBePressed) {
    const std::string empty = "*";
    struct Case {
        int Maps;
        std::vector<std::string> Captions; // "*": the empty caption
        int Clicked;                       // map button, -1 none
        bool OkEnabled;
    };
    // Clicked counts buttons, not maps: with two maps, buttons 2 and 3 have no map behind them and
    // must leave OK disabled. With six maps, only the first four reach the buttons.
    const Case cases[] = {
        {0, {"*", "*", "*", "*"}, 0, false},
        {0, {"*", "*", "*", "*"}, -1, false},
        {2, {"Map 0", "Map 1", "*", "*"}, 2, false},
        {2, {"Map 0", "Map 1", "*", "*"}, 3, false},
        {2, {"Map 0", "Map 1", "*", "*"}, 1, true},
        {6, {"Map 0", "Map 1", "Map 2", "Map 3"}, 3, true},
    };
    for (const Case& c : cases) {
        // Build reuses an existing interface, so without this a map chosen in one case could still
        // be selected in the next.
        UI.reset();
        BLPregameInterface& p = BuildWithMaps(c.Maps);
        EXPECT_EQ(p.m_vSkirmishMaps.size(), static_cast<std::size_t>(c.Maps));
        std::vector<std::string> expected = c.Captions;
        for (std::string& caption : expected)
            if (caption == empty)
                caption = BLPregameInterface::TemplateText("HUDTxtEmpty");
        EXPECT_EQ(MapCaptions(), expected) << c.Maps;
        if (c.Clicked >= 0)
            BLPregameInterface::OnSkirmishButton(p.m_apSkirmishMapButtons[c.Clicked], &p);
        p.PaintSkirmish();
        EXPECT_EQ(p.m_pBtnSkirmishOk->Selectable != 0, c.OkEnabled) << c.Maps << " " << c.Clicked;
        // The direct call passes by the GUI, so the handler itself has to refuse a disabled OK.
        BLPregameInterface::OnSkirmishButton(p.m_pBtnSkirmishOk, &p);
        EXPECT_EQ(Env.Requests.size(), c.OkEnabled ? 1u : 0u) << c.Maps << " " << c.Clicked;
        Env.Requests.clear();
    }
}

TEST_F(PregameSkirmishTest, OkRequestsTheLevelAndThenSetsTheSkirmishRequest) {
    struct Case {
        int Map;
        bool Demons;
        const char* Level;
        int Side;
    };
    // The side number runs against the button order: humans are button 0 but side 1, demons are
    // button 1 but side 0.
    const Case cases[] = {{0, false, "level60", 1}, {1, true, "level61", 0}};
    BLPregameInterface& p = BuildWithMaps(2);
    for (const Case& c : cases) {
        Env.Requests.clear();
        // The environment clears the choice on the request, as the
        // application does: a choice set before it would be lost.
        Env.Skirmish = {};
        BLPregameInterface::OnSkirmishButton(p.m_apSkirmishMapButtons[c.Map], &p);
        BLPregameInterface::OnSkirmishButton(p.m_apSkirmishSides[c.Demons ? 1 : 0], &p);
        BLPregameInterface::OnSkirmishButton(p.m_pBtnSkirmishOk, &p);
        EXPECT_EQ(Env.Requests, std::vector<std::string>{c.Level});
        EXPECT_TRUE(Env.Skirmish.Skirmish) << c.Level;
        EXPECT_EQ(Env.Skirmish.Side, c.Side) << c.Level;
        EXPECT_EQ(Env.Skirmish.Third, 0);
    }
}

TEST_F(PregameSkirmishTest, TheSideBoxesAndTheMapKeepTheirChecksWithinTheLevel) {
    BLPregameInterface& p = BuildWithMaps(3);
    auto& [humans, demons] = p.m_apSkirmishSides;
    EXPECT_EQ(humans->Ticked, 1) << "humans by default";
    EXPECT_EQ(demons->Ticked, 0);
    EXPECT_EQ(p.GetSelectedSkirmishMap(), -1) << "no map at the first visit";
    // Through the mouse: the GUI's own hover bookkeeping must not undo a check.
    Click(demons);
    Click(p.m_apSkirmishMapButtons[2]);
    Click(p.m_pBtnSkirmishCancel);
    EXPECT_EQ(State(), BL_UI_NONE);
    EXPECT_TRUE(ShownNames().size() == 9u) << "the main menu again";
    p.SetScreen(BL_UI_SKIRMISH);
    EXPECT_EQ(humans->Ticked, 0);
    EXPECT_EQ(demons->Ticked, 1);
    EXPECT_EQ(p.GetSelectedSkirmishMap(), 2);
    BLPregameInterface::OnSkirmishButton(humans, &p);
    EXPECT_EQ(humans->Ticked, 1);
    EXPECT_EQ(demons->Ticked, 0);
    BLPregameInterface::OnSkirmishButton(p.m_apSkirmishMapButtons[0], &p);
    EXPECT_EQ(p.GetSelectedSkirmishMap(), 0) << "one map at a time";
    // Earlier presses may have counted too. From zero, the move, press and release of one full
    // click must add up to a single click sound.
    Env.Clicks = 0;
    p.PaintSkirmish();
    Click(p.m_pBtnSkirmishOk);
    EXPECT_EQ(Env.Requests, std::vector<std::string>{"level60"});
    EXPECT_EQ(Env.Clicks, 1);
}

TEST_F(PregameSkirmishTest, ThePlacesAt1024By768) {
    BLPregameInterface& p = BuildWithMaps(1);
    for (int k = 0; k < 4; ++k) {
        const ZKGUICheckbox* map = p.m_apSkirmishMapButtons[k];
        EXPECT_EQ(map->Name, "skirmishbutton");
        EXPECT_EQ(map->x, 254) << k;
        // The rows touch, each being 37 high: 299, 336, 373 and 410. Three of the four have no map
        // here and still keep their places.
        EXPECT_EQ(map->y, 299 + 37 * k) << k;
        EXPECT_EQ(map->Width, 508);
        EXPECT_EQ(map->Height, 37);
    }
    EXPECT_EQ(p.m_pBtnSkirmishOk->x, 596);
    EXPECT_EQ(p.m_pBtnSkirmishCancel->x, 692);
    EXPECT_EQ(p.m_pBtnSkirmishOk->y, 577);
    EXPECT_EQ(p.m_pBtnSkirmishOk->Width, 73);
    EXPECT_EQ(p.m_pBtnSkirmishOk->Height, 31);
    EXPECT_EQ(p.m_apSkirmishSides[0]->x, 411);
    EXPECT_EQ(p.m_apSkirmishSides[0]->y, 199);
    EXPECT_EQ(p.m_apSkirmishSides[1]->y, 224);
    EXPECT_EQ(p.m_apSkirmishSides[1]->Width, 27);
}

} // namespace
