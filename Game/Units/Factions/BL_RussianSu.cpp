// The bomber's height rule, strike run, banking and weapons.
#include "Units/Factions/BL_RussianSu.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Data/TXMLDoc_TX.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Scene/ZK_Camera.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Foundation/Base/BL_NetState.h"
#include "Net/BitStream.h"
#include "System/Win32.h"
#include "Units/Factions/BL_FactionAircraft.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_BigUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"
#include "Foundation/Base/BL_NetFields.h"

namespace {

// Flies the bomber at two heights: the match position depends only on the ground, while the
// model's height also follows the local camera. Render fires ordinary attacks through Shoot and
// drives the strike run through RunStrike; both launch bombs with LaunchAirStrike. A run is held
// in three saved fields: a radius above zero means a run is on, the bombing point is cleared once
// the bombs are away, and the fly-away point is where the bomber then leaves. RunStrike only flags
// the departure, and the next Update carries it out.
BLFactionAircraft::Descriptors s_Descriptors;

constexpr float BombSpeed = 10000.0f;
constexpr float BombScale = 2.5f;
constexpr float RocketSpeed = 10000.0f;
constexpr float RocketScale = 2.0f;
constexpr float ShotCooldown = 2.0f;
constexpr float BankRate = 3.0f; // degrees a tick
// A view flatter than this counts as looking along the ground.
constexpr float LowPitchDegrees = 45.0f;
// The peer is told of moves longer than this.
constexpr float SentMoveThreshold = 0.1f;

// The zero vector stands for "no point set", so a real target at exactly the origin would count as
// none.
bool IsNone(const D3DXVECTOR3& point) {
    return point.x == 0.0f && point.y == 0.0f && point.z == 0.0f;
}

bool IsFinite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Moves value towards 0 by step without crossing it.
float TowardsZero(float value, float step) {
    // With a step of 3, a value of 7 goes to 4, 1 and then 0, not -2; negative values climb to 0
    // the same way.
    if (value > 0.0f)
        return std::max(value - step, 0.0f);
    return std::min(value + step, 0.0f);
}

} // namespace

BLRussianSu::BLRussianSu(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianSu";
    BLUnit::CreateStateMachine();
    BLFactionAircraft::SetUpFlying(*this, 14, 1);
    m_iSecondDamageKind = 4;
    FillAnimationTable();
}

BLRussianSu::~BLRussianSu() {
    BLFactionAircraft::RemoveEmitters(
        {&m_pDamageEmitter, &m_pRefractionL, &m_pRefractionR, &m_pSmokeL, &m_pSmokeR});
}

// ---- Saved games: the strike run goes on after loading ----

TXMLNode* BLRussianSu::SaveState(TXMLNode* parent) {
    TXMLNode* node = BLUnit::SaveState(parent);
    if (!node)
        return nullptr;
    TXMLNode* state = GetStateElement(node, true);
    // A state read back earlier still holds the values it had then.
    if (auto* kept = dynamic_cast<TXMLNode_TX*>(state))
        for (const char* key : {"m_vBombingPoint", "m_vFlyAwayPoint", "m_fBombingRadius"})
            while (auto* stale = static_cast<TXMLNode_TX*>(kept->FindChild(key)))
                kept->RemoveChild(stale);
    // These three keys also stand in the removal list above and in LoadState. A new saved field
    // needs all three places, or a second save could leave its old value beside the new one.
    state->AddChildVector3("m_vBombingPoint", m_vBombingPoint);
    state->AddChildVector3("m_vFlyAwayPoint", m_vFlyAwayPoint);
    state->AddChildFloat("m_fBombingRadius", m_fBombingRadius);
    return node;
}

void BLRussianSu::LoadState(TXMLNode* node) {
    BLUnit::LoadState(node);
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    // The present value is passed as the fallback, so a state without the key leaves the field as
    // it is.
    const D3DXVECTOR3 bombing = state->GetChildVector3("m_vBombingPoint", m_vBombingPoint.x,
                                                       m_vBombingPoint.y, m_vBombingPoint.z);
    const D3DXVECTOR3 away = state->GetChildVector3("m_vFlyAwayPoint", m_vFlyAwayPoint.x,
                                                    m_vFlyAwayPoint.y, m_vFlyAwayPoint.z);
    const float radius = state->GetChildFloat("m_fBombingRadius", m_fBombingRadius);
    // A value that is no number keeps what the bomber had.
    if (IsFinite(bombing))
        m_vBombingPoint = bombing;
    if (IsFinite(away))
        m_vFlyAwayPoint = away;
    if (std::isfinite(radius))
        m_fBombingRadius = radius;
}

