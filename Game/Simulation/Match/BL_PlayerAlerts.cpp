// A player's under-attack warnings (throttled minimap marks, message 136 to
// the client, the alert zones the HUD offers) and his check points: which he
// may use and sending the selection to one (the HUD draws their list,
// UI/HUD/BL_CheckPointList.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Scene/ZK_Camera.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_MatchNet.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// Without a timer the clock reads 0, so code that compares times must cope with a clock that
// stands still.
float Now() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

float GroundHeight(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

float DistanceSquared(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Takes the middle of the points' bounding box, not their average: x values 0, 10 and 100 give 50.
// The zone needs at least one point, because front() on an empty list is undefined.
void PlaceCentre(BLPlayer::AlertZone& zone) {
    float minX = zone.Points.front().x, maxX = minX;
    float minZ = zone.Points.front().z, maxZ = minZ;
    for (const D3DXVECTOR3& p : zone.Points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    const float x = 0.5f * (minX + maxX), z = 0.5f * (minZ + maxZ);
    zone.Centre = D3DXVECTOR3(x, GroundHeight(x, z), z);
}

} // namespace

// ---- Under-attack alerts ----

void BLPlayer::NotifyUnderAttack(const D3DXVECTOR3& point) {
    const float now = Now();
    // The comparison is strict, so a call exactly AlertInterval after the last warning is still
    // dropped.
    if (!(now - m_fLastAlertTime > AlertInterval))
        return;
    // The time is stamped before the routing below, so a warning that finds no peer to go to uses
    // up the interval too.
    m_fLastAlertTime = now;
    m_vLastAlertPoint = point;
    // Player 0 is marked directly on this machine's minimap; any other player's warning can only
    // travel as a message, and only in net mode 1 with a peer connected.
    if (m_iNumber == 0) {
        MinimapAlert(point);
        return;
    }
    if (!g_pNetState || g_pNetState->BLNetMode != 1 || !BLNetServerHasPeer())
        return;
    // Through the live server (its recording pools only stand in when none
    // runs), in the packed form the client's reader expects.
    if (BitStream* stream = BLNetBeginMessage(MessageUnderAttack, BLUnit::SendMode)) {
        stream->Write(static_cast<std::int32_t>(m_iNumber));
        BLNetWriteVector(*stream, point);
    }
}

void BLPlayer::MinimapAlert(const D3DXVECTOR3& point) {
    BLMatchEvents::MapMarker(point, 20.0f, 0.5f, 2, D3DCOLOR_ARGB(255, 255, 0, 0));
}

void BLPlayer::AddAlertPoint(const D3DXVECTOR3& position, float halfX, float halfZ, float cellWidth,
                             bool mayMakeZone) {
    // The first zone in list order that covers the position takes it, even if a later one lies
    // nearer. Its centre stays put and its Viewed flag is kept, so refreshing a viewed zone does
    // not offer it again.
    for (AlertZone& zone : m_AlertZones) {
        if (!(std::fabs(zone.Centre.x - position.x) < halfX &&
              std::fabs(zone.Centre.z - position.z) < halfZ))
            continue;
        const auto near =
            std::find_if(zone.Points.begin(), zone.Points.end(), [&](const D3DXVECTOR3& p) {
                // Squared lengths save the square root. With a cell width of 0 the strict test
                // matches nothing, so even an identical point is appended as a new one.
                return DistanceSquared(p, position) < cellWidth * cellWidth;
            });
        if (near != zone.Points.end()) {
            *near = position;
        } else {
            zone.Points.push_back(position);
            // The front point was appended first, so it goes when the list exceeds its limit. A
            // point replaced above keeps its place in that order.
            if (static_cast<int>(zone.Points.size()) > MaxAlertZonePoints)
                zone.Points.erase(zone.Points.begin());
        }
        zone.Remaining = AlertZoneTime;
        return;
    }
    if (!mayMakeZone)
        return;
    // Room is made by dropping the zone with the least time left, the one that would have expired
    // soonest.
    if (static_cast<int>(m_AlertZones.size()) >= MaxAlertZones)
        m_AlertZones.erase(std::min_element(
            m_AlertZones.begin(), m_AlertZones.end(),
            [](const AlertZone& a, const AlertZone& b) { return a.Remaining < b.Remaining; }));
    AlertZone zone;
    zone.Points.push_back(position);
    PlaceCentre(zone);
    m_AlertZones.push_back(zone);
    // The warning sounds only when this zone is the sole one; zones added while others are still
    // alive stay silent.
    if (m_AlertZones.size() == 1) {
        BLSoundCue warning;
        warning.Name = "con_underattack.wav";
        warning.Flat = true;
        warning.QuietOnCameraPath = true;
        BLMatchEvents::CueAs(warning);
    }
}

void BLPlayer::UpdateAlertZones() {
    // Gathering walks the whole roster, so it runs on every sixth AI frame. The checks on g_pBLAI
    // and g_pWorldScene also protect GatherAlertPoints, which uses both without testing them.
    if (m_iNumber == 0 && g_pBLAI && g_pBLAI->m_iFrameCounter % 6 == 0 && g_pWorldScene)
        GatherAlertPoints();
    const float frame = FrameSeconds();
    // Ageing runs on each call, after gathering, so a zone refreshed just now already loses this
    // frame's time.
    for (AlertZone& zone : m_AlertZones)
        zone.Remaining -= frame;
    std::erase_if(m_AlertZones, [](const AlertZone& zone) { return zone.Remaining <= 0.0f; });
}

void BLPlayer::GatherAlertPoints() {
    const Zelkor::ZKCamera* camera = g_pWorldScene->ViewCamera();
    if (!camera)
        return;
    bool footprintTaken = false;
    float halfX = 0.0f, halfZ = 0.0f;
    const float cellWidth = g_pBLAI->m_pWalkableMap ? g_pBLAI->m_pWalkableMap->m_fCellSizeX : 0.0f;
    // While the game is paused or in the main menu, existing zones can still be refreshed but no
    // new one appears.
    const bool mayMakeZone =
        !(g_pBLGameProcess && g_pBLGameProcess->IsPaused()) && g_GameSettings.IsMainMenu == 0;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        if (!unit || unit->m_iPlayer != m_iNumber || !(unit->m_fUnderFireTimer > 0.0f))
            continue;
        const D3DXVECTOR3 position = unit->GetPosition();
        // Units inside the view raise no alert, since the player can already see them.
        if (camera->Frustum.ContainsPoint(position) != Zelkor::ZKFrustum::Outside)
            continue;
        // The footprint is worked out once per pass, and only when some unit needs it. Corners at
        // x 1000 and 5000 give halfX 2000, so a zone reaches 2000 to either side of its centre.
        if (!footprintTaken) {
            // Half the ground the screen shows, from its two opposite corners.
            D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 0.0f);
            BL_Util::ScreenToGroundPlane(0, 0, 60000.0f, a);
            BL_Util::ScreenToGroundPlane(g_GameSettings.r_ScreenWidth,
                                         g_GameSettings.r_ScreenHeight, 60000.0f, b);
            halfX = 0.5f * std::fabs(a.x - b.x);
            halfZ = 0.5f * std::fabs(a.z - b.z);
            footprintTaken = true;
        }
        AddAlertPoint(position, halfX, halfZ, cellWidth, mayMakeZone);
    }
}

