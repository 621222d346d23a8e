// The path-finding images of a level: ground and wide-unit walkability, the
// entities layer and the obstacle map, laid out for any side N by one
// function (open ground, two walled bases with gates, cover, every entities
// value). The same layout serves the levels and the path benchmark.
#pragma once

#include <cstdint>

#include "ContentImages.h"

namespace VeltaraContent {

struct LevelMaps {
    Picture Ground;    // "Passb.tga": transposed, red byte non-zero = open
    Picture Wide;      // "Passb_1.tga": the ground eroded by one cell
    Picture Entities;  // "Passb_entities.tga": transposed entities values
    Picture Obstacles; // "Obstacles.tga": transposed obstacle colours
};

LevelMaps WalkableLayout(int side);

} // namespace VeltaraContent
