// Checks of a campaign level's hand-written data against its script, shared by
// the levels' contract tests: every object the script names exists with the
// kind the script uses it as, every numbered handler is carried by a record,
// references inside the files resolve, everything lies on the generated
// ground, and the level's files stay small.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

namespace LevelContent {

struct Record {
    std::string Name;
    TXMLNode* Node;
};

inline std::string Folder(const std::string& level) {
    return std::string(ORVANE_TEST_DATA) + "/../Media/Levels/" + level + "/";
}

// One loaded file of a level and its records by section.
class LevelFile {
public:
    LevelFile(const std::string& level, const std::string& name)
        : Doc(TXMLDoc::CreateFromFile(Folder(level) + name)) {}
    TXMLNode* Root(const std::string& name) { return Doc ? Doc->GetRoot(name) : nullptr; }
    std::vector<Record> Records(TXMLNode* root, const std::string& section) {
        std::vector<Record> out;
        for (TXMLNode* child : TXMLGetChildren(root ? root->FindChild(section) : nullptr))
            out.push_back({child->GetAttribute("Name", ""), child});
        return out;
    }
    std::unique_ptr<TXMLDoc> Doc;
};

inline std::set<std::string> Names(const std::vector<Record>& records) {
    std::set<std::string> out;
    for (const Record& record : records)
        out.insert(record.Name);
    return out;
}

inline std::set<int> Functions(const std::vector<Record>& records) {
    std::set<int> out;
    for (const Record& record : records)
        out.insert(record.Node->GetChildInt("Function", 0));
    return out;
}

// Names by kind, as the script uses them.
using Bound = std::vector<std::pair<std::string, std::vector<std::string>>>;

class Fixture : public testing::Test {
protected:
    explicit Fixture(std::string level)
        : Level(std::move(level)), Mission(Level, "mission.xml"), Units(Level, "units.xml"),
          Scene(Level, "Scene.xml") {
        MissionRoot = Mission.Root("Mission");
        UnitsRoot = Units.Root("Units");
        SceneRoot = Scene.Root("Scene");
    }

    std::vector<Record> Section(const std::string& name) {
        return Mission.Records(MissionRoot, name);
    }
    std::vector<Record> UnitRecords() {
        std::vector<Record> out;
        for (TXMLNode* unit : TXMLGetChildren(UnitsRoot))
            out.push_back({unit->GetAttribute("Name", ""), unit});
        return out;
    }
    // The side of the square ground: the campaign ground's 128 cells times
    // the world scale.
    float GroundSide() {
        TXMLNode* terrain = SceneRoot ? SceneRoot->FindChild("Terrain") : nullptr;
        const int scale = terrain ? terrain->GetChildInt("WorldScale", 0) : 0;
        return 128.0f * float(scale);
    }

    // Each (building name, unit class) the script orders: the level's building
    // of that name is of a type whose template produces the class (an order in
    // a building that cannot make it stops the game).
    void ExpectProduces(const std::vector<std::pair<std::string, std::string>>& orders) {
        std::unique_ptr<TXMLDoc> templates(TXMLDoc::CreateFromFile(
            std::string(ORVANE_TEST_DATA) + "/../Media/Units/template_units.xml"));
        ASSERT_NE(templates, nullptr);
        TXMLNode* root = templates->GetRoot("TemplateUnits");
        ASSERT_NE(root, nullptr);
        std::map<std::string, std::set<std::string>> makes; // by building type
        for (TXMLNode* unit : TXMLGetChildren(root->FindChild("Units")))
            if (TXMLNode* building = unit->FindChild("Building"))
                for (TXMLNode* entry : TXMLGetChildren(building->FindChild("UnitCreatings")))
                    makes[unit->GetAttribute("Type", "")].insert(entry->GetAttribute("Type", ""));
        for (const auto& [name, unitClass] : orders) {
            std::string type;
            for (const Record& unit : UnitRecords())
                if (unit.Node->GetChildAttribute("BuildingName", "Name", "") == name)
                    type = unit.Node->GetAttribute("Type", "");
            EXPECT_FALSE(type.empty()) << name;
            EXPECT_EQ(makes[type].count(unitClass), 1u)
                << name << " (" << type << ") " << unitClass;
        }
    }

    void ExpectFilesParse() {
        ASSERT_NE(MissionRoot, nullptr);
        ASSERT_NE(UnitsRoot, nullptr);
        ASSERT_NE(SceneRoot, nullptr);
        EXPECT_EQ(SceneRoot->GetChildAttribute("Units", "File", ""), "units.xml");
        EXPECT_EQ(SceneRoot->GetChildAttribute("Mission", "File", ""), "mission.xml");
    }

