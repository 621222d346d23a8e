// The range checks shared by the loaders and the save validation (see
// BL_SaveChecks.h).
#include "Foundation/Data/BL_SaveChecks.h"

#include <cmath>

#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Data/TXMLDoc.h"

namespace BLSaveChecks {

bool Finite(float value) {
    return std::isfinite(value);
}

bool Finite(const D3DXVECTOR3& value) {
    // One bad component is enough to refuse the whole vector.
    return Finite(value.x) && Finite(value.y) && Finite(value.z);
}

bool UnitPlayer(int number) {
    return number >= -1 && number <= 1;
}

bool Player(int number) {
    return number == 0 || number == 1;
}

bool Ownership(int value) {
    return value >= 0 && value <= 5;
}

bool UnitState(int value) {
    // The bound follows the enumerator, so a state code placed after Falling is refused until this
    // line changes.
    return value >= 0 && value <= ToInt(BLUnitState::Falling);
}

bool MoveType(int value) {
    return value >= 0;
}

bool FinishPoint(const D3DXVECTOR3& point) {
    // A point is refused as the origin when all three components are zero: (0, 0, 5) passes, and
    // so does a point with a single zero.
    return Finite(point) && !(point.x == 0.0f && point.y == 0.0f && point.z == 0.0f);
}

bool QuickSquadNumber(int value) {
    return value >= 0;
}

bool IterPointNumber(float value) {
    // The largest float below 2^31: a larger one does not convert to int.
    return value >= 0.0f && value < 2147483520.0f;
}

bool BunkerPlaceNumber(int value) {
    // The places count from 0, so 9 is the last of the ten that BunkerPlaceCount allows; the two
    // constants must change together.
    return value >= -1 && value <= MaxBunkerPlace;
}

bool StasisState(int value) {
    return value >= 0 && value <= 3;
}

bool BunkerPlaceCount(std::size_t count) {
    return count <= static_cast<std::size_t>(MaxBunkerPlaces);
}

bool PlayerCombatSide(const std::string& side) {
    return side == "humans" || side == "demons";
}

bool MissionTime(float value) {
    // Finite is needed beside the comparison because positive infinity is also 0 or more.
    return Finite(value) && value >= 0.0f;
}

bool CameraSpeed(float speed) {
    return !(speed < 0.0f);
}

bool HasEntity(TXMLNode* element) {
    // The null test comes first, so a missing element simply fails the check.
    return element && element->FindChild("Entity");
}

// The first match wins when two spawn points share a name, and an empty list gives -1.
int SpawnPointNamed(const std::string& name, const std::vector<std::string>& spawnPoints) {
    for (std::size_t i = 0; i < spawnPoints.size(); ++i)
        if (spawnPoints[i] == name)
            return static_cast<int>(i);
    return -1;
}

bool Named(const std::string& name, const std::vector<std::string>& names) {
    for (const std::string& each : names)
        if (each == name)
            return true;
    return false;
}

bool EventUsesGroupList(int type) {
    return type == EventGroupsSelected || type == EventHiddenUnit;
}

bool EventUsesCamera(int type) {
    return type == EventCameraTurned || type == EventCameraZoomed;
}

bool ActionUsesArea(int type) {
    return type == ActionGoToArea || type == ActionWanderInArea;
}

bool ActionUsesPoints(int type) {
    return type == ActionPatrol || type == ActionFollowPoints;
}

bool MissionText(const std::string& text) {
    return !text.empty();
}

std::string GroupClash(int number, const std::string& name, int otherNumber,
                       const std::string& otherName) {
    // The number is compared first, so two groups that share both number and name are reported as
    // "Number".
    if (number == otherNumber)
        return "Number";
    if (name == otherName)
        return "Name";
    return std::string();
}

} // namespace BLSaveChecks
