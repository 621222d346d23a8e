// Stand-in: a unit and its positioned-object face, with the fields and
// operations the application calls. Everything is virtual so tests can script it.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class SEPositionedObject {
public:
    virtual ~SEPositionedObject() = default;
    virtual int GetActiveState() const { return m_iActiveState; }
    virtual void SetActiveState(int state) { m_iActiveState = state; }
    virtual void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }

    int m_iActiveState = 1;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
};

class BLUnit : public SEPositionedObject {
public:
    virtual void Update(float) {}
    virtual void UpdateLoopSounds(float) {}
    virtual void UpdateModel(float) {}
    virtual void UpdateVisibility() {}
    virtual void ApplyPendingOrder() {}
    virtual bool IsTargetable() const { return m_bAlive; }
    virtual bool IsNetworkControllable() const { return true; }
    virtual bool IsInWorld() const { return true; }
    virtual void SetSelectionFlag(int) {}
    virtual void SetOwnership(int state, int) { m_iActiveState = state; }
    virtual BLUnit* GetCurrentEnemy() const { return m_pEnemy; }
    virtual void SetCurrentEnemy(BLUnit* enemy) { m_pEnemy = enemy; }
    virtual int GetActionMode() const { return m_iActionMode; }
    virtual void SetActionMode(int mode) { m_iActionMode = mode; }
    virtual bool IsAnimationFinished() const { return true; }
    virtual BLUnit* GetMousePointUnit() const { return m_pMousePointUnit; }
    virtual void OrderAttack(BLUnit* target) { m_pMousePointUnit = target; }
    virtual void BroadcastEvent(int, bool) {}

    int enCombatSide = 0;  // 0, 1, -1 neutral
    int m_iUnitType = 0;   // unit type number
    int m_iSquad = -1;     // squad number, -1 none
    int m_iUnitKind = 0;   // 3 and 4: buildings
    int m_iDeathState = 0; // 5: dead and done with
    bool m_bAlive = true;
    bool m_bMarkedForDeletion = false;
    bool m_bDetached = false; // a network game detaches a dead unit once
    int m_iActionMode = -1;
    BLUnit* m_pEnemy = nullptr;
    BLUnit* m_pMousePointUnit = nullptr;
};
