// The recorded forms of the campaign scripts' steps, as the recording doubles
// write them, and a runner of handler tables: each row on a new mission, its
// calls compared in order, the objective it gives checked in its member.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Game/Missions/MissionWorld.h"

namespace CampaignCalls {

using MissionWorld::List;

inline std::string Bind(const std::string& g, int f, int player = -1) {
    return "GetGroup(" + g + "," + std::to_string(player) + "," + std::to_string(f) + ")";
}
inline std::string Hint(const std::string& k) {
    return "ShowHintText(" + k + ")";
}
inline std::string Line(const std::string& k, int icon) {
    return "ShowTextLineByKey(" + k + "," + std::to_string(icon) + ")";
}
inline std::string Event(const std::string& e) {
    return "ActivateEvent(" + e + ")";
}
inline std::string Timed(const std::string& t, bool now = false) {
    return "StartEventTime(" + t + "," + (now ? "1" : "0") + ")";
}
inline std::string Watch(const std::string& d) {
    return "ActivateDeadGroup(" + d + ")";
}
inline std::string Action(const std::string& a, int parameter = 0) {
    return "ActivateAction(" + a + "," + std::to_string(parameter) + ")";
}
inline std::string ActionOff(const std::string& a) {
    return "DeactivateAction(" + a + ")";
}
inline std::string Done(int index) {
    return "SetObjectiveDone(" + std::to_string(index) + ")";
}
inline std::string Objective(const std::string& k, bool primary) {
    return "AddObjective(" + k + "," + (primary ? "1" : "0") + ")";
}
inline std::string Move(const std::string& g, const std::string& p) {
    return "GroupAttackPoint(" + g + "," + p + ",0)";
}
inline std::string AttackMove(const std::string& g, const std::string& p) {
    return "GroupAttackPoint(" + g + "," + p + ",1)";
}
inline std::string Join(const std::string& into, const std::string& from) {
    return "AddGroupToGroup(" + into + "," + from + ",1)";
}
inline std::string Send(const std::string& g, const std::string& b) {
    return "GroupSendToBunker(" + g + "," + b + ")";
}
inline std::string Minerals(int amount, int player) {
    return "ChangeMinerals(" + std::to_string(amount) + "," + std::to_string(player) + ")";
}
inline std::string Reset(const std::string& g) {
    return "ResetMode(" + g + ")";
}

constexpr int FirstSpecial = 0x10000000, SecondSpecial = 0x10000001;

template <typename M> struct Row {
    int Function;
    List Calls;
    int M::*Given = nullptr; // the objective the row adds
};

// Each row on a new mission, prepared first; its calls, and the objective it
// adds (the doubles number it 7) kept in its member.
template <typename M>
void RunRows(void (M::*handler)(int), const std::vector<Row<M>>& rows, const char* kind,
             const std::function<void(M&)>& prepare = {}) {
    for (const Row<M>& row : rows) {
        M mission;
        if (prepare)
            prepare(mission);
        MissionDoubles::Take();
        MissionDoubles::ObjectiveCount() = 7;
        (mission.*handler)(row.Function);
        EXPECT_EQ(MissionDoubles::Take(), row.Calls) << kind << " " << row.Function;
        if (row.Given) {
            EXPECT_EQ(mission.*row.Given, 7) << kind << " " << row.Function;
        }
    }
}

} // namespace CampaignCalls
