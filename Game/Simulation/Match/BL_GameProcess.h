// The match: the one object that owns the two players of a level, knows the
// local player, ends the match with a victory and a defeat, pauses, plays the
// ambient sounds and keeps the level's "MissionOptions". BL_GameProcess.cpp
// holds the match itself; BL_GameProcessInput.cpp the mouse and key handlers
// the input object calls and the drag arrow.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_Player.h"

class BLGameProcess : public BLSingleton, public BLBaseObject {
public:
    static constexpr float DragHoldTime = 0.3f;
    static constexpr float AmbientVolume = 0.1f;

    BLGameProcess();
    ~BLGameProcess() override;
    BLGameProcess(const BLGameProcess&) = delete;
    BLGameProcess& operator=(const BLGameProcess&) = delete;

    // ---- The match ----
    // Makes the two players; -1: the network game's side or the level's.
    virtual void Create(int side);
    // The player of that number; a number no player has is reported.
    BLPlayer* GetPlayer(int number);
    // The player of that network id; null (reported unless the id is 2).
    BLPlayer* GetPlayer(unsigned netId);
    void ChooseLocalPlayer();
    virtual void GameOver(int winner);
    // A side lost an important unit: it loses the match.
    virtual void ImportantUnitDie(int player);
    virtual void UpdatePlayers();
    virtual void UpdatePlayersOrders();
    // Every 5 s of game time: building incomes and running costs (BL_GameProcessEconomy.cpp).
    virtual void UpdateEconomy();
    virtual void UpdateAmbientSound();
    virtual void InitUnitClasses();
    virtual void CreateBrains();
    virtual void SetPaused(bool pause);
    bool IsPaused() const { return m_iPaused != 0; }

    // ---- "MissionOptions" of "scene.xml" ----
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    void Render() override;

    // ---- Match input (UI/Frame/BL_GameProcessInput.cpp) ----
    void Input_LMouse_Play(int playerNumber);
    void Input_RMouse_Play(int playerNumber);
    void Input_RMouse_Drag(int playerNumber);
    void Input_Shift_RMouse_Play(int playerNumber);
    void OrderSelectedToCursor(int playerNumber);
    void Input_Key_Attack();
    void Input_Key_SelectCommandCenter();
    void Input_Key_D();
    void Input_Key_G();
    void Input_Key_N();
    void Input_Key_P();
    void Input_Key_LayMines();
    void Input_Key_Repair();
    void Input_Key_Unload();
    void Input_Key_TimeReturn();
    void Input_Key_Stasis();
    void Input_Key_Z();
    // The first selected unit that can attack the ground, or null.
    BLUnit* SelectionHasAbility() const;
    // The drag arrow's two lines for the local player (none: false).
    bool GetDragArrow(D3DXVECTOR3 (&points)[4]) const;
    // The ground point under the cursor (the input object's).
    virtual D3DXVECTOR3 CursorPoint() const;
    // The terrain point under the mouse as the input last read it, FLT_MAX
    // in x off the terrain or without input (Foundation/Base/BL_CursorGround.h):
    // the one place the simulation reads it (an order at the cursor, a
    // building placed there).
    static D3DXVECTOR3 GroundPoint();

    // ---- Fields ----
    int m_iGameType = 1;
    BLPlayer* m_pLocalPlayer = nullptr;
    std::unique_ptr<BLPlayer> m_Players[2];
    float m_fEconomyTimer = 0.0f;
    int m_iMissionCombatSide = -1;
    bool m_bLangExist = false;
    bool m_bImpExist = false;
    int m_iFinishedCondition = 0;
    bool m_bGameOver = false;
    // What ended the match when no mission handler ran (for the log).
    std::string m_sGameOverCause = "no level object (a peer or the program)";
    int m_iHumansPlayerNumber = -1;
    int m_iDemonsPlayerNumber = -1;
    int m_iPaused = 0;
    float m_fAmbientTimer = 0.0f;
    float m_fAmbientPause = 20.0f;
    float m_fAmbientDispersion = 30.0f;
    float m_fDragHoldTime = DragHoldTime;
    float m_fDragHoldLeft = DragHoldTime;
    float m_fDragLastTime = 0.0f;
    std::unique_ptr<BLProcessWorker> m_OwnWorker;
    BLProcessWorker* m_pWorker = nullptr; // the worker in use (tests put another)
    int m_iWaitCounter = 0;               // the logic waits while above 0

    static inline BLGameProcess* s_pInstance = nullptr;
};

inline BLGameProcess*& g_pBLGameProcess = BLGameProcess::s_pInstance;
