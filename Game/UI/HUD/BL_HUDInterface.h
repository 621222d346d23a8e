// Stand-in: the HUD; nothing of it is called yet beyond its existence.
#pragma once

class BLHUDInterface {
public:
    void Initialize() {}
};
