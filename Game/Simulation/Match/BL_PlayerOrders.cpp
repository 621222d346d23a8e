// The player's orders: what a click was aimed at, the pending order carried
// out once a frame (moves, attacks, boarding, queued waypoints, abilities),
// the order point's checks, the key commands, building placement, the HUD
// reports and the end of the match for a player with its network messages.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_AbilityTable.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_MatchNet.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Match/BL_Task.h"
#include "Net/BitStream.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

void Fatal(const char* text) {
    BL_Util::GetMainLog().Error("%s", text);
    Zelkor::ZK.FatalError(text, "Error");
}

bool IsNetGame() {
    return g_pNetState && g_pNetState->BLNetMode > 0;
}

float DistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool IsZero(const D3DXVECTOR3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The map's side in world units: the walkable grid covers the terrain.
float MapSize() {
    const BLPathFinder* finder = BLPathFinder::Instance;
    return finder ? static_cast<float>(finder->m_iWidth) * finder->m_fCellSizeX : 0.0f;
}

bool IsVisible(const D3DXVECTOR3& point) {
    return !g_pBLTerrain || g_pBLTerrain->IsPointVisible(point) > 128;
}

bool Inside(const D3DXVECTOR3& p, float margin, float size) {
    return p.x > margin && p.x < size - margin && p.z > margin && p.z < size - margin;
}

// The first selected stop-time caster (an Angel or Ivan with 50 mana) whose
// sight reaches the point; null when none.
BLUnit* StopTimeCaster(const std::vector<BLUnit*>& selected, const D3DXVECTOR3& point) {
    for (BLUnit* unit : selected)
        if ((unit->IsType(BLUnitTypeId::RussianAngel) || unit->IsType(BLUnitTypeId::RussianIvan)) &&
            unit->m_fCurrentMana >= 50.0f &&
            DistanceXZ(unit->GetPosition(), point) <= unit->m_fSightRange)
            return unit;
    return nullptr;
}

// The area attack: the units out of their dead zone that can attack the
// ground take the target and are sent to the point.
void AreaAttack(const std::vector<BLUnit*>& selected, const D3DXVECTOR3& point,
                const D3DXVECTOR3& facing, BLUnit* target) {
    std::vector<BLUnit*> sent;
    for (BLUnit* unit : selected) {
        if (DistanceXZ(unit->GetPosition(), point) <= unit->m_fDeadZoneRadius ||
            !unit->CanAttackSquare())
            continue;
        if (target)
            unit->OrderAttack(target);
        sent.push_back(unit);
    }
    if (!sent.empty() && g_pBLAI)
        g_pBLAI->SendUnits(2, sent, point, facing, true);
}

void Send(int mode, const std::vector<BLUnit*>& units, const D3DXVECTOR3& point,
          const D3DXVECTOR3& facing, bool show) {
    if (g_pBLAI && !units.empty())
        g_pBLAI->SendUnits(mode, units, point, facing, show);
}

// Whether none of the units still walks to a bunker or carrier (move types 4
// and 5) or is taking a bunker over.
bool HasBoardingEnded(const std::vector<BLUnit*>& units) {
    return std::none_of(units.begin(), units.end(), [](const BLUnit* unit) {
        return unit->m_iMoveType == 4 || unit->m_iMoveType == 5 || unit->m_pCaptureObject;
    });
}

// What a man goes into a bunker with: his whole squad in squad mode, else
// himself alone.
const void* EntryOf(const BLUnit* man) {
    if (g_GameSettings.g_UseSquads && man->m_pSquad && man->m_pSquad->GetMemberCount() > 0)
        return man->m_pSquad;
    return man;
}

int EntrySize(const BLUnit* man) {
    return EntryOf(man) == man ? 1 : man->m_pSquad->GetMemberCount();
}

// The men ordered onto a bunker, in the order given, split into those it takes
// in and the rest: whole squads, the first given first, while it holds fewer
// squads than its count and has a place for every man of the next one. A
// bunker another player's men hold takes none.
void SplitByRoom(const BLBunkerUnit& bunker, int player, const std::vector<BLUnit*>& men,
                 std::vector<BLUnit*>& in, std::vector<BLUnit*>& out) {
    const bool foreign = bunker.GetLoadedCount() > 0 && bunker.m_iPlayer != player;
    int squads = foreign ? 0 : bunker.m_iSquadCount - BLAI::CountSquadLeaders(bunker.m_LoadedUnits);
    int places = bunker.m_iPlaces - bunker.GetLoadedCount();
    std::vector<std::pair<const void*, bool>> entries; // each squad once, and whether it fits
    for (BLUnit* man : men) {
        const void* entry = EntryOf(man);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [entry](const auto& seen) { return seen.first == entry; });
        if (it == entries.end()) {
            const int size = EntrySize(man);
            const bool fits = squads > 0 && size <= places;
            if (fits) {
                --squads;
                places -= size;
            }
            entries.emplace_back(entry, fits);
            it = std::prev(entries.end());
        }
        (it->second ? in : out).push_back(man);
    }
}

