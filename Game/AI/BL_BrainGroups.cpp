// The brain's free units: produced units join the main idle group, groups
// back from a task wait and merge into it, and every task takes its units
// from there in proportions of infantry, ground vehicles and aircraft.
#include <algorithm>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"

namespace {

// Accepts every unit, so that the form flags given to the query alone decide what is found.
class SelectGroups : public BLBrain::QUCF_IsMatch {
public:
    bool IsMatch(BLUnit*) override { return true; }
};

} // namespace

// Sorts the candidates into infantry, ground vehicles and vehicles that walk anywhere, and takes
// from the front of each list by share. The result counts the picked units only; out can hold
// more, since a picked unit brings its whole squad.
int BLBrain::AllocateFreeUnits_FindFreeUnits(std::vector<BLUnit*>& out,
                                             const BLAllocateFreeUnitsProps& props) {
    SelectGroups all;
    std::vector<BLUnit*> found;
    QueryUnitsInForms(all, FORM_IDLE | ((props.flags & 1) ? FORM_GUARD : 0), found);
    std::vector<BLUnit*> lists[3];
    for (BLUnit* unit : found) {
        // Only units that stand for themselves are counted against the asked number; squad members
        // passed over here come along with the picked unit at the end.
        if (!unit || !StandsForItself(unit))
            continue;
        if (unit->m_iUnitKind == BLUnitKind::Infantry)
            lists[0].push_back(unit);
        else if (unit->m_iUnitKind == BLUnitKind::Vehicle)
            lists[unit->m_bWalkAnywhere ? 2 : 1].push_back(unit);
    }
    // The sort is stable, so units at equal distance from near_to_pt keep the order in which the
    // query found them.
    for (auto& list : lists)
        std::stable_sort(list.begin(), list.end(), BLAI::CompareUnitsByDistance{props.near_to_pt});
    const float sum = props.proportions[0] + props.proportions[1] + props.proportions[2];
    // Written as a negation so that a NaN sum is refused as well as zero; the shares below divide
    // by it.
    if (!(sum > 0.0f)) {
        BL_Util::GetMainLog().Error("BLBrain::AllocateFreeUnits_FindFreeUnits This must not be "
                                    "happened, proportions sum is zero");
        return 0;
    }
    std::size_t taken[3] = {0, 0, 0};
    int remaining = props.asked_number;
    for (int k = 0; k < 3; ++k) {
        // The cast cuts the fraction off. With 10 asked and proportions 1, 1 and 0.3 the sum is
        // 2.3 and the shares are 4, 4 and 1, which leaves 1 over. A list shorter than its share
        // leaves more over.
        const int share = static_cast<int>(props.proportions[k] / sum * props.asked_number);
        taken[k] = std::min<std::size_t>(std::max(share, 0), lists[k].size());
        remaining -= static_cast<int>(taken[k]);
    }
    // What rounding and short lists left over is filled regardless of proportion, infantry first,
    // then ground vehicles, then the rest, as far as each list still has units.
    for (int k = 0; k < 3 && remaining > 0; ++k) {
        const std::size_t more = std::min<std::size_t>(remaining, lists[k].size() - taken[k]);
        taken[k] += more;
        remaining -= static_cast<int>(more);
    }
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < taken[k]; ++i) {
            BLUnit* unit = lists[k][i];
            if (BLSquad* squad = unit->GetSquad())
                for (BLUnit* member : squad->m_Members)
                    if (member && member != unit)
                        out.push_back(member);
            out.push_back(unit);
        }
    return props.asked_number - remaining;
}

// Takes each unit out of its present group before the whole lot is added to the new one, so that
// no unit stays listed in two groups. Units without a known group skip the removal but are still
// passed to AddUnits.
void BLBrain::MoveUnitsToGroup(BLGroup* group, const std::vector<BLUnit*>& units) {
    if (!group)
        return;
    for (BLUnit* unit : units) {
        BLGroup* from = unit && unit->m_iGroupNumber >= 0 && g_pBLAI
                            ? g_pBLAI->FindGroupById(unit->m_iGroupNumber)
                            : nullptr;
        if (!from)
            continue;
        std::erase(from->m_Units, unit);
        unit->m_iGroupNumber = -1;
        // A group that has just lost its last unit gives up its owner, and the units' references
        // to it are dropped; the group object itself is not deleted here.
        if (from->m_Units.empty()) {
            from->m_pOwner = nullptr;
            g_pBLAI->ForgetGroupInUnits(from);
        }
        // An idle group that lends units starts its waiting time anew, which puts off its merge
        // into the main group in Update_Groups.
        for (IdleGroupRecord& record : m_IdleGroups)
            if (record.pGroup == from)
                record.fStayTime = 0.0f;
    }
    group->AddUnits(units);
}

