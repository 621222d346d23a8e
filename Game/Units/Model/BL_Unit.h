// Stand-in: a unit and its positioned-object face, with the fields and
// operations the application calls. Everything is virtual so tests can script it.
// It reads its Type, group numbers and load id, keeps the element it loaded and
// writes it back unchanged; a saved group reference (child "m_pGroup", attribute
// Id) is resolved by ResolveReferences.
#pragma once

#include <string>

#include "App/Base/BL_LoadIdGenerator.h"
#include "App/Base/BL_NetBaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLGroup;

class SEPositionedObject {
public:
    virtual ~SEPositionedObject() = default;
    virtual int GetActiveState() const { return m_iActiveState; }
    virtual void SetActiveState(int state) { m_iActiveState = state; }
    virtual void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }

    int m_iActiveState = 1;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
};

class BLUnit : public SEPositionedObject, public BLNetBaseObject, public BLLoadIdGenerator {
public:
    bool Update(float) override { return true; }
    void Load(TXMLNode* node) override;
    void LoadState(TXMLNode* node) override { Load(node); }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    TXMLNode* SaveState(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    virtual void ResolveReferences(TXMLNode* node);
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
    std::string m_sType;
    int m_iGroupNumber = -1;
    int m_iSecondGroupNumber = -1;
    bool m_bLevelUnit = false; // placed by the level
    BLGroup* m_pGroup = nullptr;
    TXMLKeptElement m_Element;
};
