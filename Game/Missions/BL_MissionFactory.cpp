// The one place that knows every mission class: the level's name (or the
// kind of game) picks the mission that scripts it.
#include <functional>
#include <utility>

#include "Foundation/Base/BL_GameState.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_MainMenu.h"
#include "Missions/BL_Mission00.h"
#include "Missions/BL_Mission60.h"
#include "Missions/BL_Mission61.h"
#include "Missions/BL_Mission62.h"
#include "Missions/BL_Mission63.h"
#include "Missions/BL_Mission77.h"
#include "Missions/BL_Mission88.h"
#include "Missions/BL_Mission99.h"
#include "Missions/BL_SkirmishMission.h"
#include "Missions/Campaign/BL_Mission01.h"
#include "Missions/Campaign/BL_Mission02.h"
#include "Missions/Campaign/BL_Mission03.h"
#include "Missions/Campaign/BL_Mission04.h"
#include "Missions/Campaign/BL_Mission05.h"
#include "Missions/Campaign/BL_Mission06.h"
#include "Missions/Campaign/BL_Mission07.h"
#include "Missions/Campaign/BL_Mission08.h"
#include "Missions/Campaign/BL_Mission09.h"
#include "Missions/Campaign/BL_Mission10.h"
#include "Missions/Campaign/BL_Mission11.h"
#include "Missions/Campaign/BL_Mission12.h"
#include "Missions/Campaign/BL_Mission13.h"
#include "Missions/Campaign/BL_Mission14.h"

namespace {

// Gives every mission class a creator of one signature, so that a single table can hold them all
// as plain function pointers.
template <class T> BLMission* Make() {
    return new T();
}

struct LevelMission {
    const char* Name;
    BLMission* (*Make)();
};

// Searched from the top for an exact match of the name, so each name stands here once. The main
// menu and skirmishes have no row because Create settles them before it reads the table.
const LevelMission LevelMissions[] = {
    {"level00", Make<BLMission00>}, {"level77", Make<BLMission77>}, {"level88", Make<BLMission88>},
    {"level99", Make<BLMission99>}, {"level60", Make<BLMission60>}, {"level61", Make<BLMission61>},
    {"level62", Make<BLMission62>}, {"level63", Make<BLMission63>}, {"level01", Make<BLMission01>},
    {"level02", Make<BLMission02>}, {"level03", Make<BLMission03>}, {"level04", Make<BLMission04>},
    {"level05", Make<BLMission05>}, {"level06", Make<BLMission06>}, {"level07", Make<BLMission07>},
    {"level08", Make<BLMission08>}, {"level09", Make<BLMission09>}, {"level10", Make<BLMission10>},
    {"level11", Make<BLMission11>}, {"level12", Make<BLMission12>}, {"level13", Make<BLMission13>},
    {"level14", Make<BLMission14>},
};

// A skirmish chosen in the menu, or a saved game whose slot was a skirmish.
bool SkirmishGame() {
    const BLGameState* app = g_pGameState;
    if (!app)
        return false;
    // Third counts only while a saved state is being loaded; by itself it does not make the game a
    // skirmish.
    return app->IsSkirmish() || (app->LoadingSavedState() && app->Skirmish().Third != 0);
}

} // namespace

// The order of the tests decides. The main menu comes first, so skirmish settings cannot replace
// its battle. A skirmish comes before the table, so "level60" played as one gets BLSkirmishMission
// and not BLMission60.
BLMission* BLMission::Create(const std::string& levelName) {
    BLMission* mission = nullptr;
    if (levelName == "mainmenu")
        mission = new BLMainMenu();
    else if (SkirmishGame())
        mission = new BLSkirmishMission();
    else
        for (const LevelMission& entry : LevelMissions)
            if (levelName == entry.Name) {
                mission = entry.Make();
                break;
            }
    // Reached only when no table row matched, before any mission was built, so there is nothing to
    // delete.
    if (!mission) {
        BLScript::Fatal("Mission <" + levelName + "> not found!");
        return nullptr;
    }
    return Named(mission, levelName);
}

// Expects a non-null mission, which Create has checked. The name is set first so that an OnCreated
// override can read it. The call is made here and not in the base constructor, where virtual
// dispatch would not yet reach the derived class.
BLMission* BLMission::Named(BLMission* mission, const std::string& name) {
    mission->SetName(name);
    mission->OnCreated();
    return mission;
}
