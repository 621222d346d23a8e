// The base of every level's mission script: the hooks the game loop calls
// (set-up, resumption, the periodic update, the numbered handlers of the
// level's events, timed events and dead groups, drawing, the end of the
// match), the one-time steps, the "MissionState" part of a saved game
// (BL_Mission.cpp), the developer overlay (BL_MissionOverlay.cpp) and the
// factory that makes a level's mission by its name (BL_MissionFactory.cpp).
#pragma once

#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Base/BL_VarSerializer.h"
#include "D3DX/Math/D3DX9Math.h"

class BLGroup;
class TXMLNode;

// What a mission shows on the HUD in a drawn frame besides its messages: a
// countdown and a counter (of a limit, 0 or below for none), read by the
// application, which draws them (App/Shell/BL_MissionShown.h).
struct BLMissionHUD {
    bool Timer = false;
    float TimerSeconds = 0.0f;
    bool Counter = false;
    int CounterLimit = -1, CounterValue = 0;
    std::string CounterLabelKey;
    bool CounterAsTime = false;

    void ShowTimer(float seconds) {
        Timer = true;
        TimerSeconds = seconds;
    }
    void ShowCounter(int limit, int value, const std::string& labelKey, bool asTime) {
        Counter = true;
        CounterLimit = limit;
        CounterValue = value;
        CounterLabelKey = labelKey;
        CounterAsTime = asTime;
    }
};

class BLMission : public BLBaseObject, public BLSingleton {
public:
    // The new mission of a level, named after it, or null (reported) for a
    // name no mission answers to. The caller owns it.
    static BLMission* Create(const std::string& levelName);

    BLMission();
    // Clears the global mission pointer when it still names this mission, so
    // that no caller meets a deleted mission.
    ~BLMission() override;
    BLMission(const BLMission&) = delete;
    BLMission& operator=(const BLMission&) = delete;

    // "MissionState" with the name; Load reads the name back.
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    // The mission's part of a saved game under the mission file's root, and
    // its reading from the "MissionState" element.
    TXMLNode* SaveState(TXMLNode* root) override;
    void LoadState(TXMLNode* node) override;
    // Once per drawn frame: the developer overlay while it is switched on.
    virtual void Draw();
    // Once per drawn frame, after Draw: the countdown and counter for the HUD.
    virtual BLMissionHUD HUDShown() { return {}; }
    virtual void SetName(const std::string& name) { m_sName = name; }
    virtual const std::string& GetName() const { return m_sName; }
    // A newly started match; OnStart in its place for one loaded from a save.
    virtual void Init() {}
    virtual void OnStart() {}
    virtual void Lose();
    virtual void Win();
    virtual void OnClose() {}
    // Every third logic frame.
    using BLBaseObject::Update;
    virtual void Update() {}
    virtual void OnTimeGhost(int /*kind*/, int /*playerNumber*/, const D3DXVECTOR3& /*position*/) {}
    virtual void OnCreated() {}
    // The level's watchers' handlers: each gets the record's Function number.
    virtual void OnEvent(int /*function*/) {}
    virtual void OnDeadGroup(int /*function*/) {}
    virtual void OnTimer(int /*function*/) {}
    virtual void OnDebugKey() {}

    // True when the step was passed before; otherwise it is passed now.
    bool PassStep(const std::string& step);
    bool HasStep(const std::string& step) const;
    void AddStep(const std::string& step);

    // The developer overlay's switch (Ctrl+- with the cheat keys).
    void ToggleDebugOverlay() { m_bDebugOverlay = !m_bDebugOverlay; }

    std::string m_sName;
    bool m_bDebugOverlay = false;
    // Opened in the world editor; its story stopped on a missing name.
    bool m_bEdited = false;
    bool m_bStoryStopped = false;
    std::vector<std::string> m_Steps; // in the order they were passed

protected:
    // The factory's last step: the new mission gets its name, then hears that
    // it was created.
    static BLMission* Named(BLMission* mission, const std::string& name);
    // Members that survive a saved game, under their names in "StateVars".
    template <typename T> void RegisterVar(const std::string& name, T* variable) {
        m_StateVars.RegisterVar(name, variable);
    }
    void RegisterGroupPtr(const std::string& name, BLGroup** member) {
        m_StateVars.RegisterHolder(name, BLVarSerializer::MakeGroupPtrHolder(member));
    }

public:
    BLVarSerializer m_StateVars;

    static inline BLMission* s_pInstance = nullptr;
};

inline BLMission*& g_pBLMission = BLMission::s_pInstance;
