// The spawners of the battlefield's short-lived effects: projectiles, napalm,
// stop-time zones, portals, shields, space warps and the explosion wave, with
// the messages that copy the abilities to the network peer and the checked
// handling of the peer's copies.
#include <cmath>
#include <string>
#include <vector>

#include "App/Effects/BL_EffectMessages.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/SE_CostUnit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Effects/BL_ProjectileLook.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Foundation/Base/BL_NetFields.h"

namespace {

namespace Msg = BLEffectMessages;

constexpr float TracerStreakLength = 200.0f;
constexpr float ZoneReachBeyondWave = 1500.0f;
constexpr float WaveWarpLift = 100.0f;
constexpr int HumanSide = 1;
constexpr int HumanReturnType = 4;
constexpr int DemonReturnType = 38;

// The player of that number, without the lookup's complaint about unknown
// numbers (a spawner may run before the match has its players).
BLPlayer* PlayerByNumber(int number) {
    if (!g_pBLGameProcess)
        return nullptr;
    for (auto& player : g_pBLGameProcess->m_Players)
        if (player && player->m_iNumber == number)
            return player.get();
    return nullptr;
}

// Messages name a player by net owner id, and this turns the id back into the local player. Null
// before there is a match or when no player has that owner.
BLPlayer* PlayerByNetId(int netId) {
    if (!g_pBLGameProcess)
        return nullptr;
    for (auto& player : g_pBLGameProcess->m_Players)
        if (player && player->m_iNetOwner == netId)
            return player.get();
    return nullptr;
}

// An unknown number becomes NoPlayerNetId. The receiver accepts that id for a shield but drops a
// time ghost or time return that carries it.
int NetIdOf(int playerNumber) {
    const BLPlayer* player = PlayerByNumber(playerNumber);
    return player ? player->m_iNetOwner : Msg::NoPlayerNetId;
}

// Height is left out: from (0, 500, 0) to (300, 0, 400) the distance is 500.
float GroundDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

BLTracerBullet* BLGameApplication::FireTracerBullet(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                                    float speed) {
    BLTracerBullet* tracer = BLTracerBullet::Allocate();
    tracer->m_pEntity = BLProjectileLook::Get(this, BLProjectileLook::Tracer);
    // Sets the streak up only while the tracer has no streak length, so one that already has a
    // length keeps its values.
    if (tracer->m_fStreakLength == 0.0f) {
        tracer->m_fStreakLength = TracerStreakLength;
        // The target length has to be taken before the scale is cleared below: a scale of 1.5
        // gives 300, while reading it afterwards would give 0. The streak thus starts at length
        // zero.
        tracer->m_fStreakTargetLength = TracerStreakLength * tracer->m_vScale.x;
        tracer->m_fStreakCurrentLength = 0.0f;
        tracer->m_vScale.x = 0.0f;
    }
    tracer->Launch(from, to, speed, false);
    m_Effects.push_back(tracer);
    return tracer;
}

// Takes the rocket from Allocate, gives it the tank-shell look and launches it before attaching
// its own new explosion. The returned pointer is also held in m_Effects.
BLTracerRocket* BLGameApplication::FireTankShell(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                                 float speed, bool scatter) {
    BLTracerRocket* rocket = BLTracerRocket::Allocate();
    rocket->m_pEntity = BLProjectileLook::Get(this, BLProjectileLook::TankShell);
    rocket->Launch(from, to, speed, scatter);
    rocket->SetExplosion(new BLExplosionTankShell);
    m_Effects.push_back(rocket);
    return rocket;
}

BLArtilleryShell* BLGameApplication::FireArtilleryShell(const D3DXVECTOR3& from,
                                                        const D3DXVECTOR3& to, float gravity,
                                                        float rise) {
    auto* shell = new BLArtilleryShell;
    shell->m_pEntity = BLProjectileLook::Get(this, BLProjectileLook::Artillery);
    shell->Launch(from, to, gravity, rise, true);
    m_Effects.push_back(shell);
    return shell;
}

// Differs from FireArtilleryShell in the grenade look and in the last flag given to Launch; the
// path's parameters are passed on alike.
BLArtilleryShell* BLGameApplication::FireArtilleryShellAt(const D3DXVECTOR3& from,
                                                          const D3DXVECTOR3& to, float gravity,
                                                          float rise) {
    auto* shell = new BLArtilleryShell;
    shell->m_pEntity = BLProjectileLook::Get(this, BLProjectileLook::Grenade);
    shell->Launch(from, to, gravity, rise, false);
    m_Effects.push_back(shell);
    return shell;
}

// The caller gets a pointer only for a duration of zero or less. With a positive duration null is
// the normal result and does not mean that the fire failed.
BLNapalm* BLGameApplication::SpawnNapalm(const D3DXVECTOR3& point, float radius, float duration) {
    auto* fire = new BLNapalm(point, radius, duration);
    // A fire with a duration ends by itself; nobody may keep a pointer to it.
    return duration <= 0.0f ? fire : nullptr;
}

void BLGameApplication::SpawnStopTime(const D3DXVECTOR3& point, float radius, float height,
                                      bool replicate) {
    auto* zone = new BLStopTime;
    zone->SetPosition(point);
    zone->m_fMaxRadius = radius;
    zone->m_fHeight = height;
    // Position, radius and height are set before Start, which also receives the list of zones that
    // the explosion wave walks later.
    zone->Start(&m_StopTimeZones);
    // The local zone already exists here, so it stays even if no message can be begun. Point,
    // radius and height go out in the order in which the reader takes them.
    if (replicate && IsNetGame())
        if (BitStream* message = BLNetBeginMessage(Msg::StopTime, Msg::SendMode)) {
            BLNetWriteRawVector(*message, point);
            message->Write(radius);
            message->Write(height);
        }
}

// Opens a portal for the player, taking the price first unless it is free. Null means that the
// player could not pay; in that case no portal is made, no message is written and the mission is
// not told.
BLTimeGhost* BLGameApplication::SpawnTimeGhost(int kind, int player, const D3DXVECTOR3& point,
                                               float direction, float spread, bool free,
                                               bool replicate) {
    return BLMissionCalls::Seam(&BLMissionCalls::SpawnTimeGhost, kind, player, point, direction,
                                spread, free, replicate)
        .Otherwise([&]() -> BLTimeGhost* {
            if (!free) {
                const BLUpgrade* upgrade = BLTimeGhost::GetUpgradeForKind(kind);
                BLPlayer* payer = PlayerByNumber(player);
                // Without an upgrade for the kind or a player of that number there is nothing to
                // charge, and the portal opens anyway.
                if (upgrade && payer) {
                    if (payer->m_iMinerals <= upgrade->Cost)
                        return nullptr;
                    // With 500 minerals and a cost of 300, the player keeps 200. Paying comes
                    // before the portal is created, so a refusal above has nothing to undo.
                    payer->SubMinerals(upgrade->Cost);
                }
            }
            auto* portal = new BLTimeGhost(replicate);
            portal->m_iKind = kind;
            portal->SetPosition(point);
            portal->m_fDirection = direction;
            portal->m_fSpread = spread;
            portal->m_iPlayer = player;
            // Start comes after kind, place, direction, spread and player are set.
            portal->Start();
            if (replicate && IsNetGame())
                if (BitStream* message = BLNetBeginMessage(Msg::TimeGhost, Msg::SendMode)) {
                    // Kind and owner go before the point, unlike in the other effect messages;
                    // Read has a case of its own for this order.
                    message->Write(static_cast<std::int32_t>(kind));
                    message->Write(static_cast<std::int32_t>(NetIdOf(player)));
                    BLNetWriteRawVector(*message, point);
                    message->Write(direction);
                    message->Write(spread);
                }
            // The mission hears of portals that came from the peer as well, since this does not
            // depend on the replicate flag.
            if (g_pBLMission)
                g_pBLMission->OnTimeGhost(kind, player, point);
            return portal;
        });
}

// Opens a return portal at the point, marks the owner's time return as used and tells the peer if
// asked. The last two steps happen even when there is no animator to show the portal.
void BLGameApplication::SpawnTimeReturn(int player, const D3DXVECTOR3& point, bool replicate) {
    BLPlayer* owner = PlayerByNumber(player);
    // Only the animator runs and frees the portal: with none (no level to
    // show it in) it would never open and never go.
    if (g_pBLAnimator) {
        auto* portal = new BLTimeReturn(replicate);
        portal->m_vPosition = point;
        // An unknown player falls to the demon type, as does any side other than HumanSide.
        portal->m_iUnitType =
            owner && owner->m_iCombatSide == HumanSide ? HumanReturnType : DemonReturnType;
        // The direction is drawn on each machine and is not part of the message, so the two copies
        // may face different ways.
        portal->m_fDirection = Zelkor::ZK.Math.GetRandomMinMax(0.0f, 2.0f * D3DX_PI);
        // The hero comes back to the caster's local player.
        portal->m_iPlayer = 0;
        portal->Start();
    }
    if (owner)
        owner->m_bTimeReturnAvailable = false;
    if (replicate && IsNetGame())
        if (BitStream* message = BLNetBeginMessage(Msg::TimeReturn, Msg::SendMode)) {
            BLNetWriteRawVector(*message, point);
            message->Write(static_cast<std::int32_t>(NetIdOf(player)));
        }
}

// Takes the place from a unit and always replicates. A null unit puts the portal at the world's
// origin.
void BLGameApplication::SpawnTimeReturn(int player, BLUnit* centre) {
    SpawnTimeReturn(player, centre ? centre->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
}

void BLGameApplication::SpawnProtectionShield(const D3DXVECTOR3& point, float width, float height,
                                              float duration, int player, bool replicate) {
    return BLMissionCalls::Seam(&BLMissionCalls::SpawnProtectionShield, point, width, height,
                                duration, player, replicate)
        .Otherwise([&] {
            // Only the animator runs and frees a shield: with none (no level to show
            // it in) it would never fade and never go.
            if (g_pBLAnimator) {
                auto* shield = new BLProtectionShield;
                shield->m_vPosition = point;
                // The scale is the size in thousandths: a width of 800 and a height of 600 give
                // (0.8, 0.6, 0.8). Width serves both ground axes.
                shield->m_vScale = D3DXVECTOR3(width / 1000.0f, height / 1000.0f, width / 1000.0f);
                shield->m_iPlayer = player;
                shield->Start(duration);
            }
            // Stands outside the animator check, so the peer gets its shield even when none is
            // shown here.
            if (replicate && IsNetGame())
                if (BitStream* message = BLNetBeginMessage(Msg::ProtectionShield, Msg::SendMode)) {
                    BLNetWriteRawVector(*message, point);
                    message->Write(width);
                    message->Write(height);
                    message->Write(duration);
                    message->Write(static_cast<std::int32_t>(NetIdOf(player)));
                }
        });
}

void BLGameApplication::SpawnSpaceWarp(const D3DXVECTOR3& point, const D3DXVECTOR3& rotation,
                                       const D3DXVECTOR3& scale, bool replicate) {
    auto* warp = new BLSpaceWarpFX;
    warp->LoadResources();
    warp->SetTransform(point, rotation, scale);
    // The warp goes on the application's list even without an animator; the animator is given the
    // same pointer, not a copy.
    m_SpaceWarps.push_back(warp);
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(warp);
    // Only the host tells its peer; a warp that came from the peer goes no
    // further, so it is not echoed back.
    if (replicate && IsServer() && IsRemotePlayerConnected())
        if (BitStream* message = BLNetBeginMessage(Msg::SpaceWarp, Msg::SendMode)) {
            BLNetWriteRawVector(*message, point);
            BLNetWriteRawVector(*message, rotation);
            BLNetWriteRawVector(*message, scale);
        }
}

// Draws the ring and a space warp, then ends what abilities have placed nearby: summoned units,
// stop-time zones and time-ghost portals. The peer's copy runs through here too, so both machines
// do this clearing for themselves.
void BLGameApplication::SpawnExplosionWave(const D3DXVECTOR3& point, float radius, bool replicate) {
    auto* ring = new BLStaticTerrainDecal;
    ring->Setup("ExplosionWave.dds", "", "", 200.0f, 200.0f, 0.0f);
    ring->SetPosition(point);
    ring->DisableLighting();
    ring->m_fFadeSpeed = -5.0f; // gone after 50 ticks
    ring->m_fGrowthSpeed = 0.5f;
    ring->m_iColor = static_cast<std::int32_t>(0xFA9696FAu); // alpha 250, (150, 150, 250)
    // The alpha is set on the decal that AddGroundDecal returns, which may be null, and not on the
    // ring passed in.
    if (BLStaticTerrainDecal* kept = BLEffects::AddGroundDecal(ring))
        BLEffects::SetDecalAlpha(kept, 250.0f);

    SpawnSpaceWarp(point + D3DXVECTOR3(0.0f, WaveWarpLift, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                   D3DXVECTOR3(4.0f, 4.0f, 4.0f), replicate);

    for (BLUnit* unit : m_Units) {
        // Units that are not network controllable are left alone, also when the wave came from the
        // peer.
        if (!unit || !unit->IsNetworkControllable())
            continue;
        // Counts as summoned a unit whose mana runs down, shown by a negative regeneration speed,
        // or one of the cost-unit class. Ordinary units survive the wave.
        const bool summoned =
            unit->m_fManaRegenSpeed < 0.0f || dynamic_cast<const SECostUnit*>(unit) != nullptr;
        const D3DXVECTOR3 offset = unit->GetPosition() - point;
        // Measured in three dimensions and strictly inside the radius, whereas zones and portals
        // below are measured on the ground with the edge included.
        if (summoned && D3DXVec3Length(&offset) < radius)
            unit->Expire();
    }
    // Finishing a zone may take it off the list: walk a copy.
    const std::vector<BLStopTime*> zones = m_StopTimeZones;
    // Zones are reached farther out than units: a wave of radius 2000 finishes zones whose centres
    // lie up to 3500 away.
    for (BLStopTime* zone : zones)
        if (GroundDistance(zone->m_vPosition, point) <= radius + ZoneReachBeyondWave)
            zone->Finish();
    if (g_pBLAnimator)
        for (BLBaseObject* object : g_pBLAnimator->m_Running)
            if (auto* portal = dynamic_cast<BLTimeGhost*>(object))
                if (GroundDistance(portal->GetPosition(), point) <= radius)
                    portal->Finish();
    if (replicate && IsNetGame())
        if (BitStream* message = BLNetBeginMessage(Msg::ExplosionWave, Msg::SendMode)) {
            BLNetWriteRawVector(*message, point);
            message->Write(radius);
        }
}

// Checks a message from the peer and plays it through the same spawners that local abilities use.
// Every call passes false for replication, otherwise the copy would be sent back. False means that
// the message was dropped, with a warning in the log.
bool BLGameApplication::HandleEffectMessage(const std::uint8_t* data, std::size_t size) {
    // The host's player has net id 0 and the joining player 1, so each machine expects the other's
    // id as the owner.
    const int peerNetId = IsServer() ? 1 : 0;
    Msg::Message m;
    std::string why;
    if (!Msg::Read(data, size, peerNetId, m, why)) {
        // An absent or empty message has no id byte to read, so -1 is logged in its place.
        BL_Util::GetMainLog().Warning("Effect message %d from the peer dropped: %s",
                                      data && size ? data[0] : -1, why.c_str());
        return false;
    }
    switch (m.Id) {
    case Msg::SpaceWarp:
        SpawnSpaceWarp(m.Position, m.Rotation, m.Scale, false);
        break;
    case Msg::ExplosionWave:
        SpawnExplosionWave(m.Position, m.Radius, false);
        break;
    case Msg::StopTime:
        SpawnStopTime(m.Position, m.Radius, m.Height, false);
        break;
    case Msg::ProtectionShield: {
        const BLPlayer* owner = PlayerByNetId(m.OwnerNetId);
        // An owner that no local player matches becomes number -1, and the shield is still raised.
        SpawnProtectionShield(m.Position, m.Width, m.Height, m.Duration,
                              owner ? owner->m_iNumber : -1, false);
        break;
    }
    case Msg::TimeGhost:
    case Msg::TimeReturn: {
        const BLPlayer* owner = PlayerByNetId(m.OwnerNetId);
        // Unlike a shield, a portal needs a player. The id has passed Read by now, but the match
        // may not have such a player here.
        if (!owner) {
            BL_Util::GetMainLog().Warning("Effect message %d from the peer dropped: no player %d",
                                          m.Id, m.OwnerNetId);
            return false;
        }
        if (m.Id == Msg::TimeGhost)
            // The caster paid on its own machine.
            SpawnTimeGhost(m.Kind, owner->m_iNumber, m.Position, m.Direction, m.Spread, true,
                           false);
        else
            SpawnTimeReturn(owner->m_iNumber, m.Position, false);
        break;
    }
    }
    return true;
}
