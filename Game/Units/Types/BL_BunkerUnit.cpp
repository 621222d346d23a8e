// The bunker: its places, entering and leaving, capture, destruction, its
// graph and its persistence.
#include "Units/Types/BL_BunkerUnit.h"
#include "Simulation/Match/BL_MissionCalls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc_TX.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Net/BitStream.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

// Seats infantry in the numbered places of a building, lets them out again, and hands the building
// to whoever occupies or captures it. TryLoadUnit checks a candidate and gives an empty bunker to
// the newcomer's player before AddUnit seats anyone; ReleaseUnit reverses the seating through
// RemoveUnit. The occupant list, the IsFree flags and each unit's bunker link and place number
// describe one fact, so they have to change together. Place positions are worked out from PosDelta
// and renewed when the building moves. In a saved game LoadState restores the places, while
// ResolveReferences ties in the occupants and the capturer by id.
static_assert(BLSaveChecks::MaxBunkerPlaces == BLBunkerUnit::MaxPlaces);

// Cell sizes of the path finder (the unit default until a map gives its own).
void CellSize(float& width, float& depth) {
    width = depth = BLUnit::PathCellWidth;
    // Both sizes must be above zero before they replace the default, because AddUnit divides by
    // them.
    if (g_pBLAI && g_pBLAI->m_pPathFinder && g_pBLAI->m_pPathFinder->m_fCellSizeX > 0.0f &&
        g_pBLAI->m_pPathFinder->m_fCellSizeZ > 0.0f) {
        width = g_pBLAI->m_pPathFinder->m_fCellSizeX;
        depth = g_pBLAI->m_pPathFinder->m_fCellSizeZ;
    }
}

void Fatal(const std::string& text) {
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
}

// One NaN or infinite component rejects the whole vector, so a bad template or save value does not
// reach the positions of places and units.
bool IsFinite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The squad a unit enters with: only one that has members.
BLSquad* EnteringSquad(BLUnit* unit) {
    BLSquad* squad = unit->GetSquad();
    // The unit's own squad pointer comes first; the lookup by squad number is the fallback.
    if (!squad && g_pBLAI)
        squad = g_pBLAI->GetSquad(unit->m_iSquad);
    // A squad without members counts as no squad, so TryLoadUnit seats the unit by itself instead
    // of looping over an empty member list and seating nobody.
    return squad && squad->GetMemberCount() > 0 ? squad : nullptr;
}

void SortUnits() {
    if (g_pUnitRoster)
        g_pUnitRoster->SortUnitsBySide();
}

// Replaces the element's children of that name (a state read back earlier
// still holds them).
void DropChildren(TXMLNode* element, const char* name) {
    // FindChild is asked again after each removal until it finds nothing, so repeated elements
    // such as BunkerPlace all go. A node of another class is left as it is.
    if (auto* kept = dynamic_cast<TXMLNode_TX*>(element))
        while (auto* stale = static_cast<TXMLNode_TX*>(kept->FindChild(name)))
            kept->RemoveChild(stale);
}

} // namespace

BLBunkerUnit::BLBunkerUnit() {
    m_iUnitKind = BLUnitKind::Bunker;
    // NotEnemy follows occupancy: set while the bunker is empty, cleared when the first unit
    // enters and set again when ReleaseUnit lets the last one out.
    SetNotEnemy(true);
    m_iSpeciesState = 5;
    // The marker shows under the fog of war from the start.
    m_bSeenAlive = true;
}

BLBunkerUnit::~BLBunkerUnit() {
    for (BunkerPlace& place : m_Places)
        place = BunkerPlace();
    // The list does not own the units; clearing it drops the pointers and leaves the units
    // themselves untouched. LetOccupantsGo is the method that also unlinks them.
    m_LoadedUnits.clear();
}

void BLBunkerUnit::SetRallyPoint(const D3DXVECTOR3& point) {
    // Only stored here; ReleaseUnits sends the units that leave to this point.
    m_vRallyPoint = point;
}

