// The steps "level05"'s script is written in beyond the campaign's common
// ones: mission timers, revealed areas, minimap markers, objectives with their
// descriptions and markers, Chinese groups made at spawn points and air
// strikes. Shared by BL_Mission05.cpp and BL_Mission05Story.cpp.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "Missions/Campaign/BL_CampaignSteps.h"

namespace Mission05Steps {

using namespace CampaignSteps;

// Unit types the script makes for the Chinese side.
constexpr int ChineseInfantry = 26, ChineseGrenade = 27, ChineseTurtle = 28, ChineseWhitetiger = 33,
              ChineseBMP = 35;
constexpr int RussianIvan = 4;
constexpr int NoPortrait = 54;
// The Russian base in the south-west (its command centre), where "Дойти до
// базы" points; the square T_rus_base around it completes the task.
constexpr float BaseX = 12000.0f, BaseY = 2100.0f, BaseZ = 14000.0f;

inline void Start(const std::string& timer, float seconds) {
    if (g_pBLAI)
        g_pBLAI->StartMissionTimer(timer, seconds);
}
inline void Reveal(float x, float z, float radius, float seconds) {
    BLScript::AddVisibleArea(x, z, radius, seconds);
}
inline void Marker(float x, float z) {
    BLScript::MinimapSignal(12, x, z, 18.0f, 0.3f);
}
inline void Objective(int& index, const std::string& name, const std::string& description,
                      bool primary) {
    index = BLScript::AddObjective(name, description, primary);
}
inline void Hold(const std::string& group) {
    BLScript::GroupHold(group);
}
// The Chinese group of that name, filled with the (type, count) pairs and put
// at the spawn point. A group that a former run left acting is reset first:
// units cannot be added to an acting group.
inline void MakeGroup(const std::string& group, const std::string& spawnPoint,
                      std::initializer_list<std::pair<int, int>> units, bool resetFirst) {
    if (resetFirst)
        Reset(group);
    BLGroup* made = BLScript::GetOrCreateGroup(group, DemonsPlayer());
    std::vector<std::pair<int, int>> batches(units);
    batches.resize(5, {NoType, 0});
    BLScript::AddUnitsToGroup(made, batches);
    BLScript::PlaceGroupToSpawnPoint(group, spawnPoint);
}
inline void AirStrike(const std::string& spawnPoint) {
    BLScript::ApplyAirStrikeToSpawnPoint(spawnPoint, 800.0f, 8, 1);
}

} // namespace Mission05Steps
