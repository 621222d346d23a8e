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
    virtual void DeselectUnit(BLUnit*, bool /*report*/) {}

    bool m_bTargetPending = false; // waits for a target point
    bool m_bFrameDone = false;     // a selection frame has been finished

    static inline BLSelection* s_pInstance = nullptr;
};

inline BLSelection*& g_pBLSelection = BLSelection::s_pInstance;
