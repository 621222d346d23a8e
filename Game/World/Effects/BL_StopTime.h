// Stand-in: the class-wide resources of BLStopTime; nothing is loaded yet.
#pragma once

class BLStopTime {
public:
    static void LoadResources() {}
};