// ---- Places ----

int BLBunkerUnit::FindFreePlace() const {
    // The clamp keeps the index inside the fixed table whatever m_iPlaces holds. The lowest free
    // index wins: with 4 places and 0 and 2 taken, the result is 1; with all taken it is -1.
    const int count = std::clamp(m_iPlaces, 0, MaxPlaces);
    for (int i = 0; i < count; ++i)
        if (m_Places[i].IsFree)
            return i;
    return -1;
}

void BLBunkerUnit::UpdatePlacePositions() {
    const int count = std::clamp(m_iPlaces, 0, MaxPlaces);
    for (int i = 0; i < count; ++i)
        GetPointFromDelta(m_Places[i].PosDelta, m_Places[i].Position);
    m_bPlacesValid = true;
    // The transform these positions were computed for; Render compares it with the current one to
    // see when they are out of date.
    m_vPlacedAt = GetPosition();
    m_vPlacedRotation = GetRotation();
    if (m_pModel)
        m_vPlacedScale = m_pModel->m_vScale;
}

BLUnit* BLBunkerUnit::FindNearestOccupant(const D3DXVECTOR3& point) const {
    BLUnit* nearest = nullptr;
    float best = 0.0f;
    // Compares squared distances on the ground plane, which order the same as real ones and need
    // no root; height is ignored. On a tie the earlier occupant stays, and an empty bunker gives
    // null.
    for (BLUnit* unit : m_LoadedUnits) {
        const D3DXVECTOR3 at = unit->GetPosition();
        const float dx = at.x - point.x, dz = at.z - point.z;
        const float distance = dx * dx + dz * dz;
        if (!nearest || distance < best) {
            nearest = unit;
            best = distance;
        }
    }
    return nearest;
}

bool BLBunkerUnit::HasFreePlaces() const {
    // The limit is on squad leaders, not on heads: with m_iSquadCount 2, a count of 1 still admits
    // and a count of 2 refuses. Room for the single members is checked separately in TryLoadUnit.
    return BLAI::CountSquadLeaders(m_LoadedUnits) < m_iSquadCount;
}

// ---- Entering and leaving ----

void BLBunkerUnit::SendGarrisonMessage(const BLUnit* sender, BLUnit* unit, bool enter) {
    // The sender decides whether a message goes out: the entering unit when the bunker is taken,
    // the bunker itself when a unit leaves.
    if (!sender->ShouldSendNetMessage())
        return;
    if (BitStream* stream = BeginObjectMessage(MessageGarrison, SendMode)) {
        // Unit id first, then the direction flag; the receiving side has to read them in this
        // order.
        stream->Write(static_cast<std::int32_t>(unit->GetNetId()));
        stream->Write(enter);
    }
}

bool BLBunkerUnit::TryLoadUnit(BLUnit* unit) {
    if (!unit || unit == this || unit->m_pBunker || !HasFreePlaces())
        return false;
    if (!unit->IsTargetable() || unit->GetOwnership() == BLOwnership::Outside ||
        unit->m_iUnitKind != BLUnitKind::Infantry)
        return false;
    // Units of another player can enter only an empty bunker, which then changes hands.
    if (!m_LoadedUnits.empty() && unit->m_iPlayer != m_iPlayer)
        return false;
    BLSquad* squad = g_GameSettings.g_UseSquads ? EnteringSquad(unit) : nullptr;
    // A squad enters whole or not at all: with 6 places and 3 units inside, a squad of 4 is
    // refused although three of its members would fit.
    if (squad && squad->GetMemberCount() > m_iPlaces - GetLoadedCount())
        return false;
    // Must come before AddUnit, while the list is still empty. By the time the first unit is
    // seated the bunker has its player, so later units of that player pass the same-player check
    // above.
    if (m_LoadedUnits.empty()) {
        SendGarrisonMessage(unit, unit, true);
        CaptureBy(unit);
        SetNotEnemy(false);
    }
    if (squad) {
        // A copy, so the loop does not depend on the squad's own list staying unchanged while its
        // members are seated.
        const std::vector<BLUnit*> members = squad->m_Members;
        for (BLUnit* member : members)
            // A member already inside somewhere keeps its place there.
            if (!member->m_pBunker)
                AddUnit(member);
    } else {
        AddUnit(unit);
    }
    return true;
}

