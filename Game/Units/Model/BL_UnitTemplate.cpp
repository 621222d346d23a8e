// The unit's template: the keys of a "template_units.xml" Unit element that
// fill a type's prototype, and the copy of a prototype into a new unit
// (network message 172 carries the mana regeneration).
#include <cmath>
#include <string>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Net/BitStream.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Reads the template's numbers and refuses, with a main-log line, those the
// game cannot run with.
class TemplateReader {
public:
    TemplateReader(TXMLNode* element, const std::string& unitName)
        : m_pElement(element), m_sUnit(unitName) {}

    // A non-finite value is refused but still returned, so the caller carries on with it and the
    // load fails only at the end, through Refused().
    float Float(const char* key, float fallback) {
        const float value = m_pElement->GetChildFloat(key, fallback);
        if (!std::isfinite(value))
            Refuse(key, value);
        return value;
    }
    int Int(const char* key, int fallback) { return m_pElement->GetChildInt(key, fallback); }
    // A radius: -1 means none, anything below is refused.
    float Radius(const char* key, float fallback) {
        // Exactly -1 passes, and so do fractions such as -0.5. A NaN compares false here, but
        // Float has already refused it.
        const float value = Float(key, fallback);
        if (value < -1.0f)
            Refuse(key, value);
        return value;
    }
    // Only the first refusal reaches the log. The flag then stays set, so later ones are silent
    // and one bad template gives one line. Taking a double lets integer keys such as Food share
    // the %g format.
    void Refuse(const char* key, double value) {
        if (!m_bRefused)
            BL_Util::GetMainLog().Error("Unit template %s: %s=%g refused", m_sUnit.c_str(), key,
                                        value);
        m_bRefused = true;
    }
    bool Refused() const { return m_bRefused; }

private:
    TXMLNode* m_pElement;
    std::string m_sUnit;
    bool m_bRefused = false;
};

} // namespace

// A refused value does not stop the load: the remaining keys are still read and the fields still
// written, and false comes back only at the end. After false the prototype is therefore partly or
// wholly overwritten, except for a null element, which returns before anything is touched.
bool BLUnit::LoadTemplateParams(TXMLNode* element) {
    if (!element)
        return false;
    m_bPrototype = true;
    m_sName = element->GetAttribute("Name", "");
    const std::string label = "\"" + m_sName + "\" (" + element->GetAttribute("Type", "") + ")";
    TemplateReader read(element, label);
    // The old model is deleted only when the element brings a new one; without a ChrEntity child
    // an existing model stays in place.
    if (TXMLNode* model = element->FindChild("ChrEntity")) {
        delete m_pModel;
        m_pModel = new BLChrEntity();
        m_pModel->Load(model);
    }
    SetUnitState(BLUnitState::Idle);
    // The speed comes from the model, so this must follow the model's load. The value did not pass
    // through the reader, hence the separate check for a finite number.
    m_fSpeed = m_pModel ? m_pModel->m_fVelocity : 0.0f;
    if (!std::isfinite(m_fSpeed))
        read.Refuse("Velocity", m_fSpeed);
    m_bWalkAnywhere = element->GetChildBool("WalkAnywhere", false);
    m_iGroupNumber = -1;
    m_iSquad = -1;

    enCombatSide = BLAllUnits::GetCombatSide(element->GetChildAttribute("CombatSide", "side", ""));
    const float maxHealth = read.Float("MaxHealth", 100.0f);
    if (maxHealth <= 0.0f)
        read.Refuse("MaxHealth", maxHealth);
    SetMaxHealth(maxHealth);
    // The fallback is the maximum stored just above, so a template without a Health key starts at
    // full health. Setting the maximum later would make this fall back to an old one.
    const float health = read.Float("Health", m_fMaxHealth);
    if (health > maxHealth)
        read.Refuse("Health", health);
    SetHealth(health);
    // Armour outside the int range cannot be truncated into one.
    const auto armour = [&](const char* key, int fallback) {
        const float value = read.Float(key, static_cast<float>(fallback));
        if (std::fabs(value) >= 2.0e9f) {
            read.Refuse(key, value);
            return 0;
        }
        // The cast drops the fraction: 12.9 becomes 12 and -12.9 becomes -12.
        return static_cast<int>(value);
    };
    m_iMinArmor = armour("MinArmor", 0);
    // Without their own keys, Armor and MaxArmor take MinArmor. The current value is then clamped:
    // with a range of 10 to 30, an Armor of 5 becomes 10 and one of 40 becomes 30.
    m_iArmor = armour("Armor", m_iMinArmor);
    m_iMaxArmor = armour("MaxArmor", m_iMinArmor);
    if (m_iArmor < m_iMinArmor)
        m_iArmor = m_iMinArmor;
    else if (m_iArmor > m_iMaxArmor)
        m_iArmor = m_iMaxArmor;

    m_fDamage = read.Float("Damage", 0.0f);
    m_fAttackRadiusNear = read.Radius("AttackRadiusNear", -1.0f);
    m_fAttackRadiusFar = read.Radius("AttackRadiusFar", -1.0f);
    m_fSightRange = read.Radius("SightRange", -1.0f);
    m_fDeadZoneRadius = read.Radius("DeadZoneRadius", -1.0f);
    m_fSplashRadius = read.Radius("SplashRadius", 0.0f);
    m_fTurnRadius = read.Radius("TurnRadius", 0.0f);
    m_fFlyingHeightConst = read.Float("FlyingHeightConst", 0.0f);
    m_fFlyingHeightSpeed = read.Float("FlyingHeightSpeed", 1000.0f);
    m_iPrice = read.Int("Price", -1);
    m_iPriority = read.Int("Priority", 0);
    SetManaRegenSpeed(read.Float("ManaRegenSpeed", 0.0f));
    m_fHeight = read.Float("Height", 0.0f);
    m_iFood = read.Int("Food", 0);
    if (m_iFood < 0)
        read.Refuse("Food", m_iFood);
    // The number serves as a flag: any positive value means true, zero and negatives mean false.
    m_bCanAttackSquare = read.Int("CanAttackSquare", 0) > 0;

    // A vehicle gets one and a half path cells whatever its model's size. Other kinds take half
    // the model's x extent, which is why the model must be loaded by now, or 0 without a model.
    if (m_iUnitKind == BLUnitKind::Vehicle)
        SetCollisionRadius(1.5f * PathCellWidth);
    else
        SetCollisionRadius(m_pModel ? m_pModel->m_vModelExtents.x * 0.5f : 0.0f);
    m_fRotateSpeedFactor = read.Float("fRotateSpeedFactor", 1.0f);
    if (m_fRotateSpeedFactor <= 0.0f)
        read.Refuse("fRotateSpeedFactor", m_fRotateSpeedFactor);
    return !read.Refused();
}