// ---- Height and position ----

float BLRussianSu::FlightHeight(float x, float z) {
    if (g_GameSettings.IsMainMenu)
        return MainMenuHeight;
    // While paused the last computed height is returned, so moving the camera does not lift or
    // drop the bomber.
    if (g_pBLGameProcess && g_pBLGameProcess->IsPaused())
        return m_fFlightHeight;
    const float ground = BLGroundHeight::SurfaceAt(x, z);
    const Zelkor::ZKCamera* camera = g_pWorldScene ? g_pWorldScene->ViewCamera() : nullptr;
    float height = ground + FloorHeight;
    if (camera) {
        const D3DXVECTOR3 eye = camera->Position;
        const D3DXVECTOR3 view = camera->Target - eye;
        const float flat = std::sqrt(view.x * view.x + view.z * view.z);
        // The angle of the view below or above the horizon, whichever way it points. A target 300
        // lower and 400 away on the ground gives about 37 degrees, which counts as along the
        // ground; 300 lower and 100 away gives about 72, which does not.
        const float pitch = D3DXToDegree(std::atan2(std::fabs(view.y), flat));
        const bool alongGround = pitch < LowPitchDegrees;
        // Keeps the model under the camera by the near clip distance plus a margin. With the eye
        // at 2000, a near clip of 10 and a margin of 300, the wanted height is 1690.
        const float wanted = eye.y - camera->NearClip - m_fFlyingHeightConst;
        // The floor is tested first, so it wins over the high-camera case whenever the wanted
        // height would sink to it. A flat view from between the two camera limits falls through to
        // the wanted height.
        if ((alongGround && eye.y < FloorHeight) || wanted <= ground + FloorHeight)
            height = ground + FloorHeight;
        else if (alongGround && eye.y >= HighCameraHeight)
            height = ground + HighFlightHeight;
        else
            height = wanted;
    }
    m_fFlightHeight = height;
    return height;
}

// Leaves the camera out on purpose of the match: this height feeds m_vPosition and the network
// message, which must not depend on where a player looks.
float BLRussianSu::MatchHeight(float x, float z) {
    if (g_GameSettings.IsMainMenu)
        return MainMenuHeight;
    return BLGroundHeight::SurfaceAt(x, z) + FloorHeight;
}

void BLRussianSu::SetPosition(const D3DXVECTOR3& position) {
    // The caller's y is dropped; height follows from x and z alone.
    const D3DXVECTOR3 p(position.x, MatchHeight(position.x, position.z), position.z);
    m_vPosition = p;
    // Must follow the assignment to m_vPosition, so that the grid files the unit under its new
    // place.
    BLUnitGrid::Instance().Refile(this);
    if (m_pModel)
        m_pModel->SetPosition(
            D3DXVECTOR3(position.x, FlightHeight(position.x, position.z), position.z));
    UpdateTerrainNode();
    if (!ShouldSendNetMessage())
        return;
    // Against where the peer shows the bomber.
    const D3DXVECTOR3 shown = m_bHasNetSamples ? GetInterpolatedPosition() : m_vLastSentPosition;
    const D3DXVECTOR3 moved = p - shown;
    if (D3DXVec3Length(&moved) <= SentMoveThreshold)
        return;
    if (BitStream* stream = BeginObjectMessage(MessageFlyingPosition, SendMode))
        BLNetWriteRawVector(*stream, p);
    // Updated only when a message was due, so small steps add up. Without net samples, steps of
    // 0.04 stay unsent at 0.04 and 0.08 and go out at 0.12.
    m_vLastSentPosition = p;
}

// The caller's z angle is replaced by the current bank, so m_fBank is the one source of roll.
void BLRussianSu::SetRotation(const D3DXVECTOR3& angles) {
    BLUnit::SetRotation(D3DXVECTOR3(angles.x, angles.y, m_fBank));
}

void BLRussianSu::BroadcastEvent(int value, bool send) {
    BLUnit::BroadcastEvent(BLFactionAircraft::VehicleEvent(value), send);
}

// ---- Per frame ----

bool BLRussianSu::Update(float ticks) {
    // Carries out the departure RunStrike flagged while drawing. The dead state is tested again
    // because the bomber may have died in between.
    if (m_bLeavePending) {
        m_bLeavePending = false;
        if (m_iDeadState == 0)
            SetDead(1);
    }
    const bool result = BLUnit::Update(ticks);
    UpdateBank(ticks);
    return result;
}

