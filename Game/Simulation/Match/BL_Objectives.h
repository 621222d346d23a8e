// The mission's objectives as the match keeps them: each one's texts and
// whether it is primary and done, by index in the order the missions gave
// them. The story reads an objective back in the step it marks it, so the
// list is the match's; the game interface shows it after the step (the match
// events ObjectiveAdded and ObjectiveDone) with its buttons and minimap marks.
#pragma once

#include <cstddef>
#include <string>

class TXMLNode;

struct BLObjective {
    static constexpr std::size_t MaxName = 511, MaxDescription = 4095;
    bool IsPrimary = true;
    bool IsDone = false;
    std::string Name;        // at most MaxName bytes
    std::string Description; // at most MaxDescription bytes
};

namespace BLObjectives {

// A new objective, its texts cut to their fields; its index.
int Add(const std::string& title, const std::string& description, bool primary);
// Marks it done (done takes its minimap marks away) or open again; an index
// out of the list changes nothing.
void SetDone(int index, bool done);
void SetDone(int index);
// Null for an index out of the list.
BLObjective* Get(int index);
int Count();
// Forgets every objective (a level ends, a test begins).
void Clear();

// The "UIObjectives" element under the saved game's state: each objective's
// texts and flags, then the slots of its minimap marks, which the game
// interface writes and reads (BLMatchUI::SaveObjectiveMarks). Loading adds
// the saved objectives, which the interface shows at once and silently.
//
//   UIObjectives
//     UIObjective
//       Name str=   Description str=   IsPrimary x=   IsDone x=
//       Marker (PositionX x=, PositionY x=) ... one per slot, empty when free
void Save(TXMLNode* state);
void Load(TXMLNode* state);

} // namespace BLObjectives
