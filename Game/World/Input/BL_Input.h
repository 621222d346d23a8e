// Stand-in: the game input; reads nothing yet. GetCursorWorldPoint is the
// application's (BL_InputCursor.cpp).
#pragma once

#include <cfloat>

#include "App/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKInputDevice;
}

class BLInput : public BLSingleton {
public:
    BLInput() { Attach(s_pInstance, this); }
    ~BLInput() override { Detach(s_pInstance, this); }
    virtual void Update(Zelkor::ZKInputDevice*) {}
    virtual void UpdateMouse() {}
    D3DXVECTOR3 GetCursorWorldPoint() const;

    bool m_bEnabled = true;
    bool m_bMouseOverMiniMap = false;
    D3DXVECTOR3 m_vMousePosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vGroundPoint{FLT_MAX, 0.0f, 0.0f}; // x FLT_MAX: no ground hit yet

    static inline BLInput* s_pInstance = nullptr;
};

inline BLInput*& g_pBLInput = BLInput::s_pInstance;
// The point the cursor stands for when nothing better is known.
inline D3DXVECTOR3 g_vDefaultCursorPoint{0.0f, 0.0f, 0.0f};
