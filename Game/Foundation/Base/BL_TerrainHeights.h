// The terrain's heights as the utilities under the world ask for them. The
// terrain implements it.
#pragma once

class BLTerrainHeights {
public:
    // The terrain's height at a point of the ground plane.
    virtual float TerrainHeight(float x, float z) = 0;
    // The higher of the terrain and the water there.
    virtual float TerrainSurfaceHeight(float x, float z) = 0;

protected:
    BLTerrainHeights() = default;
    ~BLTerrainHeights() = default;
};

// Set while the terrain lives.
inline BLTerrainHeights* g_pTerrainHeights = nullptr;