int BLBrain::AllocateUnitsIntoGroup(BLGroup* group, const BLAllocateFreeUnitsProps& props) {
    std::vector<BLUnit*> units;
    const int count = AllocateFreeUnits_FindFreeUnits(units, props);
    MoveUnitsToGroup(group, units);
    return count;
}

int BLBrain::AllocateUnitsForGroup(BLGroup* group, int count, float, float, float) {
    BLAllocateFreeUnitsProps props;
    props.asked_number = count;
    return AllocateUnitsIntoGroup(group, props);
}

void BLBrain::GiveGroupMe(BLGroup* group) {
    if (!group)
        return;
    // The front record of m_IdleGroups holds the main idle group; without it there is nothing to
    // receive the units.
    if (m_IdleGroups.empty() || !m_IdleGroups.front().pGroup) {
        BL_Util::GetMainLog().Error(
            "BLBrain::GiveGroupMe Impossible to transfer group <<%s>> under "
            "brain conrtol because brain isn't initialized",
            group->m_sName.c_str());
        return;
    }
    BLScript::AddGroupToGroup(m_IdleGroups.front().pGroup, group, true);
}

// Works in two steps: finished units leave the order group for the main idle group, then the other
// idle groups age, and are deleted when dead or merged when they have waited long enough.
void BLBrain::Update_Groups() {
    if (m_IdleGroups.empty() || !m_IdleGroups.front().pGroup)
        return;
    BLGroup* main = m_IdleGroups.front().pGroup;
    if (m_pUnitOrderGroup && !m_pUnitOrderGroup->m_Units.empty()) {
        std::vector<BLUnit*> ready;
        int lastSquad = -1;
        bool first = true;
        for (BLUnit* unit : m_pUnitOrderGroup->m_Units) {
            if (!unit)
                continue;
            if (!g_GameSettings.g_UseSquads || unit->m_iSquad < 0 || !unit->GetSquad()) {
                // A unit that still has a mother building stays in the order group and is looked
                // at again on the next run.
                if (!unit->m_pMotherBuildingUnit)
                    ready.push_back(unit);
                continue;
            }
            if (!first && unit->m_iSquad == lastSquad)
                continue;
            first = false;
            lastSquad = unit->m_iSquad;
            // A squad moves together or not at all: one busy member holds back the others. Members
            // that are not in the order group are left where they are.
            BLSquad* squad = unit->GetSquad();
            // A squad whose members lie apart in the list is looked at again
            // later in the walk: it joins once.
            if (!squad->AnyMemberBusy())
                for (BLUnit* member : squad->m_Members)
                    if (member && std::find(ready.begin(), ready.end(), member) == ready.end() &&
                        std::find(m_pUnitOrderGroup->m_Units.begin(),
                                  m_pUnitOrderGroup->m_Units.end(),
                                  member) != m_pUnitOrderGroup->m_Units.end())
                        ready.push_back(member);
        }
        // The move waits until the walk is over, because removing units changes the very list
        // being walked.
        if (!ready.empty()) {
            m_pUnitOrderGroup->RemoveUnits(ready);
            main->AddUnits(ready);
        }
    }
    const float period = GetTaskPeriod(&BLBrain::Update_Groups);
    // The walk starts at the second record, so the main idle group neither ages nor gets merged
    // into itself.
    for (auto it = std::next(m_IdleGroups.begin()); it != m_IdleGroups.end();) {
        BLGroup* group = it->pGroup;
        if (!group) {
            it = m_IdleGroups.erase(it);
            continue;
        }
        if (BLScript::GroupCheckAllHaveDead(group)) {
            // The record goes before the group is deleted, so m_IdleGroups never keeps a pointer
            // to a deleted group; the local pointer still supplies the name.
            it = m_IdleGroups.erase(it);
            BLScript::DeleteGroup(group->m_sName);
            continue;
        }
        // The time grows by one task period per run and must exceed 30. With a period of 10 a new
        // record reads 0, 10, 20 and 30 on its first four runs and merges on the fifth, at 40.
        if (it->fStayTime > 30.0f) {
            // The units are sent off before the merge, so the centre they head for is that of the
            // main group without them.
            if (g_pBLAI && !group->m_Units.empty())
                g_pBLAI->SendUnits(1, group->m_Units, main->GetCenter(), D3DXVECTOR3(0, 0, 0),
                                   false);
            BLScript::AddGroupToGroup(main, group, false);
            it = m_IdleGroups.erase(it);
            BLScript::DeleteGroup(group->m_sName);
            continue;
        }
        it->fStayTime += period;
        ++it;
    }
}
