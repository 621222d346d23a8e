// The client's table beyond the load handshake: the host's scene and game
// state (players, shells, unit events) and the unit replication both ends
// list. Each message is read whole first; a short or malformed one, or one
// about an object that is not there, is dropped with a log line.
#include <cstdio>
#include <vector>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetEndpoint.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetMessages.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

using BLNetMessages::FindUnit;
constexpr const char* Endpoint = "NetClient";

void Drop(int id, const char* why) {
    BLNetEndpoint::LogDropped(Endpoint, id, why);
}

// The result is null while no match exists or the match has no local player, so callers test it
// before use.
BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

// The number comes from the level name in the settings: "level7" gives 7 and "level12b" gives 12.
// A name without that prefix, or without digits after it, gives 0.
int LevelNumber() {
    int level = 0;
    if (std::sscanf(g_GameSettings.LevelName.c_str(), "level%d", &level) != 1)
        level = 0;
    return level;
}

// 117: only kinds 2 and 3 fire; the target id is there only when announced.
void TankShell(BLNetReader& in) {
    // The fields are read in wire order into locals, and one Ok test after the last read covers
    // them all, so nothing is fired from half a message.
    const std::int32_t kind = in.Int();
    const D3DXVECTOR3 from = in.Point();
    const D3DXVECTOR3 to = in.Point();
    const bool flag = in.Bool();
    const bool hasTarget = in.Bool();
    // An id read without its announcing flag would use up the bits of the float that follows.
    const std::uint32_t targetId = hasTarget ? in.NetId() : BLNetNoObject;
    const float value = in.Float();
    if (!in.Ok())
        return Drop(IDS_TANK_SHELL, "truncated, not finite or off the map");
    // Another kind, or no effect spawner, is no error in the message, so it ends here without a
    // log line.
    if ((kind != 2 && kind != 3) || !g_pEffectSpawner)
        return;
    BLTracerRocket* shell = g_pEffectSpawner->FireTankShell(from, to, value, flag);
    if (!shell)
        return;
    BLUnit* target = FindUnit(targetId);
    // An unknown target does not drop the message: the shell is already in flight towards its
    // point and just gets a null target.
    shell->m_pTargetUnit = target;
    if (target && target->m_iArmor == 4)
        shell->m_bStoppable = false;
}

} // namespace

// The shared replication ids are tried first. True means the id belongs to a table, even when the
// message was then dropped; false is left for ids that neither table lists.
bool BLNetClient::HandleHostMessage(BitStream& reader, int messageId) {
    if (BLNetMessages::HandleReplication(reader, messageId, false, Endpoint))
        return true;
    BLNetReader in(reader);
    switch (messageId) {
    case IDS_LOAD_ZKO_OBJECT:
    case IDS_CREATE_STATIC_ENTITY:
        // Nothing here sends them: the level's objects come from its own files,
        // never from a model name the peer picks.
        Drop(messageId, "scene objects are loaded from the level");
        return true;
    case IDS_PLAYER_SET_MINERALS:
    case IDS_PLAYER_STATE: {
        const std::int32_t value = in.Int();
        BLPlayer* player = LocalPlayer();
        // Drop returns nothing, so the comma supplies the result: a dropped message still counts
        // as handled and is not taken for an unknown id.
        if (!in.Ok() || !player)
            return Drop(messageId, "truncated or no local player"), true;
        if (messageId == IDS_PLAYER_SET_MINERALS) {
            player->SetMinerals(value);
        } else {
            // The value is stored before SendStateToPeer runs, so that call already sees the new
            // one.
            player->m_iPeerValue = value;
            player->SendStateToPeer();
        }
        return true;
    }
    case IDS_UNIT_DEATH:
    case IDS_PLAYER_FORGET_UNIT:
    case IDS_UNIT_SET_SPEED:
    case IDS_UNIT_ANIMATION_EVENT:
    case IDS_UNIT_EVENT: {
        // All five messages start with the unit's net id. The speed message adds a float, the two
        // event messages an integer, and the other two end after the id. The unit is tested only
        // once the rest is read.
        BLUnit* unit = FindUnit(in.NetId());
        float speed = 0.0f;
        std::int32_t value = 0;
        if (messageId == IDS_UNIT_SET_SPEED)
            speed = in.Float();
        else if (messageId == IDS_UNIT_ANIMATION_EVENT || messageId == IDS_UNIT_EVENT)
            value = in.Int();
        if (!in.Ok() || !unit)
            return Drop(messageId, "truncated, not finite or unknown unit"), true;
        if (messageId == IDS_UNIT_DEATH) {
            unit->PlayHitEffect(); // what the host's units send 115 from
        } else if (messageId == IDS_PLAYER_FORGET_UNIT) {
            // Without a local player there is no one to forget the unit, and the message passes
            // without a log line.
            if (BLPlayer* player = LocalPlayer())
                player->ForgetUnit(unit);
        } else if (messageId == IDS_UNIT_SET_SPEED) {
            unit->SetSpeed(speed);
        } else if (messageId == IDS_UNIT_ANIMATION_EVENT) {
            unit->TriggerAnimationEvent(value);
        } else {
            unit->BroadcastEvent(value, false);
        }
        return true;
    }
    case IDS_TANK_SHELL:
        TankShell(in);
        return true;
    case IDS_PLAYER_RESULT: {
        BLPlayer* player = BLNetMessages::FindPlayer(in.Int());
        const std::int32_t result = in.Int();
        if (!in.Ok() || !player)
            return Drop(messageId, "truncated or unknown player"), true;
        // 1 is a win and 2 a loss; another value changes nothing. A win on "level7" is passed on
        // as Win(7).
        if (result == 1)
            player->Win(LevelNumber());
        else if (result == 2)
            player->Lose();
        return true;
    }
    case IDS_SPACE_WARP: {
        // HandleEffectMessage takes one buffer with the id in front, so the id byte is put before
        // the body: a body of 20 bytes becomes 21.
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(messageId)};
        const std::uint8_t* body = reader.Data();
        bytes.insert(bytes.end(), body, body + reader.GetNumberOfBytesUsed());
        if (g_pEffectSpawner)
            g_pEffectSpawner->HandleEffectMessage(bytes.data(), bytes.size());
        return true;
    }
    case IDS_OBJECT_VALUE:
        // Both fields are read only to find a short message; the values change nothing on this
        // end.
        in.Int();
        in.NetId();
        if (!in.Ok())
            Drop(messageId, "truncated");
        return true;
    case IDS_PLAYER_UNDER_ATTACK: {
        BLPlayer* player = BLNetMessages::FindPlayer(in.Int());
        const D3DXVECTOR3 point = in.Point();
        if (!in.Ok() || !player)
            return Drop(messageId, "truncated, not finite, off the map or unknown player"), true;
        player->MinimapAlert(point);
        return true;
    }
    default:
        return false;
    }
}
