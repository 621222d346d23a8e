// Fog state: range, on/off and colour. The colour lives in the engine object
// (FogRed, FogGreen, FogBlue); the device states are sent only when the device
// offers table or vertex fog.
#pragma once

#include <cstdint>

namespace Zelkor {

class ZKFog {
public:
    // colour as 0xRRGGBBAA; the low byte is ignored
    void SetColor(std::uint32_t color);
    void SetState(int state);
    void SetRange(float start, float end);

    float End = 65535.0f;
    float Start = 10.0f;
    float Scale = 1.0f;
    std::int32_t State = 0;
};

} // namespace Zelkor
