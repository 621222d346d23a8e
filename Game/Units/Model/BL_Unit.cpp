// The unit core: construction and destruction, the per-frame update, unit
// states, ownership with its food bookkeeping and colours, and the unit's
// network messages 87 (announce), 105 (ownership) and 132 (unit state).
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Match/BL_Task.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/States/BL_UnitGraphs.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Net/BitStream.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/SE_CostUnit.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Carries a unit through its life: Update advances it frame by frame, while the setters for state,
// ownership and player keep food bookings, looks and the network peer in step.
// IsNetworkControllable splits Update in two: a replica follows its target, and a unit run here
// also gets its timers, mana and state machine. The same answer, through ShouldSendNetMessage,
// decides who sends. SetOwnership may leave a push request, which a later Update answers by moving
// the unit to a free point or into a bunker. The small questions about global objects answer zero
// or false while the object is absent.
float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

bool IsSkirmish() {
    return g_pGameState && g_pGameState->IsSkirmish();
}

// Without a net state the game counts as a local one, so a finished unit is always controllable
// and sends nothing.
bool IsNetGame() {
    return g_pNetState && g_pNetState->IsNetGame();
}

bool IsLoadingSave() {
    return g_pGameState && g_pGameState->LoadingSavedState();
}

bool IsPeerConnected() {
    return g_pNetState && g_pNetState->IsRemotePlayerConnected();
}

using BL_Util::IsOrigin;

// The four bytes are stored in the order alpha, red, green, blue, which is also the order of the
// arguments.
void SetColour(BLChrEntity* model, int a, int r, int g, int b) {
    model->m_SelectionColor[0] = static_cast<unsigned char>(a);
    model->m_SelectionColor[1] = static_cast<unsigned char>(r);
    model->m_SelectionColor[2] = static_cast<unsigned char>(g);
    model->m_SelectionColor[3] = static_cast<unsigned char>(b);
}

} // namespace

// True while CreateUnit puts a unit together. During that time IsNetworkControllable answers false
// and SetPlayer leaves the net id alone.
bool BLIsCreatingUnits() {
    return g_pUnitRoster && g_pUnitRoster->m_bUnitCreationFlag;
}

BLUnit::BLUnit() {
    m_sClassName = "BLUnit";
}

// The interface and the match events are told first, while the unit's fields are still whole. By
// now the derived parts are gone, so a virtual call made from here reaches BLUnit's own version.
// ReleaseVisuals runs before the model is deleted, so it can still use m_pModel.
BLUnit::~BLUnit() {
    if (g_pMatchUI)
        g_pMatchUI->OnUnitRemoved(this);
    // Presentation never sees a deleted unit in a selection to change.
    BLMatchEvents::ForgetUnit(this);
    ReleaseVisuals();
    delete m_pModel;
    m_pModel = nullptr;
    m_PendingDestinations.clear();
    m_FinishPoints.clear();
    ClearTasks();
}

const char* BLUnit::GetTypeName() const {
    return BLAllUnits::GetTypeName(m_iUnitType);
}

// ---- Animation ----

float BLUnit::GetAnimationSpeed() const {
    return m_pModel ? m_pModel->m_fAnimSpeed : 1.0f;
}

