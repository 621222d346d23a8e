// Stand-in: the game process with its two players, local player, the path worker,
// game-over flag and ambient pause. Its "MissionOptions" element is kept as
// loaded and written back unchanged.
#pragma once

#include <memory>

#include "App/Base/BL_Singleton.h"
#include "App/Data/TXMLDoc.h"
#include "Logic/Core/BL_Player.h"
#include "Logic/Core/BL_ProcessWorker.h"

class BLGameProcess : public BLSingleton {
public:
    // The path worker record lives as long as the game process.
    BLGameProcess() : m_OwnWorker(std::make_unique<BLProcessWorker>()) {
        m_pWorker = m_OwnWorker.get();
        Attach(s_pInstance, this);
    }
    ~BLGameProcess() override {
        m_OwnWorker.reset(); // ends its thread
        Detach(s_pInstance, this);
    }
    virtual void UpdatePlayersOrders() {}
    virtual void UpdatePlayers() {}
    virtual void UpdateEconomy() {}
    virtual void UpdateAmbientSound() {}
    virtual void Load(TXMLNode* node) { m_Element.Keep(node); }
    virtual void LoadState(TXMLNode* node) { m_Element.Keep(node); }
    virtual TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    virtual TXMLNode* SaveState(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    // Makes the two players; the local side is -1 outside network games.
    virtual void Create(int localSide) {
        m_iLocalSide = localSide;
        for (int i = 0; i < 2; ++i) {
            m_Players[i] = std::make_unique<BLPlayer>();
            m_Players[i]->m_iNumber = i;
        }
        m_pLocalPlayer = m_Players[0].get();
    }
    virtual void InitUnitClasses() {}
    // A side lost its last important unit (its defeat comes with the match rules).
    virtual void ImportantUnitDie(int /*player*/) {}
    virtual void CreateBrains() {}
    // Player 0 or 1, or null.
    BLPlayer* GetPlayer(int index) {
        return index >= 0 && index < 2 ? m_Players[index].get() : nullptr;
    }

    BLPlayer* m_pLocalPlayer = nullptr;
    std::unique_ptr<BLProcessWorker> m_OwnWorker;
    BLProcessWorker* m_pWorker = nullptr; // the worker in use (tests put another)
    int m_iWaitCounter = 0;               // the logic waits while above 0
    bool m_bGameOver = false;
    int m_iLocalSide = -1;
    float m_fAmbientPause = 20.0f;
    float m_fAmbientDispersion = 30.0f;
    float m_fAmbientTimer = 0.0f;
    std::unique_ptr<BLPlayer> m_Players[2];
    TXMLKeptElement m_Element;

    static inline BLGameProcess* s_pInstance = nullptr;
};

inline BLGameProcess*& g_pBLGameProcess = BLGameProcess::s_pInstance;
