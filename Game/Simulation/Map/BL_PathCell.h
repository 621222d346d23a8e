// A cell of the path grids and a unit's record of its running search: the
// small types that units, obstacles and the logic core hold, apart from the
// path finder itself (BL_PathFinder.h), so that they need not include it.
#pragma once

#include <cstdint>

struct PathSearchContext;

struct PathCell {
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    bool operator==(const PathCell&) const = default;
};

struct PathSearchRecord {
    PathSearchContext* Context = nullptr;
    float SecondsSpent = 0.0f;
    std::uint8_t Idle = 1;
};
