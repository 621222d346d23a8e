// Stand-in: a group of units of one player.
#pragma once

class BLGroup {
public:
    virtual ~BLGroup() = default;
    virtual void RefreshUnitsMode() {}
};
