// Fuzz target: one packet from the peer, handed to the host's endpoint (first
// input byte even) or the client's (odd), over a small world of units with low
// net ids on both sides, squads and players, so that messages reach real
// objects. Nothing a peer sends may crash, hang or halt the game.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "GameFuzzSupport.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

const PlayerID Peer = {0x0100007Fu, 40000};

struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("game-netmessages");
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        GameFuzzSupport::LoadEveryUnitType(Units, Folder);
        BLNetBaseObject::CreateRegistry();
        App.m_bLevelLoaded = true;
        Process.Create(-1);
        new BLAI();
    }
    ~Environment() {
        Reset();
        BLTracerBullet::DeleteAll();
        BLTracerRocket::DeleteAll();
        delete g_pBLAI;
        BLNetBaseObject::DestroyRegistry();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    // Each input starts from the same world.
    void Reset() {
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        for (BLSquareAttackTarget* target : App.m_SquareTargets)
            delete target;
        App.m_SquareTargets.clear();
        // A peer's effects go as a level's unload sends them: bombs and shots
        // back to their pools, the animator's own (explosions, shields) with
        // it, space warps by their owner.
        for (BLTracerBullet* effect : App.m_Effects)
            effect->Release();
        App.m_Effects.clear();
        Animator.Clear();
        for (BLSpaceWarpFX* warp : App.m_SpaceWarps) {
            Animator.RemoveObject(warp);
            delete warp;
        }
        App.m_SpaceWarps.clear();
        if (g_pBLAI) {
            g_pBLAI->m_Squads.clear();
            g_pBLAI->m_nSquadCount = 0;
        }
        for (auto& player : Process.m_Players)
            if (player)
                player->m_SelectedUnits.clear();
        Process.m_bGameOver = false;
        BLNetBaseObject::ClearRegistry();
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
    }
    void MakeUnits() {
        for (int player = 0; player < 2; ++player)
            for (int type : {0, 5, 20, 30}) {
                BLUnit* unit = Units.CreateUnit(type, "", player, true);
                if (!unit)
                    continue;
                unit->GetNetId(); // registered: ids (side, 0, 0..3)
                App.m_Units.push_back(unit);
            }
    }
    std::string Folder;
    BLGameApplication App;
    BLAnimator Animator; // a level's: it owns the effects a peer starts
    BLAllUnits Units;
    BLGameProcess Process;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    Environment& env = Env();
    env.Reset();
    const bool host = data[0] % 2 == 0;
    env.App.BLNetMode = host ? 1 : 2;
    // Player 0 is the local one; the host's network player id is 0, the client's 1.
    env.Process.m_Players[0]->m_iNetOwner = host ? 0 : 1;
    env.Process.m_Players[1]->m_iNetOwner = host ? 1 : 0;
    env.Process.m_pLocalPlayer = env.Process.m_Players[0].get();
    env.MakeUnits();
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    Packet packet;
    packet.playerId = Peer;
    packet.data = bytes.data();
    packet.length = static_cast<unsigned int>(bytes.size());
    packet.bitSize = packet.length * 8;
    if (host) {
        BLNetServer server;
        server.m_RemotePeer = Peer;
        server.m_iRemotePeerId = 0;
        server.m_iState = BLNetServer::RunningState;
        server.HandleMessage(&packet);
        server.FlushPools();
    } else {
        BLNetClient client;
        client.m_RemotePeer = Peer;
        client.m_iRemotePeerId = 0;
        client.m_iState = BLNetClient::RunningState;
        client.HandleMessage(&packet);
        client.FlushPools();
    }
    env.App.BLNetMode = 0;
    return 0;
}
