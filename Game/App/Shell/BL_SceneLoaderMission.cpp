// The mission file: the logic core's mission objects, in the level form and
// the saved-game form, and the players' and the mission's saved state.
#include <algorithm>
#include <climits>
#include <memory>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Presentation/Camera/BL_CameraMove.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Missions/BL_Mission.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Object.h"

using Zelkor::ZK;

namespace {

// No network state counts as a single game, and any mode other than 0 counts as a network game.
bool NetworkGame() {
    return g_pNetState && g_pNetState->BLNetMode != 0;
}

bool UseSquads() {
    return g_GameSettings.g_UseSquads != 0;
}

// Every child of a container becomes a new object of T, read in the form.
template <typename T, typename Made = T>
void LoadList(TXMLNode* container, std::vector<T*>& list, bool fromSave, bool alwaysLoad = false) {
    // Callers pass the FindChild result unchecked, so TXMLGetChildren must accept a null container
    // and give no children for it.
    for (TXMLNode* element : TXMLGetChildren(container)) {
        // Made differs from T when the list holds base pointers: camera moves are built as
        // BLCameraMove but kept as BLBaseObject.
        T* object = new Made();
        // Sections that MissionSave writes with Save in both forms, the triggers and camera moves,
        // set alwaysLoad so that a saved game reads them with Load too.
        if (fromSave && !alwaysLoad)
            object->LoadState(element);
        else
            object->Load(element);
        list.push_back(object);
    }
}

// Objects are written in list order and LoadList appends in file order, so the order survives a
// save and a load.
template <typename T> void SaveList(TXMLNode* container, const std::vector<T*>& list, bool asSave) {
    for (T* object : list) {
        if (asSave)
            object->SaveState(container);
        else
            object->Save(container);
    }
}

} // namespace

