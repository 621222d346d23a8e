// Stand-in: the class-wide resources of BLLightning; nothing is loaded yet.
#pragma once

class BLLightning {
public:
    static void LoadResources() {}
};
