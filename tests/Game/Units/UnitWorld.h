// A small match for unit tests: user folders, an application, a game clock
// the test drives, a game process with its two players, the network object
// registry, the recording message pools, a recorded fatal-error handler and,
// on demand, the unit registry with the generated tree's templates. Everything
// is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/PathThreadOff.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Character.h"

namespace UnitWorld {

struct Fatal {
    std::string Text, Caption;
    bool operator==(const Fatal&) const = default;
};

inline std::vector<Fatal>& Fatals() {
    static std::vector<Fatal> fatals;
    return fatals;
}

inline std::string ReadFile(const std::string& path) {
    std::string text;
    BL_Util::ReadTextFile(path, text);
    return text;
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, text.empty() ? "%02x" : " %02x", byte);
        text += digits;
    }
    return text;
}

// Gives the logic core an open map of side × side cells of that size, with
// its path grids built.
inline void OpenMap(BLAI& ai, int side, float cell) {
    ai.m_pWalkableMap->CreateOpen(side);
    ai.m_pWalkableMap->SetTerrainExtent(side * cell, side * cell);
    ai.m_pPathFinder->AttachMap(ai.m_pWalkableMap.get());
    ai.m_pPathFinder->BuildGrids();
    ai.m_pPathFinder->PrepareMarkGrids();
}

// A game process that records the defeats it is told of.
class RecordingProcess : public BLGameProcess {
public:
    void ImportantUnitDie(int player) override { Defeats.push_back(player); }
    std::vector<int> Defeats;
};

class Fixture : public testing::Test {
protected:
    Fixture() {
        Fatals().clear();
        RecordFatals();
        BLNetBaseObject::CreateRegistry();
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
        Process.m_iMissionCombatSide = 1; // the level's side: humans
        Process.Create(-1);
        // The units' net ids in these tests carry the owner part of a player
        // with no network id yet (2).
        for (auto& player : Process.m_Players)
            player->m_iNetOwner = 2;
        g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
    }
    ~Fixture() override {
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        // The prototypes' bodies instance the characters' models.
        delete g_pBLAllUnits;
        for (BLCharacter* character : App.m_Characters)
            delete character;
        App.m_Characters.clear();
        delete g_pBLNetServer;
        delete g_pBLNetClient;
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
        BLNetBaseObject::DestroyRegistry();
        Zelkor::ZK.RegisterErrorHandler(nullptr);
        BLLoadIdGenerator::TrimTable();
        if (Window)
            RecordingEngine::Stop(Window);
    }

    static void RecordFatals() {
        Zelkor::ZK.RegisterErrorHandler([](const char* text, const char* caption) {
            Fatals().push_back({text, caption});
        });
    }
    // The unit bodies' models load on a device, with the data tree's effect
    // and texture folders.
    void StartDevice() {
        if (Window)
            return;
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        RecordFatals();
        Zelkor::ZK.TextureFolder = strdup(g_GameSettings.MakeRootPath("Media/Textures/").c_str());
        Zelkor::ZK.EffectFolder = strdup(g_GameSettings.MakeRootPath("Media/ShaderFX/").c_str());
    }

    // The registry with the generated tree's unit templates.
    void LoadTemplates() {
        StartDevice();
        new BLAllUnits();
        g_pBLAllUnits->UnitsLoad(g_GameSettings.MakeRootPath("Media\\Units\\template_units.xml"));
    }
    // A network game (1 host, 2 client) with a connected peer.
    void ConnectPeer(int mode) {
        App.BLNetMode = mode;
        App.m_bLevelLoaded = true; // in play, not loading
        if (mode == 1) {
            new BLNetServer();
            g_pBLNetServer->m_iRemotePeerId = 0;
        } else {
            new BLNetClient();
            g_pBLNetClient->m_iRemotePeerId = 0;
        }
    }
    std::vector<std::string> HostMessages() const {
        std::vector<std::string> texts;
        for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame))
            texts.push_back(Hex(bytes));
        return texts;
    }
    std::string MainLog() {
        BL_Util::CloseGameLogs();
        return ReadFile(Folders.State() + "main_log.txt");
    }
    // Sets the clock for the next frames: ticks a frame and the game time.
    void Clock(float ticks, float gameTime) {
        Timer.m_fScaledFrameTicks = ticks;
        Timer.m_fScaledFrameSeconds = ticks / 60.0f;
        Timer.m_fGameTime = gameTime;
    }

    HWND Window = nullptr;
    UserFolders Folders;
    BLGameApplication App;
    BLTimer Timer;
    PathThreadOff NoPathThread; // before the process, which makes its worker
    RecordingProcess Process;
};

} // namespace UnitWorld