// The wished point lies one and a half dead-zone radii from the target, on the unit's side. With a
// radius of 100, a target at x 0 and the unit at x 400, it is x 150. A unit standing too close, at
// x 50, gets the same x 150 and so moves outward. Without a target the unit's own position is
// returned.
D3DXVECTOR3 BLUnit::GetApproachPoint(BLUnit* target) const {
    if (!target)
        return GetPosition();
    const D3DXVECTOR3 at = target->GetPosition();
    D3DXVECTOR3 toUnit = GetPosition() - at;
    toUnit.y = 0.0f;
    // The height was cleared above, so this is the distance on the ground. When both stand on the
    // same spot the length is 0 and the division is skipped; the wish is then the target's own
    // position.
    const float length = std::sqrt(toUnit.x * toUnit.x + toUnit.z * toUnit.z);
    if (length > 0.0f)
        toUnit /= length;
    const D3DXVECTOR3 wish = at + toUnit * (m_fDeadZoneRadius * 1.5f);
    if (!g_pBLAI)
        return wish;
    const D3DXVECTOR3 q = g_pBLAI->GetWalkablePointWithColl(const_cast<BLUnit*>(this), wish, true);
    const float dx = q.x - at.x, dz = q.z - at.z;
    // The free point fell back into the dead zone: a point on the ring instead.
    if (std::sqrt(dx * dx + dz * dz) < m_fDeadZoneRadius)
        return FindRingApproachPoint(at);
    return q;
}

// Draws at most 100 random points and returns the first that passes the tests. When none passes,
// the last point drawn comes back unchecked, so a caller must not take the result as proven
// walkable.
D3DXVECTOR3 BLUnit::FindRingApproachPoint(const D3DXVECTOR3& targetPosition) const {
    D3DXVECTOR3 point = GetPosition();
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        point = BL_Util::RandomPointAround(targetPosition, m_fDeadZoneRadius, m_fAttackRadiusNear);
        if (!m_bWalkAnywhere || !finder || finder->m_fCellSizeX <= 0.0f ||
            finder->m_fCellSizeZ <= 0.0f)
            continue;
        // floor is needed because a plain cast rounds toward zero: with a cell size of 10, an x of
        // -5 must give column -1, not 0. The column comes from x and the row from z, and
        // IsCellPassable takes the row first.
        const int column = static_cast<int>(std::floor(point.x / finder->m_fCellSizeX));
        const int row = static_cast<int>(std::floor(point.z / finder->m_fCellSizeZ));
        if (finder->IsCellPassable(row, column, GetFootprintRadius()))
            return point;
    }
    return point;
}

// ---- Selection ----

void BLUnit::SetSelectionFlag(int flag) {
    if (m_pModel)
        m_pModel->m_iSelection = flag;
}

int BLUnit::GetSelectionFlag() const {
    return m_pModel ? m_pModel->m_iSelection : 0;
}

// ---- The per-frame update ----

