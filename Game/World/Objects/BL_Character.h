// Stand-in: the look of a unit type.
#pragma once

class BLCharacter {
public:
    virtual ~BLCharacter() = default;
};
