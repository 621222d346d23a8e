// The unit's element of the units file: the level form (Save/Load) with the
// keys a level places, and the saved-game form (SaveState/LoadState) that adds
// a "State" child with orders, selection, health, mana, stasis and the load
// ids of the units it refers to; ResolveReferences turns those ids back into
// pointers once the reader (BL_SceneLoaderUnits.cpp) has made every unit.
#include <cmath>
#include <string>

#include "Foundation/Base/BL_NetState.h"
#include "Net/BitStream.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

constexpr int ManaMessage = 107; // the current mana, float 32

// Broken saved data: written to the main log, then reported.
void Fatal(const std::string& text) {
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
}

using BL_Util::IsOrigin;
using BLSaveChecks::Finite;
static_assert(BLSaveChecks::MaxBunkerPlace == BLUnit::MaxBunkerPlace);

// Reads the values of one element and refuses, naming the key, a number that
// is not finite: NaN or infinity in a position or a health would travel into
// the map's cell arithmetic and the damage model. A refused value leaves the
// fallback in place.
class KeyReader {
public:
    KeyReader(TXMLNode* element, const char* operation) : m_pElement(element), m_Op(operation) {}

    float Float(const char* key, float fallback) const {
        const float value = m_pElement->GetChildFloat(key, fallback);
        return Checked(key, Finite(value)) ? value : fallback;
    }
    D3DXVECTOR3 Vector(const char* key, const D3DXVECTOR3& fallback) const {
        const D3DXVECTOR3 value =
            m_pElement->GetChildVector3(key, fallback.x, fallback.y, fallback.z);
        return Checked(key, Finite(value)) ? value : fallback;
    }
    // An int that passes its check; else fatal and the fallback.
    int Ranged(const char* key, int fallback, bool (*valid)(int)) const {
        const int value = m_pElement->GetChildInt(key, fallback);
        if (valid(value))
            return value;
        Fatal(std::string(m_Op) + ", Unit's " + key + " incorrect!!!");
        return fallback;
    }

private:
    bool Checked(const char* key, bool finite) const {
        if (!finite)
            Fatal(std::string(m_Op) + ", Unit's " + key + " is not a finite number!!!");
        return finite;
    }

    TXMLNode* m_pElement;
    const char* m_Op;
};

// The local player plays side 0: a file's players 0 and 1 trade places.
bool LocalPlaysSideZero() {
    return g_pNetState && g_pNetState->IsLocalSideZero();
}

BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

void WriteReference(TXMLNode* element, const char* attribute, const BLUnit* unit) {
    if (unit)
        element->SetAttribute(attribute, unit->GetIdString());
}

} // namespace

// ---- The level form ----

TXMLNode* BLUnit::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* element = parent->AddChild("Unit");
    element->SetAttribute("Name", m_sName);
    element->SetAttribute("Type", std::string(GetTypeName()));
    const BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(m_iUnitType) : nullptr;
    element->AddChildVector3("Position", GetPosition());
    element->AddChildVector3("Rotation", GetRotation());
    if (m_pModel && prototype && prototype->m_pModel &&
        m_pModel->m_vScale != prototype->m_pModel->m_vScale)
        element->AddChildVector3("Scale", m_pModel->m_vScale);
    element->AddChildInt("GroupNumber", m_iGroupNumber);
    // The mission's second group of the unit (read by the mission loader).
    if (m_iSecondGroupNumber >= 0)
        element->AddChildInt("GroupNumber2", m_iSecondGroupNumber);
    element->AddChildInt("PlayerNumber", m_iUnitKind == BLUnitKind::Bunker ? -1 : m_iPlayer);
    // Without a prototype (no type) every value is its own.
    const auto differs = [&](float own, float its) { return !prototype || own != its; };
    if (differs(m_fDamage, prototype ? prototype->m_fDamage : 0.0f))
        element->AddChildFloat("Damage", m_fDamage);
    if (differs(m_fAttackRadiusNear, prototype ? prototype->m_fAttackRadiusNear : 0.0f))
        element->AddChildFloat("AttackRadiusNear", m_fAttackRadiusNear);
    // A unit in a bunker reaches further: compared as it acts.
    const float far = m_pBunker ? m_fAttackRadiusFar * 1.1f : m_fAttackRadiusFar;
    const float prototypeFar = prototype
                                   ? (prototype->m_pBunker ? prototype->m_fAttackRadiusFar * 1.1f
                                                           : prototype->m_fAttackRadiusFar)
                                   : 0.0f;
    if (differs(far, prototypeFar))
        element->AddChildFloat("AttackRadiusFar", m_fAttackRadiusFar);
    if (differs(m_fSightRange, prototype ? prototype->m_fSightRange : 0.0f))
        element->AddChildFloat("SightRange", m_fSightRange);
    if (m_bIsImportant)
        element->AddChildBool("IsImportant", true);
    if (differs(m_fManaRegenSpeed, prototype ? prototype->m_fManaRegenSpeed : 0.0f))
        element->AddChildFloat("ManaRegenSpeed", m_fManaRegenSpeed);
    return element;
}