// Sends the units a bunker has no room for to its door: each squad (or man in
// none) to a spot of its own a cell and a half beyond the bunker's places, the
// spots side by side on the side they come from. The click filter
// keeps the boarding order it saw last: the same click again must not send
// the boarders anew (a capturer sent again gives his capture up).
void SendToDoor(const BLBunkerUnit& bunker, const std::vector<BLUnit*>& units) {
    if (!g_pBLAI || units.empty())
        return;
    const D3DXVECTOR3 at = bunker.GetPosition();
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    for (const BLUnit* unit : units)
        centre += unit->GetPosition();
    centre /= static_cast<float>(units.size());
    const float facing = std::abs(centre.x - at.x) + std::abs(centre.z - at.z) > 1.0f
                             ? std::atan2(centre.z - at.z, centre.x - at.x)
                             : -1.5707964f;
    float reach = bunker.m_fCollisionRadius;
    for (int i = 0; bunker.m_bPlacesValid && i < bunker.m_iPlaces && i < BLBunkerUnit::MaxPlaces;
         ++i)
        reach = std::max(reach, DistanceXZ(bunker.m_Places[i].Position, at));
    float cell = BLPathFinder::Instance ? BLPathFinder::Instance->m_fCellSizeX : 0.0f;
    if (cell <= 0.0f)
        cell = 100.0f;
    const float radius = reach + 1.5f * cell;
    // Three cells apart, as the formation sets squads and lone men apart.
    const float step = 3.0f * cell / radius;

    std::vector<const void*> entries;
    for (const BLUnit* unit : units)
        if (std::find(entries.begin(), entries.end(), EntryOf(unit)) == entries.end())
            entries.push_back(EntryOf(unit));
    BLAI& ai = *g_pBLAI;
    const int kind = ai.m_iLastOrderKind;
    const D3DXVECTOR3 target = ai.m_vLastOrderTarget;
    const float time = ai.m_fLastClickTime;
    std::vector<BLUnit*> last = ai.m_LastOrderUnits;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The middle first, then alternately to either side.
        const float side = (k % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>((k + 1) / 2);
        const float angle = facing + side * step;
        D3DXVECTOR3 spot(at.x + radius * std::cos(angle), at.y, at.z + radius * std::sin(angle));
        if (g_pBLTerrain)
            spot.y = g_pBLTerrain->GetHeight(spot.x, spot.z);
        std::vector<BLUnit*> members;
        for (BLUnit* unit : units)
            if (EntryOf(unit) == entries[k])
                members.push_back(unit);
        ai.m_iLastOrderKind = -1;
        ai.SendUnits(0, members, spot, D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
    }
    ai.m_iLastOrderKind = kind;
    ai.m_vLastOrderTarget = target;
    ai.m_fLastClickTime = time;
    ai.m_LastOrderUnits = std::move(last);
}

// An ability's upgrade, ready when it exists and its cooldown slot is 0.
const BLUpgrade* ReadyAbility(const BLPlayer& player, const BLSpecialAbilityRow& ability) {
    const BLUpgrade* found =
        g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(ability.Upgrade) : nullptr;
    return found && player.m_SpecAbilityCooldown[ability.Slot] == 0.0f ? found : nullptr;
}

void ShowReport(const char* templateKey, const std::string& suffix, const char* voice) {
    if (!g_pMatchUI)
        return;
    const std::string* text = g_pMatchUI->FindTemplateText(templateKey, true);
    if (g_pMatchUI->HasHUD())
        g_pMatchUI->AddScreenMessage((text ? *text : std::string()) + suffix, 3.0f, 0xFFFF3737u);
    BLMatchEvents::CueFlat(voice);
}

// ---- The pending order, one handler per command mode ----

// What a handler works on: the player whose order it carries out, its mode as
// the order began, the order point and the facing (zero for none).
struct PendingOrder {
    BLPlayer& Player;
    BLCommandMode Mode;
    const D3DXVECTOR3& Point;
    const D3DXVECTOR3& Facing;
};

// No mode, assault, move and patrol: the click's target kind decides.
void OrderByTarget(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    if (!p.m_bOrderPending)
        return;
    switch (p.m_iTargetKind) {
    case 1:
        Send(2, p.m_SelectedUnits, o.Point, o.Facing, true);
        p.m_iTargetKind = 0;
        break;
    case 2:
    case 3:
        // The same boarding order once more is a new order when the first has
        // ended: the men that took the bunker over stand outside it.
        if (g_pBLAI && HasBoardingEnded(p.m_BoardingUnits))
            g_pBLAI->m_iLastOrderKind = -1;
        Send(p.m_iTargetKind == 2 ? 4 : 5, p.m_BoardingUnits, o.Point, o.Facing, false);
        if (auto* bunker =
                p.m_iTargetKind == 2 ? dynamic_cast<BLBunkerUnit*>(p.m_pBoardingTarget) : nullptr) {
            // The click chose the boarders among the selection; everybody
            // else goes to the door.
            std::vector<BLUnit*> door;
            for (BLUnit* unit : p.m_SelectedUnits)
                if (!unit->m_bInTransport &&
                    std::find(p.m_BoardingUnits.begin(), p.m_BoardingUnits.end(), unit) ==
                        p.m_BoardingUnits.end())
                    door.push_back(unit);
            SendToDoor(*bunker, door);
            // A bunker not yet the player's is taken over first; the men
            // kept outside by that go in afterwards (UpdateCaptureBoarding).
            if (bunker->m_iPlayer != p.m_iNumber && !p.m_BoardingUnits.empty()) {
                p.m_pCaptureBunker = bunker;
                p.m_CaptureBoarders = p.m_BoardingUnits;
            }
        }
        p.m_pBoardingTarget = nullptr;
        p.m_iTargetKind = 0;
        p.m_BoardingUnits.clear();
        break;
    default:
        Send(o.Mode == BLCommandMode::Assault ? 1 : 0, p.m_SelectedUnits, o.Point, o.Facing, true);
        break;
    }
}

void OrderAttackGround(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    if (p.m_bOrderPending) {
        AreaAttack(p.m_SelectedUnits, o.Point, o.Facing, nullptr);
        p.m_iTargetKind = 0;
    }
}

void OrderAirStrike(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    const BLSpecialAbilityRow& ability = SpecialAbilityRow(BLSpecialAbility::AirStrike);
    if (const BLUpgrade* strike = ReadyAbility(p, ability);
        strike && strike->Price <= p.m_iMinerals) {
        p.SubMinerals(strike->Price);
        p.m_SpecAbilityCooldown[ability.Slot] = strike->Cooldown;
        ++p.m_iAirStrikesOrdered;
        p.m_vLastAirStrike = o.Point;
        if (g_pBLAI)
            g_pBLAI->LaunchAirStrike(&p, o.Point, 2000.0f, 8);
    }
}

void OrderStopTime(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    if (p.m_bOrderPending) {
        if (BLUnit* caster = StopTimeCaster(p.m_SelectedUnits, o.Point)) {
            caster->PrepareCast(o.Point, 1500.0f);
        }
        BLMatchEvents::ClickSpent();
    }
}

// The nearest selected mine layer with a mine left goes alone.
void OrderLayMines(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    if (!p.m_bOrderPending)
        return;
    BLUnit* nearest = nullptr;
    float best = 0.0f;
    for (BLUnit* unit : p.m_SelectedUnits) {
        if ((!unit->IsType(BLUnitTypeId::RussianBMP) && !unit->IsType(BLUnitTypeId::ChineseBMP)) ||
            unit->m_iMines < 1)
            continue;
        const D3DXVECTOR3 d = unit->GetPosition() - o.Point;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!nearest || distance < best) {
            nearest = unit;
            best = distance;
        }
    }
    if (nearest) {
        nearest->m_vMineTarget = o.Point;
        Send(0, {nearest}, o.Point, D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
    }
}

// The time-ghost portals, paid by the spawner from the ability's upgrade.
void OrderPortal(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    const BLSpecialAbilityRow* ability = FindSpecialAbility(o.Mode);
    if (!ability)
        return;
    const int kind = ability->PortalKind;
    if (const BLUpgrade* portal = ReadyAbility(p, *ability)) {
        p.m_SpecAbilityCooldown[ability->Slot] = portal->Cooldown;
        if (g_pEffectSpawner) {
            // The kamikaze ghost flies in straight from 3000 units off.
            if (ability->Ability == BLSpecialAbility::TGKamikadze)
                g_pEffectSpawner->SpawnTimeGhost(kind, p.m_iNumber, o.Point, 0.0f, 3000.0f, 0, 1);
            else
                g_pEffectSpawner->SpawnTimeGhost(kind, p.m_iNumber, o.Point,
                                                 Zelkor::ZK.Math.GetRandomMinMax(0.0f, 6.2831855f),
                                                 0.0f, 0, 1);
        }
    }
}

void OrderGrenades(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    if (!p.m_bOrderPending)
        return;
    if (g_pBLAI)
        g_pBLAI->SendGrenadeThrowers(p.m_SelectedUnits, o.Point);
    if (p.m_iGrenadeStep == 2 && g_pUnitRoster)
        AreaAttack(p.m_SelectedUnits, o.Point, o.Facing,
                   g_pUnitRoster->CreateSquareAttackTarget(o.Point));
    p.m_iTargetKind = 0;
    p.m_iGrenadeStep = 0;
}

void OrderVisibleArea(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    const BLSpecialAbilityRow& ability = SpecialAbilityRow(BLSpecialAbility::AirRecon);
    if (const BLUpgrade* area = ReadyAbility(p, ability)) {
        p.m_SpecAbilityCooldown[ability.Slot] = area->Cooldown;
        if (g_pBLTerrain)
            g_pBLTerrain->m_RevealedAreas.push_back({o.Point.x, o.Point.z, 5000.0f, 5.0f});
    }
}

void OrderExplosionWave(const PendingOrder& o) {
    BLPlayer& p = o.Player;
    const BLSpecialAbilityRow& ability = SpecialAbilityRow(BLSpecialAbility::Dispell);
    if (const BLUpgrade* wave = ReadyAbility(p, ability)) {
        p.m_SpecAbilityCooldown[ability.Slot] = wave->Cooldown;
        if (g_pEffectSpawner)
            g_pEffectSpawner->SpawnExplosionWave(o.Point, 2000.0f);
    }
}

using ModeOrder = void (*)(const PendingOrder&);

// Indexed by the command mode's value.
constexpr ModeOrder ModeOrders[] = {
    OrderByTarget,      // None
    OrderByTarget,      // Assault
    OrderAttackGround,  // AttackGround
    OrderByTarget,      // Move
    OrderByTarget,      // Patrol
    OrderAirStrike,     // AirStrike
    OrderStopTime,      // StopTime
    OrderLayMines,      // LayMines
    OrderPortal,        // Portal0
    OrderPortal,        // Portal1
    OrderPortal,        // Portal2
    OrderPortal,        // Portal3
    OrderPortal,        // Portal4
    OrderPortal,        // Portal5
    OrderGrenades,      // Grenades
    OrderVisibleArea,   // VisibleArea
    OrderExplosionWave, // ExplosionWave
};
static_assert(std::size(ModeOrders) == ToInt(BLCommandMode::ExplosionWave) + 1);

} // namespace

