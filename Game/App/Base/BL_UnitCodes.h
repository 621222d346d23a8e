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
