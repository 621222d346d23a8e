// The free camera: flown with the mouse and W/S/A/D, R/F, Q/E; the world
// editor records camera paths with it and shows its hot keys.
#pragma once

#include "Presentation/Camera/BL_Camera.h"

class BLFPSCamera : public BLCamera {
public:
    explicit BLFPSCamera(const std::string& name = std::string());

    void Reset() override;
    void UpdateCamera(float frameTicks) override;
    void DrawHelp() override;
};
