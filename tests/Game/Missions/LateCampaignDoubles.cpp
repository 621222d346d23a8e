// Recording doubles of the steps the later campaign scripts add: objectives
// with a description, their marks, coloured lines with a portrait, notices,
// and the script's requests on groups and the computer player's brain. Each
// writes its call into the doubles' list, as MissionDoubles.cpp does.
#include <cstdio>
#include <sstream>
#include <string>

#include "Game/Missions/MissionDoubles.h"
#include "Logic/Match/BL_Player.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"

namespace {

template <typename... T> void Note(const char* operation, const T&... arguments) {
    std::ostringstream text;
    text << operation << "(";
    [[maybe_unused]] const char* separator = "";
    ((text << separator << arguments, separator = ","), ...);
    text << ")";
    MissionDoubles::Calls().push_back(text.str());
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

} // namespace

int CampaignSteps::Objective(const std::string& nameKey, const std::string& descriptionKey,
                             bool primary) {
    Note("AddObjective", nameKey + "/" + descriptionKey, primary);
    return MissionDoubles::ObjectiveCount()++;
}

void CampaignSteps::HintLine(const std::string& key, int icon) {
    Note("ShowTextLineColored", key, icon);
}

void CampaignSteps::Notice(const std::string& key, unsigned textColor, unsigned backgroundColor,
                           int icon) {
    Note("ShowMissionMessage", key, Hex(textColor), Hex(backgroundColor), icon);
}

void BLScript::GroupChangePlayer(const std::string& name) {
    Note("GroupChangePlayer", name);
}

void BLScript::DisableComputerBrain() {
    Note("DisableComputerBrain");
}