// The units must already be in the roster, because each group collects its members from there by
// number. Within the function the order matters too: groups come before the squads that are
// relinked to them, and CreateMission comes before the mission state is read.
void BLSceneLoader::MissionLoad(const std::string& path, bool fromSave) {
    BLGameState* app = g_pGameState;
    // The flag goes down first and is raised again only on the last steps, so a return on a
    // missing or unreadable file leaves the mission marked as not loaded.
    if (app)
        app->SetMissionLoaded(false);
    if (!ZK.FileSystem.FileExists(path))
        return;
    // doc owns the whole tree, so every node pointer taken below is good only until this function
    // returns.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc) {
        ZK.FatalError(Platform::Utf8ToCp1251("Неправильный формат файла mission.xml").c_str(),
                      "Error");
        return;
    }
    m_pMissionRoot = doc->GetRoot("Mission");
    if (!m_pMissionRoot || !g_pBLAI)
        return;
    TXMLNode* root = m_pMissionRoot;
    BLAI& ai = *g_pBLAI;

    // Without the marker object the triggers are passed over with no message, unlike the spawn
    // points and check points below, which raise an error.
    if (ai.m_pTriggerMarker)
        LoadList(root->FindChild("Triggers"), ai.m_Triggers, false, true);

    // In a network game neither spawn points nor check points are taken from the file; the groups
    // and everything after them still are.
    if (!NetworkGame()) {
        TXMLNode* spawnPoints = root->FindChild("SpawnPoints");
        if (!TXMLGetChildren(spawnPoints).empty() && !ai.m_pSpawnMarker) {
            // The points' marker entities would join a missing object.
            ZK.FatalError(
                "SAI->m_pSpawnPointObject == NULL, but SpawnPoints exist in Mission-file!",
                "Error");
        } else {
            for (TXMLNode* element : TXMLGetChildren(spawnPoints)) {
                // The class has to be chosen before Load runs, so a BuildPlacePoint child in the
                // element decides it.
                const bool buildPlace = element->FindChild("BuildPlacePoint") != nullptr;
                BLSpawnPoint* point = buildPlace ? new BLBuildPlacePoint() : new BLSpawnPoint();
                // The marker joins the marker object's entities as it loads.
                point->Load(element);
                // m_SpawnPoints holds every point; m_BuildPlaces and m_RisingPoints hold further
                // pointers to the same objects. One point can be in all three lists, so removing
                // it means removing it from each.
                ai.m_SpawnPoints.push_back(point);
                if (buildPlace)
                    ai.m_BuildPlaces.push_back(point);
                // m_bCanRise is tested after Load, once the element has been read into the point.
                if (point->m_bCanRise)
                    ai.m_RisingPoints.push_back(point);
            }
        }
        TXMLNode* checkPoints = root->FindChild("CheckPoints");
        if (!TXMLGetChildren(checkPoints).empty() && !ai.m_pSpawnMarker) {
            ZK.FatalError(
                "SAI->m_pSpawnPointObject == NULL, but CheckPoints exist in Mission-file!",
                "Error");
        } else if (checkPoints) {
            // The new object is not kept here, yet the loop uses g_pBLCheckPointManager at once,
            // so the constructor has to set that global. A CheckPoints section with no children
            // still creates the manager.
            if (!g_pBLCheckPointManager)
                new BLCheckPointManager();
            for (TXMLNode* element : TXMLGetChildren(checkPoints)) {
                auto* point = new BLCheckPoint();
                point->Load(element);
                g_pBLCheckPointManager->Add(point);
            }
        }
    }

    // With no groups in the file this stays at -1, and a next number of 0 or more is then left
    // alone.
    int highestGroup = -1;
    for (TXMLNode* element : TXMLGetChildren(root->FindChild("Groups"))) {
        auto* group = new BLGroup();
        if (fromSave)
            group->LoadState(element);
        else
            group->Load(element);
        ai.m_Groups.push_back(group);
        highestGroup = std::max(highestGroup, group->m_nNumber);
        // A unit can belong to one group by its main number and to another by its second number,
        // so both are compared for every group. A game state is taken to mean that the roster
        // exists as well.
        if (app)
            for (BLUnit* unit : g_pUnitRoster->m_Units) {
                if (unit->m_iGroupNumber == group->m_nNumber)
                    group->AddUnit(unit);
                if (unit->m_iSecondGroupNumber == group->m_nNumber)
                    group->m_SecondUnits.push_back(unit);
            }
        // Only a level start spreads units over squads, and only after the group has its units. A
        // saved game gets its squads relinked further down instead.
        if (!fromSave && UseSquads())
            for (const auto& row : BLAI::SquadSizeTable)
                group->SpreadUnits(row[0], row[1]);
    }
    // The scene's next number stands unless a group holds it already (a
    // level file written by hand); at the top of the int range there is no
    // next number.
    if (highestGroup >= ai.m_nNewNumberGroup)
        ai.m_nNewNumberGroup = highestGroup < INT_MAX ? highestGroup + 1 : INT_MAX;

    // The file stores only how many squads there were. They are made again with the numbers 0 to
    // count - 1 and then linked by RelinkSquadsAfterLoad; a count of 0 or less leaves the present
    // squads untouched.
    if (TXMLNode* squads = root->FindChild("Squads"); squads && fromSave && UseSquads()) {
        int count = squads->GetAttributeInt("Count", 0);
        if (count > MaxSquads) {
            BL_Util::GetMainLog().Warning("BLSceneLoader::MissionLoad squad count %d capped at %d",
                                          count, MaxSquads);
            count = MaxSquads;
        }
        if (count > 0) {
            // Clearing destroys the old squads, so the new ones and m_nSquadCount must be in place
            // before the relinking.
            ai.m_Squads.clear();
            for (int i = 0; i < count; ++i)
                ai.m_Squads.push_back(std::make_unique<BLSquad>(i));
            ai.m_nSquadCount = count;
            ai.RelinkSquadsAfterLoad();
        }
    }
    LoadList(root->FindChild("Events"), ai.m_Events, fromSave);
    LoadList(root->FindChild("EventTimes"), ai.m_EventTimes, fromSave);

    if (TXMLNode* timers = root->FindChild("MissionTimers"); timers && fromSave)
        for (TXMLNode* saved = timers->FindChild("MissionTimer"); saved;
             saved = timers->FindNextChild(saved, "MissionTimer")) {
            const std::string name = saved->GetChildAttribute("sName", "str", "");
            const bool active = saved->GetChildBool("bActive", false);
            const float remained = saved->GetChildFloat("fRemainedTime", 0.0f);
            // Names are compared without regard to case, so a saved "Alarm" finds an existing
            // "ALARM". If the file repeats a name, the later entry overwrites the earlier one.
            const std::string lower = BL_Util::ToLower(name);
            auto timer = std::find_if(
                ai.m_MissionTimers.begin(), ai.m_MissionTimers.end(),
                [&](const BLMissionTimer& t) { return BL_Util::ToLower(t.m_sName) == lower; });
            // An existing timer is updated in place and keeps its own spelling and its last
            // member; a timer added from the file starts with nullptr there.
            if (timer != ai.m_MissionTimers.end()) {
                timer->m_fRemainedTime = remained;
                timer->m_bActive = active;
            } else {
                ai.m_MissionTimers.push_back({name, remained, active, nullptr});
            }
        }

    LoadList(root->FindChild("Actions"), ai.m_Actions, fromSave);
    LoadList(root->FindChild("DeadGroups"), ai.m_DeadGroups, fromSave);
    LoadList<BLBaseObject, BLCameraMove>(root->FindChild("CameraMoves"), ai.m_CameraMoves, fromSave,
                                         true);

    if (fromSave) {
        // Saved players are matched by position, which fits the order 0, 1 in which MissionSave
        // writes them. With one saved player the second keeps its state; with three the last is
        // ignored. Both cases log a warning.
        if (TXMLNode* players = root->FindChild("Players"); players && g_pBLGameProcess) {
            const std::vector<TXMLNode*> children = TXMLGetChildren(players);
            int paired = 0;
            for (; paired < 2 && paired < static_cast<int>(children.size()); ++paired)
                if (BLPlayer* player = g_pBLGameProcess->GetPlayer(paired))
                    player->LoadState(children[paired]);
            if (children.size() != 2)
                BL_Util::GetMainLog().Warning(
                    "BLSceneLoader::MissionLoad %zu saved players for 2 players; %d read",
                    children.size(), paired);
        }
    } else if (g_pBLGameProcess) {
        // A level file has no player state, so unit counts and class availability are worked out
        // from the units now present.
        for (int i = 0; i < 2; ++i)
            if (BLPlayer* player = g_pBLGameProcess->GetPlayer(i)) {
                player->RecountUnits();
                player->UpdateUnitClassAvailability(nullptr);
            }
    }

    if (g_pBLTerrain)
        g_pBLTerrain->LoadVisibleAreas(root);
    // This precedes the mission state, which is read only if g_pBLMission is set by then.
    if (app)
        g_pAppShell->CreateMission(g_GameSettings.LevelName);
    if (fromSave && g_pBLMission)
        if (TXMLNode* state = root->FindChild("MissionState"))
            g_pBLMission->LoadState(state);
    if (app)
        app->SetMissionLoaded(true);
    // The document is freed on return, so the member must not go on pointing into it.
    m_pMissionRoot = nullptr;
}

