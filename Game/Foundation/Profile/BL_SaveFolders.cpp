// The folders of saves: put in place whole, put back after a kill, and
// checked before a load (see BL_SaveFolders.h).
#include "Foundation/Profile/BL_SaveFolders.h"

#include <memory>
#include <vector>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32Files.h"

using Zelkor::ZK;

namespace BLSaveFolders {

namespace {

// Works with or without a trailing backslash. The directory bit is tested as well as existence, so
// a plain file of the same name counts as no folder.
bool FolderExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(BL_Util::StripTrailingBackslash(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file name that stays in its folder.
bool IsPlainFileName(const std::string& name) {
    // With both separators refused, ".." can only matter as the whole name, which is why it is
    // compared and not searched for. The colon keeps out drive forms: "Units.xml" passes,
    // "C:Units.xml" and "..\Units.xml" do not.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

// The values of one saved file, checked with the loaders' own checks: the
// first one a loader would refuse with a fatal error, named by its element
// and key.
class ValueCheck {
public:
    // The element name starts empty, so About has to be called before the first check that may
    // refuse, or the message names no element.
    ValueCheck(const std::string& path, UnitClassCheck unitClassKnown)
        : UnitClassKnown(unitClassKnown), m_Path(path) {}

    // The key, read as the loader reads it (with its fallback), fails the check.
    void Int(TXMLNode* node, const char* key, int fallback, bool (*valid)(int)) {
        // A missing key is not skipped: its fallback goes through the check. The fallback passed
        // in must therefore be the loader's own, or a missing key is judged by a value the load
        // never sees.
        if (node && !valid(node->GetChildInt(key, fallback)))
            Refuse(key);
    }
    // Unlike Int, a missing key passes unchecked, and so it does in Vector. The zeros handed to
    // the getters are not meant as values to judge, since the key is known to be there by then.
    void Float(TXMLNode* node, const char* key, bool (*valid)(float)) {
        if (node && node->FindChild(key) && !valid(node->GetChildFloat(key, 0.0f)))
            Refuse(key);
    }
    void Vector(TXMLNode* node, const char* key, bool (*valid)(const D3DXVECTOR3&)) {
        if (node && node->FindChild(key) && !valid(node->GetChildVector3(key, 0.0f, 0.0f, 0.0f)))
            Refuse(key);
    }
    // Only the first refusal is kept, so the checks can run on without returning early and the
    // message still names the earliest fault. The key is put in front of a fixed ending, giving
    // for example "Units.xml: unit 3 (Tank): Active is not a value the game takes"; callers may
    // add a reason in brackets to the key.
    void Refuse(const std::string& key) {
        if (m_Problem.empty())
            m_Problem = m_Path + ": " + m_Element + ": " + key + " is not a value the game takes";
    }
    // The element the next checks are about, as the message names it.
    void About(const std::string& element) { m_Element = element; }
    // Empty means that nothing was refused. The reference lives only as long as this object;
    // CheckSaveFile hands out a copy.
    const std::string& Problem() const { return m_Problem; }

    // May be null, when the caller of Check gave no class check. Each use tests it first and then
    // leaves class names unjudged.
    const UnitClassCheck UnitClassKnown;

private:
    std::string m_Path;
    std::string m_Element;
    std::string m_Problem;
};

// Finite serves both floats and vectors, so these two wrappers give Float and Vector a plain
// function of the exact signature their pointer parameter takes.
bool FiniteFloat(float value) {
    return BLSaveChecks::Finite(value);
}
bool FiniteVector(const D3DXVECTOR3& value) {
    return BLSaveChecks::Finite(value);
}

// Counts from 1 for the reader: index 0 with the name "Tank" gives "unit 1 (Tank)", and without a
// name just "unit 1".
std::string Described(const char* kind, int index, TXMLNode* element, const char* nameKey) {
    std::string text = std::string(kind) + " " + std::to_string(index + 1);
    const std::string name = element->GetAttribute(nameKey, "");
    if (!name.empty())
        text += " (" + name + ")";
    return text;
}

// The units file: each unit's level keys (BLUnit::Load) and saved state
// (BLUnit::LoadState, a bunker's places).
void CheckUnits(TXMLNode* root, ValueCheck& check) {
    int index = 0;
    for (TXMLNode* unit : TXMLGetChildren(root)) {
        // Skipped before the index moves on, so the numbers in messages count only units with a
        // type: if the first child has none, the second is "unit 1".
        if (unit->GetAttribute("Type", "").empty())
            continue; // the loader passes it over
        check.About(Described("unit", index++, unit, "Type"));
        // The loader would leave such a unit out and play on one unit short.
        if (check.UnitClassKnown && !check.UnitClassKnown(unit->GetAttribute("Type", "")))
            check.Refuse("Type");
        check.Int(unit, "PlayerNumber", -1, BLSaveChecks::UnitPlayer);
        for (const char* key : {"Position", "Rotation", "Scale"})
            check.Vector(unit, key, FiniteVector);
        for (const char* key : {"MaxHealth", "SpecialHealth", "Damage", "AttackRadiusNear",
                                "AttackRadiusFar", "SightRange", "ManaRegenSpeed"})
            check.Float(unit, key, FiniteFloat);
        // The saved state is optional. A unit without one is judged by its level keys alone.
        TXMLNode* state = unit->FindChild("State");
        if (!state)
            continue;
        check.Int(state, "PlayerNumberState", 0, BLSaveChecks::UnitPlayer);
        check.Int(state, "Active", 0, BLSaveChecks::Ownership);
        check.Int(state, "UnitState", -1, BLSaveChecks::UnitState);
        // MoveType and FinishPoint are judged only for a unit saved while moving; in other states
        // their values pass unread. FinishPoint does not go through Vector, so a missing one is
        // judged as (0, 0, 0) and not skipped.
        if (state->GetChildInt("UnitState", -1) == ToInt(BLUnitState::Move)) {
            check.Int(state, "MoveType", -1, BLSaveChecks::MoveType);
            if (!BLSaveChecks::FinishPoint(state->GetChildVector3("FinishPoint", 0, 0, 0)))
                check.Refuse("FinishPoint");
        }
        // Several entries may share this element name, so they are walked one by one; an entry
        // without a readable number is judged as -1.
        if (TXMLNode* quick = state->FindChild("QuickSquads"))
            for (TXMLNode* entry = quick->FindChild("QuickSquadNumber"); entry;
                 entry = quick->FindNextChild(entry, "QuickSquadNumber"))
                if (!BLSaveChecks::QuickSquadNumber(entry->GetInt(-1)))
                    check.Refuse("QuickSquadNumber");
        for (const char* key : {"CurrentHealth", "CurrentMana", "ManaRegenSpeed", "StasisStateTime",
                                "StasisStateAlphaTime"})
            check.Float(state, key, FiniteFloat);
        // Tested directly and not through Float, so a missing key is judged as 0 and not passed
        // over.
        if (!BLSaveChecks::IterPointNumber(state->GetChildFloat("IterPointNumber", 0.0f)))
            check.Refuse("IterPointNumber");
        check.Int(state, "BunkerPlaceNumber", -1, BLSaveChecks::BunkerPlaceNumber);
        check.Int(state, "StasisState", 0, BLSaveChecks::StasisState);
        // The check concerns how many places there are in all, so they are counted to the end
        // before it is asked.
        std::size_t places = 0;
        for (TXMLNode* place = state->FindChild("BunkerPlace"); place;
             place = state->FindNextChild(place, "BunkerPlace"))
            ++places;
        if (!BLSaveChecks::BunkerPlaceCount(places))
            check.Refuse("BunkerPlace");
    }
}

// The mission file: triggers, spawn and check points, camera moves, groups
// (numbers and names apart, a player as owner), the groups and triggers that
// events, actions and dead-group watches name, the mission's saved state,
// timed events and the two players' sides.
void CheckMission(TXMLNode* root, ValueCheck& check) {
    // The index starts again for each list, so a message's number is the element's position among
    // its own kind.
    int index = 0;
    for (TXMLNode* trigger : TXMLGetChildren(root->FindChild("Triggers"))) {
        check.About(Described("trigger", index++, trigger, "Name"));
        for (const char* key : {"Corner1", "Corner2"})
            check.Vector(trigger, key, FiniteVector);
        if (!BLSaveChecks::HasEntity(trigger))
            check.Refuse("Entity");
    }
    index = 0;
    // Filled while the spawn points are checked and read by the check points below, which refer to
    // them by name. The spawn point loop must therefore stay first.
    std::vector<std::string> spawnPoints;
    for (TXMLNode* point : TXMLGetChildren(root->FindChild("SpawnPoints"))) {
        check.About(Described("spawn point", index++, point, "Name"));
        spawnPoints.push_back(point->GetAttribute("Name", ""));
        if (!BLSaveChecks::HasEntity(point))
            check.Refuse("Entity");
        // Only BuildingClass children are judged, and only when a class check was given; children
        // with other names are passed over.
        TXMLNode* place = point->FindChild("BuildPlacePoint");
        for (TXMLNode* child : TXMLGetChildren(place))
            if (check.UnitClassKnown && child->GetName() == "BuildingClass" &&
                !check.UnitClassKnown(child->GetAttribute("Class", "")))
                check.Refuse("BuildingClass");
    }
    index = 0;
    for (TXMLNode* point : TXMLGetChildren(root->FindChild("CheckPoints"))) {
        check.About(Described("check point", index++, point, "Name"));
        if (BLSaveChecks::SpawnPointNamed(point->GetAttribute("Name", ""), spawnPoints) < 0)
            check.Refuse("Name (no spawn point of that name)");
    }
    index = 0;
    for (TXMLNode* move : TXMLGetChildren(root->FindChild("CameraMoves"))) {
        check.About(Described("camera move", index++, move, "Name"));
        // A time point without a Speed is judged as speed 0.
        for (TXMLNode* point : TXMLGetChildren(move->FindChild("TimePoints")))
            if (!BLSaveChecks::CameraSpeed(point->GetChildFloat("Speed", 0.0f)))
                check.Refuse("Speed");
    }
    // Kept as a list because the groups are compared with each other by index and their names are
    // gathered again afterwards.
    const std::vector<TXMLNode*> groups = TXMLGetChildren(root->FindChild("Groups"));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        check.About(Described("group", static_cast<int>(i), groups[i], "Name"));
        const int number = groups[i]->GetChildInt("Number", -1);
        const std::string name = groups[i]->GetAttribute("Name", "");
        // Each group is compared only with those before it, so each pair is met once: three groups
        // give 2 with 1, 3 with 1 and 3 with 2. The clash text takes the place of the key, and the
        // message adds the number of the earlier group.
        for (std::size_t j = 0; j < i; ++j) {
            const std::string clash =
                BLSaveChecks::GroupClash(number, name, groups[j]->GetChildInt("Number", -1),
                                         groups[j]->GetAttribute("Name", ""));
            if (!clash.empty())
                check.Refuse(clash + " (also group " + std::to_string(j + 1) + ")");
        }
        // A negative owner, which is also what a missing key reads as, is left alone; from 0 up it
        // has to be a player.
        if (TXMLNode* state = groups[i]->FindChild("State"))
            if (const int owner = state->GetChildInt("Owner", -1); owner >= 0)
                if (!BLSaveChecks::Player(owner))
                    check.Refuse("Owner");
    }
    // Both lists are complete before the first event, action or watch is looked up, so the order
    // of the elements in the file does not matter.
    std::vector<std::string> groupNames, triggerNames;
    for (TXMLNode* group : groups)
        groupNames.push_back(group->GetAttribute("Name", ""));
    for (TXMLNode* trigger : TXMLGetChildren(root->FindChild("Triggers")))
        triggerNames.push_back(trigger->GetAttribute("Name", ""));
    // The groups an element names by a child's "Name", each one the mission has.
    const auto groupList = [&](TXMLNode* list, const char* key) {
        // A child without a name is looked up as "NoName", so it is refused unless a group goes by
        // that.
        for (TXMLNode* child : TXMLGetChildren(list))
            if (!BLSaveChecks::Named(child->GetAttribute("Name", "NoName"), groupNames))
                check.Refuse(std::string(key) + " (no group of that name)");
    };
    index = 0;
    for (TXMLNode* event : TXMLGetChildren(root->FindChild("Events"))) {
        check.About(Described("event", index++, event, "Name"));
        // The type decides which references count. Group-list events need a Groups element and a
        // known group for each child; camera events have no reference checked; the rest need a
        // known trigger and, unless they are of the trigger-only type, a known group too.
        const int type = event->GetChildInt("EventType", 0);
        if (BLSaveChecks::EventUsesGroupList(type)) {
            if (!event->FindChild("Groups"))
                check.Refuse("Groups");
            groupList(event->FindChild("Groups"), "Groups");
        } else if (!BLSaveChecks::EventUsesCamera(type)) {
            if (!BLSaveChecks::Named(event->GetChildAttribute("Trigger", "Name", "NoName"),
                                     triggerNames))
                check.Refuse("Trigger (no trigger of that name)");
            if (type != BLSaveChecks::EventTriggerOnly &&
                !BLSaveChecks::Named(event->GetChildAttribute("Group", "Name", "NoName"),
                                     groupNames))
                check.Refuse("Group (no group of that name)");
        }
    }
    index = 0;
    for (TXMLNode* action : TXMLGetChildren(root->FindChild("Actions"))) {
        check.About(Described("action", index++, action, "Name"));
        // Empty and missing differ: an empty name means no group and passes, while a missing one
        // reads as "NoName" and is looked up like any other.
        const std::string group = action->GetChildAttribute("Group", "Name", "NoName");
        if (!group.empty() && !BLSaveChecks::Named(group, groupNames))
            check.Refuse("Group (no group of that name)");
        // Corners and points are judged only for types that use them, so leftover values in other
        // actions do not refuse the save. The two tests are independent of each other.
        const int type = action->GetChildInt("ActionType", 0);
        if (BLSaveChecks::ActionUsesArea(type))
            for (const char* key : {"Corner1", "Corner2"})
                check.Vector(action, key, FiniteVector);
        if (BLSaveChecks::ActionUsesPoints(type))
            for (TXMLNode* point : TXMLGetChildren(action->FindChild("Points")))
                if (point->GetName() == "Point" &&
                    !BLSaveChecks::Finite(point->GetVector3(0.0f, 0.0f, 0.0f)))
                    check.Refuse("Points");
    }
    index = 0;
    for (TXMLNode* dead : TXMLGetChildren(root->FindChild("DeadGroups"))) {
        check.About(Described("dead-group watch", index++, dead, "Name"));
        groupList(dead->FindChild("Groups"), "Groups");
    }
    // Both levels may be missing; then there is no saved mission state to judge.
    TXMLNode* mission = root->FindChild("MissionState");
    if (TXMLNode* state = mission ? mission->FindChild("State") : nullptr) {
        check.About("mission state");
        for (TXMLNode* step : TXMLGetChildren(state->FindChild("MissionSteps")))
            if (!BLSaveChecks::MissionText(step->GetAttribute("Name", "")))
                check.Refuse("MissionSteps");
        // An empty name, which is also the fallback, means that no such group is set, so only a
        // name that is given has to match one.
        for (const char* key : {"MainGroup", "AIMainGroup"}) {
            const std::string name = state->GetChildAttribute(key, "Name", "");
            if (!name.empty() && !BLSaveChecks::Named(name, groupNames))
                check.Refuse(std::string(key) + " (no group of that name)");
        }
        for (TXMLNode* message : TXMLGetChildren(state->FindChild("Messages")))
            if (!BLSaveChecks::MissionText(message->GetAttribute("Text", "")))
                check.Refuse("Messages");
    }
    index = 0;
    // Goes through Float, so a timed event without a TimeEvent passes.
    for (TXMLNode* event : TXMLGetChildren(root->FindChild("EventTimes"))) {
        check.About(Described("timed event", index++, event, "Name"));
        check.Float(event, "TimeEvent", BLSaveChecks::MissionTime);
    }
    index = 0;
    for (TXMLNode* player : TXMLGetChildren(root->FindChild("Players"))) {
        // The index moves on in the test below, not here. The first two players see 0 and 1 and
        // are checked; a third sees 2 and ends the loop, so further players cannot refuse the
        // save.
        check.About(Described("player", index, player, "Name"));
        if (index++ >= 2)
            break; // the loader reads two
        TXMLNode* state = player->FindChild("State");
        // Only a side that is present is judged; a player without a saved state or side passes.
        if (TXMLNode* side = state ? state->FindChild("CombatSide") : nullptr)
            if (!BLSaveChecks::PlayerCombatSide(side->GetAttribute("side", "")))
                check.Refuse("CombatSide");
    }
}

// Goes from the cheapest question to the deepest: the file is there, it parses, it has the right
// root, its values pass. The first failure is returned as text and "" means none. Without
// checkValues it stops after the root, as Check wants for the scene file.
std::string CheckSaveFile(const std::string& path, const char* rootName,
                          void (*checkValues)(TXMLNode*, ValueCheck&) = nullptr,
                          UnitClassCheck unitClassKnown = nullptr) {
    if (!ZK.FileSystem.FileExists(path))
        return path + " is missing";
    // The document is owned here while root is a raw pointer taken from it, so all checks must
    // finish before this function returns. Only a string leaves it.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc)
        return path + " cannot be read";
    TXMLNode* root = doc->GetRoot(rootName);
    if (!root)
        return path + " has no <" + rootName + "/>";
    if (!checkValues)
        return std::string();
    ValueCheck check(path, unitClassKnown);
    checkValues(root, check);
    return check.Problem();
}

} // namespace

bool PutInPlace(const std::string& fresh, const std::string& folder) {
    // At every moment one complete save is either the folder or, aside, the
    // folder + ".old" (Recover puts that one back).
    const std::string old = folder + ".old";
    // Clears the name for the first move. Whatever the aside folder holds is lost, so after a kill
    // Recover has to run before this.
    BL_Util::DeleteFolderTree(old);
    // Remembered because the moves change the answer. For a first save there is nothing to set
    // aside, to put back or to delete.
    const bool hadOld = FolderExists(folder);
    if (hadOld && !BL_Util::MovePath(folder, old))
        return false;
    // If the second move fails, the first is undone so that the old save is back under its own
    // name. The fresh folder is not deleted here.
    if (!BL_Util::MovePath(fresh, folder)) {
        if (hadOld)
            BL_Util::MovePath(old, folder);
        return false;
    }
    // Comes last, once the new save has its final name. A kill at this point leaves at most a
    // stale ".old" beside a complete save, which the next call deletes first.
    if (hadOld)
        BL_Util::DeleteFolderTree(old);
    return true;
}

// Takes the folder without a trailing backslash, since "Slot1\" would make the aside name
// "Slot1\.old", inside the save. When both folders exist the second move had succeeded, so the one
// in place is the newer and is kept.
void Recover(const std::string& folder) {
    const std::string old = folder + ".old";
    if (!FolderExists(folder) && FolderExists(old))
        BL_Util::MovePath(old, folder);
}

std::string Check(const std::string& folder, UnitClassCheck unitClassKnown) {
    const std::string scenePath = folder + "Scene.xml";
    std::string problem = CheckSaveFile(scenePath, "Scene");
    if (!problem.empty())
        return problem;
    // Parsed a second time because CheckSaveFile lets go of its document and returns only text.
    // The null tests are repeated for that reason.
    std::unique_ptr<TXMLDoc> scene(TXMLDoc::CreateFromFile(scenePath));
    TXMLNode* root = scene ? scene->GetRoot("Scene") : nullptr;
    TXMLNode* options = root ? root->FindChild("MissionOptions") : nullptr;
    if (!options)
        return scenePath + " has no <MissionOptions/>";
    // A saved game is loaded without a skirmish's choice of side: the local
    // player takes the mission's, which must be one a player can take.
    if (!BLSaveChecks::PlayerCombatSide(options->GetAttribute("CombatSide", "")))
        return scenePath + ": MissionOptions: CombatSide is not a value the game takes";
    // The root needs no further test: options could only be found through it.
    TXMLNode* units = root->FindChild("Units");
    TXMLNode* mission = root->FindChild("Mission");
    // A missing element and a missing File attribute both end up as "", which the steps below take
    // as no such file.
    const std::string unitsFile = units ? units->GetAttribute("File", "") : std::string();
    const std::string missionFile = mission ? mission->GetAttribute("File", "") : std::string();
    // A level without a units or mission file has none in its saves either
    // (the load reads none); a name must stay in the save's folder.
    if ((!unitsFile.empty() && !IsPlainFileName(unitsFile)) ||
        (!missionFile.empty() && !IsPlainFileName(missionFile)))
        return scenePath + " names a file outside the save";
    // The mission file is looked at only when the units file gave no problem, so the message names
    // the first fault in load order of these checks.
    if (!unitsFile.empty())
        problem = CheckSaveFile(folder + unitsFile, "Units", CheckUnits, unitClassKnown);
    if (problem.empty() && !missionFile.empty())
        problem = CheckSaveFile(folder + missionFile, "Mission", CheckMission, unitClassKnown);
    return problem;
}

// True tells the caller to stop, false to go on loading. Check runs once and its text serves both
// the log and the message box, so the two agree.
bool RefuseDamaged(const std::string& folder, UnitClassCheck unitClassKnown) {
    const std::string problem = Check(folder, unitClassKnown);
    if (problem.empty())
        return false;
    BL_Util::GetMainLog().Error("Load game refused: %s", problem.c_str());
    // The player's own file: told what is wrong with it, the game goes on.
    ZK.MessageBoxA(ZK.WindowHandle, ("This saved game cannot be loaded.\n" + problem).c_str(),
                   "Load game", MB_OK | MB_ICONWARNING);
    if (g_pMatchUI)
        g_pMatchUI->ShowTemplateMessage("HUDTxtSaveDamaged", 5.0f, 0xFFFF0000u);
    return true;
}

} // namespace BLSaveFolders
