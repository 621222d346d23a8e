// Stand-in: the time-return portal. It keeps what its spawner gives it and
// runs in the animator until it is closed; it brings no hero back yet.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLTimeReturn : public BLBaseObject {
public:
    explicit BLTimeReturn(bool authoritative) : m_bAuthoritative(authoritative) {}
    static void LoadResources() {}

    void Start();
    void Finish() { m_bFinished = true; }
    bool Update(float /*frameTime*/) override { return !m_bFinished; }

    bool m_bAuthoritative = true;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    int m_iUnitType = 0;
    float m_fDirection = 0.0f;
    int m_iPlayer = 0;
    bool m_bFinished = false;
};
