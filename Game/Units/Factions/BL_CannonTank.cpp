// The heavy-cannon tanks' shared body: the set-up from the kind's numbers, the
// animation table, the cannon frame and the shot once per attack animation.
#include "Units/Factions/BL_CannonTank.h"

#include "Units/Factions/BL_ChineseTurtle.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_RussianT34.h"
#include "Units/Factions/BL_RussianT690.h"

namespace {

// Each class loads its smoke descriptors once for itself.
BLFactionVehicle::Descriptors s_TurtleSmoke, s_T34Smoke, s_T690Smoke;

// The entries for 5, 6 and 7 share the value 4. These arrays need static storage, because a kind
// holds only a span over them.
constexpr BLMotionEntry TurtleMotions[] = {{0, 7}, {1, 6}, {2, 5},  {5, 4},
                                           {6, 4}, {7, 4}, {10, 1}, {14, 0}};
constexpr BLMotionEntry T34Motions[] = {{0, 0}, {5, 3}, {6, 3}, {7, 3}, {10, 2}, {14, 1}};
constexpr BLMotionEntry T690Motions[] = {{0, 5}, {5, 4}, {6, 4}, {7, 4}, {10, 3}, {14, 1}, {15, 0}};

// Class name, type, no-motion value, motions, hit time, fires in any ranged
// action, ends its cycle in mode 0 too, smoke.
enum { Turtle, T34, T690 };
// The rows must stay in the order of the enum above, as the constructors pick theirs by index;
// swapping two would give a tank another's type and shot. Each tank keeps a reference to its row,
// so the table has to outlive them.
constexpr BLCannonTankKind Kinds[] = {
    {"BLChineseTurtle", 28, BLChineseTurtle::NoMotionValue, TurtleMotions, 0.8f, true, true,
     &s_TurtleSmoke},
    {"BLRussianT34", 6, BLRussianT34::NoMotionValue, T34Motions, 0.2f, false, true, &s_T34Smoke},
    {"BLRussianT690", 8, BLRussianT690::NoMotionValue, T690Motions, 0.2f, false, false,
     &s_T690Smoke},
};

} // namespace

BLChineseTurtle::BLChineseTurtle(const std::string& name) : BLCannonTank(name, Kinds[Turtle]) {}
BLRussianT34::BLRussianT34(const std::string& name) : BLCannonTank(name, Kinds[T34]) {}
BLRussianT690::BLRussianT690(const std::string& name) : BLCannonTank(name, Kinds[T690]) {}

// Binds the kind before the body runs, since FillAnimationTable reads it. A virtual call made from
// here reaches this class's version, not one in a derived tank.
BLCannonTank::BLCannonTank(const std::string& name, const BLCannonTankKind& kind) : m_Kind(kind) {
    m_sName = name;
    m_sClassName = kind.ClassName;
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, kind.UnitType, 3, 1);
    FillAnimationTable();
}

void BLCannonTank::FillAnimationTable() {
    BLFactionAnimation::Fill(m_AnimationTable, m_Kind.NoMotionValue, m_Kind.Motions);
}

// The lookup needs the same no-motion value that filled the table, or an empty slot would pass for
// a motion.
int BLCannonTank::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, m_Kind.NoMotionValue);
}

bool BLCannonTank::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, m_Kind.NoMotionValue);
}

bool BLCannonTank::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    // A missing cannon frame makes the set-up fail, but only at the end, after both smoke loads
    // have run.
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    BLFactionVehicle::LoadShotSmoke(*m_Kind.Descriptors);
    BLFactionVehicle::LoadSmokeTrail(*m_Kind.Descriptors);
    return m_pCannonFrame != nullptr;
}

void BLCannonTank::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    BLFactionVehicle::CannonRender(*this, pass, m_pCannonFrame, m_bShotFired, GetHitTime(),
                                   m_Kind.FiresInAnyRangedAction, *m_Kind.Descriptors);
}

bool BLCannonTank::EndSpecialAttack() {
    // Until the cycle ends the flag stays as it is, so a fired shell is not repeated within one
    // animation. The T-690 passes false here, the other two true.
    if (!BLFactionShot::EndRangedCycle(*this, m_Kind.EndsInModeZero))
        return false;
    m_bShotFired = false;
    return true;
}
