// Stand-in: a squad of the logic core, known by its index.
#pragma once

class BLSquad {
public:
    explicit BLSquad(int index) : m_iIndex(index) {}
    virtual ~BLSquad() = default;

    int m_iIndex;
};
