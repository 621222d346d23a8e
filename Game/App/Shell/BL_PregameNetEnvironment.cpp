// The network screens' environment as the running game answers it: the
// search's client from the network library, the game port, the host
// endpoint's state, the application's level loading and the lobby server.
#include <cstdlib>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_Lobby.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Net/RakPeer.h"
#include "UI/Menus/BL_PregameNetwork.h"

BLPregameNetEnvironment& BLPregameNetEnvironment::Default() {
    static BLPregameNetEnvironment environment;
    return environment;
}

RakClientInterface* BLPregameNetEnvironment::CreateSearchClient() {
    return RakNetworkFactory::GetRakClientInterface();
}

void BLPregameNetEnvironment::DestroySearchClient(RakClientInterface* client) {
    RakNetworkFactory::DestroyRakClientInterface(client);
}

void BLPregameNetEnvironment::SearchTarget(std::string& host, unsigned short& port) const {
    host = "127.0.0.1";
    // Hosts answer the ping on their game port, the one a join connects to.
    port = static_cast<unsigned short>(BLNetClient::s_iPort);
    const char* setting = std::getenv("VELTARA_LAN_SEARCH");
    if (!setting || !*setting)
        return;
    const std::string text = setting;
    const std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    if (colon == std::string::npos)
        return;
    const std::string digits = text.substr(colon + 1);
    const long value = digits.size() <= 5 && !digits.empty() &&
                               digits.find_first_not_of("0123456789") == std::string::npos
                           ? std::atol(digits.c_str())
                           : 0;
    if (value >= 1 && value <= 65535)
        port = static_cast<unsigned short>(value);
}

bool BLPregameNetEnvironment::HostConnected() const {
    return g_pBLNetServer && g_pBLNetServer->IsPeerAssigned() && g_pBLNetServer->GetState() == 7;
}

std::string BLPregameNetEnvironment::HostedName() const {
    return g_pGameApp ? g_pGameApp->m_strServerData : std::string();
}

void BLPregameNetEnvironment::RequestNetworkLevel(const std::string& level, bool humans) {
    // The loader's flag gives the host network side 0 when set, and side 0 is
    // the demons' combat side: the flag says the host plays the demons.
    if (g_pGameApp)
        g_pGameApp->RequestLoadLevel(level, false, !humans);
}

bool BLPregameNetEnvironment::RequestLobbyList(std::vector<std::string>& names) {
    names.clear();
    if (!BLGameApplication::RequestLobbyServerList())
        return false;
    for (const BLLobbyReply& reply : g_LobbyServerList)
        for (const BLLobbyGameRecord& record : reply)
            names.push_back(record.m_strAddress);
    return true;
}