bool BLUnit::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    if (!prototype)
        return false;
    m_nOwner = prototype->m_nOwner;
    m_bShadowCaster = prototype->m_bShadowCaster;
    m_bShadowReceiver = prototype->m_bShadowReceiver;

    delete m_pModel;
    // The unit gets a model of its own even if the prototype has none. The code further down
    // relies on this and uses m_pModel without a null check.
    m_pModel = new BLChrEntity();
    if (prototype->m_pModel)
        m_pModel->CopyFrom(prototype->m_pModel);
    m_sName.clear();

    m_bWalkAnywhere = prototype->m_bWalkAnywhere; // a copy, not news for the peer
    enCombatSide = prototype->enCombatSide;
    SetMaxHealth(prototype->m_fMaxHealth);
    SetHealth(prototype->m_fHealth);
    m_iMinArmor = prototype->m_iMinArmor;
    m_iArmor = prototype->m_iArmor;
    m_iMaxArmor = prototype->m_iMaxArmor;

    // The field is assigned directly and the message written here, as the value has to reach the
    // peer along with the copy.
    m_fManaRegenSpeed = prototype->m_fManaRegenSpeed;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageManaRegen, SendMode))
            stream->Write(m_fManaRegenSpeed);

    m_fDamage = prototype->m_fDamage;
    m_fAttackRadiusNear = prototype->m_fAttackRadiusNear;
    m_fAttackRadiusFar = prototype->m_fAttackRadiusFar;
    m_fSightRange = prototype->m_fSightRange;
    m_fDeadZoneRadius = prototype->m_fDeadZoneRadius;
    m_fSplashRadius = prototype->m_fSplashRadius;
    m_fTurnRadius = prototype->m_fTurnRadius;
    m_fFlyingHeightConst = prototype->m_fFlyingHeightConst;
    m_fFlyingHeightSpeed = prototype->m_fFlyingHeightSpeed;
    SetCollisionRadius(prototype->m_fCollisionRadius);
    m_fHeight = prototype->m_fHeight;
    m_iFood = prototype->m_iFood;
    m_bCanAttackSquare = prototype->CanAttackSquare();

    const bool network = g_pNetState && g_pNetState->IsNetGame();
    // In a network game a positive m_fVelocityNet replaces the normal velocity, in this unit's
    // model only and not in the prototype's.
    if (network && m_pModel->m_fVelocityNet > 0.0f) {
        const float old = m_pModel->m_fVelocity;
        m_fSpeed = m_pModel->m_fVelocityNet;
        m_pModel->m_fVelocity = m_fSpeed;
        // The animation speed is scaled with the velocity: going from 200 to 300 multiplies it by
        // 1.5. An old velocity of 0 would divide by zero, so the animation speed is then left
        // alone.
        if (old > 0.0f)
            m_pModel->m_fAnimSpeed *= m_fSpeed / old;
    } else {
        m_fSpeed = m_pModel->m_fVelocity;
    }

    // A radius of -1 stands for no footprint; DrawFootprintOutline counts a negative radius as 0
    // extra cells.
    m_iFootprintRadius = prototype->m_bFootprintEnabled ? prototype->m_iFootprintRadius : -1;

    int player = prototype->m_iPlayer;
    // Outside network games a prototype without a player gets one from its side, crosswise: side 1
    // goes to player 0 and side 0 to player 1. Side 2 keeps -1, as does any unit in a network game
    // whose prototype has no player.
    if (player == -1 && prototype->enCombatSide != 2 && !network) {
        if (prototype->enCombatSide == 1)
            player = 0;
        else if (prototype->enCombatSide == 0)
            player = 1;
    }
    SetPlayer(player);
    SetOwnership(ownership, 1);
    // Slot 0 is started once without looping, and the two updates that follow run with zero time,
    // so the model is brought up to date without the animation moving on.
    PlayAnimation(0, false, 1.0f);
    m_pModel->UpdateAnimation(0.0f);
    m_pModel->Update(0.0f);
    return true;
}
