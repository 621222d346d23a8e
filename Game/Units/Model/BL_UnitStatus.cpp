// The unit's status effects: which players see it (visible bits), whether it
// is drawn (invisible flag, fading, fading out to death), hiding, stasis with
// its alpha pulse, colour and lightning, the stop-time cast, mana and the
// per-frame timers. Rendering reads the results; every change made on the
// controlling machine goes to the peer (messages 107, 167 to 172 and 194).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Model/BL_UnitSight.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"

using Zelkor::ZK;

namespace {

constexpr float StasisCastMana = 50.0f;
constexpr float StopTimeHeightCap = 1000.0f;
// Alpha per second of the fog-of-war fade (fade mode 0).
constexpr float FogFadeSpeed = 3.6f;
// The alpha pulse while in stasis: 0.26 to 0.44, period 2 s.
constexpr float PulseLow = 0.26f, PulseRange = 0.18f;
constexpr float PulseClockLimit = 500.0f;
const char* const ExpireTemplate = "Media/ParticleSystems/TIMEGHOST_DISAPEAR.xml";

float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr;
}

bool IsEditing() {
    return g_pGameState && g_pGameState->Editing();
}

// The model's box in the world. The entity's box is kept in world space by
// its last transform (the unit's update animates the model just before), so
// it is taken as it is; without a model, or with an empty or broken box, the
// unit is the point it stands on.
void WorldBounds(const BLUnit& unit, D3DXVECTOR3& low, D3DXVECTOR3& high) {
    low = high = unit.GetPosition();
    const BLChrEntity* model = unit.m_pModel;
    const Zelkor::ZKBoundingBox* box =
        model && model->m_pEntity ? model->m_pEntity->GetBoundingBox() : nullptr;
    if (!box || !(box->Min.x <= box->Max.x) || !(box->Min.z <= box->Max.z) ||
        !std::isfinite(box->Min.x) || !std::isfinite(box->Min.z) || !std::isfinite(box->Max.x) ||
        !std::isfinite(box->Max.z))
        return;
    low = box->Min;
    high = box->Max;
}

// A cheap necessary condition of BLUnit::IsInSightAndLine, read before the
// rest of the viewer: a viewer standing on its own sees no farther than twice
// its sight range (the squad rule's reach) plus the target's extent (a wide
// target is seen from its footprint's edge), so skipping the others changes
// nothing. A viewer inside a bunker or a transport sees from there and is
// always asked.
bool MayBeInSight(const BLUnit& viewer, const D3DXVECTOR3& target, float extent) {
    if (viewer.m_pBunker && viewer.m_pBunker != &viewer)
        return true;
    const D3DXVECTOR3 from = viewer.GetPosition();
    const float dx = from.x - target.x, dz = from.z - target.z;
    const float reach = 2.0f * viewer.m_fSightRange + extent;
    return dx * dx + dz * dz <= reach * reach;
}

float CellSize() {
    const BLPathFinder* finder = BLPathFinder::Instance;
    return finder && finder->m_fCellSizeX > 0.0f ? finder->m_fCellSizeX : BLUnit::PathCellWidth;
}

} // namespace

// ---- Who sees the unit ----

void BLUnit::ResetVisibleBits() {
    m_iVisibleBits = m_iPlayer == 0 || m_iPlayer == 1 ? 1 << m_iPlayer : 0;
}

// The viewers are the units of the two sides' segments of the list whose
// player is not allied to this unit's player. The list is ordered by combat
// side, not by player, so the alliance is asked of each viewer's player: a
// player 0 on the humans' side is watched by the demons' segment.
void BLUnit::UpdateSpotting() {
    ResetVisibleBits();
    if (!g_pUnitRoster)
        return;
    const D3DXVECTOR3 at = GetPosition();
    const float extent = BLUnitSight::Extent(*this);
    // Asks one viewer; true once both players see the unit.
    auto spotted = [this, &at, extent](const BLUnit* viewer) {
        if (!viewer || viewer == this || !MayBeInSight(*viewer, at, extent))
            return false;
        const bool counts =
            (viewer->GetOwnership() != BLOwnership::Outside && viewer->IsTargetable()) ||
            (m_iUnitKind == BLUnitKind::Infantry && m_pBunker);
        const int p = viewer->m_iPlayer;
        if (!counts || (p != 0 && p != 1) || ((m_iVisibleBits >> p) & 1) ||
            (m_pPlayer && m_pPlayer->IsAlly(p)))
            return false;
        if (!viewer->IsInSightAndLine(this))
            return false;
        m_iVisibleBits |= 1 << p;
        return IsVisibleToAll();
    };
    // During the unit pass only the viewers near the unit of the players
    // still to be asked are visited. Each answer is a query without side
    // effects, so their order does not change the bits.
    unsigned players = 0;
    for (int p = 0; p <= 1; ++p)
        if (!((m_iVisibleBits >> p) & 1) && !(m_pPlayer && m_pPlayer->IsAlly(p)))
            players |= 1u << p;
    if (players == 0)
        return; // no viewer left who could add a bit
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    // The squad rule's reach: twice the viewer's sight (see MayBeInSight),
    // its own sight for a viewer in no squad (IsTargetInRange), each plus the
    // unit's extent: in a crowd most viewers stand beyond it, and are passed
    // over without being read.
    if (grid.Visit(at.x, at.z, {extent, 2.0f, 0.0f, 1.0f}, players, [&grid, &spotted](int order) {
            const int segment = grid.SegmentAt(order);
            return (segment == 0 || segment == 1) && spotted(grid.UnitAt(order));
        }))
        return;
    for (int side = 0; side <= 1; ++side) {
        const auto end = g_pUnitRoster->GetSideUnitsEnd(side);
        for (auto it = g_pUnitRoster->GetSideUnitsBegin(side); it != end; ++it)
            if (spotted(*it))
                return;
    }
}