int BLPlayer::CountAlerts() const {
    return static_cast<int>(std::count_if(m_AlertZones.begin(), m_AlertZones.end(),
                                          [](const AlertZone& zone) { return !zone.Viewed; }));
}

const BLPlayer::AlertZone* BLPlayer::ViewAlert(int n) {
    // This only rejects numbers beyond the whole list; one beyond the unviewed zones falls through
    // the loop to the final null.
    if (n < 0 || n >= static_cast<int>(m_AlertZones.size()))
        return nullptr;
    int unviewed = 0;
    for (AlertZone& zone : m_AlertZones) {
        if (zone.Viewed)
            continue;
        // n counts unviewed zones only. With zones viewed, unviewed, unviewed, n = 1 yields the
        // third. Marking it viewed renumbers those after it, so a caller must not reuse old
        // numbers.
        if (unviewed++ != n)
            continue;
        zone.Viewed = true;
        // The pointer leads into m_AlertZones, so it must not be kept across calls that add or
        // drop zones.
        return &zone;
    }
    return nullptr;
}

// ---- Check points ----

void BLPlayer::AddUsableCheckPoint(BLCheckPoint* point) {
    if (!point)
        return;
    // The list always starts with "Cancel", the manager's first entry.
    if (m_UsableCheckPoints.empty() && g_pBLCheckPointManager)
        if (BLCheckPoint* cancel = g_pBLCheckPointManager->GetByIndex(0)) {
            m_UsableCheckPoints.push_back(cancel);
            // StepCheckPoint does nothing without a current check point, so Cancel serves as the
            // starting place.
            if (!m_pCurrentCheckPoint)
                m_pCurrentCheckPoint = cancel;
        }
    if (std::find(m_UsableCheckPoints.begin(), m_UsableCheckPoints.end(), point) ==
        m_UsableCheckPoints.end())
        m_UsableCheckPoints.push_back(point);
}

