// What the civilians of each side share. The Russian civilian and professor
// have one table and never fight; the Chinese old man and peasant have
// another and fire a tracer every 0.5 s of an attack animation from 0.2 s on.
#pragma once

#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Units/Factions/BL_FactionAnimation.h"

class BLUnit;

namespace BLCivilians {

constexpr int UnarmedNoMotion = 8;
constexpr int ArmedNoMotion = 13;
constexpr float ArmedShotTime = 0.2f;
constexpr float ArmedShotPeriod = 0.5f;

inline constexpr BLMotionEntry UnarmedMotions[] = {{0, 4}, {1, 3}, {3, 6},  {4, 5},  {5, 7},
                                                   {6, 4}, {7, 4}, {14, 2}, {15, 1}, {16, 0}};
inline constexpr BLMotionEntry ArmedMotions[] = {{0, 9},   {1, 8},  {2, 7},  {3, 12}, {4, 11},
                                                 {5, 4},   {6, 9},  {7, 9},  {10, 6}, {11, 0},
                                                 {12, 10}, {13, 1}, {14, 5}, {15, 3}, {16, 2}};
// Render's automatic fire of the armed ones, pass 0.
void Shoot(BLUnit& unit, int pass, float ticks, const D3DXMATRIX* weaponFrame, float& shotTimer);

} // namespace BLCivilians
