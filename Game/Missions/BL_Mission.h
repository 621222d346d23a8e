// Stand-in: the level's mission; keeps its saved state element and writes it
// back unchanged.
#pragma once

#include "App/Base/BL_Singleton.h"
#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLMission : public BLSingleton {
public:
    BLMission() { Attach(s_pInstance, this); }
    ~BLMission() override { Detach(s_pInstance, this); }
    virtual void Init() {}
    virtual void OnStart() {}
    virtual void OnClose() {}
    // The mission's scripted update, every third logic tick.
    virtual void Update() {}
    // The watchers' handlers: each receives the watcher's Function number.
    virtual void OnEvent(int /*function*/) {}
    virtual void OnTimer(int /*function*/) {}
    virtual void OnDeadGroup(int /*function*/) {}
    // Each time the application opens a time-ghost portal.
    virtual void OnTimeGhost(int /*kind*/, int /*player*/, const D3DXVECTOR3& /*position*/) {}
    virtual void LoadState(TXMLNode* node) { m_Element.Keep(node); }
    virtual TXMLNode* SaveState(TXMLNode* parent) { return m_Element.WriteTo(parent); }

    TXMLKeptElement m_Element;

    static inline BLMission* s_pInstance = nullptr;
};

inline BLMission*& g_pBLMission = BLMission::s_pInstance;