bool BLUnit::Update(float ticks) {
    // Two clocks run through this method. This one, the timer's scaled seconds, drives flying
    // height, stasis, animation and healing; dt, made from ticks further down, drives the attack
    // pause, mana and the other timers.
    const float frame = FrameSeconds();
    if (IsTargetable()) {
        if (g_pBLAI && g_pBLAI->m_pCollisionPool)
            g_pBLAI->m_pCollisionPool->AddUnit(BLOrderRecord{}, this);
        if (m_fFlyingHeightConst != 0.0f && m_pModel &&
            m_pModel->m_vPosition.y != m_fTargetFlyingHeight) {
            const float height = m_pModel->m_vPosition.y;
            // The step is a share of the remaining height, so the unit slows as it nears its
            // level. With a frame of 0.05 and 100 to climb, it rises 5, then 4.75 from the 95
            // left. The limit below takes effect only when a frame is longer than one second.
            float step = frame * (m_fTargetFlyingHeight - height);
            // Never past the target.
            if (std::fabs(step) > std::fabs(m_fTargetFlyingHeight - height))
                step = m_fTargetFlyingHeight - height;
            SetPosition(D3DXVECTOR3(m_vPosition.x, height + step, m_vPosition.z));
        }
    }
    UpdateStasis(frame);
    BLProtectionShield::UpdateUnitProtection(*this);

    // The time the animation sees. It becomes 0 for a targetable unit in stasis, which freezes the
    // pose and also halts the start delay below. A unit in stasis that is no longer targetable is
    // released instead and keeps its normal time.
    float t = frame;
    if (!IsTargetable() && IsInStasis()) {
        LeaveStasis();
    } else if (IsTargetable() && IsInStasis()) {
        t = 0.0f;
    } else if (IsTargetable() &&
               (m_iUnitState == BLUnitState::Idle || m_iUnitState == BLUnitState::Move) &&
               !IsInIdleAnimation() &&
               ((m_iUnitKind == BLUnitKind::Infantry && m_fAttackPause > 1.5f) ||
                m_bPathRequested)) {
        // Infantry with more than 1.5 seconds of attack pause left, and units waiting for a
        // requested path, would otherwise go on with their last animation. ChooseIdleSlot can be
        // replaced by a subclass, as SETurret does.
        PlayAnimation(ChooseIdleSlot(), true, GetAnimationSpeed());
    }
    if (m_pModel) {
        m_pModel->UpdateAnimation(t);
        m_pModel->Update(t); // the engine entity's motions
    }

    // The move type changes only in the update where the delay runs out, since a delay already at
    // or below 0 does not enter this block.
    if (m_fStartDelay > 0.0f) {
        m_fStartDelay -= t;
        if (m_fStartDelay <= 0.0f && m_iUnitState == BLUnitState::Move && m_iMoveType == 0)
            m_iMoveType = 1;
    }
    UpdateVisibility();

    // Ticks are sixtieths of a second: 3 ticks give 0.05 seconds.
    const float dt = ticks / 60.0f;
    if (m_fAttackPause > 0.0f)
        m_fAttackPause = std::max(0.0f, m_fAttackPause - dt);
    UpdateUnderFireTimer(dt);

    if (!IsNetworkControllable()) {
        // A replica: the peer runs it; it only follows its target.
        if (g_GameSettings.e_LineOfSightEnable)
            UpdateSpotting();
        BLUnit* enemy = GetEffectiveEnemy();
        // The enemy is looked up again by its load id before it is touched:
        // a deleted enemy has given its id back.
        BLUnit* registered =
            m_iCurrentEnemyId >= 0
                ? dynamic_cast<BLUnit*>(Find(static_cast<std::uint32_t>(m_iCurrentEnemyId)))
                : nullptr;
        // The pointers are only compared here, so a deleted enemy is not touched. A negative id or
        // one that finds no unit gives null, which also differs from the old pointer and leads to
        // the same clean-up.
        if (enemy && registered != enemy) {
            // Deleted: the stale pointer is dropped where it is kept (the
            // unit or its outermost squad), never followed.
            BLUnit* holder = this;
            // A squad can itself belong to a squad, so the walk climbs to the outermost one. The
            // test against itself and the limit of 8 steps keep a circular link from looping for
            // ever.
            for (int depth = 0; holder->m_pSquad && holder->m_pSquad != holder && depth < 8;
                 ++depth)
                holder = holder->m_pSquad;
            // Cleared only if the holder still keeps this very pointer, so another enemy stored
            // there is left alone.
            if (holder->m_pEnemy == enemy) {
                holder->m_pEnemy = nullptr;
                holder->m_iCurrentEnemyId = -1;
            }
            m_iCurrentEnemyId = -1;
        } else if (!enemy || !enemy->IsTargetable()) {
            SetCurrentEnemy(nullptr);
            m_iCurrentEnemyId = -1;
        } else {
            m_vTargetPosition = enemy->GetPosition();
        }
    } else {
        UpdateTimers(dt); // idle time and the reaction timer too
        if (g_GameSettings.e_LineOfSightEnable)
            UpdateSpotting();
        // A targetable unit that is hidden or in stasis gets no mana change and no state machine
        // step. A unit that is no longer targetable still runs its state machine, hidden or not.
        if (!(IsTargetable() && (m_bHidden || IsInStasis()))) {
            // A positive speed fills mana up to 100. A negative one works as a lifetime: the mana
            // drains and Expire is called once it reaches 0, except for an SECostUnit, which is
            // left out of the drain. At a speed of -5 and a dt of 0.05, AddMana is given -0.25.
            if (m_fManaRegenSpeed > 0.0f && m_fCurrentMana < 100.0f) {
                AddMana(dt * m_fManaRegenSpeed);
                SetCurrentMana(std::min(m_fCurrentMana, 100.0f));
            } else if (m_fManaRegenSpeed < 0.0f && !dynamic_cast<SECostUnit*>(this)) {
                AddMana(dt * m_fManaRegenSpeed);
                if (m_fCurrentMana <= 0.0f)
                    Expire();
            }
            // The leader of an echelon hands its new path to the echelon
            // before its walk takes the path over: the echelon's other members
            // follow that path, and would otherwise wait for it for good.
            if (g_pBLAI)
                g_pBLAI->StartEchelonOfLeader(this);
            if (m_pStateMachine)
                IEOwner::Update(m_pStateMachine);
        }
        if (!IsNetGame() && IsTargetable() && GetOwnership() == BLOwnership::LocalCounted &&
            m_iSpeciesState != 5 && m_iUnitState == BLUnitState::Idle && m_fHealth < m_fMaxHealth) {
            // The difficulty record has no switch that stops regeneration yet.
            const float percent = IsType(BLUnitTypeId::RussianIvan) ? 5.0f : 2.0f;
            // The amount is a percentage of full health per second, scaled to the frame. With a
            // maximum of 300 that is 6 a second, or 15 for type RussianIvan; a frame of 0.05
            // passes 0.3 or 0.75.
            AddHealth(m_fMaxHealth * 0.01f * frame * percent);
        }
    }

    if (m_pModel && m_pModel->m_bBlinking)
        m_pModel->UpdateBlink();
    UpdateLoopSounds();
    UpdateEffectsInView();

    if (m_bPushRequest && m_bPlaced) {
        // Cleared before the attempt, so each request is tried once whatever comes of it. Until
        // m_bPlaced is set the request simply waits.
        m_bPushRequest = false;
        const D3DXVECTOR3 position = GetPosition();
        // The origin stands for "no point found". A unit that is itself at the origin, or a game
        // without the AI object, keeps this start value and takes the branch that leaves the unit
        // in place.
        D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
        if (!IsOrigin(position) && g_pBLAI)
            free = g_pBLAI->GetWalkablePointWithColl(this, position);
        if (IsOrigin(free)) {
            // No free walkable point near it: the unit stays where it was put
            // rather than dying unseen (a level's unit lost at its first frame
            // can end the match).
            BL_Util::GetMainLog().Error(
                "Attempt to push unit m_id=%s of class=%s from position %g,%g,%g: no free "
                "walkable point, the unit stays there",
                GetIdString().c_str(), GetTypeName(), static_cast<double>(position.x),
                static_cast<double>(position.y), static_cast<double>(position.z));
            UpdateCover();
        } else {
            if (!IsSkirmish() && !m_bInTransport) {
                bool loaded = false;
                if (m_iUnitKind == BLUnitKind::Infantry && g_pUnitRoster && g_pBLAI) {
                    // Into the first bunker of the list with a place near; during
                    // the unit pass the grid names the bunkers, in list order.
                    const auto takes = [&](BLUnit* bunker) {
                        return bunker != this && bunker->m_iUnitKind == BLUnitKind::Bunker &&
                               g_pBLAI->FindFreePlaceNear(bunker, position, GetFootprintRadius());
                    };
                    // Only the first bunker that qualifies is tried; if it refuses the unit, no
                    // second one is asked.
                    BLUnit* chosen = nullptr;
                    const BLUnitGrid& grid = BLUnitGrid::Instance();
                    const std::vector<int>* bunkers =
                        grid.Files(g_pUnitRoster->m_Units) ? grid.BunkerOrders() : nullptr;
                    if (bunkers) {
                        for (const int order : *bunkers)
                            if (takes(grid.UnitAt(order))) {
                                chosen = grid.UnitAt(order);
                                break;
                            }
                    } else {
                        for (BLUnit* bunker : g_pUnitRoster->m_Units)
                            if (takes(bunker)) {
                                chosen = bunker;
                                break;
                            }
                    }
                    // When loading fails, loaded stays false and the unit is moved to the free
                    // point after all.
                    if (chosen)
                        loaded = chosen->TryLoadUnit(this);
                }
                if (!loaded)
                    SetPosition(free);
            }
            UpdateCover();
        }
    }
    // Comes last, so the echelon works with the position the unit has after any push above.
    if (g_pBLAI)
        g_pBLAI->RunUnitInEchelonIfPossible(this);
    return true;
}

