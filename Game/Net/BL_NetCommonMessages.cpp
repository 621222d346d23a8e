// The messages either end may send and both apply in the same way: unit state,
// the kill and ownership hand-shakes, squads, transports, bunkers, cover,
// effects and the end of the match. Every message is read whole before it
// acts; a short one, a non-finite value or an object that is not there drops
// it with a log line.
#include <cmath>
#include <memory>
#include <vector>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetEndpoint.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetMessages.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetRemoteChange.h"
#include "Units/Factions/BL_RussianSu.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "Units/Types/SE_NeutralCover.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Objects/BL_Entity.h"

namespace {

using BLNetMessages::FindUnit;
constexpr const char* Endpoint = "NetCommon";
// Messages with an optional object send this id for "none", which keeps that case apart from an id
// that is merely unknown here.
constexpr std::uint32_t NoObject = BLNetBaseObject::NoNetId;
// A squad lists no more members than this; more is a forged message.
constexpr std::int32_t MaxSquadMembers = 64;

void Drop(int id, const char* why) {
    BLNetEndpoint::LogDropped(Endpoint, id, why);
}

// The id is taken out of the registry's map of former ids.
void ReleaseMappedId(std::uint32_t id) {
    // Without a registry there is no map and nothing to release.
    if (BLNetObjectRegistry* registry = BLNetBaseObject::GetRegistry())
        registry->m_IdMap.erase(id);
}

// Messages that carry a unit's net id and one value.
bool HandleUnitValue(BLNetReader& in, int id) {
    // This first switch is the filter: an id not listed returns false before any field is read, so
    // the caller can go on with the same reader from the start. A new message has to be added here
    // as well as to the reading and acting switches below; listed only here, it would be taken as
    // handled and do nothing.
    switch (id) {
    case IDS_UNIT_MOVE:
    case IDS_UNIT_SET_HEALTH:
    case IDS_UNIT_SET_DEAD:
    case IDS_UNIT_SET_ALPHA:
    case IDS_UNIT_SET_FADE_SPEED:
    case IDS_UNIT_SET_FADE_MODE:
    case IDS_UNIT_EXPIRE:
    case IDS_UNIT_STASIS:
    case IDS_UNIT_SET_MANA_REGEN:
    case IDS_UNIT_SET_ABILITY_ACTIVE:
    case IDS_UNIT_SET_FLAG:
    case IDS_BUILDING_REFRESH_FOOTPRINT:
        break;
    default:
        return false;
    }
    // Each of these messages starts with the net id. The lookup result is not tested until the
    // values are read too, so a short message is reported as short and not as an unknown unit.
    BLUnit* unit = FindUnit(in.NetId());
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    float f = 0.0f, g = 0.0f;
    std::int32_t n = 0;
    bool b = false;
    // Reading is kept apart from acting so that no setter runs on a value from a failed read.
    // Expire and the footprint refresh carry the id alone and fall to the default.
    switch (id) {
    case IDS_UNIT_MOVE:
        v = in.RawPoint(); // as the unit's sender writes it
        break;
    case IDS_UNIT_SET_HEALTH:
        // The first float is the health, the second the maximum.
        f = in.Float();
        g = in.Float();
        break;
    case IDS_UNIT_SET_ALPHA:
    case IDS_UNIT_SET_FADE_SPEED:
    case IDS_UNIT_SET_MANA_REGEN:
        f = in.Float();
        break;
    case IDS_UNIT_SET_DEAD:
    case IDS_UNIT_SET_FADE_MODE:
        n = in.Int();
        break;
    case IDS_UNIT_STASIS:
    case IDS_UNIT_SET_ABILITY_ACTIVE:
        b = in.Bool();
        break;
    case IDS_UNIT_SET_FLAG:
        n = in.Int();
        b = in.Bool();
        break;
    default:
        break;
    }
    // The result stays true for a dropped message, or HandleCommonMessage would try the id in its
    // own switch.
    if (!in.Ok())
        return Drop(id, "truncated or not finite"), true;
    if (!unit)
        return Drop(id, "unknown unit"), true;
    switch (id) {
    case IDS_UNIT_MOVE:
        unit->Move(v);
        break;
    case IDS_UNIT_SET_HEALTH: {
        // The guard lives to the end of this block, so both health setters run under it.
        BLNetRemoteChange guard;
        unit->SetHealth(f);
        unit->SetMaxHealth(g);
        break;
    }
    case IDS_UNIT_SET_DEAD:
        unit->SetDead(n);
        break;
    case IDS_UNIT_SET_ALPHA:
        unit->SetAlpha(f);
        break;
    case IDS_UNIT_SET_FADE_SPEED:
        unit->SetFadeSpeed(f);
        break;
    case IDS_UNIT_SET_FADE_MODE:
        unit->SetFadeMode(n);
        break;
    case IDS_UNIT_EXPIRE:
        unit->Expire();
        break;
    case IDS_UNIT_STASIS:
        if (b)
            unit->EnterStasis();
        else
            unit->LeaveStasis(true);
        break;
    case IDS_UNIT_SET_MANA_REGEN:
        unit->SetManaRegenSpeed(f);
        break;
    case IDS_UNIT_SET_ABILITY_ACTIVE:
        // Only the medics switch; for any other unit it changes nothing.
        unit->SetAbilityActive(b);
        break;
    case IDS_UNIT_SET_FLAG:
        // The number picks one of four switches and the bool is its new state: 2 with false calls
        // SetFootprintEnabled(false). Numbers outside 0 to 3 are ignored without a log line.
        if (n == 0)
            unit->SetWalkAnywhere(b);
        else if (n == 1)
            unit->SetNoWalkAsSoonAsPossible(b);
        else if (n == 2)
            unit->SetFootprintEnabled(b);
        else if (n == 3)
            unit->SetNotEnemy(b);
        break;
    case IDS_BUILDING_REFRESH_FOOTPRINT:
        // The net id may name a unit of another type, which has no footprint refresh to call.
        if (auto* building = dynamic_cast<BLBuildingUnit*>(unit))
            building->RefreshFootprint();
        else
            Drop(id, "not a building");
        break;
    default:
        break;
    }
    return true;
}

// 174: the area target a unit attacks, or none. The point travels as three
// floats: the "no target" mark, the lowest float, has no packed form.
void AreaTarget(BLNetReader& in) {
    const std::uint32_t unitId = in.NetId();
    const std::uint32_t targetId = in.NetId();
    const D3DXVECTOR3 point = in.RawVector();
    if (!in.Ok())
        return Drop(IDS_UNIT_AREA_TARGET, "truncated or not finite");
    BLUnit* unit = FindUnit(unitId);
    if (!unit)
        return Drop(IDS_UNIT_AREA_TARGET, "unknown unit");
    // This test has to come before the map check: the "no target" mark is finite but far below the
    // map's lower bound, so BLNetOnMap would drop it and the unit would keep its old enemy. Any
    // negative x or z counts as the mark, so a point at x = -5 clears the enemy too. Without a
    // roster no target can be made, and the enemy is cleared as well.
    if (point.x < 0.0f || point.z < 0.0f || !g_pUnitRoster) {
        unit->SetCurrentEnemy(nullptr);
        return;
    }
    if (!BLNetOnMap(point))
        return Drop(IDS_UNIT_AREA_TARGET, "off the map");
    // Several attackers of one area share its target: an id already known
    // here names it.
    auto* target = dynamic_cast<BLSquareAttackTarget*>(BLNetBaseObject::FindByNetId(targetId));
    // The first attacker of an area creates the target and later ones with the same id find it.
    // The point is used only for the creation; a target found by id stays where it is.
    if (!target) {
        target = g_pUnitRoster->CreateSquareAttackTarget(point);
        if (!target)
            return;
        // The peer's id is taken over only while no object holds it. If an object of another type
        // has it, the cast above gave null and a new target was made, but that target keeps its
        // own id, so no two objects share one.
        if (targetId != NoObject && !BLNetBaseObject::FindByNetId(targetId))
            target->SetNetId(targetId);
    }
    unit->SetCurrentEnemy(target);
}

// All checks come before the squad is made or a unit is changed, so a dropped message leaves units
// and logic core as they were.
void SquadCreate(BLNetReader& in) {
    const std::int32_t squadId = in.Int();
    // Each member takes 32 bits, so ten members need 320 bits behind the count; a count the
    // message cannot hold fails the reader.
    const std::int32_t count = in.Count(32);
    // Ids unknown here are skipped and do not drop the squad: five ids with two unknown give a
    // squad of three.
    std::vector<BLUnit*> members;
    for (std::int32_t i = 0; i < count && in.Ok(); ++i)
        if (BLUnit* unit = FindUnit(in.NetId()))
            members.push_back(unit);
    if (!in.Ok())
        return Drop(IDS_SQUAD_CREATE, "truncated or count past the message");
    // The limit applies to the count sent, not to the units found, so 65 ids are refused even if
    // few of them are known here.
    if (count > MaxSquadMembers || squadId < 0)
        return Drop(IDS_SQUAD_CREATE, "squad id or size out of range");
    if (!g_pBLAI)
        return Drop(IDS_SQUAD_CREATE, "no logic core");
    // Squad ids must stay unique, since a later removal finds its squad by this id alone.
    if (g_pBLAI->FindSquadById(squadId))
        return Drop(IDS_SQUAD_CREATE, "squad id taken");
    // The guard covers the rest of the function, so the units join and the squad is handed over
    // under it.
    BLNetRemoteChange guard;
    auto squad = std::make_unique<BLSquad>(squadId);
    for (BLUnit* unit : members) {
        unit->m_iSquad = squadId;
        squad->AddUnit(unit, true);
    }
    // The units found, not the count sent: a squad never counts members it lacks.
    squad->m_iSize = static_cast<int>(members.size());
    // The logic core owns the squad from here on and the local pointer is empty, so members and
    // size have to be set before this call.
    g_pBLAI->AddSquad(std::move(squad));
    ++g_pBLAI->m_nSquadCount;
}

void SquadRemoveUnit(BLNetReader& in) {
    const std::int32_t squadId = in.Int();
    const std::uint32_t unitId = in.NetId();
    if (!in.Ok())
        return Drop(IDS_SQUAD_REMOVE_UNIT, "truncated");
    BLSquad* squad = g_pBLAI ? g_pBLAI->FindSquadById(squadId) : nullptr;
    BLUnit* unit = FindUnit(unitId);
    // The unit must be in exactly this squad. One that has since moved to another squad would
    // otherwise be taken out of a squad it is not in.
    if (!squad || !unit || unit->m_pSquad != squad)
        return Drop(IDS_SQUAD_REMOVE_UNIT, "unknown squad or member");
    BLNetRemoteChange guard;
    squad->RemoveUnit(unit);
}

// 191: the peer's unit changed hands; it is re-keyed here under the new id.
void ChangeOwner(BLNetPacketPools& pools, BLNetReader& in) {
    const std::uint32_t oldId = in.NetId();
    const std::uint32_t newId = in.NetId();
    if (!in.Ok())
        return Drop(IDS_UNIT_CHANGE_OWNER, "truncated");
    BLUnit* unit = FindUnit(oldId);
    if (!unit)
        return Drop(IDS_UNIT_CHANGE_OWNER, "unknown unit");
    // Two objects under one id would make lookups ambiguous, so the new id must be a real one and
    // free. This is tested before the owner changes, because a drop after that would leave the
    // unit with a new player under its old id.
    if (newId == NoObject || BLNetBaseObject::FindByNetId(newId))
        return Drop(IDS_UNIT_CHANGE_OWNER, "new id taken or none");
    {
        // The block ends the guard before the roster is sorted and the answer is written; only the
        // change of player and id runs under it.
        BLNetRemoteChange guard;
        // Five bits of the new id, from bit 26 up, hold the owner's net id: 0x0C000005 shifted
        // right by 26 gives 3. If no player has that net id, the unit gets player number -1.
        const BLPlayer* owner =
            BLNetMessages::FindPlayerByNetId(static_cast<std::int32_t>((newId >> 26) & 0x1F));
        unit->SetPlayer(owner ? owner->m_iNumber : -1);
        unit->SetNetId(newId);
    }
    // The sort follows SetPlayer because it needs the unit's new side.
    if (g_pUnitRoster)
        g_pUnitRoster->SortUnitsBySide();
    // The answer names the old id, and the peer's handler for it takes that id out of its map of
    // former ids. If the pool gives no stream, no answer goes out.
    if (BitStream* answer = pools.BeginMessage(IDS_RELEASE_NET_ID, BLNetPacketPools::PoolReliable))
        answer->Write(static_cast<std::int32_t>(oldId));
}

void Explosion(BLNetReader& in) {
    const std::int32_t type = in.Int();
    const D3DXVECTOR3 point = in.Point();
    if (!in.Ok())
        return Drop(IDS_EXPLOSION, "truncated, not finite or off the map");
    BLExplosion::ShowByType(type, point);
}

// The lookup is left to OnDestroyMessage, which reports by its result whether the entity could be
// destroyed.
void EntityDestroyed(BLNetReader& in) {
    const std::uint32_t entityId = in.NetId();
    // The entity's sender writes the destroyer's point as three floats.
    const D3DXVECTOR3 destroyer = in.RawVector();
    const bool first = in.Bool();
    const bool second = in.Bool();
    if (!in.Ok())
        return Drop(IDS_ENTITY_DESTROYED, "truncated or not finite");
    if (!BLEntity::OnDestroyMessage(entityId, destroyer, first, second))
        Drop(IDS_ENTITY_DESTROYED, "unknown or unbreakable entity");
}

void UnitDelete(BLNetReader& in) {
    BLUnit* unit = FindUnit(in.NetId());
    if (!in.Ok())
        return Drop(IDS_UNIT_DELETE, "truncated");
    if (!unit)
        return Drop(IDS_UNIT_DELETE, "unknown unit");
    // The logic core, the roster and the players' selections hold the unit by pointer, so each has
    // to let go of it before the delete at the end. Nothing may touch the unit after that.
    if (g_pBLAI)
        g_pBLAI->DetachUnit(unit);
    if (g_pUnitRoster) {
        g_pUnitRoster->RemoveUnit(unit);
        // The selections of all players are cleaned, not just the local one's; a player slot may
        // be empty.
        if (g_pBLGameProcess)
            for (auto& player : g_pBLGameProcess->m_Players)
                if (player)
                    player->RemoveFromSelection(unit);
    }
    delete unit;
}

void CoverLoad(BLNetReader& in) {
    BLUnit* unit = FindUnit(in.NetId());
    const std::int32_t length = in.Int();
    const std::string name = in.Bytes(length);
    if (!in.Ok())
        return Drop(IDS_COVER_LOAD, "truncated or length past the message");
    // The cast gives null for a null unit as well, so an unknown id and a unit of another type end
    // in the same drop.
    auto* cover = dynamic_cast<SENeutralCover*>(unit);
    if (!cover)
        return Drop(IDS_COVER_LOAD, "not a cover object");
    // The cover refuses names that are not plain model names of its folder.
    cover->LoadCoverObject(name, false);
    cover->UpdatePlaces();
}

} // namespace

