// The default unit graph's states and conditions.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/States/BL_UnitStates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_EntitiesProjector.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

float ScaledTicks() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 0.0f;
}

// How much nearer a unit must stand to its target before it walks at it once
// more (world units).
constexpr float ApproachProgress = 100.0f;

// How many cells from a building's own cells a walker sent into it counts as
// arrived: its footprint's radius, at least the next cell (a walker without
// a footprint stops beside the building, never on its cells).
float ArrivalReach(const BLUnit* unit) {
    return static_cast<float>(std::max(unit->GetFootprintRadius(), 1));
}

bool IsTurretedBigUnit(BLUnit* unit) {
    auto* big = dynamic_cast<BLBigUnit*>(unit);
    return big && big->HasTurret();
}

} // namespace

namespace BLStates {

// ---- Conditions ----

bool Dying::Holds(BLUnit* owner) {
    return owner && owner->m_iDeadState != 0;
}

bool Sent::Holds(BLUnit* owner) {
    return owner && (!owner->m_PendingDestinations.empty() || owner->m_bSent);
}

bool NeedAttack::Holds(BLUnit* owner) {
    if (!owner || owner->GetActionMode() == -1)
        return false;
    if (IsTurretedBigUnit(owner)) {
        if (!dynamic_cast<BLBigUnit*>(owner)->IsTurretAimed())
            return false;
        // The turret aims instead of the hull.
        owner->m_bTurnPending = false;
    }
    return true;
}

bool NeedCast::Holds(BLUnit* owner) {
    return owner && owner->m_bCastRequest;
}

bool NeedTurn::Holds(BLUnit* owner) {
    if (!owner)
        return false;
    if (owner->m_bTurnPending && !IsTurretedBigUnit(owner))
        return true;
    if (owner->m_bForcedTurn) {
        owner->m_bForcedTurn = false;
        return true;
    }
    return false;
}

bool EndMove::Holds(BLUnit* owner) {
    return owner && owner->m_iUnitState != BLUnitState::Move;
}

bool EndAttack::Holds(BLUnit* owner) {
    return owner && (owner->GetActionMode() == -1 || owner->m_iUnitState != BLUnitState::Attack);
}

bool EndCast::Holds(BLUnit* owner) {
    return owner && !owner->m_bCastRequest;
}

bool EndTurn::Holds(BLUnit* owner) {
    return owner && !owner->m_bTurnPending;
}

// ---- Idle ----

bool Idle::start() {
    m_iPhase = 0;
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    unit->SetUnitState(BLUnitState::Idle);
    if (unit->IsType(BLUnitTypeId::RussianHelo))
        unit->PlayAnimation(0, false, unit->GetAnimationSpeed());
    if (unit->m_iUnitKind == BLUnitKind::Vehicle || unit->m_iUnitKind == BLUnitKind::Building)
        unit->StartLoopSound(1);
    return false;
}

bool Idle::update() {
    BLUnit* unit = m_pOwner;
    if (!unit || m_iPhase != 0)
        return false;
    if (unit->UpdateAutoAttack())
        return false;
    if (unit->IsInIdleAnimation() && !unit->IsAnimationFinished())
        return false;
    unit->PlayAnimation(unit->ChooseIdleSlot(), false, unit->GetAnimationSpeed());
    return false;
}

bool Idle::finish() {
    if (m_pOwner)
        m_pOwner->StopLoopSound(1);
    return true;
}

// ---- Move ----

bool Move::start() {
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    if (unit->HasStartAnimation()) {
        unit->PlayAnimation(19, false, unit->GetAnimationSpeed());
        m_bStartAnimation = true;
    }
    unit->m_bSent = false;
    if (unit->m_iUnitKind == BLUnitKind::Infantry && unit->m_fTerrainSpeedFactor != 1.0f)
        unit->SetTerrainSpeedFactor(1.0f);
    if (unit->m_iUnitState != BLUnitState::Move) {
        unit->SetUnitState(BLUnitState::Move);
        unit->TriggerAnimationEvent(5);
        unit->BroadcastEvent(2, true);
    }
    // A capturer that walks off gives the bunker up.
    if (g_pBLAI)
        g_pBLAI->RemoveUnitFrom(unit);
    m_fLastBreakCheck = GameTime();
    return false;
}

void Move::Stop() {
    m_pOwner->m_iMoveType = 0;
    m_pOwner->PlaceOnWalkableMap(true, true);
}

void Move::ClearTarget() {
    m_pOwner->SetCurrentEnemy(nullptr);
    m_pOwner->SetActionMode(-1);
    m_pOwner->OrderAttack(nullptr);
}

void Move::Step() {
    m_pOwner->UpdateMovement(ScaledTicks());
}

// The walk of a player's attack order ended (at its place of the order's
// formation) with the target still out of reach: the unit walks on towards
// the target itself, where the path ends beside it, and fires as soon as it
// can. Each new start must be nearer than the last, so a target out of the
// unit's way leaves it standing where it got to. The computer player's brain
// gives its units their orders anew and is left as it is.
void Move::ApproachAgain(BLUnit* target) {
    BLUnit* unit = m_pOwner;
    if (!g_pBLAI || !target->IsTargetable() || unit->m_bHold || !unit->m_pModel ||
        !unit->m_pModel->m_bMovable || !unit->IsSquadLeader() || !unit->m_pPlayer ||
        unit->m_pPlayer->m_iController != 0)
        return;
    const D3DXVECTOR3 d = target->GetPosition() - unit->GetPosition();
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    if (unit->m_pApproachTarget == target &&
        !(distance < unit->m_fApproachDistance - ApproachProgress))
        return;
    unit->OrderAttack(target);
    unit->m_iMoveType = 2;
    g_pBLAI->SendUnitToPoint(unit, target->GetPosition());
    // After the send: sending a squad plans it anew, which forgets this.
    unit->m_pApproachTarget = target;
    unit->m_fApproachDistance = distance;
}

bool Move::update() {
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    if (unit->m_iCurrentSlot != 5 && (!unit->m_PendingDestinations.empty() || unit->m_bSent) &&
        !unit->m_bPathRequested &&
        !(unit->m_iUnitKind == BLUnitKind::Infantry && unit->m_fAttackPause > 0.0f))
        unit->PlayAnimation(5, true, unit->GetAnimationSpeed());
    switch (unit->m_iMoveType) {
    case 1:
        m_iPhase = 2;
        break;
    case 2:
        m_iPhase = 3;
        break;
    case 3:
        m_iPhase = 4;
        break;
    case 4:
    case 5:
        m_iPhase = 5;
        break;
    case 7:
        m_iPhase = 6;
        break;
    default:
        m_iPhase = 1;
        break;
    }
    if (m_bStartAnimation && unit->IsAnimationFinished()) {
        m_bStartAnimation = false;
        unit->PlayAnimation(5, false, unit->GetAnimationSpeed());
    }
    int mode = -1;
    switch (m_iPhase) {
    case 2: {
        // The leader (a unit in no squad leads itself) looks for a target on
        // every third frame and hands it to its men; a member takes the
        // squad's enemy, so the squad stops as one.
        BLSquad* squad = unit->GetSquad();
        const bool leads = unit->IsSquadLeader();
        BLUnit* target = nullptr;
        if (!leads) {
            target = unit->GetCurrentEnemy();
            if (target && !target->IsTargetable())
                target = nullptr;
        } else if (g_pBLAI && g_pBLAI->m_iFrameCounter % 3 == 0) {
            target = unit->FindAttackTarget();
            if (target) {
                if (squad && squad != unit)
                    squad->MembersTargetUnit(target);
                else
                    unit->TurnTowardsUnit(target);
            }
        }
        if (target) {
            Stop();
            if (leads && !unit->m_bRelocating) {
                unit->SetCurrentEnemy(target);
                unit->ChooseAttack(target, &mode);
                unit->SetActionMode(mode);
            }
        } else {
            Step();
        }
        break;
    }
    case 3: {
        BLUnit* target = unit->GetMousePointUnit();
        if (!target || !(unit->IsEnemy(target) || target->m_iUnitKind == BLUnitKind::AreaTarget)) {
            Stop();
            ClearTarget();
            break;
        }
        if (target->m_bHidden && !unit->IsType(BLUnitTypeId::RussianAngel) &&
            !unit->IsType(BLUnitTypeId::RussianIvan)) {
            Stop();
            ClearTarget();
            Step();
            break;
        }
        // Stops the walk and attacks when the unit can fire at the target.
        const auto attack = [&] {
            if (!unit->ChooseAttack(target, &mode))
                return false;
            Stop();
            unit->SetCurrentEnemy(target);
            unit->SetActionMode(mode);
            unit->OrderAttack(nullptr);
            return true;
        };
        if (attack())
            break;
        if (mode == 4) {
            unit->m_iMoveType = 7;
            if (g_pBLAI)
                g_pBLAI->SendUnitToPoint(unit, unit->GetApproachPoint(target));
        }
        Step();
        // The walk ended where the footprints hold the unit: standing there,
        // it may fire after all.
        if (unit->m_iMoveType == 0 && !attack())
            ApproachAgain(target);
        break;
    }
    case 4: {
        // The leader (or a member of a squad with no enemy yet) follows the
        // order; the other members chase the squad's enemy.
        const BLSquad* squad = unit->GetSquad();
        const bool ordered =
            unit->IsSquadLeader() || (squad && squad->GetLeader() && !squad->HasCurrentEnemy());
        BLUnit* target = ordered ? unit->GetMousePointUnit() : unit->GetCurrentEnemy();
        if (!unit->ChooseAttack(target, &mode) && target && target->IsTargetable()) {
            Step();
            break;
        }
        unit->PlaceOnWalkableMap(true, true);
        if (!target || !target->IsTargetable()) {
            ClearTarget();
            break;
        }
        if (unit->m_fDeadZoneRadius > 0.0f)
            unit->m_bTurnPending = true;
        unit->SetCurrentEnemy(target);
        unit->SetActionMode(mode);
        unit->OrderAttack(nullptr);
        break;
    }
    case 5: {
        // A bunker, or a carrier: an empty one of the unit's own side too.
        BLUnit* bunker = unit->GetMousePointUnit();
        if (!bunker || !(bunker->m_iUnitKind == BLUnitKind::Bunker || bunker->IsTransport() ||
                         bunker->GetLoadedCount() > 0)) {
            Stop();
            ClearTarget();
            break;
        }
        const bool enterable =
            bunker->enCombatSide == 2 ||
            !(unit->IsEnemy(bunker) ||
              (unit->GetOwnership() == BLOwnership::LocalUncounted && unit->GetLoadedCount() > 0));
        // Arrived: the walker stands within its own footprint's reach of the
        // building's cells.
        if (enterable && g_pBLAI &&
            g_pBLAI->FindFreePlaceNear(bunker, unit->GetPosition(), ArrivalReach(unit))) {
            unit->m_iMoveType = 0;
            unit->m_FinishPoints.clear();
            const bool full = !bunker->HasFreePlaces();
            BLSquad* squad = unit->GetSquad();
            std::vector<BLUnit*> members;
            if (squad && squad != unit && !squad->m_Members.empty())
                members = squad->m_Members;
            else
                members.push_back(unit);
            for (BLUnit* member : members) {
                member->m_iMoveType = 0;
                // The move ends here: a walker that kept the rest of its
                // route (the bunker's centre at its end) would set off again
                // and give up the capture it has just started.
                member->ForgetRoute();
                member->PlaceOnWalkableMap(full, true);
                member->SetCurrentEnemy(nullptr);
                member->SetActionMode(-1);
                member->OrderAttack(nullptr);
            }
            if (!bunker->SetCaptureUnit(unit) && bunker->HasFreePlaces()) {
                bunker->TryLoadUnit(unit);
                BLMatchEvents::CueNamed(bunker->GetPosition(), "con_cover_capture.wav");
            }
            break;
        }
        Step();
        break;
    }
    case 6: {
        BLUnit* target = unit->GetMousePointUnit();
        if (!target || !(unit->IsEnemy(target) || target->m_iUnitKind == BLUnitKind::AreaTarget)) {
            Stop();
            ClearTarget();
            break;
        }
        const D3DXVECTOR3 d = target->GetPosition() - unit->GetPosition();
        if (unit->ChooseAttack(target, &mode) &&
            std::sqrt(d.x * d.x + d.z * d.z) > 1.1f * unit->m_fDeadZoneRadius) {
            Stop();
            unit->SetCurrentEnemy(target);
            unit->SetActionMode(mode);
            unit->OrderAttack(nullptr);
        }
        Step();
        break;
    }
    default:
        Step();
        break;
    }
    FindCollisionsWithBreakableEntities();
    return false;
}

void Move::FindCollisionsWithBreakableEntities() {
    if (GameTime() - m_fLastBreakCheck < 0.5f)
        return;
    m_fLastBreakCheck = GameTime();
    BLUnit* unit = m_pOwner;
    const int footprint = unit ? unit->GetFootprintRadius() : -1;
    if (!unit || (unit->m_iSpeciesState != 2 && unit->m_iSpeciesState != 3) ||
        unit->IsType(BLUnitTypeId::RussianAngel) || unit->IsType(BLUnitTypeId::RussianIvan) ||
        footprint < 0 || !g_pBLAI || !g_pBLAI->m_pWalkableMap ||
        !SEEntitiesProjector::s_pFindBreakableNear)
        return;
    BLWalkableMap& map = *g_pBLAI->m_pWalkableMap;
    if (!(map.m_fCellSizeX > 0.0f) || !(map.m_fCellSizeZ > 0.0f))
        return;
    const D3DXVECTOR3 p = unit->GetPosition();
    const int column = static_cast<int>(std::clamp(p.x / map.m_fCellSizeX, -1.0e6f, 1.0e6f));
    const int row = static_cast<int>(std::clamp(p.z / map.m_fCellSizeZ, -1.0e6f, 1.0e6f));
    const std::vector<SEBreakableEntity> near =
        SEEntitiesProjector::s_pFindBreakableNear(p, unit->m_fCollisionRadius);
    const std::vector<void*> broken = SEEntitiesProjector::Game().FindBrokenEntities(
        near, p, unit->m_fCollisionRadius, map, column - footprint, row - footprint,
        column + footprint, row + footprint, g_GameSettings.e_BreakEntOptimization != 0);
    if (SEEntitiesProjector::s_pDestroyBreakable)
        for (void* entity : broken)
            SEEntitiesProjector::s_pDestroyBreakable(entity, p);
}

bool Move::finish() {
    if (m_pOwner) {
        m_pOwner->m_bHeavyHit = false;
        m_pOwner->FaceCurrentEnemy();
    }
    return true;
}

// ---- Attack ----

bool Attack::start() {
    m_iPhase = 0;
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    unit->SetUnitState(BLUnitState::Attack);
    BLUnit* target = unit->GetEffectiveEnemy();
    int mode = -1;
    if (target && target->IsTargetable() && !target->m_bNotEnemy &&
        unit->ChooseAttack(target, &mode)) {
        if (unit->m_bTurnPending)
            return false;
        unit->m_vTargetPosition = target->GetPosition();
        int slot = 8;
        if (mode == 2)
            slot = unit->ChooseFarAttackSlot();
        else if (unit->HasSecondNearAttack() && Platform::WinRand() % 2 == 1)
            slot = 9;
        unit->PlayAnimation(slot, false, unit->GetAnimationSpeed());
        unit->StartLoopSound(3);
        return false;
    }
    unit->SetCurrentEnemy(nullptr);
    unit->SetActionMode(-1);
    return false;
}

bool Attack::update() {
    BLUnit* unit = m_pOwner;
    if (!unit || m_iPhase != 0)
        return false;
    unit->UpdateAttackHit();
    if (unit->EndSpecialAttack()) {
        if (unit->ShouldSendNetMessage())
            unit->SendAttackTarget();
    } else if (unit->StrikeWhenAnimationEnds()) {
        unit->SetActionMode(-1);
    }
    return false;
}

bool Attack::finish() {
    if (m_pOwner) {
        m_pOwner->m_bHitDone = false;
        m_pOwner->OnAttackFinished();
        m_pOwner->StopLoopSound(3);
    }
    return true;
}

// ---- Cast ----

bool Cast::start() {
    m_iPhase = 0;
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    unit->PlayAnimation(34, false, unit->GetAnimationSpeed());
    unit->SetUnitState(BLUnitState::Cast);
    if (!unit->m_bTurnPending &&
        (unit->IsType(BLUnitTypeId::RussianAngel) || unit->IsType(BLUnitTypeId::RussianIvan)))
        unit->CastStopTime();
    return false;
}

bool Cast::update() {
    BLUnit* unit = m_pOwner;
    if (unit && m_iPhase == 0 && unit->IsAnimationFinished()) {
        unit->m_bCastRequest = false;
        unit->SetUnitState(BLUnitState::Idle);
    }
    return false;
}

// ---- Turning ----

bool Turn::start() {
    m_iPhase = 0;
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    unit->m_bTurnPending = true;
    const float remaining = unit->m_pModel ? unit->m_pModel->m_fTurnAngle : 0.0f;
    unit->PlayAnimation(remaining > 0.0f ? 7 : 6, true, unit->GetAnimationSpeed());
    if (unit->m_bHeavyHit)
        unit->m_bHeavyHit = false;
    return false;
}

bool Turn::update() {
    if (m_pOwner && m_iPhase == 0)
        m_pOwner->UpdateTurn(ScaledTicks());
    return false;
}

bool TurnAttack::update() {
    if (m_pOwner)
        m_pOwner->UpdateAttackTurn(ScaledTicks());
    return false;
}

// ---- Die ----

float Die::HeightAboveGround() const {
    if (!m_pOwner || !m_pOwner->m_pModel)
        return 0.0f;
    const D3DXVECTOR3& p = m_pOwner->m_pModel->m_vPosition;
    return p.y - BLGroundHeight::At(p.x, p.z);
}

void Die::DefeatTest() {
    BLUnit* unit = m_pOwner;
    if (!g_pBLGameProcess)
        return;
    if (unit->m_bIsImportant) {
        g_pBLGameProcess->ImportantUnitDie(unit->m_iPlayer);
        return;
    }
    if (unit->GetOwnership() != BLOwnership::LocalCounted || !g_pNetState)
        return;
    const bool network = g_pNetState->IsNetGame() || g_pGameState->IsSkirmish();
    if (!network && unit->m_iPlayer != 0)
        return;
    // Whether another living unit of the player of a wanted type remains;
    // counted: only those the player commands and counts.
    const auto remains = [&](auto wanted, bool counted) {
        return std::any_of(
            g_pUnitRoster->m_Units.begin(), g_pUnitRoster->m_Units.end(), [&](const BLUnit* other) {
                return other != unit && other->m_iPlayer == unit->m_iPlayer &&
                       other->IsTargetable() &&
                       (!counted || other->GetOwnership() == BLOwnership::LocalCounted) &&
                       wanted(other->m_iUnitType);
            });
    };
    if (network) {
        // Power stations, the neutral bunker and cover, and mines keep no side alive.
        const auto counts = [](int type) {
            return type != 22 && type != 47 && type != 51 && type != 53 && type != 15 && type != 32;
        };
        if (!remains(counts, true))
            g_pBLGameProcess->ImportantUnitDie(unit->m_iPlayer);
    } else {
        // The two heroes and the two command centres keep the player in the
        // match whoever commands them: a hero the mission walks, or one that
        // rides in a carrier, is as alive as one the player orders (the
        // first rifleman lost beside a mission-led hero ended the match).
        const auto keeps = [](int type) {
            return type == 4 || type == 38 || type == 18 || type == 43;
        };
        if (!remains(keeps, false))
            g_pBLGameProcess->ImportantUnitDie(unit->m_iPlayer);
    }
}

bool Die::start() {
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    if (unit->m_nLoadId == m_iRunningFor) {
        BL_Util::GetMainLog().Error("ID170806062008: Die::start this must not be happened! unit "
                                    "if m_id=%s of type %s already has dying",
                                    unit->GetIdString().c_str(), unit->GetTypeName());
        return false;
    }
    m_iRunningFor = unit->m_nLoadId;
    DefeatTest();
    if ((unit->IsType(BLUnitTypeId::RussianIvan) || unit->IsType(BLUnitTypeId::ChineseGeneral)) &&
        unit->m_pPlayer)
        unit->m_pPlayer->m_bHeroLost = true;
    if (unit->m_iUnitKind == BLUnitKind::Building)
        if (auto* building = dynamic_cast<BLBuildingUnit*>(unit))
            building->Destroy();
    if (unit->m_iDeadState == 2) {
        m_iPhase = 2;
        m_fSinkSpeed = 12.0f;
        m_fSinkDuration = 4.0f;
        unit->SetUnitState(BLUnitState::Falling);
    } else {
        m_iPhase = 0;
        m_fSinkSpeed = 4.0f;
        m_fSinkDuration = 5.0f;
        unit->SetUnitState(BLUnitState::Die);
        unit->PlayAnimation(unit->ChooseDeathSlot(), false, unit->GetAnimationSpeed());
    }
    unit->Reset();
    unit->OnKilled();
    unit->PlayDeathSound();
    unit->HideEffects();
    if (unit->IsType(BLUnitTypeId::ChineseDragon) || unit->IsType(BLUnitTypeId::RussianHelo))
        m_fHeight = HeightAboveGround();
    m_fPhaseStart = GameTime();
    return false;
}

bool Die::update() {
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    const float now = GameTime();
    switch (m_iPhase) {
    case 0:
        if ((unit->IsType(BLUnitTypeId::ChineseDragon) ||
             unit->IsType(BLUnitTypeId::RussianHelo)) &&
            m_fHeight > 0.0f) {
            unit->Move(D3DXVECTOR3(0.0f, -std::min(50.0f * ScaledTicks(), m_fHeight), 0.0f));
            m_fHeight = HeightAboveGround();
        } else if (unit->IsAnimationFinished()) {
            // Each phase counts its own time: the sight fades over 3 s after
            // the death animation, not since the death.
            m_iPhase = 1;
            m_fPhaseStart = now;
        }
        break;
    case 1: {
        const float f = std::clamp(1.0f - (now - m_fPhaseStart) / 3.0f, 0.0f, 1.0f);
        BLUnit* prototype =
            g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(unit->m_iUnitType) : nullptr;
        if (prototype) {
            unit->m_fSightRange = f * prototype->m_fSightRange;
            BLUnitGrid::Instance().Refile(unit);
        }
        if (f <= 0.0f) {
            m_iPhase = 2;
            m_fPhaseStart = now;
        }
        break;
    }
    case 2: {
        const float elapsed = now - m_fPhaseStart;
        if (!unit->IsType(BLUnitTypeId::NeutralCover))
            unit->Move(D3DXVECTOR3(0.0f, -ScaledTicks() * m_fSinkSpeed, 0.0f));
        if (unit->m_iUnitKind == BLUnitKind::Vehicle && elapsed >= m_fSinkDuration * 0.5f)
            unit->m_iUnitKind = BLUnitKind::Other;
        if (elapsed >= m_fSinkDuration) {
            unit->Kill(false);
            if (unit->IsStructureClass())
                unit->MarkFootprint(false);
            m_iPhase = 6;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace BLStates
