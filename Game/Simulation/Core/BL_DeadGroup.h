// A dead-group watcher of the mission: it calls the mission's OnDeadGroup with
// its Function number once all its groups are wiped out, counting members
// carried in transports as alive. Watchers read from a level file are level
// watchers, which the level form writes.
#pragma once

#include <string>
#include <vector>

#include "Simulation/Core/BL_MissionObject.h"

class BLGroup;

class BLDeadGroup : public BLMissionObject {
public:
    ~BLDeadGroup() override = default;
    void Load(TXMLNode* node) override;
    void LoadState(TXMLNode* node) override;

    // Virtual only so the tick's tests can watch the call order.
    virtual void Evaluate();
    // A group merged into another or deleted leaves the list; a watcher left
    // with none goes off.
    void ForgetGroup(const BLGroup* group);

    std::string m_sName;
    bool m_bActive = false;
    int m_iFunction = 0;
    std::vector<BLGroup*> m_Groups;
    bool m_bLevelWatcher = false;
    // A group the definition named was missing: the watcher never fires, and
    // says so once.
    bool m_bBroken = false;
    bool m_bBrokenLogged = false;

private:
    TXMLNode* Write(TXMLNode* parent) const override;
    void WriteState(TXMLNode* state) const override;
};
