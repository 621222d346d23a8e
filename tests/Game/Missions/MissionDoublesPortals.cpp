// More recording doubles for the later campaign scripts: time-ghost portals,
// objective markers and groups set down at a point are recorded with the
// other calls (see MissionDoubles.h), in the same text form.
#include <sstream>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Game/Missions/MissionDoubles.h"
#include "Logic/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"

namespace {

std::string Point(const D3DXVECTOR3& p) {
    std::ostringstream text;
    text << p.x << " " << p.y << " " << p.z;
    return text.str();
}

template <typename... T> void Note(const char* operation, const T&... arguments) {
    std::ostringstream text;
    text << operation << "(";
    const char* separator = "";
    ((text << separator << arguments, separator = ","), ...);
    text << ")";
    MissionDoubles::Calls().push_back(text.str());
}

} // namespace

BLTimeGhost* BLGameApplication::SpawnTimeGhost(int kind, int player, const D3DXVECTOR3& point,
                                               float direction, float spread, bool free,
                                               bool replicate) {
    Note("SpawnTimeGhost", kind, player, Point(point), direction, spread, free, replicate);
    return nullptr;
}

void BLScript::PlaceGroupToPoint(const std::string& name, const D3DXVECTOR3& point) {
    Note("PlaceGroupToPoint", name, Point(point));
}
