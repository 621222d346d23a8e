// What the medics and technicians of both sides share: the mode request that
// halts the unit for the Siege state, the deploy switch with its loop sound
// and message 137, and the heal pulse that their Render runs once a second of
// game time while they stand deployed. The classes differ only in whom they
// heal, the colour of the pulse's ground ring and the particle system shown
// over a healed unit.
#pragma once

#include "Units/Factions/BL_FactionAnimation.h"

class BLUnit;

namespace BLFactionMedic {

constexpr int MessageSiege = 137;
constexpr int NoMotionValue = 11;
constexpr int LoopSoundKey = 17;
constexpr float PulsePeriod = 1.0f; // seconds of game time

// How one class heals and shows its pulse.
struct Healer {
    bool Technician; // armour classes 2 and 3; else 0 and 1 and the heroes 2 and 4
    unsigned char Red, Green, Blue;
    float ParticleLift;   // the particle system's height over the healed unit
    int* Descriptor;      // the class's particle descriptor, -1 until loaded
    const char* Particle; // its file below the game root
};

// The medics' table; the technicians' differs in the idles.
inline constexpr BLMotionEntry MedicMotions[] = {{0, 9}, {1, 8},  {3, 3},  {5, 7},  {6, 6},
                                                 {7, 5}, {14, 1}, {15, 0}, {32, 4}, {33, 2}};
void FillTechnicianTable(BLUnit& unit);

// Loads the class's descriptor once (a failed load is tried again later).
void LoadDescriptor(const Healer& healer);

// Whether the healer's pulse restores the target's health now: a live,
// unhidden unit out of stasis, of the healer's or an allied player (0 or 1),
// of a kind the healer heals, controlled on this machine, whose edge lies
// within the healer's SplashRadius in the ground plane.
bool Heals(const BLUnit& healer, const BLUnit& target, const Healer& kind);

// A mode request: dropped while a deploy or undeploy animation runs;
// otherwise the unit halts where it stands and the request waits for the
// Siege state.
void RequestMode(BLUnit& unit, bool request, bool& specialMode);
// Deployed or not: the loop sound, and message 137 for the peer.
void SwitchSiege(BLUnit& unit, bool on, bool& siegeMode);
// The pulse (pass 0 only, while deployed): the timer runs by the game clock;
// when it runs out every eligible unit of the healer's and its allies'
// players within reach gets the healer's Damage, and the timer starts again
// at one second.
void Pulse(BLUnit& unit, int pass, float& timer, bool specialMode, bool siegeMode,
           const Healer& healer);

} // namespace BLFactionMedic
