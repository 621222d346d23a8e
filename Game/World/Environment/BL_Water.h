// Stand-in: the water; makes no device resources yet.
#pragma once

class BLWater {
public:
    void UpdateVisiblePlanes() {}
};
