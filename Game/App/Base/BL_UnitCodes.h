// The numbered codes of units and orders, named. The integers are the ones
// that level files, saved games and network messages hold: a field that
// crosses such a boundary keeps its integer there and converts with
// ToInt/static_cast at the reader or writer, never inside the game.
#pragma once

// What a unit is, for passability, targeting and the interface.
enum class BLUnitKind : int {
    Other = 0,
    Infantry = 1,
    Vehicle = 2,
    Building = 3,
    Bunker = 4, // a building that infantry can occupy and capture
    AreaTarget = 5,
};

// A code's stored integer.
template <typename Code> constexpr int ToInt(Code code) {
    return static_cast<int>(code);
}

// What the local player's next click carries out (a key or a HUD button
// sets it; the player's order update carries it out and clears it).
enum class BLCommandMode : int {
    None = 0,
    Assault = 1,
    AttackGround = 2,
    Move = 3,
    Patrol = 4,
    AirStrike = 5,
    StopTime = 6,
    LayMines = 7,
    // Time-ghost portals of kinds 0 to 5, in order.
    Portal0 = 8,
    Portal1 = 9,
    Portal2 = 10,
    Portal3 = 11,
    Portal4 = 12,
    Portal5 = 13,
    Grenades = 14,
    VisibleArea = 15,
    ExplosionWave = 16,
};