void BLUnit::Load(TXMLNode* node) {
    if (!node)
        return;
    const KeyReader read(node, "BLUnit::Load");
    // Players 0 and 1, or none: the number indexes the players and the
    // units' sighting bits.
    int player = read.Ranged("PlayerNumber", -1, BLSaveChecks::UnitPlayer);
    if (player != -1 && LocalPlaysSideZero())
        player = player == 0 ? 1 : 0;
    if (player != -1)
        SetPlayer(player);

    const std::string sideText = node->GetChildAttribute("CombatSide", "side", "");
    if (!sideText.empty()) {
        const int side = BLAllUnits::GetCombatSide(sideText);
        if (player == -1 && (side == 0 || side == 1)) {
            BLPlayer* local = LocalPlayer();
            if (local && side == local->m_iCombatSide)
                SetPlayer(local->m_iNumber);
            else
                SetPlayer(1);
        }
    }
    if (const BLUnit* prototype =
            g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(m_iUnitType) : nullptr)
        enCombatSide = prototype->enCombatSide;

    m_sName = node->GetAttribute("Name", "");
    m_sType = node->GetAttribute("Type", m_sType);

    D3DXVECTOR3 position = read.Vector("Position", D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (m_fFlyingHeightConst != 0.0f) {
        const float ground = BLGroundHeight::SurfaceAt(position.x, position.z);
        position.y = ground + m_fFlyingHeightConst;
        m_fTargetFlyingHeight = position.y;
    }
    // Straight to the point: the flying approach of SetPosition is for flight.
    m_vPosition = position;
    if (m_pModel)
        m_pModel->SetPosition(position);
    SetPosition(position);

    SetRotation(read.Vector("Rotation", D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
    const D3DXVECTOR3 scale = read.Vector("Scale", D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (!IsOrigin(scale))
        SetScale(scale);

    m_iGroupNumber = node->GetChildInt("GroupNumber", -1);
    if (IsType(BLUnitTypeId::NeutralBunker) || IsType(BLUnitTypeId::NeutralCover))
        m_iGroupNumber = -1;
    m_iSecondGroupNumber = node->GetChildInt("GroupNumber2", m_iSecondGroupNumber);

    const float maxHealth = read.Float("MaxHealth", -1.0f);
    if (maxHealth > 0.0f) {
        SetMaxHealth(maxHealth);
        SetHealth(maxHealth);
    }
    const float specialHealth = read.Float("SpecialHealth", -1.0f);
    if (specialHealth >= 0.0f)
        SetHealth(specialHealth);

    if (const float value = read.Float("Damage", -1.0f); value > 0.0f)
        m_fDamage = value;
    if (const float value = read.Float("AttackRadiusNear", -1.0f); value > 0.0f)
        m_fAttackRadiusNear = value;
    if (const float value = read.Float("AttackRadiusFar", -1.0f); value > 0.0f)
        m_fAttackRadiusFar = value;
    if (const float value = read.Float("SightRange", -1.0f); value > 0.0f)
        m_fSightRange = value;
    m_bIsImportant = node->GetChildBool("IsImportant", false);
    if (const float value = read.Float("ManaRegenSpeed", -1.0f); value > 0.0f)
        SetManaRegenSpeed(value);

    m_bLevelUnit = true;

    const bool skirmish = g_pGameState && g_pGameState->IsSkirmish();
    const bool netGame = g_pNetState && g_pNetState->IsNetGame();
    if (!netGame && !skirmish && m_iPlayer == 0)
        if (const SEUserProfileManager* profiles = SEUserProfileManager::Get()) {
            const float factor = profiles->GetHealthFactor();
            m_fMaxHealth *= factor;
            SetHealth(m_fHealth * factor);
        }
}

// ---- The saved-game form ----

TXMLNode* BLUnit::GetStateElement(TXMLNode* element, bool create) {
    if (!element)
        return nullptr;
    if (TXMLNode* state = element->FindChild("State"))
        return state;
    return create ? element->AddChild("State") : nullptr;
}

TXMLNode* BLUnit::SaveState(TXMLNode* parent) {
    if ((m_iUnitState == BLUnitState::Die || !IsTargetable()) &&
        !IsType(BLUnitTypeId::NeutralCover))
        return nullptr;
    TXMLNode* element = Save(parent);
    TXMLNode* state = GetStateElement(element, true);
    if (!state)
        return element;
    state->AddChildInt("Active", ToInt(GetOwnership()));
    BLUnitState unitState =
        m_FinishPoints.empty() && m_PendingDestinations.empty() ? BLUnitState::Idle : m_iUnitState;
    D3DXVECTOR3 finish = m_pModel ? m_pModel->m_vMoveTarget : GetPosition();
    // A unit on its way is saved moving also while its route holds no
    // destination: on its last leg, or sent and waiting for its path (saved
    // standing, the loaded game would stop it).
    const bool bound = GetMoveDestination(finish);
    if (bound && (m_iUnitState == BLUnitState::Move || m_bSent))
        unitState = BLUnitState::Move;
    // The loader refuses a move to exactly the origin (it stands for "none"),
    // which would make the whole game unloadable: such a unit is saved idle.
    if (unitState == BLUnitState::Move && (!bound || IsOrigin(finish)))
        unitState = BLUnitState::Idle;
    state->AddChildInt("UnitState", ToInt(unitState));
    if (m_bHold)
        state->AddChildBool("Hold", true);
    if (unitState == BLUnitState::Move) {
        state->AddChildInt("MoveType", m_iMoveType);
        state->AddChildVector3("FinishPoint", finish);
    }
    if (GetSelectionFlag() != 0)
        state->AddChildBool("Selected", true);
    if (m_iSquad >= 0 && g_GameSettings.g_UseSquads)
        state->AddChildInt("SquadNumber", m_iSquad);
    if (!m_HotkeyGroupIndices.empty()) {
        TXMLNode* quick = state->AddChild("QuickSquads");
        for (int number : m_HotkeyGroupIndices)
            quick->AddChildInt("QuickSquadNumber", number);
    }
    if (m_fHealth < m_fMaxHealth)
        state->AddChildFloat("CurrentHealth", m_fHealth);
    if (m_fCurrentMana > 0.0f)
        state->AddChildFloat("CurrentMana", m_fCurrentMana);
    state->AddChildFloat("ManaRegenSpeed", m_fManaRegenSpeed);
    if (m_iIterPointNumber > 0)
        state->AddChildFloat("IterPointNumber", static_cast<float>(m_iIterPointNumber));
    state->AddChildInt("Armor", m_iArmor);
    state->AddChildInt("InTransport", m_bInTransport ? 1 : 0);
    WriteReference(state, "CurrentEnemy", GetCurrentEnemy());
    WriteReference(state, "MousePointUnit", m_pMousePointUnit);
    WriteReference(state, "MotherBuildingUnit", m_pMotherBuildingUnit);
    WriteReference(state, "Bunker", m_pBunker);
    state->AddChildInt("BunkerPlaceNumber", m_iBunkerPlaceNumber);
    SaveId(state);
    state->AddChildInt("BackupGroup", m_iBackupGroup);
    state->AddChildInt("CombatSideState", enCombatSide);
    state->AddChildInt("PlayerNumberState", m_iPlayer);
    state->AddChildBool("bSetNoWalkAsSoonAsPossible", m_bSetNoWalkAsSoonAsPossible);
    state->AddChildInt("StasisState", m_iStasisState);
    state->AddChildFloat("StasisStateTime", m_fStasisStateTime);
    state->AddChildFloat("StasisStateAlphaTime", m_fStasisStateAlphaTime);
    state->AddChildBool("bScriptBlink", m_bScriptBlink);
    state->AddChildBool("bNotEnemy", m_bNotEnemy);
    if (IsInSquad() && GetSquadLeader())
        if (const BLUnit* target = GetMousePointUnit())
            state->AddChildAttribute("SquadMousePointUnit", "id", target->GetIdString());
    if (const auto* group = static_cast<const BLGroup*>(m_pEnemyGroup))
        state->SetAttribute("m_pEnemyGroup", group->GetIdString());
    const BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(m_iUnitType) : nullptr;
    if (!prototype || m_iSpeciesState != prototype->m_iSpeciesState)
        state->AddChildInt("SpeciesState", m_iSpeciesState);
    state->AddChildBool("m_bImmortal", m_bImmortal);
    return element;
}

void BLUnit::LoadState(TXMLNode* node) {
    Load(node);
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    const char* const op = "BLUnit::LoadState";
    const KeyReader read(state, op);
    LoadId(state);

    enCombatSide = state->GetChildInt("CombatSideState", enCombatSide);
    SetPlayer(read.Ranged("PlayerNumberState", m_iPlayer, BLSaveChecks::UnitPlayer));
    // Ownership values are 0 to 5; another would count food for nobody.
    if (const int active = state->GetChildInt("Active", 0); BLSaveChecks::Ownership(active))
        SetOwnership(static_cast<BLOwnership>(active), 1);
    else
        Fatal(std::string(op) + ", Unit's Active incorrect!!!");
    m_iSpeciesState = state->GetChildInt("SpeciesState", m_iSpeciesState);

    const int stored = state->GetChildInt("UnitState", -1);
    const auto unitState = static_cast<BLUnitState>(stored);
    if (!BLSaveChecks::UnitState(stored)) {
        Fatal("BLUnit::LoadState, Unit with unknown State!!!");
    } else if (unitState == BLUnitState::Idle) {
        SetUnitState(BLUnitState::Idle);
    } else if (unitState == BLUnitState::Move) {
        const int moveType = state->GetChildInt("MoveType", -1);
        const D3DXVECTOR3 finish = state->GetChildVector3("FinishPoint", 0.0f, 0.0f, 0.0f);
        if (!BLSaveChecks::MoveType(moveType)) {
            Fatal("BLUnit::LoadState, Unit's MoveType incorrect!!!");
        } else if (!Finite(finish)) {
            Fatal(std::string(op) + ", Unit's FinishPoint is not a finite number!!!");
        } else if (!BLSaveChecks::FinishPoint(finish)) {
            Fatal("BLUnit::LoadState, Unit's FinishPoint incorrect!!!");
        } else {
            m_iMoveType = moveType;
            if (g_pBLAI)
                g_pBLAI->SendUnitToPoint(this, finish);
        }
    } else if (unitState == BLUnitState::Appear) {
        SetUnitState(BLUnitState::Appear);
    }

    if (state->GetChildBool("Hold", false)) {
        m_bHoldRequest = true;
        PlaceOnWalkableMap(true, true);
        m_FinishPoints.clear();
    }
    if (state->GetChildBool("Selected", false)) {
        SetSelectionFlag(1);
        if (BLPlayer* local = LocalPlayer())
            local->m_SelectedUnits.push_back(this);
    }
    if (const int squad = state->GetChildInt("SquadNumber", -1);
        squad >= 0 && g_GameSettings.g_UseSquads)
        m_iSquad = squad;
    if (TXMLNode* quick = state->FindChild("QuickSquads"))
        for (TXMLNode* entry = quick->FindChild("QuickSquadNumber"); entry;
             entry = quick->FindNextChild(entry, "QuickSquadNumber")) {
            const int number = entry->GetInt(-1);
            if (!BLSaveChecks::QuickSquadNumber(number)) {
                Fatal("BLUnit::LoadState, QuickSquadNumber<0!!!");
                continue;
            }
            m_HotkeyGroupIndices.push_back(number);
            if (number < BLPlayer::NumHotkeyGroups)
                if (BLPlayer* local = LocalPlayer())
                    local->m_HotkeyGroups[number].push_back(this);
        }

    const float health = read.Float("CurrentHealth", -1.0f);
    if (health >= 0.0f) {
        SetHealth(health);
        // Dead when saved: the death animation runs through at once.
        if (health == 0.0f && m_pModel)
            m_pModel->m_fAnimSpeed = 1000.0f;
    }
    // Only mana above 0 is written: a missing key is a unit that had none,
    // not one that starts afresh with its type's mana.
    if (const float mana = read.Float("CurrentMana", 0.0f); mana >= 0.0f) {
        m_fCurrentMana = mana;
        if (ShouldSendNetMessage())
            if (BitStream* stream = BeginObjectMessage(ManaMessage, SendMode))
                stream->Write(mana);
    }
    m_fManaRegenSpeed = read.Float("ManaRegenSpeed", m_fManaRegenSpeed);
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageManaRegen, SendMode))
            stream->Write(m_fManaRegenSpeed);

    // Saved as a float; a step count far outside the int range is refused.
    const float iter = read.Float("IterPointNumber", 0.0f);
    if (BLSaveChecks::IterPointNumber(iter))
        m_iIterPointNumber = static_cast<int>(iter);
    else
        Fatal(std::string(op) + ", Unit's IterPointNumber incorrect!!!");
    m_bInTransport = state->GetChildInt("InTransport", m_bInTransport ? 1 : 0) != 0;
    m_iBunkerPlaceNumber =
        read.Ranged("BunkerPlaceNumber", m_iBunkerPlaceNumber, BLSaveChecks::BunkerPlaceNumber);
    m_iArmor = state->GetChildInt("Armor", m_iArmor);
    m_iBackupGroup = state->GetChildInt("BackupGroup", m_iBackupGroup);
    m_bSetNoWalkAsSoonAsPossible =
        state->GetChildBool("bSetNoWalkAsSoonAsPossible", m_bSetNoWalkAsSoonAsPossible);
    m_iStasisState = read.Ranged("StasisState", m_iStasisState, BLSaveChecks::StasisState);
    m_fStasisStateTime = read.Float("StasisStateTime", m_fStasisStateTime);
    m_fStasisStateAlphaTime = read.Float("StasisStateAlphaTime", m_fStasisStateAlphaTime);
    m_bScriptBlink = state->GetChildBool("bScriptBlink", m_bScriptBlink);
    m_bNotEnemy = state->GetChildBool("bNotEnemy", m_bNotEnemy);

    if (m_fFlyingHeightConst != 0.0f) {
        m_vPosition.y = m_fTargetFlyingHeight;
        if (m_pModel)
            m_pModel->SetPosition(m_vPosition);
    }
    m_bImmortal = state->GetChildBool("m_bImmortal", m_bImmortal);
}

void BLUnit::ReadUnitReference(TXMLNode* element, const char* attribute, BLUnit*& reference) {
    if (!element)
        return;
    const std::uint32_t id = ParseId(element->GetAttribute(attribute, "0"));
    if (id == 0 || id == NoObject)
        return;
    if (auto* unit = dynamic_cast<BLUnit*>(Find(id)))
        reference = unit;
}

void BLUnit::ResolveReferences(TXMLNode* node) {
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    // The reference alone: an area target reads its attackers from its own
    // state, so registering here would list every attacker twice.
    BLUnit* enemy = nullptr;
    ReadUnitReference(state, "CurrentEnemy", enemy);
    if (enemy) {
        m_pEnemy = enemy;
        m_iCurrentEnemyId = enemy->m_nLoadId;
    }
    ReadUnitReference(state, "MousePointUnit", m_pMousePointUnit);
    ReadUnitReference(state, "MotherBuildingUnit", m_pMotherBuildingUnit);
    // A bunker passes ownership changes on to its bunker: one that holds
    // this unit, directly or further up, would pass them round for ever.
    BLUnit* bunker = nullptr;
    ReadUnitReference(state, "Bunker", bunker);
    bool loops = false;
    for (const BLUnit* outer = bunker; outer && !loops; outer = outer->m_pBunker)
        loops = outer == this;
    if (loops)
        BL_Util::GetMainLog().Error("BLUnit::ResolveReferences, unit %s would sit in itself; its "
                                    "bunker is dropped",
                                    GetIdString().c_str());
    else if (bunker)
        m_pBunker = bunker;
    // Only a group: another object at that id is no enemy group.
    const std::string groupId = state->GetAttribute("m_pEnemyGroup", "");
    if (!groupId.empty()) {
        const std::uint32_t id = ParseId(groupId);
        if (id != NoObject)
            if (auto* group = dynamic_cast<BLGroup*>(Find(id)))
                m_pEnemyGroup = group;
    }
    if (TXMLNode* squadPoint = state->FindChild("SquadMousePointUnit")) {
        BLUnit* target = nullptr;
        ReadUnitReference(squadPoint, "id", target);
        // Units are read before the squads are linked again: the target is
        // kept until then and handed to the squad (RelinkSquadsAfterLoad).
        if (target) {
            m_pSquadMousePointUnit = target;
            if (IsInSquad())
                HandSquadTargetOver();
        }
    }
}
