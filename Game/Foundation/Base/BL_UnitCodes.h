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

// What a unit is doing (UnitState). The names are the unit registry's, which
// has none for the last three; 14, 15 and 20 are never set.
enum class BLUnitState : int {
    None = 0, // only before the first SetUnitState, which turns it into Idle
    Idle = 1,
    Move = 2,
    Attack = 3,
    Turn = 4,
    Die = 5,
    Wounding = 6,
    PlaceGen = 7,
    Appear = 8,
    Jump = 9,
    Work = 10,
    Placing = 11, // a building follows the cursor
    BWork = 12,   // a building produces or researches
    BAppear = 13, // a placed building rises
    Work2 = 16,
    Siege = 17,
    Cast = 18,
    TimeReturn = 19,
    Falling = 21, // dying by a fall
};

// Whom a unit answers to and whether it counts for its player's food. A unit
// keeps it as its positioned object's active state; groups impose theirs.
enum class BLOwnership : int {
    Outside = 0,        // outside the frame loop: carried, or out of play
    LocalCounted = 1,   // the local player's, counted for food
    LocalUncounted = 2, // the local player's, not counted
    OtherCounted = 3,   // another player's, counted for food
    OtherUncounted = 4, // another player's, not counted
    Reset = 5,          // left so by a unit's reset
};

constexpr bool CountsForFood(BLOwnership ownership) {
    return ownership == BLOwnership::LocalCounted || ownership == BLOwnership::OtherCounted;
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

// The unit types, as the unit registry names them; None (54) is no type.
enum class BLUnitTypeId : int {
    RussianInfantry = 0,
    RussianSniper = 1,
    RussianAngel = 2,
    RussianCivil = 3,
    RussianIvan = 4,
    RussianKatusha = 5,
    RussianT34 = 6,
    RussianBMP = 7,
    RussianT690 = 8,
    RussianTOS = 9,
    RussianShershen = 10,
    RussianHelo = 11,
    RussianMedic = 12,
    RussianTech = 13,
    RussianSu = 14,
    RussianMine = 15,
    RussianMech = 16,
    RussianProfessor = 17,
    RussianCC = 18,
    RussianBarrack = 19,
    RussianLaboratory = 20,
    RussianFactory = 21,
    RussianPS = 22,
    RussianHelipad = 23,
    RussianTurret = 24,
    ChineseOld = 25,
    ChineseInfantry = 26,
    ChineseGrenade = 27,
    ChineseTurtle = 28,
    ChineseFlametank = 29,
    ChineseArtillery = 30,
    ChineseDragon = 31,
    ChineseMine = 32,
    ChineseWhitetiger = 33,
    ChineseType11 = 34,
    ChineseBMP = 35,
    ChineseMedic = 36,
    ChineseTech = 37,
    ChineseGeneral = 38,
    ChineseQorr3 = 39,
    ChinesePeasant = 40,
    ChineseGreatQorr = 41,
    ChineseGeneralClone = 42,
    ChineseCC = 43,
    ChineseBarrack = 44,
    ChineseLaboratory = 45,
    ChineseFactory = 46,
    ChinesePS = 47,
    ChineseHelipad = 48,
    ChineseTurret = 49,
    ChinesePlane = 50,
    NeutralBunker = 51,
    Train = 52,
    NeutralCover = 53,
    None = 54,
};