    // Buildings are found by their building name, not by the unit's name;
    // "bunker" holds the neutral bunkers among them.
    void ExpectBound(const Bound& bound) {
        std::set<std::string> bunkers, buildings;
        for (const Record& unit : UnitRecords()) {
            const std::string name = unit.Node->GetChildAttribute("BuildingName", "Name", "");
            if (name.empty())
                continue;
            buildings.insert(name);
            if (unit.Node->GetAttribute("Type", "") == "NeutralBunker")
                bunkers.insert(name);
        }
        const std::map<std::string, std::set<std::string>> kinds = {
            {"group", Names(Section("Groups"))},
            {"dead group", Names(Section("DeadGroups"))},
            {"event", Names(Section("Events"))},
            {"timed event", Names(Section("EventTimes"))},
            {"action", Names(Section("Actions"))},
            {"spawn point", Names(Section("SpawnPoints"))},
            {"trigger", Names(Section("Triggers"))},
            {"bunker", bunkers},
            {"building", buildings}};
        for (const auto& [kind, names] : bound)
            for (const std::string& name : names)
                EXPECT_EQ(kinds.at(kind).count(name), 1u) << kind << " " << name;
    }

    void ExpectCameraPaths(const std::vector<std::string>& files) {
        for (const std::string& path : files) {
            LevelFile file(Level, path);
            TXMLNode* root = file.Root("CameraPath");
            ASSERT_NE(root, nullptr) << path;
            int points = 0;
            for (TXMLNode* child : TXMLGetChildren(root))
                points += child->GetName() == "PathPoint";
            EXPECT_GE(points, 2) << path;
        }
    }

    void ExpectCarried(const std::vector<std::pair<std::string, std::set<int>>>& handlers) {
        for (const auto& [section, numbers] : handlers) {
            const std::set<int> carried = Functions(Section(section));
            for (int number : numbers)
                EXPECT_EQ(carried.count(number), 1u) << section << " function " << number;
        }
    }

    // Group numbers are unique, units join declared groups, every group but
    // the ones the script fills starts with units, and events, watchers and
    // actions name groups and triggers that exist.
    void ExpectReferencesResolve(const std::set<std::string>& filledByScript) {
        const std::set<std::string> groups = Names(Section("Groups"));
        const std::set<std::string> triggers = Names(Section("Triggers"));
        std::map<int, std::string> numbers;
        for (const Record& group : Section("Groups")) {
            const int number = group.Node->GetChildInt("Number", -1);
            EXPECT_GE(number, 0) << group.Name;
            EXPECT_TRUE(numbers.emplace(number, group.Name).second)
                << "number " << number << " twice";
        }
        std::map<std::string, int> members;
        for (const Record& unit : UnitRecords()) {
            const int number = unit.Node->GetChildInt("GroupNumber", -1);
            if (number < 0)
                continue;
            ASSERT_EQ(numbers.count(number), 1u) << unit.Name << " in an undeclared group";
            ++members[numbers[number]];
        }
        for (const std::string& name : groups) {
            if (filledByScript.count(name) == 0) {
                EXPECT_GT(members[name], 0) << name;
            }
        }
        for (const Record& event : Section("Events")) {
            const int type = event.Node->GetChildInt("EventType", 0);
            if (type == 3) {
                for (TXMLNode* child : TXMLGetChildren(event.Node->FindChild("Groups")))
                    EXPECT_EQ(groups.count(child->GetAttribute("Name", "")), 1u) << event.Name;
            } else if (type <= 2) {
                EXPECT_EQ(groups.count(event.Node->GetChildAttribute("Group", "Name", "")), 1u)
                    << event.Name;
                EXPECT_EQ(triggers.count(event.Node->GetChildAttribute("Trigger", "Name", "")), 1u)
                    << event.Name;
            }
        }
        for (const Record& watcher : Section("DeadGroups")) {
            const std::vector<TXMLNode*> watched =
                TXMLGetChildren(watcher.Node->FindChild("Groups"));
            EXPECT_FALSE(watched.empty()) << watcher.Name;
            for (TXMLNode* child : watched)
                EXPECT_EQ(groups.count(child->GetAttribute("Name", "")), 1u) << watcher.Name;
        }
        for (const Record& action : Section("Actions"))
            EXPECT_EQ(groups.count(action.Node->GetChildAttribute("Group", "Name", "")), 1u)
                << action.Name;
    }

