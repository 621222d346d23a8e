// A match for the mission-command tests: the unit world with a logic core
// that records the moves and air strikes it is asked for instead of running
// them, and plain placed units.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_Player.h"

namespace ScriptWorld {

struct Move {
    int Type;
    std::vector<BLUnit*> Units;
    D3DXVECTOR3 Target;
    bool operator==(const Move&) const = default;
};

struct Strike {
    BLPlayer* Player;
    D3DXVECTOR3 Target;
    float Spread;
    int Count;
};

class RecordingAI : public BLAI {
public:
    void SendUnits(int moveType, const std::vector<BLUnit*>& units, const D3DXVECTOR3& target,
                   const D3DXVECTOR3&, bool) override {
        Moves.push_back({moveType, units, target});
    }
    void LaunchAirStrike(BLPlayer* player, const D3DXVECTOR3& target, float spread,
                         int count) override {
        Strikes.push_back({player, target, spread, count});
    }
    std::vector<Move> Moves;
    std::vector<Strike> Strikes;
};

class Fixture : public UnitWorld::Fixture {
protected:
    Fixture() {
        // No worker thread: nothing runs beside the test.
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<RecordingAI>();
        Zelkor::ZK.Log.Clear();
    }
    ~Fixture() override {
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    // A live placed unit of the kind for the player at (x, z), in the unit list.
    template <class T = BLUnit> T* Place(int player, int kind, float x = 0.0f, float z = 0.0f) {
        auto* unit = new T();
        unit->SetActiveState(1);
        unit->m_iPlayer = player;
        unit->m_pPlayer = player >= 0 ? Process.GetPlayer(player) : nullptr;
        unit->enCombatSide = player == 0 || player == 1 ? player : 2;
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_bPlaced = true;
        unit->m_fMaxHealth = unit->m_fHealth = 100.0f;
        unit->SetPosition({x, 0.0f, z});
        App.m_Units.push_back(unit);
        App.SortUnitsBySide();
        return unit;
    }
    // Whether the game log holds the text (its lines are cut short: the
    // start of it).
    static bool GameLogHas(const std::string& text) {
        const std::string start = text.substr(0, 48);
        for (int line = 0; line < Zelkor::ZK.Log.NumLines; ++line)
            if (std::string(Zelkor::ZK.Log.GetString(line)).find(start) != std::string::npos)
                return true;
        return false;
    }
    // What the main log got since the last call.
    std::string NewMainLog() {
        const std::string text = MainLog();
        std::string added = text.rfind(SeenLog, 0) == 0 ? text.substr(SeenLog.size()) : text;
        SeenLog = text;
        return added;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<RecordingAI> AI;
    std::string SeenLog;
};

} // namespace ScriptWorld