// ---- Drawn or not, fading ----

void BLUnit::UpdateVisibility() {
    const float dt = FrameSeconds();
    const BLPlayer* local = LocalPlayer();
    const BLOwnership ownership = GetOwnership();
    bool watched = (local && !local->IsAlly(m_iPlayer)) || ownership == BLOwnership::OtherCounted ||
                   ownership == BLOwnership::OtherUncounted || m_iUnitState == BLUnitState::Die;
    m_bInvisible = false;
    if (watched) {
        if (!IsEditing() && m_bHiddenMine) {
            watched = false;
            m_bInvisible = true;
        } else if (g_pBLTerrain) {
            D3DXVECTOR3 low, high;
            WorldBounds(*this, low, high);
            if (g_pBLTerrain->IsObjectVisible(low, high) < 255) {
                BLMatchEvents::Deselect(this);
                m_bInvisible = true;
            }
        }
    }
    // Beyond the view's fog the unit fades as under the fog of war; the
    // drawing alone reads the fade, so the match is the same wherever the
    // view stands.
    if (!m_bInvisible && m_bBeyondViewFog) {
        if (IsTargetable() && m_pModel)
            m_pModel->UpdateMiniMapMarker();
        m_bInvisible = true;
    }
    switch (m_iFadeMode) {
    case FadeNone:
        if (watched) {
            const float step = FogFadeSpeed * dt;
            m_fAlpha = std::clamp(m_bInvisible ? m_fAlpha - step : m_fAlpha + step, 0.0f, 1.0f);
            // A unit fading out under the fog stays drawn until it is gone.
            if (m_fAlpha > 0.0f)
                m_bInvisible = false;
        } else {
            m_fAlpha = 1.0f;
        }
        break;
    case FadeIn:
        m_fAlpha += dt * m_fFadeSpeed;
        if (m_fAlpha > m_fMaxAlpha) {
            m_fAlpha = m_fMaxAlpha;
            m_iFadeMode = FadeNone;
        }
        break;
    case FadeOut:
    case FadeOutAndDie:
        m_fAlpha -= dt * m_fFadeSpeed;
        if (m_fAlpha < m_fMinAlpha) {
            if (m_iFadeMode == FadeOut) {
                m_fAlpha = m_fMinAlpha;
                m_iFadeMode = FadeNone;
            } else {
                m_bExpired = true;
                if (IsTargetable())
                    SetHealth(0.0f);
                m_fAlpha = 0.0f;
            }
        }
        break;
    default:
        break;
    }
    if (m_iStasisState != StasisNone)
        SetAlpha(GetStasisAlpha());
}

void BLUnit::SetHidden(bool hidden) {
    if (m_bHidden == hidden)
        return;
    // The body keeps no alpha of its own: drawing reads the hidden flag.
    m_bHidden = hidden;
    if (hidden) {
        SetCurrentEnemy(nullptr);
        OrderAttack(nullptr);
        HideEffects();
        BLMatchEvents::Deselect(this);
    }
    if (g_GameSettings.g_UseSquads && m_iSquad >= 0 && m_pSquad)
        m_pSquad->SetMembersFlag(hidden);
}

void BLUnit::SetAlpha(float alpha) {
    m_fAlpha = alpha;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageAlpha, SendMode))
            stream->Write(alpha);
}

void BLUnit::SetFadeSpeed(float speed) {
    m_fFadeSpeed = speed;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageFadeSpeed, SendMode))
            stream->Write(speed);
}

void BLUnit::SetFadeMode(int mode) {
    m_iFadeMode = mode;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageFadeMode, SendMode))
            stream->Write(static_cast<std::int32_t>(mode));
}

