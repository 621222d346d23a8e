/*
 * Sends a message at once if it could be begun, and screens received packets: a missing peer is
 * fatal, an empty packet merely unreadable.
 */
#include "Net/BL_NetSession.h"

#include "Net/BL_NetEndpoint.h"

void BLNetSession::SendImmediate(int messageId) {
    if (BeginMessage(messageId, ImmediateReliable))
        FlushImmediate();
}

bool BLNetSession::IsReadable(const RakPeerInterface* peer, const Packet* packet,
                              const char* intrusion) {
    if (!peer) {
        BLNetEndpoint::ReportFatal(intrusion);
        return false;
    }
    return packet && packet->data && packet->length != 0;
}