// ---- Unit state, ownership, network ----

void BLUnit::SetUnitState(BLUnitState state) {
    // None serves only as a request for the resting state, so this setter does not store it.
    if (state == BLUnitState::None)
        state = BLUnitState::Idle;
    m_iUnitState = state;
    // The interface lets go of the unit when it dies, not only when it is deleted. The destructor
    // makes the same call, so the interface can be told twice about one unit.
    if (state == BLUnitState::Die && g_pMatchUI)
        g_pMatchUI->OnUnitRemoved(this);
    // The message goes out even when the state is the one the unit already had.
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageUnitState, SendMode))
            stream->Write(static_cast<std::int32_t>(ToInt(state)));
}

void BLUnit::SetOwnership(BLOwnership value, int force) {
    const BLOwnership old = GetOwnership();
    // Setting the same value again does nothing unless the game is a skirmish or force is set.
    // UpdateOwnership uses force to have visuals, colour and the message renewed.
    if (value == old && !IsSkirmish() && !force)
        return;
    // Food moves only when the unit passes between a counted and an uncounted ownership. If both
    // or neither count, nothing is booked, so a forced repeat cannot charge the player twice. A
    // building also adds or takes back the food it produces. SetPlayer applies the same exceptions
    // for transported units and side 2, and the two must stay alike or the sums drift.
    const bool countedBefore = CountsForFood(old);
    const bool countedAfter = CountsForFood(value);
    if (!m_bInTransport && m_pPlayer && enCombatSide != 2) {
        if (!countedBefore && countedAfter) {
            m_pPlayer->AddFoodUsage(m_iFood);
            if (m_iUnitKind == BLUnitKind::Building)
                m_pPlayer->AddFood(GetProducedFood());
        } else if (countedBefore && !countedAfter) {
            m_pPlayer->RemoveFoodUsage(m_iFood);
            if (m_iUnitKind == BLUnitKind::Building)
                m_pPlayer->RemoveFood(GetProducedFood());
        }
    }
    // Only a unit that enters from Outside is due a push, since its entry point may be taken.
    // Buildings and bunkers stay where they are put.
    const bool pushDue = old == BLOwnership::Outside && value != BLOwnership::Outside &&
                         !m_bWalkAnywhere && m_iUnitKind != BLUnitKind::Building &&
                         m_iUnitKind != BLUnitKind::Bunker;
    SetActiveState(ToInt(value));
    // The value is forced on the bunker, so it refreshes itself even if it already has it.
    if (m_pBunker)
        m_pBunker->SetOwnership(value, 1);
    if (value != BLOwnership::Outside) {
        SetupVisuals();
        if ((m_iUnitKind == BLUnitKind::Infantry || m_iUnitKind == BLUnitKind::Vehicle) &&
            m_bPlaced && IsHiddenFromLocalPlayer()) {
            // The unit starts fully transparent, so one that the local player may not see does not
            // flash up on arrival.
            m_bInvisible = true;
            m_fAlpha = 0.0f;
        }
    }
    if (m_pModel) {
        m_pModel->m_iSecondColor = -1;
        // Side 2 is yellow whoever owns it. Units of player 0 are green when counted, blue when
        // uncounted and pink for Reset; with any other value they keep their last colour. Units of
        // other players are red.
        if (enCombatSide == 2)
            SetColour(m_pModel, 255, 255, 255, 0);
        else if (m_iPlayer == 0) {
            if (value == BLOwnership::LocalCounted)
                SetColour(m_pModel, 255, 0, 255, 0);
            else if (value == BLOwnership::LocalUncounted)
                SetColour(m_pModel, 255, 0, 0, 255);
            else if (value == BLOwnership::Reset)
                SetColour(m_pModel, 255, 255, 128, 255);
        } else {
            // No alliances exist yet: another player's unit is an enemy's.
            SetColour(m_pModel, 255, 255, 0, 0);
        }
    }
    // A replica makes no request, because the machine that runs the unit moves it, and a loaded
    // save keeps its stored positions. The push is only noted here; Update carries it out.
    if (pushDue && (!IsNetGame() || IsNetworkControllable()) && !IsLoadingSave() &&
        GetOwnership() != BLOwnership::Outside && m_bFootprintEnabled && m_iFootprintRadius >= 0 &&
        !IsType(BLUnitTypeId::Train))
        m_bPushRequest = true;
    if (ShouldSendNetMessage()) {
        // The peer is told the ownership as its own side sees it.
        BLOwnership seen = value;
        // Local and Other change places: LocalCounted here is OtherCounted for the peer. A unit of
        // side 2 is local to neither machine, so for it both Other values are sent as
        // OtherCounted. Values without a case, such as Outside and Reset, go out unchanged.
        switch (value) {
        case BLOwnership::LocalCounted:
            seen = BLOwnership::OtherCounted;
            break;
        case BLOwnership::LocalUncounted:
            seen = BLOwnership::OtherUncounted;
            break;
        case BLOwnership::OtherCounted:
            seen = enCombatSide == 2 ? BLOwnership::OtherCounted : BLOwnership::LocalCounted;
            break;
        case BLOwnership::OtherUncounted:
            seen = enCombatSide == 2 ? BLOwnership::OtherCounted : BLOwnership::LocalUncounted;
            break;
        default:
            break;
        }
        if (BitStream* stream = BeginObjectMessage(MessageOwnership, SendMode))
            stream->Write(static_cast<std::int32_t>(ToInt(seen)));
        BLNetFlushImmediate();
    }
}

