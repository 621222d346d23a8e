// Stand-in: the game pad; enabling it does nothing yet.
#pragma once

class BLGamepad {
public:
    static void Enable(bool) {}
};
