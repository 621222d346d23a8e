/*
 * Moves the units of a group by a scripted order: once into an area, around a patrol, along a
 * route, or wandering at random. Load fills an action from its element and hands over to
 * SetActive, which prepares the units; Update then calls Evaluate each tick, and that picks the
 * step for the action's type. Progress is kept on the units themselves, as a point index, a
 * direction and an arrival flag, while the action holds the shared points, corners and order
 * delay. Units keep a pointer to the action's point list, so the action must stay in place while
 * they use it. WriteState and LoadState carry what the plain element leaves out of a running game.
 */
#include "Simulation/Core/BL_Action.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// The save checks decide by these numbers which fields a type uses, so a type renumbered on one
// side alone must not compile.
static_assert(BLSaveChecks::ActionGoToArea == BLAction::GoToArea &&
              BLSaveChecks::ActionPatrol == BLAction::Patrol &&
              BLSaveChecks::ActionWanderInArea == BLAction::WanderInArea &&
              BLSaveChecks::ActionFollowPoints == BLAction::FollowPoints);

// The position in this list is the combat side number, for both reading and writing.
const char* const SideNames[] = {"demons", "humans", "neutrals"};

// An unknown or empty name falls back to side 0, "demons". The comparison is case-sensitive.
int SideFromName(const std::string& name) {
    for (int side = 0; side < 3; ++side)
        if (name == SideNames[side])
            return side;
    return 0;
}

float Height(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// Without a logic core or path finder no point counts as passable, so the wander steps give no
// orders instead of sending units blindly.
bool Passable(const D3DXVECTOR3& point) {
    return g_pBLAI && g_pBLAI->m_pPathFinder && g_pBLAI->m_pPathFinder->IsPointPassable(point, 0);
}

float RandomBetween(float low, float high) {
    return Zelkor::ZK.Math.GetRandomMinMax(low, high);
}

// The action's attack flag is the order's move type (1 fights what it meets
// on the way, 0 walks past), for the unit and the squad that goes with it.
void MarkAttackMove(BLUnit* unit, bool attack) {
    const int moveType = attack ? 1 : 0;
    unit->m_bActionAttackMove = attack;
    unit->m_iMoveType = moveType;
    if (BLSquad* squad = unit->GetSquad())
        for (BLUnit* member : squad->m_Members)
            member->m_iMoveType = moveType;
}

} // namespace

// ---- The Action element ----

TXMLNode* BLAction::Write(TXMLNode* parent) const {
    // The element describes the action as a level stores it. Active is written as false whatever
    // the current state, because the running state belongs to WriteState.
    TXMLNode* node = parent->AddChild("Action");
    node->SetAttribute("Name", m_sName);
    node->AddChildBool("Active", false);
    // An empty name stands for "no group", and Load reads it back that way without reporting an
    // error.
    node->AddChild("Group")->SetAttribute("Name", m_bHasGroup && m_pGroup ? m_pGroup->m_sName : "");
    node->AddChildBool("UseAttack", m_bUseAttack);
    node->AddChildInt("ActionType", m_iType);
    switch (m_iType) {
    case GoToArea:
    case WanderInArea:
        node->AddChildVector3("Corner1", m_vCorner1);
        node->AddChildVector3("Corner2", m_vCorner2);
        break;
    case Patrol:
    case FollowPoints: {
        TXMLNode* points = node->AddChild("Points");
        for (const D3DXVECTOR3& point : m_Points)
            points->AddChildVector3("Point", point);
        if (m_iType == FollowPoints)
            node->AddChildBool("Cycled", m_bCycled);
        break;
    }
    case Wander:
        // The side is checked before it indexes the names; a value outside 0 to 2 is written as
        // side 0.
        node->AddChild("side")->SetAttribute(
            "CombatSide", SideNames[m_iCombatSide >= 0 && m_iCombatSide < 3 ? m_iCombatSide : 0]);
        node->AddChildBool("KillAll", m_bKillAll);
        break;
    default:
        break;
    }
    return node;
}

void BLAction::WriteState(TXMLNode* state) const {
    state->AddChildBool("Active", m_bActive);
    // Only a group bound through saved state is repeated here. An ordinary group is already named
    // in the Action element.
    if (m_bStateBoundGroup && m_pGroup) {
        state->AddChildBool("LangOrImp", true);
        state->AddChild("Group")->SetAttribute("Name", m_pGroup->m_sName);
    }
    state->AddChildBool("SelTest", m_bSelTest);
}

