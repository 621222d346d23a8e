// An event of the mission: it calls the mission's OnEvent with its Function
// number when its group reaches or leaves its trigger or sits in a bunker in
// it, when groups are all selected or one shows a hidden unit, or when the
// player turns or zooms the camera; once per activation.
#pragma once

#include <string>
#include <vector>

#include "Simulation/Core/BL_MissionObject.h"

class BLGroup;
class BLTrigger;

class BLEvent : public BLMissionObject {
public:
    enum Type {
        TriggerContains = 0,
        TriggerExcludes = 1,
        TriggerOnly = 2,
        GroupsSelected = 3,
        HiddenUnit = 4,
        CameraTurned = 5,
        CameraZoomed = 6,
        // A unit of the group sits in a bunker that stands in the trigger's
        // square: the units inside stand on the bunker's places, which lie
        // beyond a small square on a level of wide cells.
        GroupInBunker = 7,
    };

    ~BLEvent() override = default;
    void Load(TXMLNode* node) override;
    void LoadState(TXMLNode* node) override;

    // Virtual only so the tick's tests can watch the call order.
    virtual void Evaluate();
    void SetActive(bool active);
    // A group that goes away: the event lets go of it.
    void ForgetGroup(const BLGroup* group);

    std::string m_sName;
    bool m_bActive = false;
    BLGroup* m_pGroup = nullptr;
    BLTrigger* m_pTrigger = nullptr;
    bool m_bUseTrigger = false;
    int m_iFunction = 0;
    int m_iEventType = 0;
    std::vector<BLGroup*> m_Groups;
    float m_fRecordedFootprint = 0.0f;
    float m_fRecordedAngle = 0.0f;
    bool m_bPending = false;
    // A group or trigger the definition named was missing (or went away): the
    // event never fires, and says so once.
    bool m_bBroken = false;
    bool m_bBrokenLogged = false;

private:
    TXMLNode* Write(TXMLNode* parent) const override;
    void WriteState(TXMLNode* state) const override;
    void Fire();
    bool TriggerAnswer();
};
