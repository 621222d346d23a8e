/*
 * Sends network trouble to the main log, where a dropped message ends and a fatal text goes on to
 * the engine, and filters packet ids before a message is handled.
 */
#include "Net/BL_NetEndpoint.h"

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Net/RakPeer.h"

namespace BLNetEndpoint {

void ReportFatal(const std::string& text) {
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
}

void LogDropped(const char* endpoint, int messageId, const char* why) {
    BL_Util::GetMainLog().Error("%s: message %d dropped: %s", endpoint, messageId, why);
}

int GameMessageId(const Packet& packet) {
    if (!packet.data || packet.length == 0)
        return -1;
    const int id = packet.data[0];
    // The first byte decides: 196 is still accepted, 197 gives -1.
    return id >= ID_USER_PACKET_ENUM && id <= 196 ? id : -1;
}

void SetWorldReady() {
    if (g_pWorldScene)
        g_pWorldScene->SetRenderWorld(true);
}

} // namespace BLNetEndpoint
