// An action of the mission: a standing piece of scripted behaviour for one
// group that a mission switches on and off: go once to a random spot of an
// area, patrol a ring of points, wander about, wander inside an area, or walk
// a list of points once or in a loop. The world editor makes new ones: an
// area's two corners or a path's points.
#pragma once

#include <string>
#include <vector>

#include "Simulation/Core/BL_MissionObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLGroup;
class BLUnit;

class BLAction : public BLMissionObject {
public:
    enum Type {
        None = 0,
        GoToArea = 1,
        Patrol = 2,
        Wander = 3,
        WanderInArea = 4,
        FollowPoints = 5
    };

    ~BLAction() override = default;
    void Load(TXMLNode* node) override;
    void LoadState(TXMLNode* node) override;
    // The logic tick's per-tick step.
    bool Update(float frameTime) override;

    void SetActive(bool active, bool selTest);
    void Evaluate();
    void UpdateUsePoints(bool attack);
    void DebugDraw();
    // A group that goes away: the action lets go of it.
    void ForgetGroup(const BLGroup* group);

    std::string m_sName;
    bool m_bActive = false;
    BLGroup* m_pGroup = nullptr;
    bool m_bHasGroup = false;
    bool m_bUseAttack = false;
    int m_iType = 0;
    // The area: x from Corner1.x to Corner2.x, z from Corner2.z to Corner1.z.
    D3DXVECTOR3 m_vCorner1{0.0f, 0.0f, 0.0f}, m_vCorner2{0.0f, 0.0f, 0.0f};
    std::vector<D3DXVECTOR3> m_Points;
    float m_fLastOrderTime = 0.0f;
    float m_fOrderDelay = 0.0f;
    int m_iCombatSide = 0;
    bool m_bKillAll = false;
    bool m_bSelTest = false;
    bool m_bStateBoundGroup = false;
    bool m_bCycled = false;

private:
    TXMLNode* Write(TXMLNode* parent) const override;
    void WriteState(TXMLNode* state) const override;
    bool InArea(const D3DXVECTOR3& point) const;
    void SendUnit(BLUnit* unit, const D3DXVECTOR3& point);
    void WanderStep(bool inArea);
    void WanderStateBound();
    void FollowPointsStep(bool attack);
};