    // Short periods let a story run through quickly; the exceptions are the
    // times a player needs to get somewhere.
    void ExpectTimedEventsShort(const std::set<std::string>& playerPaced = {}) {
        for (const Record& timed : Section("EventTimes")) {
            const float period = timed.Node->GetChildFloat("TimeEvent", -1.0f);
            EXPECT_GT(period, 0.0f) << timed.Name;
            if (!playerPaced.count(timed.Name)) {
                EXPECT_LE(period, 60.0f) << timed.Name;
            }
        }
    }

    // The trigger's square holds the points (a task's markers) and every unit
    // of the group, and no other unit at the start: walking into it is
    // reaching that place and nothing else.
    void ExpectSquareHoldsOnly(const std::string& trigger, const std::string& group,
                               const std::vector<D3DXVECTOR3>& points) {
        TXMLNode* square = nullptr;
        for (const Record& record : Section("Triggers"))
            if (record.Name == trigger)
                square = record.Node;
        ASSERT_NE(square, nullptr) << trigger;
        const D3DXVECTOR3 a = square->GetChildVector3("Corner1", 0, 0, 0);
        const D3DXVECTOR3 b = square->GetChildVector3("Corner2", 0, 0, 0);
        const auto holds = [&](const D3DXVECTOR3& p) {
            return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                   p.z >= std::min(a.z, b.z) && p.z <= std::max(a.z, b.z);
        };
        for (const D3DXVECTOR3& point : points)
            EXPECT_TRUE(holds(point)) << trigger << ": " << point.x << "," << point.z;
        int number = -1;
        for (const Record& record : Section("Groups"))
            if (record.Name == group)
                number = record.Node->GetChildInt("Number", -1);
        ASSERT_GE(number, 0) << group;
        int members = 0;
        for (const Record& unit : UnitRecords()) {
            const bool inside = holds(unit.Node->GetChildVector3("Position", -1, -1, -1));
            if (unit.Node->GetChildInt("GroupNumber", -1) == number) {
                EXPECT_TRUE(inside) << trigger << ": " << unit.Name;
                ++members;
            } else {
                EXPECT_FALSE(inside) << trigger << ": " << unit.Name;
            }
        }
        EXPECT_GE(members, 1) << trigger << ": " << group;
    }

    // Units, spawn points, triggers and the points the script uses lie on
    // the ground.
    void ExpectOnTheGround(const std::vector<D3DXVECTOR3>& scripted) {
        const float side = GroundSide();
        ASSERT_GE(side, 75000.0f);
        auto inside = [side](const D3DXVECTOR3& p) {
            return p.x > 0.0f && p.x < side && p.z > 0.0f && p.z < side;
        };
        for (const Record& unit : UnitRecords())
            EXPECT_TRUE(inside(unit.Node->GetChildVector3("Position", -1, -1, -1))) << unit.Name;
        for (const Record& point : Section("SpawnPoints"))
            EXPECT_TRUE(
                inside(point.Node->FindChild("Entity")->GetChildVector3("Position", -1, -1, -1)))
                << point.Name;
        for (const Record& trigger : Section("Triggers"))
            for (const char* corner : {"Corner1", "Corner2"})
                EXPECT_TRUE(inside(trigger.Node->GetChildVector3(corner, -1, -1, -1)))
                    << trigger.Name;
        for (const D3DXVECTOR3& point : scripted)
            EXPECT_TRUE(inside(point)) << point.x << "," << point.z;
    }

    // The generated ground in the built data tree: the height field the
    // scene's scale assumes, and every file of the level under 1 MB together.
    void ExpectSmallGeneratedGround() {
        const std::filesystem::path built =
            std::filesystem::path(ORVANE_BINARY_DIR) / "Media/Levels" / Level;
        ASSERT_TRUE(std::filesystem::exists(built / "height.tga")) << built;
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(built))
            bytes += entry.file_size();
        EXPECT_LT(bytes, 1000000u);
        // 18 header bytes and 4 per cell.
        EXPECT_EQ(std::filesystem::file_size(built / "height.tga"), 18u + 4u * 128u * 128u);
    }

    std::string Level;
    LevelFile Mission, Units, Scene;
    TXMLNode* MissionRoot = nullptr;
    TXMLNode* UnitsRoot = nullptr;
    TXMLNode* SceneRoot = nullptr;
};

} // namespace LevelContent
