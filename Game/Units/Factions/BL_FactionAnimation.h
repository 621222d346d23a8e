// The animation table of a faction class: one motion index of its character
// per action slot (0-33 the named actions, 34 the special action). Each class
// has its own no-motion value, the number of motions of its character: every
// entry starts there, and a slot still holding it is one the class cannot
// play. A class fills its table from a list of (action, motion) pairs and
// answers GetAnimationIndex and HasAnimation through Index and Has; most
// classes get all three from BLFactionAnimated.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "Units/Model/BL_Unit.h"

struct BLMotionEntry {
    int Action;
    int Motion;
};

namespace BLFactionAnimation {

inline void Fill(std::vector<int>& table, int noMotion, std::span<const BLMotionEntry> entries) {
    table.assign(BLUnit::AnimationSlotCount, noMotion);
    for (const BLMotionEntry& entry : entries)
        if (entry.Action >= 0 && entry.Action < BLUnit::AnimationSlotCount)
            table[std::size_t(entry.Action)] = entry.Motion;
}

inline void Fill(std::vector<int>& table, int noMotion,
                 std::initializer_list<BLMotionEntry> entries) {
    Fill(table, noMotion, std::span<const BLMotionEntry>(entries.begin(), entries.size()));
}

// The slot's motion; a slot outside the table names no motion.
inline int Index(const std::vector<int>& table, int slot, int noMotion) {
    if (slot < 0 || std::size_t(slot) >= table.size())
        return noMotion;
    return table[std::size_t(slot)];
}

inline bool Has(const std::vector<int>& table, int slot, int noMotion) {
    return Index(table, slot, noMotion) != noMotion;
}

} // namespace BLFactionAnimation

// A faction class's three animation functions over its base: the class names
// its no-motion value (NoMotionValue) and its (action, motion) pairs (Motions).
template <class Derived, class Base> class BLFactionAnimated : public Base {
public:
    using Base::Base;

    void FillAnimationTable() override {
        BLFactionAnimation::Fill(this->m_AnimationTable, Derived::NoMotionValue, Derived::Motions);
    }
    int GetAnimationIndex(int slot) const override {
        return BLFactionAnimation::Index(this->m_AnimationTable, slot, Derived::NoMotionValue);
    }
    bool HasAnimation(int slot) const override {
        return BLFactionAnimation::Has(this->m_AnimationTable, slot, Derived::NoMotionValue);
    }
};