void BLRussianSu::UpdateBank(float ticks) {
    const float step = BankRate * ticks;
    if (m_iUnitState != BLUnitState::Move) {
        m_fBank = TowardsZero(m_fBank, step);
        // Looks like a no-op, but SetRotation puts the reduced bank into the angles; without it a
        // stopped bomber would stay tilted.
        SetRotation(GetRotation());
        return;
    }
    const float yaw = GetRotation().y;
    // A falling yaw raises the bank and a rising yaw lowers it, by 3 degrees a tick up to MaxBank
    // either way. A steady yaw levels the wings again.
    if (yaw < m_fLastYaw)
        m_fBank += step;
    else if (yaw > m_fLastYaw)
        m_fBank -= step;
    else
        m_fBank = TowardsZero(m_fBank, step);
    m_fBank = std::clamp(m_fBank, -MaxBank, MaxBank);
    m_fLastYaw = yaw;
}

bool BLRussianSu::SetupVisuals() {
    if (!BLUnit::SetupVisuals())
        return false;
    const bool all = BLFactionVehicle::FindFrames(*this, {{&m_pCannonFrameR, "dummy_cannon_prim_R"},
                                                          {&m_pCannonFrameL, "dummy_cannon_prim_L"},
                                                          {&m_pExplodeFrame, "dummy_explode"},
                                                          {&m_pSmokeFrameL, "dummy_smoke_L"},
                                                          {&m_pSmokeFrameR, "dummy_smoke_R"}});
    BLFactionAircraft::LoadTrails(s_Descriptors);
    return all;
}

void BLRussianSu::Render(int pass, float ticks) {
    BLUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    // Shoot and RunStrike cannot both drop bombs in one frame, since Shoot refuses as soon as the
    // bombing radius is not zero.
    Shoot();
    BLFactionAircraft::UpdateTrails(*this,
                                    {{&m_pRefractionL, m_pSmokeFrameL, s_Descriptors.Refraction},
                                     {&m_pRefractionR, m_pSmokeFrameR, s_Descriptors.Refraction},
                                     {&m_pSmokeL, m_pSmokeFrameL, s_Descriptors.SmokeTrail},
                                     {&m_pSmokeR, m_pSmokeFrameR, s_Descriptors.SmokeTrail}});
    BLBigUnit::SpawnDestructionEffects(this, m_pExplodeFrame, m_bExplodePending, &m_pDamageEmitter,
                                       false);
    RunStrike();
}

D3DXVECTOR3 BLRussianSu::BombBay() const {
    if (!m_pExplodeFrame)
        return GetPosition();
    // The model's bay, moved from the shown height to the match's.
    D3DXVECTOR3 bay = BLFactionShot::FramePosition(*m_pExplodeFrame);
    // Adds the match height minus the model's height. If the model is shown at 1700 and the match
    // has 1000, the bay comes down by 700 and keeps its offset from the body.
    if (m_pModel)
        bay.y += GetPosition().y - m_pModel->m_vPosition.y;
    return bay;
}

void BLRussianSu::Shoot() {
    if (!BLFactionShot::MayShoot(*this, 0) || (m_iCurrentSlot != 10 && m_iCurrentSlot != 11))
        return;
    // A bomber on a strike run keeps its bombs for the target.
    if (m_fBombingRadius != 0.0f || m_fShotCooldown > 0.0f)
        return;
    const BLUnit* enemy = GetCurrentEnemy();
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
    if (enemy && enemy->m_iSpeciesState == 4) {
        const D3DXMATRIX* wing = Platform::WinRand() % 2 == 0 ? m_pCannonFrameR : m_pCannonFrameL;
        // Returns before the cooldown is set, so a missing wing frame costs no waiting time and
        // the next frame may pick the other wing.
        if (!wing)
            return;
        // From the wing moved from the shown height to the match's, as the
        // bombs leave the bay: where the player looks never moves a rocket.
        D3DXMATRIX start = *wing;
        // _42 is the vertical part of the matrix's translation; the copy keeps the model's own
        // frame unchanged.
        if (m_pModel)
            start._42 += GetPosition().y - m_pModel->m_vPosition.y;
        BLTracerBullet* rocket =
            BLFactionVehicle::FireGuidedRocket(*this, start, aim, RocketSpeed, true, 4);
        if (rocket) {
            rocket->m_vScale = D3DXVECTOR3(RocketScale, RocketScale, RocketScale);
            if (rocket->m_fStreakLength > 0.0f)
                rocket->Reset();
        }
    } else if (BLTracerBullet* bomb = LaunchAirStrike(BombBay(), this, aim)) {
        bomb->m_iDamageKind = 1;
    }
    // Set after either weapon, even when nothing could be launched, so a failed launch is not
    // retried every frame.
    m_fShotCooldown = ShotCooldown;
}