// The messages with a unit and one value are tried first; when HandleUnitValue returns false it
// has read nothing, so the cases below start at the first field. An id in neither switch is
// ignored without a log line.
void BLNetPacketPools::HandleCommonMessage(BitStream& reader, int messageId) {
    BLNetReader in(reader);
    if (HandleUnitValue(in, messageId))
        return;
    switch (messageId) {
    case IDS_UNIT_KILL: {
        // The id is kept in a local because the log line needs it besides the lookup.
        const std::uint32_t id = in.NetId();
        BLUnit* unit = FindUnit(id);
        if (!in.Ok() || !unit)
            return Drop(messageId, "truncated or unknown unit");
        BLNetMessages::LogMessage("Got IDS_UNIT_KILL, network id: " + std::to_string(id));
        unit->Kill(true); // answers with 89
        break;
    }
    case IDS_UNIT_KILL_REMOVED: {
        const std::uint32_t id = in.NetId();
        BLUnit* unit = FindUnit(id);
        if (!in.Ok() || !unit)
            return Drop(messageId, "truncated or unknown unit");
        BLNetMessages::LogMessage("Got IDS_UNIT_KILL_REMOVED, network id: " + std::to_string(id));
        unit->m_iNetSilent = 1; // killed: Kill sends nothing
        unit->Kill(false);
        // The id is released after the kill and from the local copy, so the unit is not touched
        // once Kill has run.
        ReleaseMappedId(id);
        break;
    }
    case IDS_UNIT_AREA_TARGET:
        AreaTarget(in);
        break;
    case IDS_SQUAD_CREATE:
        SquadCreate(in);
        break;
    case IDS_SQUAD_REMOVE_UNIT:
        SquadRemoveUnit(in);
        break;
    case IDS_UNIT_DELETE:
        UnitDelete(in);
        break;
    case IDS_UNIT_CHANGE_OWNER:
        ChangeOwner(*this, in);
        break;
    // This is the answer ChangeOwner sends. The id travels as a signed integer and is cast back,
    // which keeps all 32 bits.
    case IDS_RELEASE_NET_ID: {
        const std::int32_t id = in.Int();
        if (!in.Ok())
            return Drop(messageId, "truncated");
        ReleaseMappedId(static_cast<std::uint32_t>(id));
        break;
    }
    case IDS_UNIT_SET_IN_TRANSPORT: {
        BLUnit* unit = FindUnit(in.NetId());
        const bool inside = in.Bool();
        const std::uint32_t transportId = in.NetId();
        const bool changeOwnership = in.Bool();
        if (!in.Ok() || !unit)
            return Drop(messageId, "truncated or unknown unit");
        BLUnit* transport = FindUnit(transportId);
        // "No object" is a valid value and hands SetInTransport a null transport; only a real id
        // that is not found here drops the message.
        if (!transport && transportId != NoObject)
            return Drop(messageId, "unknown transport");
        unit->SetInTransport(inside, transport, changeOwnership);
        break;
    }
    case IDS_UNIT_SET_BUNKER: {
        BLUnit* unit = FindUnit(in.NetId());
        const std::uint32_t bunkerId = in.NetId();
        if (!in.Ok() || !unit)
            return Drop(messageId, "truncated or unknown unit");
        BLUnit* bunker = FindUnit(bunkerId);
        // As with transports, "no object" passes and gives the unit a null bunker.
        if (!bunker && bunkerId != NoObject)
            return Drop(messageId, "unknown bunker");
        unit->SetBunker(bunker);
        break;
    }
    case IDS_BUNKER_ENTER: {
        // Each id is read in a statement of its own, bunker first, because the order of the reads
        // has to match the wire.
        auto* bunker = dynamic_cast<BLBunkerUnit*>(FindUnit(in.NetId()));
        BLUnit* unit = FindUnit(in.NetId());
        const bool admitted = in.Bool();
        if (!in.Ok() || !bunker || !unit)
            return Drop(messageId, "truncated, not a bunker or unknown unit");
        if (admitted)
            bunker->TryLoadUnit(unit);
        else
            bunker->ReleaseUnit(unit);
        break;
    }
    case IDS_COVER_LOAD:
        CoverLoad(in);
        break;
    case IDS_EXPLOSION:
        Explosion(in);
        break;
    case IDS_AIR_STRIKE: {
        in.NetId(); // the bomber, not used: the peer's bomb only shows
        // HandleBombMessage goes on in the same reader right behind the bomber's id, so that id
        // must be read first. When it is missing the bomb part is not tried.
        if (!in.Ok() || !BLRussianSu::HandleBombMessage(reader))
            return Drop(messageId, "truncated or not finite");
        break;
    }
    case IDS_ENTITY_DESTROYED:
        EntityDestroyed(in);
        break;
    case IDS_EXPLOSION_WAVE:
    case IDS_TIME_GHOST:
    case IDS_STOP_TIME:
    case IDS_PROTECTION_SHIELD:
    case IDS_TIME_RETURN: {
        // The effect reader takes the whole message, its id first.
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(messageId)};
        // The bytes are copied from the buffer and not read through the field reader, so no field
        // is checked here; the effect reader gets the length along with the data.
        const std::uint8_t* body = reader.Data();
        bytes.insert(bytes.end(), body, body + reader.GetNumberOfBytesUsed());
        if (g_pEffectSpawner)
            g_pEffectSpawner->HandleEffectMessage(bytes.data(), bytes.size());
        break;
    }
    case IDS_CAMERA_LOOK_AT: {
        const D3DXVECTOR3 point = in.RawPoint();
        if (!in.Ok())
            return Drop(messageId, "truncated, not finite or off the map");
        // A valid point with no scene or camera to move is passed over without a log line.
        if (g_pWorldScene && g_pWorldScene->Camera())
            g_pWorldScene->Camera()->JumpTo(point);
        break;
    }
    // This message carries no fields, so there is nothing to read or check before acting.
    case IDS_PLAYER_LOST:
        BLNetMessages::LogMessage("Got IDS_PLAYER_LOST");
        // The peer lost: this end's player wins.
        if (g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer)
            g_pBLGameProcess->GameOver(g_pBLGameProcess->m_pLocalPlayer->m_iNumber);
        break;
    default:
        break;
    }
}
