// The range checks on the values that the level and save loaders read: one
// function per check, used by the loaders (which report a failed check as a
// fatal error, as a broken level deserves) and by the save validation
// (BLSaveFolders::Check), which refuses a saved game that would fail one
// before the running level is given up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class TXMLNode;

namespace BLSaveChecks {

// The highest bunker place number and a bunker's place count.
constexpr int MaxBunkerPlace = 9;
constexpr int MaxBunkerPlaces = 10;

// A number that is not NaN or infinite.
bool Finite(float value);
bool Finite(const D3DXVECTOR3& value);

// A unit's player: -1 (none), 0 or 1; it indexes the players and the sighting
// bits.
bool UnitPlayer(int number);
// A player the match has: 0 or 1.
bool Player(int number);
// A unit's ownership ("Active"): 0 to 5.
bool Ownership(int value);
// A unit's saved state: a BLUnitState code, 0 to Falling.
bool UnitState(int value);
// A moving unit's move type: 0 or more.
bool MoveType(int value);
// A moving unit's finish point: finite and not the origin.
bool FinishPoint(const D3DXVECTOR3& point);
// A hot-key group number: 0 or more.
bool QuickSquadNumber(int value);
// The step a unit stands at on its path, saved as a float: inside the int
// range.
bool IterPointNumber(float value);
// A bunker place a unit sits in: -1 (none) to MaxBunkerPlace.
bool BunkerPlaceNumber(int value);
// A unit's stasis state: 0 to 3.
bool StasisState(int value);
// How many places a bunker's saved state lists.
bool BunkerPlaceCount(std::size_t count);
// A player's saved side: "humans" or "demons".
bool PlayerCombatSide(const std::string& side);
// A mission time: finite, 0 or more.
bool MissionTime(float value);
// A camera move's speed at a point: not below 0.
bool CameraSpeed(float speed);
// A trigger or a spawn point element: it holds its marker's "Entity".
bool HasEntity(TXMLNode* element);
// The spawn point a check point names: its index among the names, or -1.
int SpawnPointNamed(const std::string& name, const std::vector<std::string>& spawnPoints);
// A name that the mission's groups or triggers bear (compared exactly, as the
// loaders look them up).
bool Named(const std::string& name, const std::vector<std::string>& names);
// The event types (BLEvent's codes) whose element lists groups, and those
// about the camera, which name neither a group nor a trigger; a trigger-only
// event names no group.
constexpr int EventTriggerOnly = 2, EventGroupsSelected = 3, EventHiddenUnit = 4,
              EventCameraTurned = 5, EventCameraZoomed = 6;
bool EventUsesGroupList(int type);
bool EventUsesCamera(int type);
// The action types (BLAction's codes) that read an area's corners, and those
// that read a list of points.
constexpr int ActionGoToArea = 1, ActionPatrol = 2, ActionWanderInArea = 4, ActionFollowPoints = 5;
bool ActionUsesArea(int type);
bool ActionUsesPoints(int type);
// A mission step's name or a saved mission message's text: not empty.
bool MissionText(const std::string& text);
// Two groups of one mission clash when they share a number or a name: the
// key that clashes ("Number", "Name"), or "" when they do not.
std::string GroupClash(int number, const std::string& name, int otherNumber,
                       const std::string& otherName);

} // namespace BLSaveChecks