bool BLPlayer::IsLocal() const {
    return g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer == this;
}

// ---- The click's target ----

void BLPlayer::TakeClickTarget(BLUnit* target) {
    if (m_bTargetAtGroundPoint) {
        m_bTargetAtGroundPoint = false;
        target = g_pUnitRoster ? g_pUnitRoster->CreateSquareAttackTarget(m_vOrderPoint) : nullptr;
    }
    if (target && !m_SelectedUnits.empty()) {
        BLUnit* first = m_SelectedUnits.front();
        if (target->m_iUnitKind == BLUnitKind::AreaTarget) {
            bool any = false;
            for (BLUnit* unit : m_SelectedUnits)
                if (unit->CanAttackSquare()) {
                    unit->OrderAttack(target);
                    any = true;
                }
            if (any)
                m_iTargetKind = 1;
        } else if (first->IsEnemy(target)) {
            OrderSelectionAttack(target);
            m_iTargetKind = 1;
            if (target->m_pModel)
                target->m_pModel->BlinkAsTarget();
        } else {
            const bool bunker = target->m_iUnitKind == BLUnitKind::Bunker;
            const bool ownCarrier = !bunker && target->IsTransport() &&
                                    target->m_iPlayer == m_iNumber &&
                                    target->GetOwnership() == BLOwnership::LocalCounted;
            if (bunker || ownCarrier) {
                m_pBoardingTarget = target;
                m_BoardingUnits.clear();
                // A bunker takes whole squads in the order they were
                // selected, as many as it has room for; everybody else
                // is sent to its door with the order.
                auto* garrison = bunker ? dynamic_cast<BLBunkerUnit*>(target) : nullptr;
                std::vector<BLUnit*> infantry, boarders, door;
                for (BLUnit* unit : m_SelectedUnits)
                    if (unit->m_iUnitKind == BLUnitKind::Infantry)
                        infantry.push_back(unit);
                if (garrison)
                    SplitByRoom(*garrison, m_iNumber, infantry, boarders, door);
                else
                    boarders = std::move(infantry);
                for (BLUnit* unit : boarders) {
                    unit->OrderAttack(target);
                    m_BoardingUnits.push_back(unit);
                }
                if (!m_BoardingUnits.empty() || (garrison && !m_SelectedUnits.empty())) {
                    m_iTargetKind = bunker ? 2 : 3;
                    if (target->m_pModel)
                        target->m_pModel->BlinkAsTarget();
                }
            }
        }
    }
    m_bOrdersChanged = true;
}

