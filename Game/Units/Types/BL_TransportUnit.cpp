// Transports: boarding (a squad takes one place), unloading behind the
// transport with the units' return to their groups, carrying them along,
// their death with the transport, the template's places and the saved list
// of carried units.
#include "Units/Types/BL_TransportUnit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "World/Environment/BL_Terrain.h"

BLTransportUnit::BLTransportUnit() {
    m_bStasisAllowed = true;
}

// The carried units are not owned: whoever deletes them takes them out first.
BLTransportUnit::~BLTransportUnit() = default;

// With 2 places, a carried squad of five with its leader and one lone unit leave 2 - 2 = 0, which
// HasFreePlaces refuses.
int BLTransportUnit::GetFreePlaces() const {
    return m_iSquadCount - BLAI::CountSquadLeaders(m_LoadedUnits);
}

// ---- Boarding ----

bool BLTransportUnit::TryLoadUnit(BLUnit* unit) {
    // The free place is checked once, before anybody boards, because a whole squad takes a single
    // place; its members are not counted against the places one by one.
    if (!unit || unit == this || !HasFreePlaces())
        return false;
    if (!unit->IsTargetable() || unit->m_bInTransport)
        return false;
    if (unit->m_iUnitKind != BLUnitKind::Infantry || unit->m_iPlayer != m_iPlayer)
        return false;
    // Stays null when squads are switched off, the unit has no squad or there is no logic core;
    // the unit then boards alone.
    BLSquad* squad = nullptr;
    if (g_GameSettings.g_UseSquads && unit->m_iSquad >= 0 && g_pBLAI)
        squad = g_pBLAI->GetSquad(unit->m_iSquad);
    if (squad && !squad->m_Members.empty()) {
        // A copy: boarding members may change the squad's list.
        const std::vector<BLUnit*> members = squad->m_Members;
        for (BLUnit* member : members)
            if (member)
                TakeAboard(member);
    } else {
        TakeAboard(unit);
    }
    return true;
}

// Does no checks of its own beyond null: TryLoadUnit decides who may board. Ownership changes
// before the message goes out, and the unit joins the list last.
void BLTransportUnit::TakeAboard(BLUnit* unit) {
    if (!unit)
        return;
    BLMatchEvents::Deselect(unit);
    if (unit->m_iGroupNumber >= 0 && g_pBLAI)
        if (BLGroup* group = g_pBLAI->FindGroupById(unit->m_iGroupNumber)) {
            // The number must be stored before it is reset to -1 below, since UnloadUnits finds
            // the way back to the group through the backup number alone.
            unit->SetBackupGroup(unit->m_iGroupNumber);
            std::erase(group->m_Units, unit);
            unit->m_iGroupNumber = -1;
            // A group emptied by boarding loses its owner but is not deleted here; UnloadUnits
            // looks it up again by number.
            if (group->m_Units.empty()) {
                group->m_pOwner = nullptr;
                g_pBLAI->ForgetGroupInUnits(group);
            }
        }
    unit->m_bInTransport = true;
    unit->SetOwnership(BLOwnership::Outside, 1);
    SendInTransport(unit, true);
    m_LoadedUnits.push_back(unit);
}

void BLTransportUnit::SendInTransport(BLUnit* unit, bool inside) {
    if (!unit->ShouldSendNetMessage())
        return;
    // The message belongs to the carried unit, and the transport travels as the id inside it. The
    // receiver must read the fields in this order: the flag, the 32-bit id, the flag. The id is
    // written for leaving as well as for entering.
    if (BitStream* stream = unit->BeginObjectMessage(MessageInTransport, SendMode)) {
        stream->Write(inside);
        stream->Write(static_cast<std::int32_t>(GetNetId()));
        stream->Write(true); // change ownership
    }
}

// ---- Unloading ----

bool BLTransportUnit::UnloadUnit(BLUnit* unit) {
    // A unit this transport does not carry keeps its ownership: giving it the
    // transport's would hand it to another side.
    const auto found = std::find(m_LoadedUnits.begin(), m_LoadedUnits.end(), unit);
    if (!unit || found == m_LoadedUnits.end())
        return false;
    // Only the list, ownership and flag change here. The unit stays where the last Update put it;
    // moving it to the drop point is left to UnloadUnits.
    m_LoadedUnits.erase(found);
    unit->SetOwnership(GetOwnership(), 1);
    unit->m_bInTransport = false;
    SendInTransport(unit, false);
    return true;
}

