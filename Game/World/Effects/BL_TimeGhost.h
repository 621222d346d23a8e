// Stand-in: the class-wide resources of BLTimeGhost; nothing is loaded yet.
#pragma once

class BLTimeGhost {
public:
    static void LoadResources() {}
};
