// Stand-in: the time-ghost portal. It keeps what its spawner gives it, runs in
// the animator until it is closed, and knows which upgrade pays for a kind;
// it opens no portal and releases no units yet.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

struct BLUpgrade;

class BLTimeGhost : public BLBaseObject {
public:
    static constexpr int Kinds = 6;

    explicit BLTimeGhost(bool authoritative) : m_bAuthoritative(authoritative) {}
    static void LoadResources() {}
    // The upgrade that charges a portal of the kind (kinds 0 to 5 map to the
    // upgrade types 5 to 10); null for other kinds or an upgrade not loaded.
    static const BLUpgrade* GetUpgradeForKind(int kind);

    void Start();
    void Finish() { m_bFinished = true; }
    bool Update(float /*frameTime*/) override { return !m_bFinished; }
    void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }

    bool m_bAuthoritative = true;
    int m_iKind = 0;
    int m_iPlayer = 0;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fDirection = 0.0f;
    float m_fSpread = 0.0f;
    bool m_bFinished = false;
};