void BLAction::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    // The group fields are cleared first, so loading into a used action can't leave it tied to its
    // former group.
    m_bHasGroup = false;
    m_pGroup = nullptr;
    m_bStateBoundGroup = false;
    // A missing name reads as "NoName" and is looked up like any other, so it is reported unless
    // such a group exists. Only an explicitly empty name means that no group is wanted.
    const std::string groupName = node->GetChildAttribute("Group", "Name", "NoName");
    if (!groupName.empty()) {
        m_bHasGroup = true;
        m_pGroup = BLMissionLoad::FindGroup(groupName);
        if (!m_pGroup) {
            m_bHasGroup = false; // after the report the action keeps no group
            BLMissionLoad::Fail("Action <" + m_sName + "> load failed! Group <" + groupName +
                                    "> not found!",
                                "Error");
        }
    }
    m_bUseAttack = node->GetChildBool("UseAttack", false);
    m_iType = node->GetChildInt("ActionType", 0);
    m_Points.clear();
    const std::string element = "Action <" + m_sName + ">";
    if (BLSaveChecks::ActionUsesArea(m_iType)) {
        m_vCorner1 = node->GetChildVector3("Corner1", 0.0f, 0.0f, 0.0f);
        m_vCorner2 = node->GetChildVector3("Corner2", 0.0f, 0.0f, 0.0f);
        for (const D3DXVECTOR3* corner : {&m_vCorner1, &m_vCorner2})
            if (!BLSaveChecks::Finite(*corner)) {
                BLMissionLoad::Fail(element + " load failed! <Corner> is not a finite point!",
                                    "Error");
                // One bad corner clears both, since half an area has no meaning. The area then
                // shrinks to the single point at the origin.
                m_vCorner1 = m_vCorner2 = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                break;
            }
    } else if (BLSaveChecks::ActionUsesPoints(m_iType)) {
        for (TXMLNode* child : TXMLGetChildren(node->FindChild("Points"))) {
            const std::string name = child->GetName();
            if (name != "Point") {
                BL_Util::GetMainLog().Warning(
                    "Alien tag %s found in Points segment, while loading BLAction. Ignoring",
                    name.c_str());
                continue;
            }
            const D3DXVECTOR3 point = child->GetVector3(0.0f, 0.0f, 0.0f);
            // A bad point is reported and left out, and the rest of the route stays usable with
            // its order unchanged.
            if (!BLSaveChecks::Finite(point)) {
                BLMissionLoad::Fail(element + " load failed! <Point> is not a finite point!",
                                    "Error");
                continue;
            }
            m_Points.push_back(point);
        }
        if (m_iType == FollowPoints)
            m_bCycled = node->GetChildBool("Cycled", false);
    } else if (m_iType == Wander) {
        m_iCombatSide = SideFromName(node->GetChildAttribute("side", "CombatSide", ""));
        m_bKillAll = node->GetChildBool("KillAll", false);
    }
    // This has to be the last step: switching on may send the units at once, and that reads the
    // group, type, corners and points loaded above.
    SetActive(node->GetChildBool("Active", false), true);
}

// Loads the plain element first, then lays the saved state over it. Without a State element the
// result is the same as a plain Load.
void BLAction::LoadState(TXMLNode* node) {
    Load(node);
    TXMLNode* state = node ? node->FindChild("State") : nullptr;
    if (!state)
        return;
    const bool active = state->GetChildBool("Active", false);
    // If the saved group can't be found, the group from the plain element stays in place.
    if (state->GetChildBool("LangOrImp", false))
        if (BLGroup* group =
                BLMissionLoad::FindGroup(state->GetChildAttribute("Group", "Name", ""))) {
            m_pGroup = group;
            m_bStateBoundGroup = true;
        }
    // An active action with no units to resume stays as Load left it.
    if (active && !m_pGroup)
        return;
    if (active)
        // Each unit takes up its route where the saved game left it.
        for (BLUnit* unit : m_pGroup->m_Units) {
            unit->m_pActionPoints = &m_Points;
            const int last = static_cast<int>(m_Points.size()) - 1;
            // Keeps the index inside the list: with three points a saved number of 5 becomes 2,
            // and with no points the result is 0.
            unit->m_iActionPoint = std::clamp(unit->m_iIterPointNumber, 0, std::max(last, 0));
        }
    // The flag is set directly because SetActive would rewind the routes and send the units off
    // from their first point again.
    m_bActive = active;
    m_bSelTest = state->GetChildBool("SelTest", false);
}

