// Stand-in: the class-wide resources of BLTimeReturn; nothing is loaded yet.
#pragma once

class BLTimeReturn {
public:
    static void LoadResources() {}
};