void BLBunkerUnit::CaptureBy(BLUnit* unit) {
    SetPlayer(unit->m_iPlayer);
    enCombatSide = unit->enCombatSide;
    // A squad member passes on its leader's ownership; without a leader the unit's own is used.
    BLUnit* owner = unit->IsInSquad() ? unit->GetSquadLeader() : unit;
    SetOwnership((owner ? owner : unit)->GetOwnership(), 1);
    // The bunker has just changed sides, so the roster's order by side has to be renewed.
    SortUnits();
}

void BLBunkerUnit::AddUnit(BLUnit* unit) {
    // Positions must be worked out before one is given to the unit below; loading a template marks
    // them invalid.
    if (!m_bPlacesValid)
        UpdatePlacePositions();
    const int p = FindFreePlace();
    // Every place is taken: the state is written to the log and the unit is left unchanged. Its
    // position is logged in path cells, so x = 35 with cells 10 wide prints 3.
    if (p < 0) {
        float w, d;
        CellSize(w, d);
        const D3DXVECTOR3 at = unit->GetPosition();
        auto& log = BL_Util::GetMainLog();
        log.Error("BLBunkerUnit::AddUnit, this=%x no free place for unit m_id=%s in place [%d,%d]",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)),
                  unit->GetIdString().c_str(), static_cast<int>(at.x / w),
                  static_cast<int>(at.z / d));
        log.Message("Free places: %d, places count: %d", -1, m_iPlaces);
        log.Message("Units list:");
        for (BLUnit* inside : m_LoadedUnits)
            log.Message("Unit m_id=%s", inside->GetIdString().c_str());
        log.Message("Places data:");
        for (unsigned i = 0; i < static_cast<unsigned>(MaxPlaces); ++i)
            log.Message("Place %u pos: %f,%f, free: %d", i,
                        static_cast<double>(m_Places[i].Position.x),
                        static_cast<double>(m_Places[i].Position.z), m_Places[i].IsFree ? 1 : 0);
        Zelkor::ZK.FatalError(
            "BLBunkerUnit::AddUnit, Unit want to add, but free place not exist!!!", "Error");
        return;
    }
    BunkerPlace& place = m_Places[p];
    // Link, place number and IsFree are set together; RemoveUnit uses the number to find the place
    // it has to free.
    unit->SetBunker(this);
    unit->m_iBunkerPlaceNumber = p;
    place.IsFree = false;
    unit->PlaceOnWalkableMap(true, true);
    unit->m_iMoveType = 0;
    unit->SetPosition(place.Position);
    if (place.Rotation != NoRotation) {
        unit->SetRotation({0.0f, place.Rotation, 0.0f});
    } else {
        // Facing straight away from the building.
        const D3DXVECTOR3 away = unit->GetPosition() - GetPosition();
        float yaw;
        // Without a z offset the yaw is set directly by the sign of x: an offset of (-5, 0, 0)
        // gives -90 degrees. Otherwise atan2 takes x before z, so yaw 0 looks along +z and an
        // offset of (5, 0, 5) gives 45.
        if (away.z == 0.0f)
            yaw = away.x >= 0.0f ? 90.0f : -90.0f;
        else
            yaw = D3DXToDegree(std::atan2(away.x, away.z));
        unit->SetRotation({0.0f, yaw, 0.0f});
    }
    if (unit->m_pModel)
        unit->m_pModel->m_bMovable = false;
    unit->SetFadeSpeed(2.0f);
    // The unit starts invisible at its place and fades in only if the local player can see the
    // bunker; otherwise it stays at alpha 0.
    unit->SetAlpha(0.0f);
    if (!IsHiddenFromLocalPlayer())
        unit->SetFadeMode(FadeIn);
    // RemoveUnit subtracts the same delta, so m_iIncArmorDelta has to keep its value while units
    // are inside.
    unit->m_iArmor += m_iIncArmorDelta;
    m_LoadedUnits.push_back(unit);
    BLMatchEvents::Deselect(unit);
    unit->SetInTransport(true, this, false);
}

