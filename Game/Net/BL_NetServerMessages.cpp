// The host's table beyond the load handshake: the client's player commands,
// the server-information request and the unit replication both ends list.
// A command acts for the client's own player only: one that names another
// player (the host's, or none) is dropped, as is a short or malformed one.
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetEndpoint.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetMessages.h"
#include "Net/BL_NetServer.h"
#include "Units/Model/BL_Unit.h"

namespace {

constexpr const char* Endpoint = "NetServer";

void Drop(int id, const char* why) {
    BLNetEndpoint::LogDropped(Endpoint, id, why);
}

} // namespace

bool BLNetServer::HandleClientMessage(BitStream& reader, int messageId) {
    if (BLNetMessages::HandleReplication(reader, messageId, true, Endpoint))
        return true;
    BLNetReader in(reader);
    if (messageId == IDS_SERVER_INFO_REQUEST) {
        if (BitStream* answer = BeginMessage(IDS_SERVER_INFO, ImmediateReliable)) {
            BLNetWriteString(*answer, m_sDescription);
            BLNetWriteString(*answer, m_pPeer ? m_pPeer->GetLocalIP(0) : "127.0.0.1");
            FlushImmediate();
        }
        return true;
    }
    if (messageId < IDS_CLIENT_SELECTION || messageId > IDS_CLIENT_COMMAND)
        return false;
    const std::int32_t number = in.Int();
    BLPlayer* player = BLNetMessages::RemotePlayer();
    if (!in.Ok())
        return Drop(messageId, "truncated"), true;
    if (!player || player->m_iNumber != number)
        return Drop(messageId, "not the client's player"), true;
    switch (messageId) {
    case IDS_CLIENT_SELECTION: {
        const std::int32_t count = in.Count(32);
        std::vector<BLUnit*> units;
        for (std::int32_t i = 0; i < count && in.Ok(); ++i)
            if (BLUnit* unit = BLNetMessages::FindUnit(in.NetId()))
                units.push_back(unit);
        if (!in.Ok())
            return Drop(messageId, "truncated or count past the message"), true;
        player->m_SelectedUnits = std::move(units);
        break;
    }
    case IDS_CLIENT_ORDER_POINT: {
        const std::int32_t mode = in.Int();
        const D3DXVECTOR3 point = in.Point();
        if (!in.Ok())
            return Drop(messageId, "truncated, not finite or off the map"), true;
        // As a right click of the local player leaves it; the next frame's
        // order pass carries it out.
        player->m_vOrderPoint = point;
        player->m_iCommandMode = static_cast<BLCommandMode>(mode);
        player->m_bOrderPending = true;
        player->m_bOrdersChanged = true;
        break;
    }
    case IDS_CLIENT_ATTACK_UNIT: {
        BLUnit* target = BLNetMessages::FindUnit(in.NetId());
        if (!in.Ok() || !target)
            return Drop(messageId, "truncated or unknown target"), true;
        player->OrderSelectionAttack(target);
        break;
    }
    case IDS_CLIENT_STOP:
        player->StopSelectedUnits();
        break;
    case IDS_CLIENT_CLEAR_ORDERS:
        player->ClearSelectedUnitsOrders();
        break;
    case IDS_CLIENT_MOVE_TOGETHER:
        player->ToggleUnitsMoveTogether();
        break;
    default: // 157: the player is looked up, nothing more
        break;
    }
    return true;
}
