// Stand-in: the sky; draws and moves nothing yet.
#pragma once

class BLSky {
public:
    void Update() {}
};