// Undoes what AddUnit did to the unit and its place but leaves m_LoadedUnits alone; the callers
// take the unit off the list themselves.
bool BLBunkerUnit::RemoveUnit(BLUnit* unit) {
    if (unit->m_pModel)
        unit->m_pModel->m_bMovable = true;
    unit->m_iArmor -= m_iIncArmorDelta;
    const int p = unit->m_iBunkerPlaceNumber;
    if (p == -1)
        return false;
    // The number is used as an index, so it is checked against the table first.
    if (p >= 0 && p < MaxPlaces)
        m_Places[p].IsFree = true;
    unit->SetBunker(nullptr);
    unit->m_iBunkerPlaceNumber = -1;
    unit->SetInTransport(false, this, false);
    return true;
}

bool BLBunkerUnit::ReleaseUnit(BLUnit* unit) {
    if (m_LoadedUnits.empty() || !unit)
        return false;
    // Only an occupant of this bunker frees one of its places.
    const auto inside = std::find(m_LoadedUnits.begin(), m_LoadedUnits.end(), unit);
    if (inside == m_LoadedUnits.end())
        return false;
    const BLOwnership ownership = unit->GetOwnership();
    // A targetable occupant may leave only while its ownership counts for food; one that is no
    // longer targetable is let out regardless.
    if (unit->IsTargetable() && !CountsForFood(ownership))
        return false;
    if (!RemoveUnit(unit))
        return false;
    unit->SetFadeSpeed(2.0f);
    unit->SetAlpha(0.0f);
    if (!IsHiddenFromLocalPlayer())
        unit->SetFadeMode(FadeIn);
    // Searched again instead of reusing the iterator from above, which would be invalid if one of
    // the calls in between had changed the list.
    m_LoadedUnits.erase(std::find(m_LoadedUnits.begin(), m_LoadedUnits.end(), unit));
    if (m_LoadedUnits.empty())
        SetNotEnemy(true);
    SendGarrisonMessage(this, unit, false);
    return true;
}

bool BLBunkerUnit::ReleaseUnits(std::vector<BLUnit*> units) {
    if (m_LoadedUnits.empty())
        return false;
    // The predicate does the releasing: each unit is let out as it is tested, and those that could
    // not leave drop out of the list. The list is taken by value, so the caller's own stays
    // complete.
    std::erase_if(units, [this](BLUnit* unit) { return !ReleaseUnit(unit); });
    if (units.empty())
        return false;
    if (g_pBLAI)
        g_pBLAI->SendUnitListToPoint(units, m_vRallyPoint);
    return true;
}

void BLBunkerUnit::UnloadAll(bool select) {
    return BLMissionCalls::Seam(&BLMissionCalls::UnloadAll, *this, select).Otherwise([&] {
        const std::vector<BLUnit*> inside = m_LoadedUnits;
        ReleaseUnits(inside);
        if (!select)
            return;
        std::vector<BLUnit*> left;
        // ReleaseUnits filters its own copy, so the units that really left are found by their
        // absence from m_LoadedUnits. Those that had to stay are not selected.
        for (BLUnit* unit : inside)
            if (std::find(m_LoadedUnits.begin(), m_LoadedUnits.end(), unit) == m_LoadedUnits.end())
                left.push_back(unit);
        BLMatchEvents::Select(left);
        if (g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer)
            g_pBLGameProcess->m_pLocalPlayer->m_bOrderPending = false;
    });
}