// ---- The pending order ----

namespace {

// Men given another order leave the boarding that waits for a capture.
void LeaveCaptureBoarding(BLPlayer& player, const std::vector<BLUnit*>& units) {
    std::erase_if(player.m_CaptureBoarders, [&](const BLUnit* man) {
        return std::find(units.begin(), units.end(), man) != units.end();
    });
}

} // namespace

void BLPlayer::UpdateCaptureBoarding() {
    BLUnit* bunker = m_pCaptureBunker;
    if (!bunker)
        return;
    std::erase_if(m_CaptureBoarders,
                  [](const BLUnit* man) { return !man->IsTargetable() || man->m_bInTransport; });
    if (!m_CaptureBoarders.empty() && bunker->IsTargetable()) {
        // Men on their way enter or stand by it as they arrive; the capturer
        // stands until the bunker is taken.
        if (std::any_of(m_CaptureBoarders.begin(), m_CaptureBoarders.end(),
                        [bunker](const BLUnit* man) {
                            return man->m_iMoveType == 4 || man->m_pCaptureObject == bunker;
                        }))
            return;
        // Taken over: the men standing by it go in as a boarding order of
        // their own puts them in, whole squads in the order they were
        // selected while it has room (the order chose them by it; somebody
        // may have gone in meanwhile). One it would refuse is pushed off its
        // walls instead of standing still, so he is not sent.
        auto* garrison = dynamic_cast<BLBunkerUnit*>(bunker);
        if (garrison && bunker->m_iPlayer == m_iNumber && g_pBLAI) {
            std::vector<BLUnit*> sent, left;
            SplitByRoom(*garrison, m_iNumber, m_CaptureBoarders, sent, left);
            for (BLUnit* man : sent)
                man->OrderAttack(bunker);
            if (!sent.empty()) {
                g_pBLAI->m_iLastOrderKind = -1;
                Send(4, sent, bunker->GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
            }
        }
    }
    // Sent in, or the capture given up: nothing waits any more.
    m_pCaptureBunker = nullptr;
    m_CaptureBoarders.clear();
}

void BLPlayer::UpdateSendedUnits() {
    UpdateCaptureBoarding();
    if (!m_bOrdersChanged)
        return;
    m_bOrdersChanged = false;
    D3DXVECTOR3 facing(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 point;
    if (m_bOrderPending) {
        if (BLPathFinder::Instance)
            BLPathFinder::Instance->ClearMarks();
        point = m_vOrderPoint;
        if (g_GameSettings.g_UnitsDirectionEnable) {
            facing = m_vDragEnd - m_vOrderPoint;
            m_vDragEnd = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        }
    } else {
        point = BLGameProcess::GroundPoint();
        if (point.x == FLT_MAX)
            return;
    }
    if (!ValidateOrderPoint(point)) {
        m_bOrderPending = false;
        return;
    }
    if (m_bQueuedOrder) {
        m_bQueuedOrder = false;
        std::vector<BLUnit*> taken;
        bool patrol = false;
        for (BLUnit* unit : m_SelectedUnits) {
            if (unit->m_Tasks.empty()) {
                BL_Util::GetPathLog().Warning(
                    "BLPlayer::UpdateSendedUnits Mouse overclicking with shift detected !!!");
                continue;
            }
            if (unit->m_Tasks.front()->m_iKind == 1)
                patrol = true;
            else if (unit->m_iUnitState == BLUnitState::Move)
                continue;
            unit->PopOrder();
            taken.push_back(unit);
        }
        LeaveCaptureBoarding(*this, taken);
        Send(patrol ? 1 : 0, taken, point, facing, !patrol);
    } else {
        // A frame or a click that only selects gives no order: the men keep
        // waiting to go in.
        if (m_bOrderPending)
            LeaveCaptureBoarding(*this, m_SelectedUnits);
        for (BLUnit* unit : m_SelectedUnits)
            unit->ClearOrders();
        const int mode = ToInt(m_iCommandMode);
        // A mode outside the table (a peer may send any) orders as mode 0 does.
        const ModeOrder order = mode >= 0 && mode < static_cast<int>(std::size(ModeOrders))
                                    ? ModeOrders[mode]
                                    : OrderByTarget;
        order({*this, m_iCommandMode, point, facing});
    }
    if (m_iCommandMode != BLCommandMode::None) {
        m_iCommandMode = BLCommandMode::None;
        if (m_iNumber != 1) {
            m_bReleaseConsumed = true;
            if (g_pMatchUI)
                g_pMatchUI->ResetCursor();
        }
    }
    m_bOrderPending = false;
}

bool BLPlayer::ValidateOrderPoint(const D3DXVECTOR3& point) const {
    const float size = MapSize();
    const BLSpecialAbilityRow* ability = FindSpecialAbility(m_iCommandMode);
    switch (ability ? ability->Aim : BLSpecialAbilityAim::Anywhere) {
    case BLSpecialAbilityAim::Strike:
        return Inside(point, 2000.0f, size) && IsVisible(point);
    case BLSpecialAbilityAim::Portal: {
        const BLPathFinder* finder = BLPathFinder::Instance;
        if (!Inside(point, 0.0f, size) || !IsVisible(point) || !finder ||
            finder->m_fCellSizeX <= 0.0f || finder->m_fCellSizeZ <= 0.0f)
            return false;
        if (!finder->IsPointPassable(point, ability->PortalLayer))
            return false;
        const int column = static_cast<int>(point.x / finder->m_fCellSizeX);
        const int row = static_cast<int>(point.z / finder->m_fCellSizeZ);
        int blocked = 0;
        for (int i = column - 4; i <= column + 4; ++i)
            for (int j = row - 4; j <= row + 4; ++j)
                if (!finder->IsCellPassable(j, i, 0))
                    ++blocked;
        return blocked < 10;
    }
    case BLSpecialAbilityAim::Area:
        return Inside(point, 5000.0f, size);
    case BLSpecialAbilityAim::Anywhere:
        break;
    }
    switch (m_iCommandMode) {
    case BLCommandMode::StopTime:
        return Inside(point, 1500.0f, size) && IsVisible(point) &&
               StopTimeCaster(m_SelectedUnits, point);
    case BLCommandMode::LayMines:
        return Inside(point, 0.0f, size) && BLPathFinder::Instance &&
               BLPathFinder::Instance->IsPointPassable(point, 0);
    default:
        if (m_bTargetAtGroundPoint) {
            for (const BLUnit* unit : m_SelectedUnits)
                if (DistanceXZ(unit->GetPosition(), point) > unit->m_fDeadZoneRadius)
                    return true;
            return false;
        }
        return Inside(point, 0.0f, size);
    }
}

void BLPlayer::OrderSelectionAttack(BLUnit* target) {
    for (BLUnit* unit : m_SelectedUnits)
        unit->OrderAttack(target);
}

void BLPlayer::AddSelectedUnitsTask(const BLTask& task, const std::vector<D3DXVECTOR3>& points) {
    for (std::size_t i = 0; i < m_SelectedUnits.size(); ++i) {
        if (i >= points.size()) {
            Fatal("BLPlayer::AddSelectedUnitsTask, not enough points!!!");
            break;
        }
        BLUnit* unit = m_SelectedUnits[i];
        auto* mine = new BLTask(task.m_iKind);
        mine->m_vTarget = points[i];
        mine->m_vClicked = task.m_vClicked;
        if (task.m_iKind == 1) {
            unit->ClearOrders();
            const D3DXVECTOR3 home = unit->GetPosition();
            mine->m_vReturn = home;
            unit->AddTask(mine);
            auto* back = new BLTask(1);
            back->m_vTarget = home;
            back->m_vClicked = home;
            back->m_vReturn = points[i];
            unit->AddTask(back);
        } else {
            unit->AddTask(mine);
        }
    }
    m_bQueuedOrder = true;
}

// ---- Key commands ----

void BLPlayer::StopSelectedUnits() {
    m_iCommandMode = BLCommandMode::None;
    LeaveCaptureBoarding(*this, m_SelectedUnits);
    for (BLUnit* unit : m_SelectedUnits) {
        if (unit->m_bHold)
            continue;
        unit->m_bKeepPlace = true;
        unit->StopWhereItStands();
        unit->ClearOrders();
    }
}

void BLPlayer::ClearSelectedUnitsOrders() {
    m_iCommandMode = BLCommandMode::None;
    LeaveCaptureBoarding(*this, m_SelectedUnits);
    for (BLUnit* unit : m_SelectedUnits) {
        unit->StopWhereItStands();
        unit->ClearOrders();
    }
}

namespace {

// The pace a unit was made with (its type's, or the network one its body
// names): moving together only lends it the slowest of a group's.
float OwnSpeed(const BLUnit& unit) {
    if (g_pNetState && g_pNetState->IsNetGame() && unit.m_pModel &&
        unit.m_pModel->m_fVelocityNet > 0.0f)
        return unit.m_pModel->m_fVelocityNet;
    const BLUnit* prototype =
        g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(unit.m_iUnitType) : nullptr;
    return prototype && prototype != &unit ? prototype->m_fSpeed : unit.m_fSpeed;
}

} // namespace

void BLPlayer::ToggleUnitsMoveTogether() {
    m_bUnitsMoveTogether = !m_bUnitsMoveTogether;
    if (m_bUnitsMoveTogether || !g_pUnitRoster)
        return;
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit->m_iPlayer == m_iNumber && unit->IsTargetable() &&
            unit->GetOwnership() != BLOwnership::Outside && unit->m_pModel) {
            const float own = OwnSpeed(*unit);
            unit->SetSpeed(own);
            unit->m_pModel->m_fVelocity = own;
        }
}

void BLPlayer::SelectedUnitsSetFlag() {
    for (BLUnit* unit : m_SelectedUnits)
        unit->SetSpecialMode(true);
}

// ---- Buildings ----

bool BLPlayer::OrderBuilding(int type, BLPlayer* player, int groupNumber, D3DXVECTOR3 point,
                             bool byOrder) {
    if (!IsUnitClassEnabled(type))
        return false;
    if (!m_pHierarchy->IsBuildingAccessible(type)) {
        ReportBuildingNotAccessible(m_pHierarchy->GetBuildingEntryName(type));
        return false;
    }
    if (!m_bAllClassesUnlocked && m_UnitClasses[type].BuildingsLeft <= 0) {
        ReportBuildingLimitReached();
        return false;
    }
    if (m_pPlacedBuilding)
        return false;
    const int price = g_pBLAllUnits ? g_pBLAllUnits->GetPrice(type) : 0;
    if (price > m_iMinerals) {
        ReportNotEnoughMinerals();
        return false;
    }
    if (IsZero(point) &&
        !BL_Util::ScreenToGroundPlane(g_GameSettings.r_ScreenWidth / 2,
                                      g_GameSettings.r_ScreenHeight / 2, 60000.0f, point)) {
        BL_Util::GetMainLog().Warning(
            "%s", Platform::Utf8ToCp1251("ID110806062008: BLPlayer::OrderBuilding "
                                         "курсор нигде не пересекает землю")
                      .c_str());
        return false;
    }
    if (!player)
        player = this;
    BLUnit* building = g_pBLAllUnits
                           ? g_pBLAllUnits->CreateUnit(type, "Building", player->m_iNumber, true)
                           : nullptr;
    if (!building)
        return false;
    building->m_iUnitState = BLUnitState::Placing;
    // Made for its player, the building booked its food with it; it gives
    // that food only once it stands.
    if (auto* rising = dynamic_cast<BLBuildingUnit*>(building)) {
        if (BLPlayer* owner = building->m_pPlayer;
            owner && CountsForFood(building->GetOwnership()) && !building->m_bInTransport)
            owner->RemoveFood(rising->GetProducedFood());
        rising->m_bRising = true;
    }
    m_pPlacedBuilding = building;
    m_bPlacingBuilding = true;
    if (groupNumber != -1 && g_pBLAI)
        if (BLGroup* group = g_pBLAI->FindGroupById(groupNumber))
            group->AddUnit(building);
    building->SetPosition(point);
    if (g_pUnitRoster)
        g_pUnitRoster->AddUnit(building);
    building->SetPlayer(player->m_iNumber);
    building->SetOwnership(
        player->IsLocal() ? BLOwnership::LocalCounted : BLOwnership::OtherCounted, 1);
    if (auto* placed = dynamic_cast<BLBuildingUnit*>(building)) {
        if (byOrder)
            placed->m_bPlacedByOrder = true;
        else
            placed->m_bFollowsCursor = true;
    }
    return true;
}

void BLPlayer::CancelBuilding() {
    if (!m_pPlacedBuilding) {
        Fatal("BLPlayer::CancelBuilding, Player havn't Building!!!");
        return;
    }
    BLUnit* building = m_pPlacedBuilding;
    m_pPlacedBuilding = nullptr;
    m_bPlacingBuilding = false;
    IncBuildingCount(building->m_iUnitType);
    if (g_pBLAI)
        g_pBLAI->DetachUnit(building);
    if (g_pUnitRoster)
        g_pUnitRoster->RemoveUnit(building);
    delete building;
}

void BLPlayer::BuildingAddSpawnPoint(const D3DXVECTOR3& point) {
    if (m_SelectedUnits.empty())
        return;
    if (m_SelectedUnits.size() > 1) {
        Fatal("BLPlayer::BuildingAddSpawnPoint, More than 1 Units in SelectedUnitsList!!!");
        return;
    }
    BLUnit* unit = m_SelectedUnits.front();
    if (unit->GetOwnership() != BLOwnership::LocalCounted)
        return;
    auto* building = dynamic_cast<BLBuildingUnit*>(unit);
    if (!building || unit->m_iUnitKind != BLUnitKind::Building) {
        Fatal("BLPlayer::BuildingAddSpawnPoint, Selected Unit is not Building!!!");
        return;
    }
    building->SetRallyPoint(point);
}

bool BLPlayer::OrderUnit(char key) {
    if (m_SelectedUnits.empty())
        return false;
    BLUnit* unit = m_SelectedUnits.front();
    auto* building = dynamic_cast<BLBuildingUnit*>(unit);
    if (!building || unit->m_iUnitKind != BLUnitKind::Building) {
        Fatal("BLPlayer::OrderUnit, Selected Unit is not Building!!!");
        return false;
    }
    return building->OrderByKey(key, "");
}

// ---- Reports ----

void BLPlayer::ReportNotEnoughMinerals() {
    if (IsLocal())
        ShowReport("HUDTxtNotEnoughMinerals", "", "con_no_money.wav");
}

void BLPlayer::ReportNotEnoughFood() {
    if (IsLocal())
        ShowReport("HUDTxtNotEnoughFood", "", "con_no_electrecity.wav");
}

void BLPlayer::ReportBuildingLimitReached() {
    if (IsLocal())
        ShowReport("HUDTxtBuildingLimitReached", "", "con_building_limit.wav");
}

void BLPlayer::ReportBuildingNotAccessible(const std::string& name) {
    if (IsLocal())
        ShowReport("HUDTxtBuildingNotAccessible", name, "con_building_unaccessible.wav");
}

// ---- The end of the match ----

void BLPlayer::Win(int levelNumber) {
    if (m_iController == 1 || !IsLocal())
        return;
    if (g_pBLGameProcess && g_pBLGameProcess->m_iGameType == 1 && g_pBLTimer)
        g_pBLTimer->ChangeSpeed(0.0f, 0.2f);
    if (g_pMatchUI) {
        g_pMatchUI->SetState(31);
        g_pMatchUI->ShowStatistics(true, m_iCombatSide, levelNumber);
    }
}

void BLPlayer::Lose() {
    if (!IsLocal())
        return;
    if (IsNetGame())
        BLNetBeginMessage(MessageLost, BLUnit::SendMode);
    if (g_pMatchUI) {
        g_pMatchUI->SetState(31);
        g_pMatchUI->ShowStatistics(false, m_iCombatSide, 0);
    }
}

void BLPlayer::SendStateToPeer() {
    if (!g_pNetState || g_pNetState->BLNetMode != 1 || m_iNumber != 1 || !BLNetServerHasPeer())
        return;
    if (BitStream* stream = BLNetBeginMessage(MessagePeerValue, BLUnit::SendMode)) {
        stream->Write(static_cast<std::int32_t>(m_iPeerValue));
        BLNetFlushImmediate();
    }
}
