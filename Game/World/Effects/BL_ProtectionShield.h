// Stand-in: the protection shield. It keeps its place, size and owner and runs
// in the animator for its duration; it protects nothing and draws nothing yet.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLProtectionShield : public BLBaseObject {
public:
    void Start(float duration);
    bool Update(float frameTime) override;

    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    float m_fDuration = 0.0f;
    float m_fElapsed = 0.0f; // game seconds
    int m_iPlayer = 0;
};