void BLBunkerUnit::RemoveFromGarrison(BLUnit* unit) {
    if (!unit)
        return;
    // ReleaseUnit also refuses a unit that is not an occupant; the steps below then do no harm,
    // since each checks the link or the list first.
    if (!ReleaseUnit(unit)) {
        // A unit that may not leave goes all the same: nothing keeps it.
        if (unit->m_pBunker == this)
            RemoveUnit(unit);
        std::erase(m_LoadedUnits, unit);
        if (m_LoadedUnits.empty())
            SetNotEnemy(true);
    }
    // Both ends of the capture link are cleared, or UpdateAutoAttack would later hand the bunker
    // to a unit that is gone.
    if (m_pCaptureUnit == unit) {
        m_pCaptureUnit = nullptr;
        unit->m_pCaptureObject = nullptr;
    }
}

void BLBunkerUnit::LetOccupantsGo() {
    // Barer than ReleaseUnits: no ownership check, no fade, no message and no order to the rally
    // point. The link check skips units that no longer belong to this bunker.
    const std::vector<BLUnit*> inside = m_LoadedUnits;
    for (BLUnit* unit : inside)
        if (unit->m_pBunker == this)
            RemoveUnit(unit);
    m_LoadedUnits.clear();
}

// ---- Capture ----

bool BLBunkerUnit::SetCaptureUnit(BLUnit* unit) {
    if (!m_bNeedCapture)
        return false;
    // A running capture is kept: the result is true, but the new unit is not recorded as the
    // capturer.
    if (m_pCaptureUnit)
        return true;
    if (!unit || unit == this || unit->m_iPlayer == m_iPlayer)
        return false;
    // A unit captures one bunker at a time: no other bunker keeps it.
    if (unit->m_pCaptureObject && unit->m_pCaptureObject != this && g_pBLAI)
        g_pBLAI->RemoveUnitFrom(unit);
    m_pCaptureUnit = unit;
    // Mana serves as the capture progress: it rises from here on, and UpdateAutoAttack completes
    // the capture once it reaches 100.
    SetManaRegenSpeed(CaptureManaSpeed);
    unit->m_pCaptureObject = this;
    return true;
}

bool BLBunkerUnit::UpdateAutoAttack() {
    if (m_fManaRegenSpeed > 0.0f) {
        if (m_fCurrentMana >= 100.0f && m_pCaptureUnit) {
            CaptureBy(m_pCaptureUnit);
            m_pCaptureUnit->m_pCaptureObject = nullptr;
            m_pCaptureUnit = nullptr;
        }
        // Reached after a completed capture and also when the capturer was removed midway. Speed
        // and progress return to zero, so the next capture starts from the beginning.
        if (!m_pCaptureUnit) {
            SetManaRegenSpeed(0.0f);
            SetCurrentMana(0.0f);
        }
    }
    return false;
}

// ---- Destruction ----

void BLBunkerUnit::OnKilled() {
    BLUnit::OnKilled();
    for (BLUnit* unit : m_LoadedUnits) {
        // Each occupant gets its own random offset, scaled by the building's collision radius, and
        // is then set on the ground height of that spot.
        D3DXVECTOR3 at = GetPosition() + Zelkor::ZK.Math.GetRandomVector() * m_fCollisionRadius;
        at.y = BLGroundHeight::At(at.x, at.z);
        if (BLStateMachine* machine = unit->m_pStateMachine;
            machine && !machine->m_States.empty()) {
            // The unit's graph goes back to its first state before its health reaches zero, so it
            // does not meet its death in the state it had inside.
            ResolveTargets(machine);
            machine->m_pCurrent = machine->m_States.front();
            PushActiveState(machine, machine->m_pCurrent);
        }
        unit->SetPosition(at);
        // Out of the bunker first: an occupant passes its ownership on to
        // its bunker.
        unit->SetBunker(nullptr);
        unit->SetOwnership(BLOwnership::LocalCounted, 1);
        // Health goes last: the unit is already at its new spot, out of the bunker and under its
        // new ownership when it reaches zero.
        unit->SetHealth(0.0f);
    }
    // The dead no longer know their bunker, so nothing would take them off
    // the list when they are removed: the bunker lets them go now.
    m_LoadedUnits.clear();
    // Only the flags are reset; the offsets and rotations of the places stay.
    for (BunkerPlace& place : m_Places)
        place.IsFree = true;
}