// The list is taken by value because it is cut down to the units that really came out, and the
// caller's own list must stay whole.
bool BLTransportUnit::UnloadUnits(std::vector<BLUnit*> units) {
    if (m_LoadedUnits.empty())
        return false;
    // The predicate does the unloading itself and drops each unit that was refused. A unit listed
    // twice is unloaded on its first entry and refused on the second, so it remains once.
    std::erase_if(units, [this](BLUnit* unit) { return !UnloadUnit(unit); });
    if (units.empty())
        return false;
    const D3DXVECTOR3 drop = GetDropPoint();
    // The units walk to the drop point under an order; they are not set down there. Without a path
    // finder they get no order and remain at the transport's position.
    if (g_pBLAI && g_pBLAI->m_pPathFinder) {
        g_pBLAI->MarkUnitOnGrid(this, false);
        g_pBLAI->SendUnitListToPoint(units, drop);
    }
    for (BLUnit* unit : units) {
        BLGroup* group = unit->m_iBackupGroup >= 0 && g_pBLAI
                             ? g_pBLAI->FindGroupById(unit->m_iBackupGroup)
                             : nullptr;
        // No backup group, or one that can no longer be found: the unit simply keeps the
        // transport's ownership.
        if (!group) {
            unit->SetOwnership(GetOwnership(), 1);
            continue;
        }
        group->AddUnit(unit);
        // A group whose mode is still Outside takes over the transport's ownership along with the
        // returning unit.
        if (group->m_iMode == BLOwnership::Outside)
            group->SetMode(GetOwnership());
        std::erase(group->m_SecondUnits, unit);
        // Cleared once used, or a later unloading could send the unit back to a group it has since
        // left.
        unit->m_iBackupGroup = -1;
    }
    return true;
}

void BLTransportUnit::UnloadAll(bool select) {
    // Must come first: the drop point is worked out from the transport's position.
    PlaceOnWalkableMap(true, true);
    // A copy is needed, since unloading empties the member list while the selection below still
    // wants the units.
    const std::vector<BLUnit*> units = m_LoadedUnits;
    UnloadUnits(units);
    if (!select)
        return;
    BLMatchEvents::Select(units);
    if (g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer)
        g_pBLGameProcess->m_pLocalPlayer->m_bOrderPending = false;
}

D3DXVECTOR3 BLTransportUnit::GetDropPoint() const {
    const int radius = GetFootprintRadius();
    float cell = BLUnit::PathCellWidth;
    if (g_pBLAI && g_pBLAI->m_fMeanCellSize > 0.0f)
        cell = g_pBLAI->m_fMeanCellSize;
    const float distance = static_cast<float>(radius + 1) * cell;
    // Forward is (sin yaw, cos yaw) in the ground plane, so subtracting it leads behind. With
    // radius 2 and cells of 50 the distance is (2 + 1) * 50 = 150: at yaw 0 the point lies 150
    // lower in z, at yaw 90 150 lower in x.
    const float yaw = D3DXToRadian(GetRotation().y);
    D3DXVECTOR3 p = GetPosition();
    p.x -= std::sin(yaw) * distance;
    p.z -= std::cos(yaw) * distance;
    if (g_pBLTerrain)
        p.y = g_pBLTerrain->GetHeight(p.x, p.z);
    return p;
}

// ---- Per frame and death ----

bool BLTransportUnit::Update(float ticks) {
    // The transport moves first, so its passengers get this frame's position and not the last
    // one's.
    const bool result = BLUnit::Update(ticks);
    const D3DXVECTOR3 here = GetPosition();
    for (BLUnit* unit : m_LoadedUnits)
        unit->SetPosition(here);
    return result;
}