void BLUnit::Expire() {
    if (IsNetworkControllable()) {
        SetCurrentMana(0.0f);
        SetManaRegenSpeed(0.0f);
        SetOwnership(BLOwnership::LocalUncounted, 1);
        // The fade that ends in death starts where a unit the fog does not
        // hide stands: how far the fog had faded it depends on this player's
        // view and camera, and must not decide when it dies.
        if (m_iFadeMode == FadeNone)
            m_fAlpha = 1.0f;
        SetFadeMode(FadeOutAndDie);
        if (ShouldSendNetMessage())
            BeginObjectMessage(MessageExpire, SendMode);
    }
    PlaceOnWalkableMap(true, true);
    SpawnStasisLightning();
    if (m_bDrawn) {
        static int s_iTemplate = -1;
        BLEffects::EmitterAt(GetPosition(), BLEffects::LoadDescriptor(s_iTemplate, ExpireTemplate));
    }
}

// ---- Stasis ----

bool BLUnit::CanEnterStasis() const {
    return m_bStasisAllowed && enCombatSide != 0;
}

bool BLUnit::IsInStasis() const {
    return m_iStasisState == StasisEntering || m_iStasisState == StasisHeld;
}

void BLUnit::EnterStasis() {
    if (!CanEnterStasis())
        return;
    if (m_iStasisState == StasisNone) {
        m_iStasisState = StasisEntering;
        m_fStasisStateTime = 0.0f;
    } else if (m_iStasisState == StasisLeaving) {
        // The reversal goes on from the alpha the leaving had reached.
        m_iStasisState = StasisEntering;
        m_fStasisStateTime = 1.0f - m_fStasisStateTime;
    }
    SpawnStasisLightning();
    SetNotEnemy(true);
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageStasis, SendMode))
            stream->Write(true);
    BLMatchEvents::Cue(GetPosition(), 54, 15, 1, 1);
}

void BLUnit::LeaveStasis(bool effects) {
    if (CanEnterStasis()) {
        if (m_iStasisState == StasisHeld) {
            m_iStasisState = StasisLeaving;
            m_fStasisStateTime = 0.0f;
        } else if (m_iStasisState == StasisEntering) {
            m_iStasisState = StasisLeaving;
            m_fStasisStateTime = 1.0f - m_fStasisStateTime;
        }
        if (effects)
            SpawnStasisLightning();
        SetNotEnemy(false);
        if (ShouldSendNetMessage())
            if (BitStream* stream = BeginObjectMessage(MessageStasis, SendMode))
                stream->Write(false);
        if (effects)
            BLMatchEvents::Cue(GetPosition(), 54, 15, 1, 1);
    }
    PlaceOnWalkableMap(true, true);
}

void BLUnit::UpdateStasis(float seconds) {
    switch (m_iStasisState) {
    case StasisEntering:
        m_fStasisStateTime += seconds;
        if (m_fStasisStateTime > 1.0f) {
            m_iStasisState = StasisHeld;
            m_fStasisStateTime = 0.0f;
        }
        break;
    case StasisHeld:
        m_fStasisStateAlphaTime += seconds;
        // Whole periods only: the pulse keeps its phase.
        if (m_fStasisStateAlphaTime > PulseClockLimit)
            m_fStasisStateAlphaTime -= 2.0f * std::trunc(m_fStasisStateAlphaTime * 0.5f);
        break;
    case StasisLeaving:
        m_fStasisStateTime += seconds;
        if (m_fStasisStateTime > 1.0f) {
            m_iStasisState = StasisNone;
            m_fStasisStateTime = 0.0f;
        }
        break;
    default:
        break;
    }
}

float BLUnit::GetStasisAlpha() const {
    float base = 0.0f;
    const bool enemy = m_pPlayer && m_iPlayer != 0 && !m_pPlayer->IsAlly(0);
    if (!enemy)
        base = (std::cos(std::numbers::pi_v<float> * m_fStasisStateAlphaTime) + 1.0f) * 0.5f *
                   PulseRange +
               PulseLow;
    switch (m_iStasisState) {
    case StasisEntering:
        return 1.0f - (1.0f - base) * m_fStasisStateTime;
    case StasisLeaving:
        return base + m_fStasisStateTime * (1.0f - base);
    default:
        return base;
    }
}

void BLUnit::GetStasisColour(D3DXVECTOR3& colour) const {
    float t = 0.0f;
    switch (m_iStasisState) {
    case StasisHeld:
        colour = D3DXVECTOR3(0.7f, 0.7f, 1.0f);
        return;
    case StasisEntering:
        t = m_fStasisStateTime;
        break;
    case StasisLeaving:
        t = 1.0f - m_fStasisStateTime;
        break;
    default:
        break;
    }
    colour = D3DXVECTOR3(1.0f - 0.3f * t, 1.0f - 0.3f * t, 1.0f);
}