// ---- The graph and the frame ----

void BLBunkerUnit::CreateStateMachine() {
    // Two states are enough: Idle until the Dying edge leads to Die. The edge names its target by
    // text, so it can be given before that state is added; Install comes after both.
    IEGraphBuilder g(*this, "BLBunkerUnit", "BL_BunkerUnit");
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.State(new BLStates::Die());
    g.Install();
}

bool BLBunkerUnit::Update(float ticks) {
    return BLBuildingUnit::Update(ticks);
}

void BLBunkerUnit::Render(int pass, float ticks) {
    if (pass == 0) {
        // Without a model the stored scale is compared with itself, so only a move or a turn
        // triggers the update.
        const D3DXVECTOR3 scale = m_pModel ? m_pModel->m_vScale : m_vPlacedScale;
        if (GetPosition() != m_vPlacedAt || GetRotation() != m_vPlacedRotation ||
            scale != m_vPlacedScale)
            UpdatePlacePositions();
    }
    BLBuildingUnit::Render(pass, ticks);
}

void BLBunkerUnit::SetPlayer(int player) {
    // Goes straight to the unit's version and so bypasses what BLBuildingUnit::SetPlayer does for
    // other buildings.
    BLUnit::SetPlayer(player);
}

// ---- Templates ----

bool BLBunkerUnit::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    const bool result = BLUnit::InitFromPrototype(prototype, ownership);
    // The unit's own initialisation is called directly, so the building's values are copied
    // separately here, followed by the bunker's. A prototype of another class skips the part it
    // lacks.
    if (auto* building = dynamic_cast<BLBuildingUnit*>(prototype))
        CopyFromPrototype(building);
    if (auto* bunker = dynamic_cast<BLBunkerUnit*>(prototype)) {
        m_iIncArmorDelta = bunker->m_iIncArmorDelta;
        m_bNeedCapture = bunker->m_bNeedCapture;
        m_iPlaces = bunker->m_iPlaces;
        // The copied positions are the prototype's; UpdatePlacePositions works them out for this
        // bunker from the copied offsets.
        std::copy(std::begin(bunker->m_Places), std::end(bunker->m_Places), std::begin(m_Places));
        m_iSquadCount = bunker->m_iSquadCount;
    }
    return result;
}

bool BLBunkerUnit::LoadTemplateParams(TXMLNode* element) {
    if (!BLBuildingUnit::LoadTemplateParams(element))
        return false;
    TXMLNode* bunker = element->FindChild("Bunker");
    // A template without a Bunker element is valid and keeps the current values.
    if (!bunker)
        return true;
    const auto refuse = [](const char* key) {
        Fatal(std::string("BLBunkerUnit::LoadTemplateParams, error in parameter ") + key + "!");
        return false;
    };
    m_iIncArmorDelta = bunker->GetChildInt("IncArmorDelta", 0);
    m_bNeedCapture = bunker->GetChildInt("NeedCapture", 0) != 0;
    m_iSquadCount = bunker->GetChildInt("SquadCount", 2);
    // Zero is accepted and closes the bunker: HasFreePlaces is then false even with nobody inside.
    if (m_iSquadCount < 0)
        return refuse("SquadCount");
    auto* points = dynamic_cast<TXMLNode_TX*>(bunker->FindChild("PlacePoints"));
    if (!points)
        return true;
    const auto& children = points->Children();
    // The place table has room for ten places only.
    if (children.size() > static_cast<std::size_t>(MaxPlaces)) {
        Fatal("BLBunkerUnit::LoadTemplateParams, PlacePoints has " +
              std::to_string(children.size()) + " places, at most " + std::to_string(MaxPlaces) +
              " are allowed!");
        return false;
    }
    // Filled aside first, so a bad offset at a later place leaves the existing table untouched.
    BunkerPlace places[MaxPlaces];
    for (std::size_t i = 0; i < children.size(); ++i) {
        BunkerPlace& place = places[i];
        place.Number = static_cast<std::int32_t>(i);
        place.PosDelta = children[i]->GetVector3(0.0f, 0.0f, 0.0f);
        if (!IsFinite(place.PosDelta))
            return refuse("PlacePoints");
        place.Rotation = NoRotation;
        place.IsFree = true;
    }
    // The whole table is replaced, so entries beyond the listed places return to their defaults.
    // Four listed places give m_iPlaces 4 and the indices 0 to 3.
    std::copy(std::begin(places), std::end(places), std::begin(m_Places));
    m_iPlaces = static_cast<int>(children.size());
    m_bPlacesValid = false;
    return true;
}

