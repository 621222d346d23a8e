// The special abilities, one row each: the HUD's button (tooltip key and
// pictures), the command mode a click enters, the upgrade that grants it and
// gives its cost and cooldown, the player's cooldown slot, the time-ghost
// kind it opens, where it may be aimed, the cursor decal, and how the
// computer player fires it. The HUD, the brain, the player's orders and the
// effect messages read these rows instead of numbers of their own.
#pragma once

#include <cstddef>
#include <iterator>

#include "App/Base/BL_UnitCodes.h"

// In the HUD's order: its column of ability buttons.
enum class BLSpecAbility : int {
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
enum class BLSpecAbilityAim : int {
    Strike,   // 2000 inside the map's edges and in sight
    Portal,   // on the map, in sight, passable, few blocked cells around
    Area,     // 5000 inside the map's edges
    Anywhere, // as an ordinary order point
};

// How the computer player fires it; None: the brain never does.
enum class BLSpecAbilityFiring : int { None, Strike, TimeGhost, Wave };

struct BLSpecAbilityRow {
    BLSpecAbility Ability;
    const char* Tooltip;       // the HUD key that names it
    const char* ActiveTexture; // checked and hover picture, under Media/GUI/HUD
    const char* NormalTexture;
    BLCommandMode Mode;
    int Upgrade;     // the upgrade type: its Cost or Price, and its Cooldown
    int Slot;        // index into the player's ability cooldowns
    int PortalKind;  // the time-ghost kind it opens, -1 for none
    int PortalLayer; // the path-finder layer its portal's point must be passable on
    BLSpecAbilityAim Aim;
    int CursorDecal; // the decal under the cursor while its mode is on
    BLSpecAbilityFiring Firing;
    bool EndsCostUnits; // the brain first ends its units with a running cost
};

// Ability, tooltip, pictures, mode, upgrade, slot, portal kind and layer, aim,
// cursor decal, the brain's firing, whether the brain first ends cost units.
inline constexpr BLSpecAbilityRow BLSpecAbilityRows[] = {
    {BLSpecAbility::AirStrike, "HUDTooltipAirStrike", "MainPanel/air_strike_active.TGA",
     "MainPanel/air_strike.TGA", BLCommandMode::AirStrike, 3, 0, -1, 0, BLSpecAbilityAim::Strike, 4,
     BLSpecAbilityFiring::Strike, false},
    {BLSpecAbility::AirRecon, "HUDTooltipAirRecon", "MainPanel/satellite_active.TGA",
     "MainPanel/satellite.TGA", BLCommandMode::VisibleArea, 14, 7, -1, 0, BLSpecAbilityAim::Area, 7,
     BLSpecAbilityFiring::None, false},
    {BLSpecAbility::Dispell, "HUDTooltipDispell", "MainPanel/dispell_active.TGA",
     "MainPanel/dispell.TGA", BLCommandMode::ExplosionWave, 15, 8, -1, 0,
     BLSpecAbilityAim::Anywhere, 8, BLSpecAbilityFiring::Wave, false},
    {BLSpecAbility::TGT34, "HUDTooltipTGT34", "MainPanel/tg_t34_active.TGA", "MainPanel/tg_t34.TGA",
     BLCommandMode::Portal0, 5, 1, 0, 0, BLSpecAbilityAim::Portal, 6,
     BLSpecAbilityFiring::TimeGhost, false},
    {BLSpecAbility::TGKatushas, "HUDTooltipTGKatushas", "MainPanel/tg_katyusha_active.TGA",
     "MainPanel/tg_katyusha.TGA", BLCommandMode::Portal1, 6, 2, 1, 0, BLSpecAbilityAim::Portal, 6,
     BLSpecAbilityFiring::TimeGhost, false},
    {BLSpecAbility::TGRobots, "HUDTooltipTGRobots", "MainPanel/tg_robots_active.TGA",
     "MainPanel/tg_robots.TGA", BLCommandMode::Portal2, 7, 3, 2, 0, BLSpecAbilityAim::Portal, 6,
     BLSpecAbilityFiring::TimeGhost, true},
    {BLSpecAbility::TGOld, "HUDTooltipTGOld", "MainPanel/tg_old_active.TGA", "MainPanel/tg_old.TGA",
     BLCommandMode::Portal3, 8, 4, 3, 1, BLSpecAbilityAim::Portal, 6,
     BLSpecAbilityFiring::TimeGhost, false},
    // The kamikaze ghost is aimed as a strike: it flies in from afar.
    {BLSpecAbility::TGKamikadze, "HUDTooltipTGKamikadze", "MainPanel/tg_kamikadze_active.TGA",
     "MainPanel/tg_kamikadze.tga", BLCommandMode::Portal4, 9, 5, 4, 0, BLSpecAbilityAim::Strike, 4,
     BLSpecAbilityFiring::Strike, false},
    {BLSpecAbility::TGQorr, "HUDTooltipTGQorr", "MainPanel/tg_qorr_active.TGA",
     "MainPanel/tg_qorr.TGA", BLCommandMode::Portal5, 10, 6, 5, 0, BLSpecAbilityAim::Portal, 6,
     BLSpecAbilityFiring::TimeGhost, true},
};

inline constexpr int NumSpecAbilities = static_cast<int>(std::size(BLSpecAbilityRows));
// The time-ghost kinds the abilities open, 0 to NumPortalKinds - 1.
inline constexpr int NumPortalKinds = 6;

constexpr const BLSpecAbilityRow& SpecAbilityRow(BLSpecAbility ability) {
    return BLSpecAbilityRows[static_cast<std::size_t>(ability)];
}

// The row whose command mode it is, or null for a mode that is no ability.
constexpr const BLSpecAbilityRow* FindSpecAbility(BLCommandMode mode) {
    for (const BLSpecAbilityRow& row : BLSpecAbilityRows)
        if (row.Mode == mode)
            return &row;
    return nullptr;
}

// The row that opens portals of the kind, or null.
constexpr const BLSpecAbilityRow* FindPortalAbility(int kind) {
    for (const BLSpecAbilityRow& row : BLSpecAbilityRows)
        if (row.PortalKind >= 0 && row.PortalKind == kind)
            return &row;
    return nullptr;
}

namespace BLSpecAbilityChecks {
constexpr bool RowsInOrder() {
    for (int i = 0; i < NumSpecAbilities; ++i)
        if (static_cast<int>(BLSpecAbilityRows[i].Ability) != i)
            return false;
    return true;
}
constexpr bool EveryPortalKindOnce() {
    for (int kind = 0; kind < NumPortalKinds; ++kind) {
        int found = 0;
        for (const BLSpecAbilityRow& row : BLSpecAbilityRows)
            found += row.PortalKind == kind ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
} // namespace BLSpecAbilityChecks

static_assert(BLSpecAbilityChecks::RowsInOrder(), "rows in the order of BLSpecAbility");
static_assert(BLSpecAbilityChecks::EveryPortalKindOnce(), "one ability per portal kind");
