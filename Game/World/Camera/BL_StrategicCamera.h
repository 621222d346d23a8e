// Stand-in: the strategic (top-down) game camera.
#pragma once

#include "World/Camera/BL_Camera.h"

class BLStrategicCamera : public BLCamera {
public:
    using BLCamera::BLCamera;
};