// ---- Switching on and off ----

void BLAction::SetActive(bool active, bool selTest) {
    m_bActive = active;
    m_bSelTest = selTest;
    if (!active)
        return;
    switch (m_iType) {
    case GoToArea:
        Evaluate(); // the group goes in the same call
        break;
    case Patrol:
        if (m_pGroup)
            for (BLUnit* unit : m_pGroup->m_Units) {
                unit->m_pActionPoints = &m_Points;
                unit->m_iActionPoint = 0;
                // Marked as arrived, each unit is ready for the patrol step to give it a point on
                // the next tick.
                unit->m_bActionArrived = true;
            }
        break;
    case Wander:
        m_fLastOrderTime = BLMissionLoad::GameTime();
        // A random first wait of 0 to 10 keeps several wandering groups from all moving at the
        // same moment.
        m_fOrderDelay = RandomBetween(0.0f, 10.0f);
        if (m_pGroup)
            m_pGroup->SetRelationMode(m_bStateBoundGroup ? false : selTest);
        break;
    case FollowPoints:
        if (!m_pGroup)
            break;
        for (BLUnit* unit : m_pGroup->m_Units) {
            unit->m_pActionPoints = &m_Points;
            unit->m_iActionPoint = 0;
            unit->m_iIterPointNumber = 0;
            // Units still outside the game are brought in here. The group's mode follows the first
            // such unit, and once it is no longer Outside the later ones leave it alone.
            if (unit->GetOwnership() == BLOwnership::Outside) {
                unit->UpdateOwnership(selTest);
                if (m_pGroup->m_iMode == BLOwnership::Outside)
                    m_pGroup->SetMode(unit->GetOwnership());
            }
            if (!m_Points.empty() && g_pBLAI) {
                MarkAttackMove(unit, m_bUseAttack);
                g_pBLAI->SendUnitToPoint(unit, m_Points.front());
            }
        }
        break;
    default:
        break;
    }
}

// The action does not own its group, so this has to be called before the group is destroyed. An
// action that loses its group may stay active, but Evaluate then does nothing.
void BLAction::ForgetGroup(const BLGroup* group) {
    if (group && m_pGroup == group) {
        m_pGroup = nullptr;
        m_bHasGroup = false;
        m_bStateBoundGroup = false;
    }
}

// ---- The per-tick step ----

bool BLAction::Update(float /*frameTime*/) {
    Evaluate();
    return true;
}

// The corners are not a minimum and a maximum: Corner1 holds the low x and the high z, Corner2 the
// high x and the low z. With corners at x 0, z 100 and x 50, z 20, the point x 10, z 50 is inside.
// Edges count as inside, and height is ignored.
bool BLAction::InArea(const D3DXVECTOR3& point) const {
    return point.x >= m_vCorner1.x && point.x <= m_vCorner2.x && point.z >= m_vCorner2.z &&
           point.z <= m_vCorner1.z;
}