// ---- Persistence ----

void BLBunkerUnit::Load(TXMLNode* node) {
    BLUnit::Load(node);
    if (!node)
        return;
    // (-1, -1, -1) stands for no gather point: it is the value for a missing or non-finite entry,
    // and Save leaves it out.
    m_vBrainGatherPoint = node->GetChildVector3("BrainGatherPoint", -1.0f, -1.0f, -1.0f);
    if (!IsFinite(m_vBrainGatherPoint))
        m_vBrainGatherPoint = {-1.0f, -1.0f, -1.0f};
    TXMLNode* name = node->FindChild("BuildingName");
    m_sBuildingName = name ? name->GetAttribute("Name", "") : std::string();
    if (TXMLNode* bunker = node->FindChild("Bunker")) {
        const int armor = bunker->GetChildInt("IncArmorDelta", 0);
        // Only a positive value replaces the prototype's; zero or a missing entry keeps it.
        // NeedCapture below works likewise: a map can switch it on but not off.
        if (armor > 0)
            m_iIncArmorDelta = armor;
        if (bunker->GetChildInt("NeedCapture", 0) > 0)
            m_bNeedCapture = true;
    }
    SetOwnership(m_pPlayer && m_pPlayer->IsLocal() ? BLOwnership::LocalCounted
                                                   : BLOwnership::OtherCounted,
                 1);
    // These steps depend on the building's position, so they follow the base Load that reads it.
    UpdateBornPoint();
    MarkFootprint(false);
    UpdatePlacePositions();
}

TXMLNode* BLBunkerUnit::Save(TXMLNode* parent) {
    TXMLNode* node = BLBuildingUnit::Save(parent);
    if (node && m_vBrainGatherPoint != D3DXVECTOR3(-1.0f, -1.0f, -1.0f))
        node->AddChildVector3("BrainGatherPoint", m_vBrainGatherPoint);
    return node;
}

TXMLNode* BLBunkerUnit::SaveState(TXMLNode* parent) {
    TXMLNode* node = BLBuildingUnit::SaveState(parent);
    if (!node)
        return nullptr;
    TXMLNode* state = GetStateElement(node, true);
    if (!state)
        return node;
    for (const char* name : {"LoadedUnits", "BunkerPlace", "NeedCapture"})
        DropChildren(state, name);
    // "0" is written when nobody is capturing the bunker.
    state->SetAttribute("CaptureUnit", m_pCaptureUnit ? m_pCaptureUnit->GetIdString() : "0");
    TXMLNode* loaded = state->AddChild("LoadedUnits");
    for (BLUnit* unit : m_LoadedUnits)
        loaded->AddChild("UnitId")->SetAttribute("id", unit->GetIdString());
    const int count = std::clamp(m_iPlaces, 0, MaxPlaces);
    // Free places get an element too, because LoadState takes m_iPlaces from the number of
    // elements: 4 places with one taken write 4 elements, three of them holding only IsFree.
    for (int i = 0; i < count; ++i) {
        const BunkerPlace& place = m_Places[i];
        TXMLNode* element = state->AddChild("BunkerPlace");
        element->AddChildBool("IsFree", place.IsFree);
        if (place.IsFree)
            continue;
        element->AddChildInt("Number", place.Number);
        element->AddChildVector3("Position", place.Position);
        element->AddChildVector3("PosDelta", place.PosDelta);
        element->AddChildFloat("Rotation", place.Rotation);
    }
    state->AddChildBool("NeedCapture", m_bNeedCapture);
    return node;
}

