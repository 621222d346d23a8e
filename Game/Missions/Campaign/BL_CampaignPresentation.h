// What the later campaign scripts show besides plain text lines: objectives
// with a name and a description, their map marks, coloured lines with a
// portrait, and notices in colours of their own. The objectives go through the
// game interface, the marks through the match events and the lines through
// the scripts' text lines; a missing template stops the game through its
// fatal report.
#pragma once

#include <string>

namespace CampaignSteps {

// A new objective whose name and description are the texts of two UI
// templates; its index, or -1 without an interface.
int Objective(const std::string& nameKey, const std::string& descriptionKey, bool primary = true);
// A minimap mark of the objective at the point (the objective's first free
// slot); an index out of range changes nothing.
void Mark(int objective, float x, float y, float z);
// Takes the objective's mark in that slot off the minimap; the slot stays, so
// later slots keep their numbers.
void Unmark(int objective, int slot);
// The coloured line of a template with a portrait (a hint with one).
void HintLine(const std::string& key, int icon);
// A template's text for ten seconds in the given colours.
void Notice(const std::string& key, unsigned textColor, unsigned backgroundColor, int icon);

} // namespace CampaignSteps
