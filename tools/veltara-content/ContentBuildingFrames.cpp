// The building models' damage-point frames.
#include "ContentBuildingFrames.h"

#include <cstdio>

namespace VeltaraContent {

std::string DamageFramesText(double width, double height, double depth) {
    // A quarter in from each roof corner, so fire and smoke stay on the model.
    const double x = width / 4, z = depth / 4;
    const double corners[BuildingDamagePoints][2] = {{-x, -z}, {x, -z}, {x, z}, {-x, z}};
    std::string text;
    for (int i = 0; i < BuildingDamagePoints; ++i) {
        char frame[192];
        std::snprintf(frame, sizeof frame,
                      "Frame Damage%02d {\nFrameTransformMatrix {\n"
                      "1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1;\n}\n}\n",
                      i + 1, corners[i][0], height, corners[i][1]);
        text += frame;
    }
    return text;
}

} // namespace VeltaraContent
