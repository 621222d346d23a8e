// What the two Russian heroes, Angel and Ivan, share: their animation table,
// their rocket shot and their choice of enemies (never aircraft; an enemy
// group binds them even with its restriction flag clear). Each class keeps
// its own weapon frame, volley flag and class-wide particle handles and
// passes them in.
#pragma once

#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Units/Factions/BL_FactionAnimation.h"

class BLUnit;

namespace BLRocketHeroes {

constexpr int NoMotionValue = 16;

inline constexpr BLMotionEntry Motions[] = {{0, 14}, {1, 13}, {3, 10}, {4, 9},  {5, 15},
                                            {6, 12}, {7, 11}, {10, 8}, {11, 7}, {12, 6},
                                            {13, 5}, {14, 2}, {15, 1}, {16, 0}, {34, 4}};
// The descriptors of the shot's smoke and the rocket's trail, once per class.
void LoadDescriptors(int& shotSmoke, int& trail);
// Render's shot, pass 0: one rocket per attack animation.
void Shoot(BLUnit& unit, int pass, const D3DXMATRIX* weaponFrame, bool& shotFired, int shotSmoke,
           int trail);
bool IsEnemy(const BLUnit& unit, const BLUnit* other);

} // namespace BLRocketHeroes
