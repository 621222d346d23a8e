// The logic core's formation planner: a move order for many units becomes one
// destination per unit (a square spiral of points around the target) and as
// few path searches as possible: units of one kind standing close together
// form an echelon whose leader alone searches, the others follow its path.
// The click filter drops repeated identical orders.
#include <algorithm>
#include <cmath>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_GotoPoint.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Echelon members join within this many cell widths of a member.
constexpr float EchelonReach = 9.0f;
// Each vehicle of an echelon adds this to the start delay of those behind it: three vehicles with
// no turn gap get pauses of 0, 0.8 and 1.6.
constexpr float VehicleStartGap = 0.8f;
constexpr float VehicleTurnGap = 0.5f;
// A facing vector that ends within this distance of zero on the ground plane counts as no facing
// at all, so a small drag, or the zero vector other callers pass, keeps the direction of travel.
constexpr float FacingDragMin = 150.0f;

float Length3(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Height is dropped before the length is taken, so the result has unit length on the ground plane.
// A zero vector comes back as zero, which avoids a division by zero; callers must allow for that.
D3DXVECTOR3 NormalisedXZ(D3DXVECTOR3 v) {
    v.y = 0.0f;
    const float length = Length3(v);
    return length > 0.0f ? v * (1.0f / length) : v;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    const float length = Length3(v);
    return length > 0.0f ? v * (1.0f / length) : v;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Without a path finder, or before it has a cell size, the constant stands in, so the divisions by
// this width further down do not meet a zero from the finder.
float CellWidth() {
    const BLPathFinder* finder = BLPathFinder::Instance;
    return finder && finder->m_fCellSizeX > 0.0f ? finder->m_fCellSizeX : BLUnit::PathCellWidth;
}

float CellDepth() {
    const BLPathFinder* finder = BLPathFinder::Instance;
    return finder && finder->m_fCellSizeZ > 0.0f ? finder->m_fCellSizeZ : BLUnit::PathCellWidth;
}

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

float TerrainHeight(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// The formation spacing of a unit, in cell diagonals.
float Spacing(const BLUnit* unit, bool expand) {
    // Unexpanded layouts use one fixed gap, whatever the unit's size.
    if (!expand)
        return 3.0f;
    // A negative radius means there is no footprint to go by: a unit with no flying height then
    // counts as 0, a flying one as 1.5.
    float c = static_cast<float>(unit->GetFootprintRadius());
    if (c < 0.0f)
        c = unit->m_fFlyingHeightConst == 0.0f ? 0.0f : 1.5f;
    // A squad gets more room because its members are laid out around the point. With a radius of 1
    // a squad takes 2 * (1 + 1) + 1 = 5 diagonals and a single unit 2 * 1 + 1.5 = 3.5.
    return unit->m_pSquad ? 2.0f * (c + 1.0f) + 1.0f : 2.0f * c + 1.5f;
}

} // namespace

// ---- Orders ----

bool BLAI::IsRepeatedOrder(int moveType, const std::vector<BLUnit*>& units,
                           const D3DXVECTOR3& target) {
    const float radius = g_GameSettings.g_ClickFilterRadius;
    const float time = g_GameSettings.g_ClickFilterTime;
    const float now = GameTime();
    bool drop = false;
    // A radius of 0 or less turns the filter off. A time of 0 means there is no time limit, and a
    // negative time lets every order through. The unit lists must match in order as well as in
    // content.
    if (radius > 0.0f) {
        const bool recent = time == 0.0f || (time > 0.0f && now - m_fLastClickTime < time);
        drop = recent && moveType == m_iLastOrderKind &&
               BL_Util::IsWithinRadiusXZ(target, m_vLastOrderTarget, radius) &&
               units == m_LastOrderUnits;
    }
    // Time and target are stored for dropped orders too, so the window slides. With a filter time
    // of 1, clicks at 0, 0.8 and 1.6 on one spot leave only the first standing, as each is
    // measured from the click before it.
    m_fLastClickTime = now;
    m_vLastOrderTarget = target;
    // A dropped order had the same kind and units as the stored ones, so these need saving only
    // when the order goes through.
    if (!drop) {
        m_iLastOrderKind = moveType;
        m_LastOrderUnits = units;
    }
    return drop;
}

void BLAI::SendUnits(int moveType, const std::vector<BLUnit*>& units, const D3DXVECTOR3& target,
                     const D3DXVECTOR3& facing, bool show) {
    // The empty test comes first, so an order without units does not overwrite the filter's record
    // of the last click.
    if (units.empty() || IsRepeatedOrder(moveType, units, target))
        return;
    m_SendList.clear();
    for (BLUnit* unit : units) {
        // Units without a movable body and units riding in a transport are left out, and their
        // move type stays as it was.
        if (!unit->m_pModel || !unit->m_pModel->m_bMovable || unit->m_bInTransport)
            continue;
        unit->m_iMoveType = moveType;
        // In this mode a plain move (0) turns into an attack move (1) unit by unit, following each
        // unit's own toggle, so one order can hold both types.
        if (g_GameSettings.g_AttackPushedMode && moveType == 0)
            unit->m_iMoveType = unit->m_bAttackToggle ? 1 : 0;
        m_SendList.push_back(unit);
    }
    SendUnitsInFormation(target, facing, show);
}

// Units that walk anywhere are planned apart from the rest, because UnitsSend takes its points and
// move type from one group and its first unit. Both groups get their own spiral around the same
// target. The send list is used up here.
void BLAI::SendUnitsInFormation(const D3DXVECTOR3& target, const D3DXVECTOR3& facing, bool show) {
    std::vector<BLUnit*> anywhere, ground;
    for (BLUnit* unit : m_SendList)
        (unit->m_bWalkAnywhere ? anywhere : ground).push_back(unit);
    m_SendList.clear();
    UnitsSend(ground, target, facing, show);
    if (!anywhere.empty())
        UnitsSend(anywhere, target, facing, show);
}

void BLAI::SendUnitToPoint(BLUnit* unit, const D3DXVECTOR3& target) {
    if (!unit)
        return;
    // One member stands for its whole squad: all members are sent, with a zero facing and no
    // markers. The move type is not set here, so the units keep the one they have.
    if (unit->m_pSquad && !unit->m_pSquad->m_Members.empty()) {
        UnitsSend(unit->m_pSquad->m_Members, target, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    } else {
        // Sent, as UnitsSend marks a leader, so that the unit sets off once
        // its path comes.
        unit->m_bSent = true;
        RequestPath(target, unit);
    }
}

void BLAI::UnitsSend(const std::vector<BLUnit*>& units, const D3DXVECTOR3& target,
                     const D3DXVECTOR3& facing, bool show) {
    if (units.empty())
        return;
    // The first unit speaks for the group: its player, move type and position decide the speed
    // rule, the markers, the kind of points and the default direction.
    BLUnit* first = units.front();
    // A speed of 0 asks EqualizeSpeeds to find the slowest unit's speed and give it to the others.
    if (first->m_pPlayer && first->m_pPlayer->m_bUnitsMoveTogether)
        EqualizeSpeeds(units, 0.0f);
    // The player sees where the order goes: a ring at each destination (red
    // for an attack move), or one at the cursor when those are switched off.
    // Attacks, captures and boarding have their target to show instead.
    const bool decals = g_GameSettings.g_UnitsSendDecalEnable != 0;
    const D3DXVECTOR3 markerColour = first->m_iMoveType == 1 ? D3DXVECTOR3(255.0f, 0.0f, 0.0f)
                                     : decals                ? D3DXVECTOR3(0.0f, 255.0f, 0.0f)
                                                             : D3DXVECTOR3(0.0f, 0.0f, 255.0f);
    const bool markers =
        show && first->m_iMoveType != 2 && first->m_iMoveType != 4 && first->m_iMoveType != 5;
    if (markers && !decals)
        BLMatchEvents::CursorRing(markerColour);
    const bool markDestinations = markers && decals && g_pBLGameProcess &&
                                  g_pBLGameProcess->m_pLocalPlayer &&
                                  first->m_iPlayer == g_pBLGameProcess->m_pLocalPlayer->m_iNumber;
    std::vector<int> markedSquads;
    bool finalFacing = false;
    // Without a facing drag the formation looks along the way from the first unit to the target. A
    // long enough drag replaces that direction and also makes the units turn on arrival.
    D3DXVECTOR3 direction = target - first->GetPosition();
    if (g_GameSettings.g_UnitsDirectionEnable &&
        !BL_Util::IsWithinRadiusXZ(facing, D3DXVECTOR3(0.0f, 0.0f, 0.0f), FacingDragMin)) {
        finalFacing = true;
        direction = facing;
    }

    // The sort works on a copy, since the caller may have passed a squad's own member list, whose
    // order must stay. Old echelons are left before new ones are made, because a unit holds just
    // one echelon id.
    std::vector<BLUnit*> sorted = units;
    std::stable_sort(sorted.begin(), sorted.end(), CompareUnitsByDistance{target});
    for (BLUnit* unit : sorted)
        LeaveEchelon(unit);
    std::vector<BLUnit*> leaders;
    for (BLUnit* unit : sorted) {
        unit->m_PendingDestinations.clear();
        // The pause has to be cleared here, as the start delay is added to it further down.
        unit->m_fAttackPause = 0.0f;
        unit->m_pApproachTarget = nullptr; // a new order approaches anew
        if (unit->IsSquadLeader())
            leaders.push_back(unit);
    }

    std::vector<D3DXVECTOR3> points;
    // For move types 4 and 5 every leader gets the target itself, not a place in a formation
    // around it.
    if (first->m_iMoveType == 4 || first->m_iMoveType == 5) {
        points.assign(leaders.size(), target);
    } else {
        GenerateFormationPoints(target, direction, leaders, &points, false, false);
        // CreateEchelons takes one point from the list for each leader, so the list is filled up
        // to the number of leaders before it is handed over.
        if (!points.empty() && points.size() < leaders.size()) {
            BL_Util::GetPathLog().Error(
                "BLAI::UnitsSend - points size (%u) is not equal to units size (%u); to avoid "
                "fault last point is duplicated",
                static_cast<unsigned>(points.size()), static_cast<unsigned>(leaders.size()));
            while (points.size() < leaders.size())
                points.push_back(points.back());
        }
    }

    std::list<Echelon> echelons;
    // The units are passed by value and the points by reference: the call removes the points it
    // gives out, while the sorted list here stays whole.
    CreateEchelons(sorted, points, echelons);

    for (Echelon& echelon : echelons) {
        // The delay is summed per echelon, so separate echelons do not wait for one another.
        // Infantry gets no delay and adds none.
        float total = 0.0f;
        for (Echelon::Member& member : echelon.Members) {
            BLUnit* unit = member.Unit;
            float delay = 0.0f;
            if (unit->m_iUnitKind != BLUnitKind::Infantry) {
                delay = total;
                total += VehicleStartGap;
                const D3DXVECTOR3 away = Normalised(unit->GetPosition() - member.Destination);
                if (Dot(away, Normalised(unit->m_vMoveDirection)) < 0.0f)
                    total += VehicleTurnGap;
            }
            if (!unit->IsSquadLeader())
                continue;
            unit->SetCurrentEnemy(nullptr);
            if (unit->IsNetworkControllable() && unit->m_pSquad)
                unit->SetActionMode(-1);
            else
                unit->m_iActionMode = -1;
            unit->m_bPathStepFirst = false;
            unit->m_bPathStepSecond = false;
            if (finalFacing) {
                // This stores a point to look at, lying beyond the destination along the drag, and
                // not a bare direction.
                unit->m_vFacing = member.Destination + direction;
                unit->m_bFaceAfterArrival = true;
            }
            unit->m_fAttackPause += delay;
            unit->m_bSent = true;
            // Nothing but the ring follows in this loop, so skipping here leaves the unit's order
            // complete.
            if (!markDestinations)
                continue;
            // A squad number shows one ring, at its first member's point.
            if (g_GameSettings.g_UseSquads && unit->m_iSquad >= 0) {
                if (std::find(markedSquads.begin(), markedSquads.end(), unit->m_iSquad) !=
                    markedSquads.end())
                    continue;
                markedSquads.push_back(unit->m_iSquad);
            }
            BLGotoPoint::Show(markerColour, member.Destination);
        }
    }

    // One search is queued per echelon, for its first member, which is also its Leader. The
    // destination is set on the model before the request goes out.
    for (auto it = echelons.begin(); it != echelons.end();) {
        Echelon::Member& head = it->Members.front();
        if (head.Unit->m_pModel)
            head.Unit->m_pModel->SetMoveTarget(head.Destination);
        RequestPath(head.Destination, head.Unit);
        // The other members wait for the head's path as for a path of their
        // own: standing in their move, not taking their destination as
        // reached before they set off.
        for (auto member = std::next(it->Members.begin()); member != it->Members.end(); ++member)
            member->Unit->SetPathRequested(true);
        // A lone unit has nobody to share its path with, so its echelon is dissolved and the id
        // taken back; it then moves by its own request.
        if (it->Members.size() == 1) {
            head.Unit->m_iEchelon = -1;
            it = echelons.erase(it);
        } else {
            ++it;
        }
    }
    // The new echelons join the shared list, where StartEchelonOfLeader and
    // RunUnitInEchelonIfPossible look them up by id. Splicing moves the list nodes without copying
    // them.
    m_Echelons.splice(m_Echelons.end(), echelons);
}

// ---- Echelons ----

void BLAI::CreateEchelons(std::vector<BLUnit*> units, std::vector<D3DXVECTOR3>& points,
                          std::list<Echelon>& out) {
    // Works in three passes: leaders are grouped into echelons, each echelon's members take their
    // points, then the squads' other members are placed. Only leaders are removed from the unit
    // list, so what is left after the first pass is the members who do not lead.
    const float reach = CellWidth() * EchelonReach;
    auto leads = [](const BLUnit* u) { return u->IsSquadLeader(); };
    std::list<Echelon> made;
    while (std::any_of(units.begin(), units.end(), leads)) {
        Echelon echelon;
        echelon.Id = s_iNextEchelonId++;
        auto seed = std::find_if(units.begin(), units.end(), leads);
        BLUnit* leader = *seed;
        units.erase(seed);
        // The unit's own position only fills the place until the second pass writes the real
        // destination.
        echelon.Members.push_back({leader, leader->GetPosition()});
        echelon.Leader = leader;
        leader->m_iEchelon = echelon.Id;
        // Growth goes member by member, so an echelon can be longer than the reach. With a reach
        // of 9 cells and A, B and C standing 8 apart in a line, C is 16 from A but joins through
        // B. After a join the scan starts afresh, since the erase ends the iterator's life and the
        // new member may bring others within reach.
        for (bool grew = true; grew;) {
            grew = false;
            for (auto it = units.begin(); it != units.end(); ++it) {
                BLUnit* u = *it;
                if (!u->IsSquadLeader())
                    continue;
                const bool joins = std::any_of(
                    echelon.Members.begin(), echelon.Members.end(), [&](const Echelon::Member& m) {
                        BLUnit* other = m.Unit;
                        if (other->m_iUnitKind != u->m_iUnitKind ||
                            Length3(other->GetPosition() - u->GetPosition()) >= reach)
                            return false;
                        // Without a path finder being near is enough; with one, the straight line
                        // between the two units must be passable for their kind, so a wall between
                        // them keeps them apart.
                        if (!m_pPathFinder)
                            return true;
                        std::vector<PathCell> cells;
                        const D3DXVECTOR3 a = other->GetPosition(), b = u->GetPosition();
                        SegmentCells({a.x, a.z}, {b.x, b.z}, cells);
                        return m_pPathFinder->IsPathPassable(cells, u->m_iUnitKind, false);
                    });
                if (joins) {
                    echelon.Members.push_back({u, u->GetPosition()});
                    u->m_iEchelon = echelon.Id;
                    units.erase(it);
                    grew = true;
                    break;
                }
            }
        }
        made.push_back(std::move(echelon));
    }
    std::vector<BLSquad*> recorded; // squads given a point here
    for (Echelon& echelon : made) {
        const D3DXVECTOR3 p0 = echelon.Members.front().Unit->GetPosition();
        // Reached when the point list has run dry. The first member's own position is used, as
        // points.front() is read just below.
        if (points.empty()) {
            BL_Util::GetPathLog().Error("BLAI::CreateEchelons - points list empty by unknown "
                                        "reason ... to avoid fault  the start dot will be used");
            points.push_back(p0);
        }
        // The remaining points are sorted anew for each echelon, seen from its first member. The
        // order matters twice: the front point gives the direction, and
        // PopMostParralelAndFarthestPoint settles near ties by position in the list.
        std::stable_sort(points.begin(), points.end(), ComparePointsByDistance{p0});
        D3DXVECTOR3 direction = points.front() - p0;
        direction.y = 0.0f;
        // If the first point is where the unit already stands there is no direction to take, so
        // the X axis is used in place of a zero vector, which would make all scores 0.
        direction = Length3(direction) > 0.0f ? Normalised(direction) : D3DXVECTOR3(1, 0, 0);
        for (Echelon::Member& member : echelon.Members) {
            member.Destination =
                PopMostParralelAndFarthestPoint(points, direction, member.Unit->GetPosition());
            if (member.Unit->m_pModel)
                member.Unit->m_pModel->SetMoveTarget(member.Destination);
            if (member.Unit->m_pSquad) {
                // The squad's path is cut down to this one point, which the last pass reads back
                // as the centre for the other members. Recording the squad marks that its path is
                // not empty.
                member.Unit->m_pSquad->m_Path.assign(1, member.Destination);
                recorded.push_back(member.Unit->m_pSquad);
            }
        }
    }
    // Squad members that do not lead stand around their squad's point, each
    // on its own spot: the squad lays them out once.
    std::vector<BLSquad*> laidOut;
    // Only members who do not lead are left in the list. A squad whose leader was not part of the
    // order is not in recorded and is passed over, because it got no point here.
    for (BLUnit* unit : units) {
        BLSquad* squad = unit->m_pSquad;
        if (!squad || std::find(recorded.begin(), recorded.end(), squad) == recorded.end() ||
            std::find(laidOut.begin(), laidOut.end(), squad) != laidOut.end())
            continue;
        laidOut.push_back(squad);
        // Points the members were bound for before this order are gone.
        squad->ResetMemberTargets();
        squad->PlaceMembersAround(squad->m_Path.front());
    }
    out.splice(out.end(), made);
}

// Scores each point by the cosine between the way to it and the given direction, then removes and
// returns the last one in the list whose score is close to the best. With an empty list the unit's
// own position is returned, so it has no way to go.
D3DXVECTOR3 BLAI::PopMostParralelAndFarthestPoint(std::vector<D3DXVECTOR3>& points,
                                                  const D3DXVECTOR3& direction,
                                                  const D3DXVECTOR3& from) {
    if (points.empty()) {
        BL_Util::GetPathLog().Error("BLAI::PopMostParralelAndFarthestPoint points array is "
                                    "empty. to avoid full fault from_pt is returned !");
        return from;
    }
    std::vector<float> scores;
    float best = -1.0f;
    for (const D3DXVECTOR3& point : points) {
        // The absolute value makes a point straight behind count as much as one straight ahead. A
        // point at the unit's own position normalises to zero and scores 0.
        const float s = std::fabs(Dot(Normalised(point - from), direction));
        scores.push_back(s);
        best = std::max(best, s);
    }
    std::size_t chosen = 0;
    // The loop goes on after a hit, so the last near tie wins. With scores of 0.99, 0.5 and 0.98
    // the best is 0.99 and the third point is taken, being within 0.02 of it.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::fabs(scores[i] - best) < 0.02f)
            chosen = i;
    // Copied before the erase, which shifts the later points down. The rest keep their order for
    // the next member's choice.
    const D3DXVECTOR3 point = points[chosen];
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(chosen));
    return point;
}

void BLAI::LeaveEchelon(BLUnit* unit) {
    if (!unit || unit->m_iEchelon == -1)
        return;
    auto echelon = std::find_if(m_Echelons.begin(), m_Echelons.end(),
                                [&](const Echelon& e) { return e.Id == unit->m_iEchelon; });
    // A unit never keeps the id of an echelon that is gone.
    unit->m_iEchelon = -1;
    if (echelon == m_Echelons.end())
        return;
    auto& members = echelon->Members;
    std::erase_if(members, [&](const Echelon::Member& m) { return m.Unit == unit; });
    // An echelon is dropped with its last member. If the leader goes before the start, the next
    // member takes over the lead; once started there is no leader to replace, since the path is
    // already stored in the echelon.
    if (members.empty())
        m_Echelons.erase(echelon);
    else if (!echelon->Started && echelon->Leader == unit)
        echelon->Leader = members.front().Unit;
}

// Turns the leader's answered path into the echelon's shared one. It refuses while the leader
// still waits: when the request flag is set, or when the path is empty and a request is still
// queued. True is returned just once per echelon, as Started stays set.
bool BLAI::StartEchelonOfLeader(BLUnit* unit) {
    if (!unit || unit->m_iEchelon == -1 || unit->m_bPathRequested ||
        (unit->m_Path.empty() && HasPathRequestOf(unit)))
        return false;
    auto echelon = std::find_if(m_Echelons.begin(), m_Echelons.end(),
                                [&](const Echelon& e) { return e.Id == unit->m_iEchelon; });
    if (echelon == m_Echelons.end() || echelon->Started || echelon->Leader != unit)
        return false;
    // The leader's position goes in front, so the shared path also covers the stretch before its
    // first waypoint. An empty leader path gives one point, which is too short for the others to
    // follow.
    echelon->Path.assign(1, unit->GetPosition());
    echelon->Path.insert(echelon->Path.end(), unit->m_Path.begin(), unit->m_Path.end());
    // Started and the cleared Leader come before LeaveEchelon, which would otherwise pass the lead
    // on to the next member.
    echelon->Started = true;
    echelon->Leader = nullptr;
    LeaveEchelon(unit);
    return true;
}

// True means the echelon has dealt with the unit, even if that only means it goes on waiting.
// False means the unit belongs to no usable echelon and the caller must move it some other way.
bool BLAI::RunUnitInEchelonIfPossible(BLUnit* unit) {
    if (!unit || unit->m_iEchelon == -1)
        return false;
    auto echelon = std::find_if(m_Echelons.begin(), m_Echelons.end(),
                                [&](const Echelon& e) { return e.Id == unit->m_iEchelon; });
    if (echelon == m_Echelons.end()) {
        unit->m_iEchelon = -1;
        return false;
    }
    // The result of the start is not passed on: a follower whose leader has no path yet is told to
    // wait as well.
    if (!echelon->Started) {
        StartEchelonOfLeader(unit);
        return true;
    }
    auto member = std::find_if(echelon->Members.begin(), echelon->Members.end(),
                               [&](const Echelon::Member& m) { return m.Unit == unit; });
    if (member == echelon->Members.end()) {
        const char* text = "BLAI::RunUnitInEchelonIfPossible. This must not be happened";
        BL_Util::GetMainLog().Error("%s", text);
        Zelkor::ZK.FatalError(text, "Error");
        return false;
    }
    const D3DXVECTOR3 destination = member->Destination;
    unit->m_Path.clear();
    std::vector<D3DXVECTOR3> route;
    // More than two points means the leader's start plus at least two waypoints. A leader who
    // could go straight leaves two, and then each follower asks for a path of its own, as it does
    // when no route along the points is found.
    if (echelon->Path.size() > 2 &&
        BuildRouteAlongPoints(unit, route, echelon->Path, unit->GetPosition(), destination)) {
        unit->m_Path = route;
        unit->m_bPathStepFirst = true;
        unit->m_bPathStepSecond = true;
        // Takes back the waiting mark UnitsSend set on the followers, since the path is here
        // without a request of their own being answered.
        unit->SetPathRequested(false);
        unit->m_bHold = false;
        if (unit->m_pModel && !unit->m_Path.empty())
            unit->m_pModel->SetMoveTarget(unit->m_Path.front());
        if (unit->m_pSquad && unit->IsSquadLeader())
            ShareSquadPath(unit);
    } else {
        // The model's target is set first, as RequestPathToDestination is given no point.
        if (unit->m_pModel)
            unit->m_pModel->SetMoveTarget(destination);
        unit->RequestPathToDestination();
    }
    // A follower leaves as soon as it has its route or its request, so a started echelon empties
    // step by step and disappears with its last member.
    LeaveEchelon(unit);
    return true;
}

// ---- Formation points ----

bool BLAI::IsFormationPointFree(const BLUnit* unit, const D3DXVECTOR3& point) const {
    // The cast to int below cuts towards zero, so a z of -0.4 would land in row 0 and pass as on
    // the map. The same test for x is made by the callers.
    if (point.z < 0.0f)
        return false;
    const PathCell cell{static_cast<int>(point.x / CellWidth()),
                        static_cast<int>(point.z / CellDepth())};
    const BLPathFinder* finder = m_pPathFinder.get();
    // Units without a flying height need a cell the path finder accepts for their kind; with no
    // path finder, each such point counts as free.
    if (unit->m_fFlyingHeightConst == 0.0f)
        return finder ? finder->IsCellOkForUnit(cell, unit->m_iUnitKind, true) : true;
    // Flying units only need their footprint to stay on the grid, whose width is used for both
    // axes. With a radius of 2 and a side of 100, cells 2 to 97 are free. Without a path finder
    // the side is 0 and no point passes.
    const int r = std::max(unit->GetFootprintRadius(), 0);
    const int side = finder ? finder->m_iWidth : 0;
    return cell.Column - r >= 0 && cell.Row - r >= 0 && cell.Column + r < side &&
           cell.Row + r < side;
}

void BLAI::GenerateFormationPoints(const D3DXVECTOR3& centre, const D3DXVECTOR3& direction,
                                   const std::vector<BLUnit*>& units,
                                   std::vector<D3DXVECTOR3>* points, bool assignDirectly,
                                   bool expand) {
    if (units.empty())
        return;
    // The four steps are the direction turned a quarter at a time: for a direction of (0, 0, 1)
    // they go along +x, -z, -x and +z. A zero direction makes them all zero, and then only the
    // random offset moves the point.
    const D3DXVECTOR3 d = NormalisedXZ(direction);
    const float steps[4][2] = {{d.z, -d.x}, {-d.x, -d.z}, {-d.z, d.x}, {d.x, d.z}};
    // The two outputs exclude each other: points go either straight into the models' move targets
    // or into the list, and with neither asked for they are lost.
    auto place = [&](BLUnit* unit, const D3DXVECTOR3& at) {
        if (assignDirectly) {
            if (unit->m_pModel)
                unit->m_pModel->SetMoveTarget(at);
        } else if (points) {
            points->push_back(at);
        }
    };
    BLUnit* head = units.front();
    // For move types 4 and 5 an expanded layout puts all units on the centre, provided the first
    // unit could stand there. If not, the spiral looks for places as usual.
    if (expand && (head->m_iMoveType == 4 || head->m_iMoveType == 5) && centre.x >= 0.0f &&
        IsFormationPointFree(head, centre)) {
        for (BLUnit* unit : units)
            place(unit, centre);
        return;
    }
    // The spiral gives up once it has left the grid on every side: an
    // enclosed unit (or a full grid) would keep it turning for ever.
    const float cellDiagonal =
        m_fCellDiagonal > 0.0f ? m_fCellDiagonal
                               : std::sqrt(CellWidth() * CellWidth() + CellDepth() * CellDepth());
    const float extent = static_cast<float>(m_pPathFinder ? m_pPathFinder->m_iWidth : 0) *
                         std::max(CellWidth(), CellDepth());
    // The centre's distance from the origin is added because the spiral may start well away from
    // the grid, and ten diagonals give some room on top.
    const float limit = extent + Length3(centre) + cellDiagonal * 10.0f;

    std::vector<const BLSquad*> laidOut;
    D3DXVECTOR3 h = centre;
    int legLength = 1, taken = 0, step = 0, legs = 0;
    std::size_t current = 0;
    float s = Spacing(units[current], expand) * cellDiagonal;
    while (current < units.size()) {
        BLUnit* unit = units[current];
        // If the point is not free the same unit is tried at the next one, so units keep their
        // order along the spiral.
        if (h.x >= 0.0f && IsFormationPointFree(unit, h)) {
            if (!expand || !unit->m_pSquad) {
                place(unit, D3DXVECTOR3(h.x, TerrainHeight(h.x, h.z), h.z));
            } else {
                // The whole squad is laid out around this point by one nested call. That call has
                // expand off, so it goes no deeper, and it yields a point per member, which makes
                // the result longer than the unit list.
                std::vector<D3DXVECTOR3> own;
                GenerateFormationPoints(h, direction, unit->m_pSquad->m_Members, &own,
                                        assignDirectly, false);
                if (!assignDirectly && points)
                    points->insert(points->end(), own.begin(), own.end());
                laidOut.push_back(unit->m_pSquad);
            }
            // Moves on to the next unit that still needs a place. In an expanded layout this
            // passes over units whose squad has just been laid out as a whole; otherwise it is a
            // plain step forward.
            for (++current; current < units.size(); ++current)
                if (!expand || !units[current]->m_pSquad ||
                    std::find(laidOut.begin(), laidOut.end(), units[current]->m_pSquad) ==
                        laidOut.end())
                    break;
            if (current >= units.size())
                break;
            // The gap follows the unit to be placed next, so a big unit after small ones widens
            // the spiral from here on.
            s = Spacing(units[current], expand) * cellDiagonal;
        }
        h.x += steps[step][0] * s;
        h.z += steps[step][1] * s;
        // The offset is added to the running point and so carries over to the later ones, shifting
        // the rest of the spiral and not just one place in it.
        if (!m_bNoFormationOffsets)
            h += BL_Util::GetRandomOffsetXZ(expand ? 150.0f : 50.0f);
        // A leg grows after every second turn, giving lengths of 1, 1, 2, 2, 3, 3 and so on, which
        // is what makes the square spiral.
        if (++taken >= legLength) {
            taken = 0;
            step = (step + 1) % 4;
            if (++legs % 2 == 0)
                ++legLength;
        }
        // With a limit of 1600 and a gap of 30 the search ends at a leg of 107 steps, as 107 * 30
        // = 3210 is over 3200. The units left then get the centre, free or not, which also ends
        // the outer loop.
        if (static_cast<float>(legLength) * s > 2.0f * limit) {
            BL_Util::GetPathLog().Warning(
                "BLAI::GenerateFormationPoints no free place for %u units; the centre is used",
                static_cast<unsigned>(units.size() - current));
            for (; current < units.size(); ++current)
                place(units[current],
                      D3DXVECTOR3(centre.x, TerrainHeight(centre.x, centre.z), centre.z));
        }
    }
}

// Puts the units at their places at once, with no path request. The models' move targets carry the
// points from the layout to the loop below, which corrects each to a walkable one and sets it as
// the position.
void BLAI::SendUnitListToPoint(const std::vector<BLUnit*>& units, const D3DXVECTOR3& point) {
    // A copy, because KeepSquadLeadersOnly erases from the list it is given and the loop below
    // needs the full one. The expanded layout still reaches the members through their squads.
    std::vector<BLUnit*> leaders = units;
    KeepSquadLeadersOnly(leaders);
    MarkUnitsOnGrid(nullptr);
    GenerateFormationPoints(point, D3DXVECTOR3(1.0f, 0.0f, 0.0f), leaders, nullptr, true, true);
    for (BLUnit* unit : units) {
        if (!unit->m_pModel)
            continue;
        const D3DXVECTOR3 p = GetWalkablePointWithColl(unit, unit->m_pModel->GetMoveTarget());
        unit->m_pModel->SetMoveTarget(p);
        unit->SetPosition(p);
    }
}

void BLAI::SendGrenadeThrowers(const std::vector<BLUnit*>& units, const D3DXVECTOR3& target) {
    std::vector<BLUnit*> throwers;
    // Only infantry of this type whose cooldown has run out takes part; the others keep their
    // present orders.
    for (BLUnit* unit : units)
        if (unit->IsType(BLUnitTypeId::RussianInfantry) && unit->m_fGrenadeCooldown <= 0.0f) {
            unit->m_vGrenadeTarget = target;
            throwers.push_back(unit);
        }
    SendUnits(6, throwers, target, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    // The ring is drawn here, at the target, whether or not anyone could throw, while SendUnits is
    // told to show no markers of its own.
    BLGotoPoint::Show(D3DXVECTOR3(255.0f, 50.0f, 50.0f), target);
}

void BLAI::KeepSquadLeadersOnly(std::vector<BLUnit*>& units) {
    std::erase_if(units, [](const BLUnit* u) { return !u->IsSquadLeader(); });
}

int BLAI::CountSquadLeaders(const std::vector<BLUnit*>& units) {
    return static_cast<int>(std::count_if(units.begin(), units.end(),
                                          [](const BLUnit* u) { return u->IsSquadLeader(); }));
}

// A speed of 0 means the slowest model's speed: with 30, 50 and 20 all become 20. Units without a
// model are passed over. The new speed overwrites m_fVelocity, and the old values are not kept
// here.
void BLAI::EqualizeSpeeds(const std::vector<BLUnit*>& units, float speed) {
    if (units.empty())
        return;
    if (speed == 0.0f) {
        speed = 100000.0f;
        for (const BLUnit* unit : units)
            if (unit->m_pModel)
                speed = std::min(speed, unit->m_pModel->m_fVelocity);
    }
    // Still 0 when some model has no speed; the others then keep theirs and are not brought to a
    // halt.
    if (speed == 0.0f)
        return;
    for (BLUnit* unit : units)
        if (unit->m_pModel)
            unit->m_pModel->m_fVelocity = speed;
}
