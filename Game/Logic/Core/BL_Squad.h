// Stand-in: a squad of the logic core, known by its index.
#pragma once

#include <vector>

class BLUnit;

class BLSquad {
public:
    explicit BLSquad(int index) : m_iIndex(index) {}
    virtual ~BLSquad() = default;

    int m_iIndex;
    std::vector<BLUnit*> m_Members; // the leader first
    bool m_bSelected = false;
    // A member is marked by a mission script; the squad sits in a carrier.
    virtual bool AnyMemberFlagged() const { return false; }
    virtual BLUnit* GetCarrier() const { return nullptr; }
};