// Through the squad, in formation, when the unit has one; else a path of its
// own. A lone unit is marked sent, as a single order marks it: a path alone
// leaves a standing unit standing (a patrolling tank never set off).
void BLAction::SendUnit(BLUnit* unit, const D3DXVECTOR3& point) {
    if (!g_pBLAI)
        return;
    if (BLSquad* squad = unit->GetSquad()) {
        g_pBLAI->UnitsSend(squad->m_Members, point, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    } else {
        unit->m_bSent = true;
        g_pBLAI->RequestPath(point, unit);
    }
}

// Runs one step for the action's type. The group checks come first, so the step methods below can
// rely on a group with at least one unit.
void BLAction::Evaluate() {
    if (!m_bActive)
        return;
    if (!m_pGroup) {
        // Nothing to move; an action without a group does nothing.
        return;
    }
    if (m_pGroup->m_Units.empty()) {
        // An emptied group ends the action, but one bound through saved state stays active and
        // goes on waiting for units.
        if (!m_bStateBoundGroup)
            SetActive(false, true);
        return;
    }
    const bool attack = m_bUseAttack;
    switch (m_iType) {
    case GoToArea: {
        m_pGroup->SetRelationMode(true);
        D3DXVECTOR3 target;
        target.x = RandomBetween(m_vCorner1.x, m_vCorner2.x);
        // Corner2 has the lower z, so the corners are swapped here to pass low before high.
        target.z = RandomBetween(m_vCorner2.z, m_vCorner1.z);
        target.y = Height(target.x, target.z);
        if (g_pBLAI)
            g_pBLAI->SendUnits(attack ? 1 : 0, m_pGroup->m_Units, target,
                               D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        // One order is enough: the whole group shares the target, and the action switches itself
        // off.
        m_bActive = false;
        break;
    }
    case Patrol:
        UpdateUsePoints(attack);
        break;
    case Wander:
        // A bound group of side 0 wanders like an ordinary one. The other sides go to
        // WanderStateBound, where only side 1 acts, so a bound neutral group stays put.
        if (m_bStateBoundGroup && m_iCombatSide != 0)
            WanderStateBound();
        else
            WanderStep(false);
        break;
    case WanderInArea:
        if (m_pGroup->m_iMode == BLOwnership::Outside)
            m_pGroup->SetRelationMode(true);
        WanderStep(true);
        break;
    case FollowPoints:
        FollowPointsStep(attack);
        break;
    default:
        break;
    }
}

// Works in two passes: the first brings in units still outside the game and gives them a direction
// and a starting point, the second sends each arrived unit on. The list is treated as a ring in
// both directions.
void BLAction::UpdateUsePoints(bool attack) {
    const int count = static_cast<int>(m_Points.size());
    for (BLUnit* unit : m_pGroup->m_Units) {
        if (unit->GetOwnership() != BLOwnership::Outside)
            continue;
        const int r = Platform::WinRand();
        unit->m_pActionPoints = &m_Points;
        unit->m_bActionBackward = r % 2 == 0;
        if (count == 0) {
            BL_Util::GetMainLog().Error("BLAction::UpdateUsePoints empty points list iterator "
                                        "decrement");
            continue; // nothing to walk: the unit is not started
        }
        // A unit walking backward begins at the last point, one walking forward at the first, so a
        // group splits up over the route.
        unit->m_iActionPoint = unit->m_bActionBackward ? count - 1 : 0;
        const bool local = unit->m_iPlayer == 0;
        // Player 0's units get local ownership, the others the other side's; m_bSelTest decides
        // whether they are counted. The new ownership also keeps a unit from being started again
        // on the next tick.
        unit->SetOwnership(
            m_bSelTest ? (local ? BLOwnership::LocalCounted : BLOwnership::OtherCounted)
                       : (local ? BLOwnership::LocalUncounted : BLOwnership::OtherUncounted),
            0);
        MarkAttackMove(unit, attack);
        SendUnit(unit, m_Points[unit->m_iActionPoint]);
    }
    // The remainders below divide by the count, so an empty list has to stop here.
    if (count == 0)
        return;
    for (BLUnit* unit : m_pGroup->m_Units) {
        if (!unit->m_bActionArrived)
            continue;
        unit->m_bActionArrived = false;
        const int step = unit->m_bActionBackward ? -1 : 1;
        // Adding the count keeps a backward step from going negative: with four points, index 0
        // going back becomes 3.
        int index = ((unit->m_iActionPoint + step) % count + count) % count;
        // About one time in four a point is skipped, which makes the patrol less regular. From
        // index 3 of four, going forward, the unit then goes to 1 instead of 0.
        if (Platform::WinRand() % 4 == 0)
            index = ((index + step) % count + count) % count;
        unit->m_iActionPoint = index;
        MarkAttackMove(unit, attack);
        SendUnit(unit, m_Points[index]);
    }
}

// Orders one random unit at a time, at random intervals, to a passable point 500 to 1000 away.
// With inArea the point must also lie inside the corners.
void BLAction::WanderStep(bool inArea) {
    const float now = BLMissionLoad::GameTime();
    if (!(now - m_fLastOrderTime > m_fOrderDelay))
        return;
    const int n = static_cast<int>(m_pGroup->m_Units.size());
    const int r = Platform::WinRand();
    const int index = std::clamp(r * n / 32767 - 1, 0, n - 1);
    BLUnit* unit = m_pGroup->m_Units[index];
    const D3DXVECTOR3 point = BL_Util::RandomPointAround(unit->GetPosition(), 500.0f, 1000.0f);
    if (unit->IsTargetable() && Passable(point) && (!inArea || InArea(point))) {
        MarkAttackMove(unit, m_bUseAttack);
        if (g_pBLAI)
            g_pBLAI->SendUnitToPoint(unit, point);
        // The wait shrinks as the group grows, so each unit moves about as often in a large group
        // as in a small one. Five units give a wait between 1 and 2.
        m_fOrderDelay = RandomBetween(10.0f / (2.0f * n), 10.0f / n);
    } else {
        m_fOrderDelay = 0.0f; // try again next tick
    }
    m_fLastOrderTime = now;
}

// Handles only the group's first unit, and only while it is idle. Four times in five it is put to
// work; otherwise it looks for a point 2000 to 3000 away.
void BLAction::WanderStateBound() {
    if (m_iCombatSide != 1)
        return;
    BLUnit* unit = m_pGroup->m_Units.front();
    if (unit->m_iUnitState != BLUnitState::Idle)
        return;
    if (Platform::WinRand() % 5 != 0) {
        unit->SetUnitState(BLUnitState::Work);
        return;
    }
    const D3DXVECTOR3 point = BL_Util::RandomPointAround(unit->GetPosition(), 2000.0f, 3000.0f);
    if (!unit->IsTargetable())
        return;
    // Nine points, half the unit's height apart, must all be passable, so the unit is not sent to
    // a gap it would hardly fit in. For a height of 100 the probes lie 50 apart. If one fails, the
    // unit stays idle and tries again on a later tick.
    const float spacing = unit->m_fHeight * 0.5f;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            if (!Passable(point + D3DXVECTOR3(dx * spacing, 0.0f, dz * spacing)))
                return;
    // This walk is always an attack move, whatever the action's own attack flag says.
    MarkAttackMove(unit, true);
    if (g_pBLAI)
        g_pBLAI->SendUnitToPoint(unit, point);
}

void BLAction::FollowPointsStep(bool attack) {
    const int count = static_cast<int>(m_Points.size());
    if (count == 0)
        return;
    for (BLUnit* unit : m_pGroup->m_Units) {
        if (!unit->m_bActionArrived)
            continue;
        // A unit that has finished an uncycled route is passed over here, which keeps its counters
        // from growing every tick.
        if (!m_bCycled && unit->m_iActionPoint >= count)
            continue;
        unit->m_bActionArrived = false;
        ++unit->m_iActionPoint;
        // This counter moves together with the point index, and LoadState uses it to find the
        // unit's place on the route again.
        ++unit->m_iIterPointNumber;
        if (unit->m_iActionPoint >= count) {
            if (!m_bCycled) {
                // With three points, a unit leaving index 2 reaches 3 and stops. The index stays
                // at 3, which is how the check above recognises it on later ticks.
                unit->m_bActionArrived = true; // stays where it is
                continue;
            }
            unit->m_iActionPoint = 0;
            unit->m_iIterPointNumber = 0;
        }
        MarkAttackMove(unit, attack);
        SendUnit(unit, m_Points[unit->m_iActionPoint]);
    }
}

// ---- Drawing ----

void BLAction::DebugDraw() {
    Zelkor::ZKGraphics& graphics = Zelkor::ZK.Graphics;
    graphics.SetColor(m_bUseAttack ? Zelkor::ZKGraphics::MakeColor(255, 125, 125)
                                   : Zelkor::ZKGraphics::MakeColor(200, 200, 200));
    // Lines are lifted by 10 so that the ground does not hide them.
    const D3DXVECTOR3 raise(0.0f, 10.0f, 0.0f);
    if (BLSaveChecks::ActionUsesArea(m_iType)) {
        // The two stored corners keep their own height, while the other two take theirs from the
        // terrain. Going round in this order draws the outline without crossing lines.
        const D3DXVECTOR3 corners[4] = {
            m_vCorner1,
            D3DXVECTOR3(m_vCorner2.x, Height(m_vCorner2.x, m_vCorner1.z), m_vCorner1.z),
            m_vCorner2,
            D3DXVECTOR3(m_vCorner1.x, Height(m_vCorner1.x, m_vCorner2.z), m_vCorner2.z),
        };
        for (int i = 0; i < 4; ++i)
            graphics.Line3D(corners[i] + raise, corners[(i + 1) % 4] + raise);
    } else if ((m_iType == Patrol || m_iType == FollowPoints) && m_Points.size() >= 2) {
        // Joins neighbouring points only; the way from the last point back to the first is not
        // drawn, even for a cycled route.
        for (std::size_t i = 0; i + 1 < m_Points.size(); ++i)
            graphics.Line3D(m_Points[i] + raise, m_Points[i + 1] + raise);
    }
}