void BLUnit::SpawnStasisLightning() {
    // The animator runs and deletes the bolts; without it none could end.
    if (!g_pBLAnimator)
        return;
    const bool vehicle = m_iUnitKind == BLUnitKind::Vehicle;
    const int count = vehicle ? 9 : 5;
    const float radius = (vehicle ? 2.2f : 1.0f) * CellSize();
    const D3DXVECTOR3 centre = GetPosition();
    for (int k = 0; k < count; ++k) {
        const float angle = 2.0f * std::numbers::pi_v<float> * float(k) / float(count);
        const D3DXVECTOR3 from =
            centre + D3DXVECTOR3(radius * std::cos(angle), 100.0f, radius * std::sin(angle));
        D3DXVECTOR3 direction = centre - from;
        const float length = D3DXVec3Length(&direction);
        direction /= length;
        D3DXVECTOR3 angles = BL_Util::DirectionToAngles(direction);
        angles.x += 90.0f; // the bolt model stands along its y axis
        const float delay = ZK.Math.GetRandomMinMax(0.0f, 0.8f);
        const float life = ZK.Math.GetRandomMinMax(0.8f, 2.5f);
        const float width = ZK.Math.GetRandomMinMax(0.5f, 1.5f);
        new BLLightning(life, from, D3DXVECTOR3(width, 0.01f * length, width), angles, delay);
    }
}

// ---- The stop-time cast ----

bool BLUnit::PrepareCast(const D3DXVECTOR3& point, float radius) {
    if (m_fCurrentMana < StasisCastMana ||
        !BL_Util::IsWithinRadiusXZ(point, GetPosition(), m_fSightRange))
        return false;
    PlaceOnWalkableMap(true, true);
    m_vCastPoint = point;
    m_fCastRadius = radius;
    const D3DXVECTOR3 to = point - GetPosition();
    if (to.x != 0.0f || to.z != 0.0f)
        TurnTo(D3DXToDegree(std::atan2(to.x, to.z)));
    else
        m_bTurnPending = true;
    m_bCastRequest = true;
    return true;
}

void BLUnit::CastStopTime() {
    const bool noPoint = m_vCastPoint.x == 0.0f && m_vCastPoint.y == 0.0f && m_vCastPoint.z == 0.0f;
    if (noPoint || m_fCastRadius == 0.0f || m_fCurrentMana < StasisCastMana)
        return;
    AddMana(-StasisCastMana);
    if (g_pEffectSpawner)
        g_pEffectSpawner->SpawnStopTime(m_vCastPoint, m_fCastRadius,
                                        std::min(m_fCastRadius, StopTimeHeightCap), true);
}

// ---- Mana ----

void BLUnit::SetCurrentMana(float mana) {
    m_fCurrentMana = mana;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageMana, ManaSendMode))
            stream->Write(m_fCurrentMana);
}

void BLUnit::AddMana(float amount) {
    SetCurrentMana(m_fCurrentMana + amount);
}

void BLUnit::SetManaRegenSpeed(float speed) {
    m_fManaRegenSpeed = speed;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageManaRegen, SendMode))
            stream->Write(m_fManaRegenSpeed);
}

int BLUnit::GetSpeciesLevel() const {
    switch (m_iSpeciesState) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 5;
    default:
        return 0;
    }
}

// ---- Per-frame timers ----

void BLUnit::UpdateTimers(float seconds) {
    UpdateOrderTimers(seconds);
    if (m_bShieldHide) {
        D3DXVECTOR3 at = GetPosition();
        if (g_GameSettings.g_UseSquads && m_iSquad > 0 && m_pSquad)
            at = m_pSquad->GetCenter();
        const bool inside =
            BLAI::s_pInsideShield ? BLAI::s_pInsideShield(at) : BLProtectionShield::AnyContains(at);
        if (inside != m_bHidden)
            SetHidden(inside);
    }
    if (IsTimeStoppable() && g_pEffectSpawner) {
        const bool inside = g_pEffectSpawner->IsInsideStopTime(GetPosition(), false, 0.0f);
        if (inside != m_bTimeFrozen)
            SetTimeFrozen(inside);
    }
}

void BLUnit::SetTimeFrozen(bool frozen) {
    if (frozen == m_bTimeFrozen)
        return;
    m_bTimeFrozen = frozen;
    if (m_pModel)
        m_pModel->m_fAnimSpeed = frozen ? 0.0f : 1.0f;
    if (!frozen)
        return;
    SetCurrentEnemy(nullptr);
    OrderAttack(nullptr);
    HideEffects();
    BLMatchEvents::Deselect(this);
}
