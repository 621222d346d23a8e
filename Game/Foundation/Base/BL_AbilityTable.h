// The special abilities, one row each: the HUD's button (tooltip key and
// pictures), the command mode a click enters, the upgrade that grants it and
// gives its cost and cooldown, the player's cooldown slot, the time-ghost
// kind it opens, where it may be aimed, the cursor decal, and how the
// computer player fires it. The HUD, the brain, the player's orders and the
// effect messages read these rows instead of numbers of their own.
#pragma once

#include <cstddef>
#include <iterator>

#include "Foundation/Base/BL_UnitCodes.h"

// In the HUD's order: its column of ability buttons.
enum class BLSpecialAbility : int {
    AirStrike = 0,
    AirRecon = 1,
    Dispell = 2,
    TGT34 = 3,
    TGKatushas = 4,
    TGRobots = 5,
    TGOld = 6,
    TGKamikadze = 7,
    TGQorr = 8,
};

// What the order point must satisfy for the ability (the player's check).
enum class BLSpecialAbilityAim : int {
    Strike,   // 2000 inside the map's edges and in sight
    Portal,   // on the map, in sight, passable, few blocked cells around
    Area,     // 5000 inside the map's edges
    Anywhere, // as an ordinary order point
};

// How the computer player fires it; None: the brain never does.
enum class BLSpecialAbilityFiring : int { None, Strike, TimeGhost, Wave };

struct BLSpecialAbilityRow {
    BLSpecialAbility Ability;
    const char* Tooltip;       // the HUD key that names it
    const char* ActiveTexture; // checked and hover picture, under Media/GUI/HUD
    const char* NormalTexture;
    BLCommandMode Mode;
    int Upgrade;     // the upgrade type: its Cost or Price, and its Cooldown
    int Slot;        // index into the player's ability cooldowns
    int PortalKind;  // the time-ghost kind it opens, -1 for none
    int PortalLayer; // the path-finder layer its portal's point must be passable on
    BLSpecialAbilityAim Aim;
    int CursorDecal; // the decal under the cursor while its mode is on
    BLSpecialAbilityFiring Firing;
    bool EndsCostUnits; // the brain first ends its units with a running cost
};

// Ability, tooltip, pictures, mode, upgrade, slot, portal kind and layer, aim,
// cursor decal, the brain's firing, whether the brain first ends cost units.
inline constexpr BLSpecialAbilityRow BLSpecialAbilityRows[] = {
    {BLSpecialAbility::AirStrike, "HUDTooltipAirStrike", "MainPanel/air_strike_active.TGA",
     "MainPanel/air_strike.TGA", BLCommandMode::AirStrike, 3, 0, -1, 0, BLSpecialAbilityAim::Strike,
     4, BLSpecialAbilityFiring::Strike, false},
    {BLSpecialAbility::AirRecon, "HUDTooltipAirRecon", "MainPanel/satellite_active.TGA",
     "MainPanel/satellite.TGA", BLCommandMode::VisibleArea, 14, 7, -1, 0, BLSpecialAbilityAim::Area,
     7, BLSpecialAbilityFiring::None, false},
    {BLSpecialAbility::Dispell, "HUDTooltipDispell", "MainPanel/dispell_active.TGA",
     "MainPanel/dispell.TGA", BLCommandMode::ExplosionWave, 15, 8, -1, 0,
     BLSpecialAbilityAim::Anywhere, 8, BLSpecialAbilityFiring::Wave, false},
    {BLSpecialAbility::TGT34, "HUDTooltipTGT34", "MainPanel/tg_t34_active.TGA",
     "MainPanel/tg_t34.TGA", BLCommandMode::Portal0, 5, 1, 0, 0, BLSpecialAbilityAim::Portal, 6,
     BLSpecialAbilityFiring::TimeGhost, false},
    {BLSpecialAbility::TGKatushas, "HUDTooltipTGKatushas", "MainPanel/tg_katyusha_active.TGA",
     "MainPanel/tg_katyusha.TGA", BLCommandMode::Portal1, 6, 2, 1, 0, BLSpecialAbilityAim::Portal,
     6, BLSpecialAbilityFiring::TimeGhost, false},
    {BLSpecialAbility::TGRobots, "HUDTooltipTGRobots", "MainPanel/tg_robots_active.TGA",
     "MainPanel/tg_robots.TGA", BLCommandMode::Portal2, 7, 3, 2, 0, BLSpecialAbilityAim::Portal, 6,
     BLSpecialAbilityFiring::TimeGhost, true},
    {BLSpecialAbility::TGOld, "HUDTooltipTGOld", "MainPanel/tg_old_active.TGA",
     "MainPanel/tg_old.TGA", BLCommandMode::Portal3, 8, 4, 3, 1, BLSpecialAbilityAim::Portal, 6,
     BLSpecialAbilityFiring::TimeGhost, false},
    // The kamikaze ghost is aimed as a strike: it flies in from afar.
    {BLSpecialAbility::TGKamikadze, "HUDTooltipTGKamikadze", "MainPanel/tg_kamikadze_active.TGA",
     "MainPanel/tg_kamikadze.tga", BLCommandMode::Portal4, 9, 5, 4, 0, BLSpecialAbilityAim::Strike,
     4, BLSpecialAbilityFiring::Strike, false},
    {BLSpecialAbility::TGQorr, "HUDTooltipTGQorr", "MainPanel/tg_qorr_active.TGA",
     "MainPanel/tg_qorr.TGA", BLCommandMode::Portal5, 10, 6, 5, 0, BLSpecialAbilityAim::Portal, 6,
     BLSpecialAbilityFiring::TimeGhost, true},
};

inline constexpr int NumSpecialAbilities = static_cast<int>(std::size(BLSpecialAbilityRows));
// The time-ghost kinds the abilities open, 0 to NumPortalKinds - 1.
inline constexpr int NumPortalKinds = 6;

constexpr const BLSpecialAbilityRow& SpecialAbilityRow(BLSpecialAbility ability) {
    return BLSpecialAbilityRows[static_cast<std::size_t>(ability)];
}

// The row whose command mode it is, or null for a mode that is no ability.
constexpr const BLSpecialAbilityRow* FindSpecialAbility(BLCommandMode mode) {
    for (const BLSpecialAbilityRow& row : BLSpecialAbilityRows)
        if (row.Mode == mode)
            return &row;
    return nullptr;
}

// The row that opens portals of the kind, or null.
constexpr const BLSpecialAbilityRow* FindPortalAbility(int kind) {
    for (const BLSpecialAbilityRow& row : BLSpecialAbilityRows)
        if (row.PortalKind >= 0 && row.PortalKind == kind)
            return &row;
    return nullptr;
}

namespace BLSpecialAbilityChecks {
constexpr bool RowsInOrder() {
    for (int i = 0; i < NumSpecialAbilities; ++i)
        if (static_cast<int>(BLSpecialAbilityRows[i].Ability) != i)
            return false;
    return true;
}
constexpr bool EveryPortalKindOnce() {
    for (int kind = 0; kind < NumPortalKinds; ++kind) {
        int found = 0;
        for (const BLSpecialAbilityRow& row : BLSpecialAbilityRows)
            found += row.PortalKind == kind ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
} // namespace BLSpecialAbilityChecks

static_assert(BLSpecialAbilityChecks::RowsInOrder(), "rows in the order of BLSpecialAbility");
static_assert(BLSpecialAbilityChecks::EveryPortalKindOnce(), "one ability per portal kind");