// Needs m_pDoc to exist and returns null otherwise. The document owns the new root, so the caller
// must not delete it.
TXMLNode* BLSceneLoader::MissionNameSave(const std::string& name) {
    if (!m_pDoc)
        return nullptr;
    m_pMissionRoot = m_pDoc->CreateNode("Mission");
    m_pMissionRoot->SetAttribute("Name", name);
    m_pDoc->SetRoot(m_pMissionRoot);
    return m_pMissionRoot;
}

// asSave selects the saved-game form. The level form leaves out squads, players and mission state,
// keeps only the groups and dead groups flagged as the level's own, and writes an empty
// MissionTimers section.
bool BLSceneLoader::MissionSave(const std::string& path, bool asSave) {
    if (g_pNetState && g_pNetState->BLNetMode != 0 && g_pNetState->BLNetMode != 1)
        ZK.FatalError("!BLApp.IsNetGame() || BLApp.IsServer()", "Error");
    delete m_pDoc;
    m_pDoc = TXMLDoc::Create();
    if (!m_pDoc)
        return false;
    TXMLNode* root = MissionNameSave("Mission");
    BLAI* ai = g_pBLAI;
    TXMLNode* triggers = root->AddChild("Triggers");
    TXMLNode* spawnPoints = root->AddChild("SpawnPoints");
    // Only a mission that has check points gets the manager on loading (and
    // with it the check-point commands): a level without them keeps none.
    TXMLNode* checkPoints = g_pBLCheckPointManager ? root->AddChild("CheckPoints") : nullptr;
    TXMLNode* groups = root->AddChild("Groups");
    if (ai) {
        for (BLTrigger* trigger : ai->m_Triggers)
            trigger->Save(triggers);
        for (BLSpawnPoint* point : ai->m_SpawnPoints)
            point->Save(spawnPoints);
    }
    // checkPoints was created under this same test, so it is not null here.
    if (g_pBLCheckPointManager)
        for (const auto& point : g_pBLCheckPointManager->m_CheckPoints)
            point->Save(checkPoints);
    if (ai) {
        for (BLGroup* group : ai->m_Groups) {
            // Groups without m_bLevelGroup go into a saved game but never into a level file.
            if (asSave)
                group->SaveState(groups);
            else if (group->m_bLevelGroup)
                group->Save(groups);
        }
        // With no squads the element is left out, and loading then leaves the squads as they are.
        if (asSave && UseSquads() && ai->m_nSquadCount > 0)
            root->AddChild("Squads")->SetAttribute("Count", ai->m_nSquadCount);
    }
    TXMLNode* events = root->AddChild("Events");
    TXMLNode* eventTimes = root->AddChild("EventTimes");
    TXMLNode* timers = root->AddChild("MissionTimers");
    TXMLNode* actions = root->AddChild("Actions");
    TXMLNode* deadGroups = root->AddChild("DeadGroups");
    TXMLNode* cameraMoves = root->AddChild("CameraMoves");
    if (ai) {
        SaveList(events, ai->m_Events, asSave);
        SaveList(eventTimes, ai->m_EventTimes, asSave);
        // The timer's last member is not written, which is why loading fills it with nullptr.
        if (asSave)
            for (const BLMissionTimer& timer : ai->m_MissionTimers) {
                TXMLNode* saved = timers->AddChild("MissionTimer");
                saved->AddChildAttribute("sName", "str", timer.m_sName);
                saved->AddChildBool("bActive", timer.m_bActive);
                saved->AddChildFloat("fRemainedTime", timer.m_fRemainedTime);
            }
        SaveList(actions, ai->m_Actions, asSave);
        for (BLDeadGroup* watcher : ai->m_DeadGroups) {
            if (asSave)
                watcher->SaveState(deadGroups);
            else if (watcher->m_bLevelWatcher)
                watcher->Save(deadGroups);
        }
        for (BLBaseObject* move : ai->m_CameraMoves)
            move->Save(cameraMoves);
    }
    if (asSave && g_pBLGameProcess) {
        TXMLNode* players = root->AddChild("Players");
        for (int i = 0; i < 2; ++i)
            if (BLPlayer* player = g_pBLGameProcess->GetPlayer(i))
                player->SaveState(players);
    }
    if (g_pBLTerrain)
        g_pBLTerrain->SaveVisibleAreas(root);
    // SaveState gets the root itself, and MissionLoad looks there for a MissionState child, so it
    // has to add its element under that name.
    if (asSave && g_pBLMission)
        g_pBLMission->SaveState(root);
    // The result is kept in a variable because the document is deleted before returning.
    const bool saved = m_pDoc->Save(path);
    delete m_pDoc;
    m_pDoc = nullptr;
    m_pMissionRoot = nullptr;
    return saved;
}