// Player 0 is the local player; every other number takes the Other values. The force argument
// renews visuals and colour even if the ownership is unchanged.
void BLUnit::UpdateOwnership(bool counts) {
    if (m_iPlayer == 0)
        SetOwnership(counts ? BLOwnership::LocalCounted : BLOwnership::LocalUncounted, 1);
    else
        SetOwnership(counts ? BLOwnership::OtherCounted : BLOwnership::OtherUncounted, 1);
}

// Answers whether this machine runs the unit. The checks are ordered: a unit under creation is run
// by nobody yet, and outside a network game every finished unit is run here. Only then do host and
// client differ.
bool BLUnit::IsNetworkControllable() const {
    if (BLIsCreatingUnits())
        return false;
    if (!IsNetGame())
        return true;
    const bool client = g_pNetState->BLNetMode == 2;
    if (!client && !g_pGameState->LevelLoaded())
        return true; // the host places everything while the level loads
    if (client && !m_pPlayer)
        return false;
    const bool sided = enCombatSide != 2 && enCombatSide != -1;
    const bool other =
        (m_pPlayer && m_pPlayer->m_iNumber != 0) || (client && IsType(BLUnitTypeId::NeutralBunker));
    // On the host, a unit of a playing side whose player number is not 0 is a replica, while one
    // of side 2 is run there whoever owns it. On the client, a unit of player 0 is run there
    // unless it is a neutral bunker, and any other player's unit is a replica.
    return !((client || sided) && other);
}