bool BLRussianSu::EndSpecialAttack() {
    if (GetActionMode() != 2)
        return false;
    // The cooldown runs down here and only in action mode 2. From 2.0 with frames of half a
    // second, the fourth call reaches 0, ends the attack and lets Shoot fire again.
    m_fShotCooldown -= BLEffects::FrameSeconds();
    if (m_fShotCooldown > 0.0f)
        return false;
    m_fShotCooldown = 0.0f;
    SetActionMode(-1);
    return true;
}

void BLRussianSu::RunStrike() {
    // Written as a negated comparison so that a radius that is no number also counts as no run.
    if (!(m_fBombingRadius > 0.0f))
        return;
    if (IsNone(m_vBombingPoint)) {
        // Arrived where it leaves: idle, no way still being looked for.
        if (!IsNone(m_vFlyAwayPoint) && m_iUnitState == BLUnitState::Idle && !m_bPathRequested &&
            m_PendingDestinations.empty() && m_iDeadState == 0)
            m_bLeavePending = true;
        return;
    }
    const D3DXVECTOR3 position = GetPosition();
    const float dx = m_vBombingPoint.x - position.x, dz = m_vBombingPoint.z - position.z;
    // Distance is measured on the ground plane, since the bomber flies well above its target, and
    // squared to spare the root.
    if (!(dx * dx + dz * dz < BombingReach * BombingReach))
        return;
    for (int bomb = 0; bomb < 2; ++bomb) {
        // Each bomb draws its own random impact, which is why the message must carry the point:
        // the peer could not work it out.
        const D3DXVECTOR3 impact = m_vBombingPoint + BL_Util::GetRandomOffsetXZ(m_fBombingRadius);
        const D3DXVECTOR3 start = BombBay();
        LaunchAirStrike(start, this, impact);
        if (ShouldSendNetMessage())
            if (BitStream* stream = BeginObjectMessage(MessageBomb, SendMode)) {
                BLNetWriteRawVector(*stream, start);
                BLNetWriteRawVector(*stream, impact);
            }
    }
    if (!IsNone(m_vFlyAwayPoint) && g_pBLAI)
        g_pBLAI->SendUnitToPoint(this, m_vFlyAwayPoint);
    // Clearing the point ends the bombing, so later frames take the branch above and wait for
    // arrival. The radius stays set, which keeps Shoot quiet on the way out.
    m_vBombingPoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// Returns null without an effect spawner, so callers must test the result before using it. A null
// bomber is allowed and leaves the bomb without an owner.
BLTracerBullet* BLRussianSu::LaunchAirStrike(const D3DXVECTOR3& start, BLRussianSu* bomber,
                                             const D3DXVECTOR3& impact) {
    if (!g_pEffectSpawner)
        return nullptr;
    BLTracerRocket* bomb = g_pEffectSpawner->FireTankShell(start, impact, BombSpeed, false);
    bomb->SetExplosion(new BLExplosionAirStrike);
    bomb->m_vScale = D3DXVECTOR3(BombScale, BombScale, BombScale);
    // The streak grows again to its length times the new scale.
    if (bomb->m_fStreakLength > 0.0f)
        bomb->Reset();
    if (bomber)
        BLFactionShot::SetOwner(*bomb, *bomber);
    return bomb;
}

// Reads the start and then the impact, the order RunStrike writes them in. All six numbers are
// checked before anything is launched, so a short or bad message returns false and has no effect.
bool BLRussianSu::HandleBombMessage(BitStream& reader) {
    float values[6] = {};
    for (float& value : values)
        if (!reader.Read(value) || !std::isfinite(value))
            return false;
    const D3DXVECTOR3 from(values[0], values[1], values[2]), to(values[3], values[4], values[5]);
    if (!BLNetOnMap(from) || !BLNetOnMap(to))
        return false;
    // No bomber is passed, so the bomb shown for the peer's strike has no owner set here.
    LaunchAirStrike(from, nullptr, to);
    return true;
}