void BLTransportUnit::OnKilled() {
    BLUnit::OnKilled();
    // Each pass must shorten the list or the loop would not end: UnloadUnit is virtual and may
    // refuse, so the unit is then erased directly.
    while (!m_LoadedUnits.empty()) {
        BLUnit* unit = m_LoadedUnits.front();
        // The bodies are scattered within reach of the collision radius; with a terrain the random
        // height is replaced by the ground's.
        D3DXVECTOR3 p = GetPosition() + Zelkor::ZK.Math.GetRandomVector() * m_fCollisionRadius;
        if (g_pBLTerrain)
            p.y = g_pBLTerrain->GetHeight(p.x, p.z);
        if (BLStateMachine* machine = unit->m_pStateMachine;
            machine && !machine->m_States.empty()) {
            // The unit's machine is put back to its first state before the health drops to zero,
            // so death does not start from the state it boarded in.
            IEOwner::ResolveTargets(machine);
            machine->m_pCurrent = machine->m_States.front();
            IEOwner::PushActiveState(machine, machine->m_pCurrent);
        }
        unit->SetPosition(p);
        // A carried unit is Outside, so it gets an ownership inside the match before it dies.
        // UnloadUnit then gives it the transport's ownership and tells the peer it is out.
        unit->SetOwnership(BLOwnership::LocalCounted, 1);
        unit->SetHealth(0.0f);
        if (!UnloadUnit(unit))
            std::erase(m_LoadedUnits, unit);
    }
}

// ---- Templates ----

bool BLTransportUnit::LoadTemplateParams(TXMLNode* element) {
    if (!BLUnit::LoadTemplateParams(element))
        return false;
    TXMLNode* transport = element->FindChild("Transport");
    // A template without the element is valid and leaves the number of places as it was.
    if (!transport)
        return true;
    const int places = transport->GetAttributeInt("SquadCount", 0);
    // Zero is accepted and means no transport; a negative count fails the template before the
    // member is touched.
    if (places < 0) {
        BL_Util::GetMainLog().Error("Unit template \"%s\": Transport SquadCount=%d refused",
                                    m_sName.c_str(), places);
        return false;
    }
    m_iSquadCount = places;
    return true;
}

bool BLTransportUnit::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    const bool result = BLUnit::InitFromPrototype(prototype, ownership);
    // The base is virtual, so only a dynamic_cast can lead from BLUnit down to the transport.
    // Places are copied, passengers are not.
    if (auto* transport = dynamic_cast<BLTransportUnit*>(prototype))
        m_iSquadCount = transport->m_iSquadCount;
    return result;
}

// ---- Persistence ----

TXMLNode* BLTransportUnit::SaveState(TXMLNode* parent) {
    TXMLNode* node = BLUnit::SaveState(parent);
    if (!node)
        return nullptr;
    TXMLNode* state = GetStateElement(node, true);
    state->SetAttribute("SquadPlacesCount", static_cast<int>(m_iSquadCount));
    TXMLNode* loaded = state->AddChild("LoadedUnits");
    // Only ids are written, in boarding order; ResolveReferences turns them back into units.
    for (const BLUnit* unit : m_LoadedUnits)
        loaded->AddChild("UnitId")->SetAttribute("id", unit->GetIdString());
    return node;
}

void BLTransportUnit::LoadState(TXMLNode* node) {
    BLUnit::LoadState(node);
    // A state without the attribute keeps the present count. The passengers are not read here, as
    // their units may not be loaded yet.
    if (TXMLNode* state = GetStateElement(node, false))
        m_iSquadCount = state->GetAttributeInt("SquadPlacesCount", m_iSquadCount);
}

void BLTransportUnit::ResolveReferences(TXMLNode* node) {
    if (TXMLNode* state = GetStateElement(node, false))
        if (TXMLNode* loaded = state->FindChild("LoadedUnits"))
            for (TXMLNode* entry = loaded->FindChild("UnitId"); entry;
                 entry = loaded->FindNextChild(entry, "UnitId")) {
                // Reset for each entry, so that an id that leads to no unit cannot repeat the
                // previous one.
                BLUnit* unit = nullptr;
                ReadUnitReference(entry, "id", unit);
                // A unit named twice, or this transport itself, would be
                // carried twice or carry itself.
                if (!unit || unit == this ||
                    std::find(m_LoadedUnits.begin(), m_LoadedUnits.end(), unit) !=
                        m_LoadedUnits.end())
                    continue;
                // Added directly and not through TakeAboard, which would change groups and
                // ownership and send messages during loading.
                m_LoadedUnits.push_back(unit);
            }
    // Runs after the passenger list is complete, and also when the saved state has none.
    if (g_pUnitRoster)
        g_pUnitRoster->SortUnitsBySide();
    BLUnit::ResolveReferences(node);
}