bool BLPlayer::CanUseCheckPoint(const BLCheckPoint* point) const {
    if (!point)
        return false;
    // Cancel is usable even when it is not in the player's list.
    if (point->m_bIsCancel)
        return true;
    return std::find(m_UsableCheckPoints.begin(), m_UsableCheckPoints.end(), point) !=
           m_UsableCheckPoints.end();
}

void BLPlayer::SelectNextCheckPoint() {
    StepCheckPoint(1);
}

void BLPlayer::SelectPrevCheckPoint() {
    StepCheckPoint(-1);
}

void BLPlayer::StepCheckPoint(int direction) {
    BLCheckPointManager* manager = g_pBLCheckPointManager;
    if (!m_pCurrentCheckPoint || m_UsableCheckPoints.empty() || !manager)
        return;
    // The panel opens before the search, so it shows even when there is no other check point to
    // step to.
    m_bCheckPointPanel = true;
    const int count = manager->GetCount();
    const int start = manager->IndexOf(m_pCurrentCheckPoint);
    if (start < 0 || count == 0)
        return;
    // Steps through the manager's order, not the usable list's. Adding count keeps the remainder
    // from going negative: from 0 of 4, direction -1 gives 3. Coming back round to start leaves
    // the choice unchanged.
    for (int i = (start + direction + count) % count; i != start;
         i = (i + direction + count) % count) {
        BLCheckPoint* point = manager->GetByIndex(i);
        if (CanUseCheckPoint(point)) {
            m_pCurrentCheckPoint = point;
            return;
        }
    }
}

bool BLPlayer::SendSelectionToCheckPoint(BLCheckPoint* point) {
    if (!m_bCheckPointPanel || !point)
        return false;
    // Cancel skips the sending, closes the panel and still returns true.
    if (!point->m_bIsCancel) {
        if (!CanUseCheckPoint(point)) {
            m_bCheckPointPanel = false;
            return false;
        }
        // A check point whose spawn point was missing has nowhere to send to.
        if (point->m_pSpawnPoint) {
            D3DXVECTOR3 target = point->m_pSpawnPoint->GetPosition();
            // Each axis shifts by up to 500 so that repeated orders don't all aim at one spot; the
            // height is read afterwards because it depends on the shifted x and z.
            target.x += Zelkor::ZK.Math.GetRandomMinMax(-500.0f, 500.0f);
            target.z += Zelkor::ZK.Math.GetRandomMinMax(-500.0f, 500.0f);
            target.y = GroundHeight(target.x, target.z);
            // For this selection kind the target becomes the selected building's rally point;
            // otherwise the units are sent there with mode 0, as a plain move is.
            if (m_iSelectionKind == 3)
                BuildingAddSpawnPoint(target);
            else if (g_pBLAI)
                g_pBLAI->SendUnits(0, m_SelectedUnits, target, D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                   false);
        }
    }
    m_bCheckPointPanel = false;
    return true;
}
