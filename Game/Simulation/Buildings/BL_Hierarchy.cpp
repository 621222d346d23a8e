// The tech tree's bookkeeping: counting buildings in and out, granting and
// withdrawing the accesses their templates list, and the names and trainer
// table filled at level load from the building prototypes.
#include "Simulation/Buildings/BL_Hierarchy.h"

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

namespace BLHierarchyFile {

void Fatal(const char* text) {
    BL_Util::GetMainLog().Error("%s", text);
    Zelkor::ZK.FatalError(text, "Error");
}

} // namespace BLHierarchyFile

// The production lists of a building type's prototype (empty without one).
BLBuildingUnit* BuildingPrototype(int type) {
    return g_pBLAllUnits ? dynamic_cast<BLBuildingUnit*>(g_pBLAllUnits->GetPrototype(type))
                         : nullptr;
}

std::vector<BLUnitCreating> Accesses(int type) {
    std::vector<BLUnitCreating> list;
    if (BLBuildingUnit* prototype = BuildingPrototype(type))
        prototype->GetBuildingAccesses(list);
    return list;
}

std::string TypeName(int type) {
    const char* name = BLAllUnits::GetTypeName(type);
    return name ? name : "";
}

// What the player is shown for a building type: its UI template's text, or
// the type name when there is no such template.
std::string DisplayName(int type) {
    const std::string name = TypeName(type);
    if (g_pMatchUI)
        if (const std::string* text = g_pMatchUI->FindTemplateText(name, false))
            return *text;
    return name;
}

} // namespace

BLHierarchy::BLHierarchy() {
    for (int type = 0; type < NumTypes; ++type)
        m_Trainers[type] = {type, NumTypes};
}

BLHierarchy::Entry* BLHierarchy::FindEntry(int type) {
    for (Entry& entry : m_Entries)
        if (entry.Type == type)
            return &entry;
    return nullptr;
}

const BLHierarchy::Entry* BLHierarchy::FindEntry(int type) const {
    return const_cast<BLHierarchy*>(this)->FindEntry(type);
}

void BLHierarchy::NewBuiding(int type) {
    if (FindEntry(type))
        BLHierarchyFile::Fatal("BLHierarchy::NewBuiding, Building already exist in Hierarchy!!!");
    Entry entry;
    entry.Type = type;
    entry.Accessible = type == StartType;
    m_Entries.push_back(entry);
}

void BLHierarchy::SetAccesses(int type, bool flag) {
    for (const BLUnitCreating& access : Accesses(type))
        MakeBuildingAccessible(flag, access.Type);
}

void BLHierarchy::AddBuilding(int type) {
    Entry* entry = FindEntry(type);
    if (!entry) {
        BLHierarchyFile::Fatal("BLHierarchy::AddBuilding, Building not Exist in Hierarchy!!!");
        return;
    }
    if (++entry->Count == 1)
        SetAccesses(type, true);
}

void BLHierarchy::RemoveBuilding(int type) {
    Entry* entry = FindEntry(type);
    if (!entry) {
        BL_Util::GetMainLog().Error(
            "BLHierarchy::RemoveBuilding building of class %s not exist in hierarchy",
            TypeName(type).c_str());
        return;
    }
    if (--entry->Count < 0)
        BL_Util::GetMainLog().Error("BLHierarchy::RemoveBuilding, BuildingCount < 0 (%d), "
                                    "building class %s",
                                    entry->Count, TypeName(type).c_str());
    // Withdrawing ignores other granting building types (each type is
    // granted by one building type in our content).
    if (entry->Count == 0)
        SetAccesses(type, false);
}

void BLHierarchy::MakeBuildingAccessible(bool flag, int type) {
    Entry* entry = FindEntry(type);
    if (!entry) {
        BLHierarchyFile::Fatal(
            "BLHierarchy::MakeBuildingAccessible, Building not Exist in Hierarchy!!!");
        return;
    }
    entry->Accessible = flag;
}

bool BLHierarchy::IsBuildingAccessible(int type) const {
    const Entry* entry = FindEntry(type);
    if (!entry) {
        BLHierarchyFile::Fatal(
            "BLHierarchy::IsBuildingAccessible, Building not Exist in Hierarchy!!!");
        return false;
    }
    return entry->Accessible;
}

std::string BLHierarchy::GetBuildingEntryName(int type) const {
    const Entry* entry = FindEntry(type);
    if (!entry) {
        BLHierarchyFile::Fatal(
            "BLHierarchy::IsBuildingAccessible, Building not Exist in Hierarchy!!!");
        return "";
    }
    return entry->Name;
}

void BLHierarchy::SetEntryNames() {
    // Indices, not references: a lookup below may report and go on.
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const int granter = m_Entries[i].Type;
        for (const BLUnitCreating& access : Accesses(granter))
            if (Entry* granted = FindEntry(access.Type))
                granted->Name = DisplayName(granter);
    }
}

void BLHierarchy::BuildTrainerTable() {
    for (int type = 0; type < NumTypes; ++type)
        m_Trainers[type] = {type, NumTypes};
    for (const Entry& entry : m_Entries) {
        BLBuildingUnit* prototype = BuildingPrototype(entry.Type);
        if (!prototype)
            continue;
        std::vector<BLUnitCreating> units;
        prototype->GetUnitCreatings(units);
        for (const BLUnitCreating& unit : units)
            if (unit.Type >= 0 && unit.Type < NumTypes)
                m_Trainers[unit.Type] = {unit.Type, entry.Type};
    }
}