void BLBunkerUnit::LoadState(TXMLNode* node) {
    BLBuildingUnit::LoadState(node);
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    std::vector<TXMLNode*> elements;
    for (TXMLNode* element = state->FindChild("BunkerPlace"); element;
         element = state->FindNextChild(element, "BunkerPlace"))
        elements.push_back(element);
    // The place table has room for ten places only.
    if (!BLSaveChecks::BunkerPlaceCount(elements.size())) {
        Fatal("BLBunkerUnit::LoadState, BunkerPlace has " + std::to_string(elements.size()) +
              " places, at most " + std::to_string(MaxPlaces) + " are allowed!!!");
    } else {
        // The count comes from the save and replaces the template's; with too many elements the
        // count and the table both stay as they were.
        m_iPlaces = static_cast<int>(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            TXMLNode* element = elements[i];
            BunkerPlace& place = m_Places[i];
            // A missing value keeps what the place already has. A free place reads nothing more,
            // so its offset and rotation remain those of the template.
            place.IsFree = element->GetChildInt("IsFree", place.IsFree ? 1 : 0) != 0;
            if (place.IsFree)
                continue;
            place.Number = element->GetChildInt("Number", place.Number);
            const D3DXVECTOR3 position = element->GetChildVector3(
                "Position", place.Position.x, place.Position.y, place.Position.z);
            const D3DXVECTOR3 delta = element->GetChildVector3("PosDelta", place.PosDelta.x,
                                                               place.PosDelta.y, place.PosDelta.z);
            const float rotation = element->GetChildFloat("Rotation", place.Rotation);
            if (IsFinite(position))
                place.Position = position;
            if (IsFinite(delta))
                place.PosDelta = delta;
            // Only NaN is refused here, while the vectors above must be finite in every component.
            if (!std::isnan(rotation))
                place.Rotation = rotation;
        }
    }
    m_bNeedCapture = state->GetChildInt("NeedCapture", m_bNeedCapture ? 1 : 0) != 0;
}

void BLBunkerUnit::ResolveReferences(TXMLNode* node) {
    BLUnit::ResolveReferences(node);
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    BLUnit* capturer = nullptr;
    // Ids can be turned into pointers only once the units exist, which is why LoadState leaves the
    // capturer and the occupants to this step.
    ReadUnitReference(state, "CaptureUnit", capturer);
    if (capturer && capturer != this) {
        m_pCaptureUnit = capturer;
        // The capturer knows its bunker, so that its removal ends the capture.
        capturer->m_pCaptureObject = this;
    }
    if (TXMLNode* loaded = state->FindChild("LoadedUnits"))
        for (TXMLNode* id = loaded->FindChild("UnitId"); id;
             id = loaded->FindNextChild(id, "UnitId")) {
            BLUnit* unit = nullptr;
            ReadUnitReference(id, "id", unit);
            // The bunker itself, unknown ids and units already listed are skipped, so an id saved
            // twice gives one occupant; the saved order is kept.
            if (unit && unit != this &&
                std::find(m_LoadedUnits.begin(), m_LoadedUnits.end(), unit) == m_LoadedUnits.end())
                m_LoadedUnits.push_back(unit);
        }
    SortUnits();
}
