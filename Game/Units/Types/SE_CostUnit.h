// Stand-in: the mark of a unit with a running cost; such a unit never expires
// through negative mana regeneration.
#pragma once

class SECostUnit {
public:
    virtual ~SECostUnit() = default;
};
