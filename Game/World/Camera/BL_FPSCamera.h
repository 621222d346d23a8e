// Stand-in: the first-person camera.
#pragma once

#include "World/Camera/BL_Camera.h"

class BLFPSCamera : public BLCamera {
public:
    using BLCamera::BLCamera;
};
