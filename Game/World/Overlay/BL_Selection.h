// Stand-in: the unit selection; selects nothing yet.
#pragma once

#include "App/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"

class BLUnit;

class BLSelection : public BLSingleton {
public:
    BLSelection() { Attach(s_pInstance, this); }
    ~BLSelection() override { Detach(s_pInstance, this); }
    virtual void UpdateUnitUnderCursor(const D3DXVECTOR3&) {}
    virtual void TrackMouse() {}
    virtual void CheckFrameSize() {}
    virtual void RemoveUnit(BLUnit*) {}
    virtual void SetEnabled(bool enable, bool /*restore*/) { m_bEnabled = enable; }

    bool m_bTargetPending = false; // waits for a target point
    bool m_bFrameDone = false;     // a selection frame has been finished
    bool m_bEnabled = true;
    bool m_bFrameActive = false; // a selection frame is being dragged
    int m_iMode = 0;
    D3DXVECTOR3 m_vFrameStart{0, 0, 0}, m_vFrameEnd{0, 0, 0};
    void BeginFrame(const D3DXVECTOR3& point) { m_vFrameStart = m_vFrameEnd = point; }

    static inline BLSelection* s_pInstance = nullptr;
};

inline BLSelection*& g_pBLSelection = BLSelection::s_pInstance;