// Every condition must hold. A replica sends nothing, or both machines would report the same unit
// to each other, and a unit under creation is kept silent through IsNetworkControllable.
bool BLUnit::ShouldSendNetMessage() const {
    return IsNetGame() && !m_bPrototype && !IsLoadingSave() && IsPeerConnected() &&
           IsNetworkControllable() && !m_bSuppressNetMessages && m_iNetSilent == 0;
}

// Makes its own tests instead of asking ShouldSendNetMessage: CreateUnit calls this while the
// creation flag is on, when that function answers false and the peer would never hear of the unit.
void BLUnit::AnnounceOnNetwork() {
    if (!IsNetGame() || m_bPrototype || IsLoadingSave())
        return;
    if (!IsPeerConnected())
        return;
    if (BitStream* stream = BeginObjectMessage(MessageAnnounce, SendMode)) {
        // The stream holds bare values without names, so the receiver has to read type, health,
        // maximum health and mana in this order and with these widths.
        stream->Write(static_cast<std::int32_t>(m_iUnitType));
        stream->Write(m_fHealth);
        stream->Write(m_fMaxHealth);
        stream->Write(m_fCurrentMana);
    }
}

void BLUnit::SetPlayer(int player) {
    // Only the numbers 0 to 2 are looked up. Any other, such as -1, leaves the unit without a
    // player object; the number is still stored, and the net owner becomes 2.
    BLPlayer* owner = player >= 0 && player <= 2 && g_pBLGameProcess
                          ? g_pBLGameProcess->GetPlayer(player)
                          : nullptr;
    if (player == m_iPlayer && owner == m_pPlayer)
        return;
    // In a network game the unit changes hands under a new net id, and the
    // peer learns the old and the new one.
    const bool announce = IsNetGame() && !BLIsCreatingUnits() && !m_bPrototype;
    // Read before anything changes, since the peer knows the unit only by this id.
    const std::uint32_t oldId = announce ? GetNetId() : NoNetId;
    // What the unit's ownership booked with its player goes with it, or the
    // new player would one day give back food it never had.
    const BLOwnership ownership = GetOwnership();
    const bool booked = CountsForFood(ownership) && !m_bInTransport && enCombatSide != 2;
    const bool producer = m_iUnitKind == BLUnitKind::Building;
    // The old player is paid back before m_pPlayer is replaced; afterwards the amount would be
    // taken from the new one.
    if (booked && m_pPlayer) {
        m_pPlayer->RemoveFoodUsage(m_iFood);
        if (producer)
            m_pPlayer->RemoveFood(GetProducedFood());
    }
    m_iPlayer = player;
    m_pPlayer = owner;
    // The grid is told once both player fields hold their new values, so it does not file the unit
    // by the old ones.
    BLUnitGrid::Instance().Refile(this);
    if (booked && m_pPlayer) {
        m_pPlayer->AddFoodUsage(m_iFood);
        if (producer)
            m_pPlayer->AddFood(GetProducedFood());
    }
    SetOwner(owner ? owner->m_iNetOwner : 2);
    if (!announce)
        return;
    // The stored id is cleared after SetOwner, so that GetNetId has to supply one for the new
    // owner instead of returning the old one.
    UnregisterNetId(oldId, this);
    m_nNetId = NoNetId;
    const std::uint32_t newId = GetNetId();
    // The old id keeps leading to this unit, so a message sent under it before the peer learned
    // the new one still arrives.
    if (newId != oldId)
        AddToIdMap(oldId, this);
    // Old id first, then new: the receiver needs the old one to find its copy of the unit.
    if (BitStream* stream = BLNetBeginMessage(MessageNewNetId, SendMode)) {
        stream->Write(oldId);
        stream->Write(newId);
    }
}

// ---- The default graph ----

void BLUnit::CreateStateMachine() {
    // The builder is bound to this unit, and BuildFighter fills it before Install is called.
    // Subclasses with other behaviour, such as SETurret, override this method.
    IEGraphBuilder g(*this, "BLUnit", "..\\Units\\BL_Unit.cpp");
    BLUnitGraphs::BuildFighter(g, false);
    g.Install();
}
