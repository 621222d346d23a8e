// The production buildings of both factions: identity and tables; the power
// stations and the Russian laboratory also their idle effects.
#include "Units/Factions/BL_ChineseBarrack.h"
#include "Units/Factions/BL_ChineseCC.h"
#include "Units/Factions/BL_ChineseFactory.h"
#include "Units/Factions/BL_ChineseLaboratory.h"
#include "Units/Factions/BL_ChinesePS.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_RussianBarrack.h"
#include "Units/Factions/BL_RussianCC.h"
#include "Units/Factions/BL_RussianFactory.h"
#include "Units/Factions/BL_RussianHelipad.h"
#include "Units/Factions/BL_RussianLaboratory.h"
#include "Units/Factions/BL_RussianPS.h"
#include "World/Effects/BL_EffectSupport.h"

namespace BFB = BLFactionBuildings;

namespace {

constexpr const char* SteamDescriptor = "Media\\ParticleSystems\\HotAirBig.xml";
constexpr const char* LightningDescriptor = "Media\\ParticleSystems\\LIGHTNING_01.xml";
constexpr const char* PowerStationFrames[] = {"dummy_steam01", "dummy_steam02", "dummy_lightning01",
                                              "dummy_lightning02"};

// The power stations' set-up and frame step, the same for both sides.
template <class T> bool SetUpPowerStation(T& station) {
    for (int i = 0; i < T::SlotCount; ++i)
        station.m_Effects[i].Frame = BLFactionShot::FindFrame(station, PowerStationFrames[i]);
    BLEffects::LoadDescriptor(T::s_iSteamTemplate, SteamDescriptor);
    BLEffects::LoadDescriptor(T::s_iLightningTemplate, LightningDescriptor);
    return true;
}

template <class T> void ShowPowerStationEffects(T& station, bool dropInThirdIdle) {
    if (!BFB::WantsIdleEffects(station, dropInThirdIdle)) {
        station.RemoveEffects();
        return;
    }
    for (int i = 0; i < T::SlotCount; ++i)
        BFB::ShowAtFrame(station.m_Effects[i],
                         i < 2 ? T::s_iSteamTemplate : T::s_iLightningTemplate);
}

} // namespace

// ---- Command centres ----

BLRussianCC::BLRussianCC(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianCC", 18, 4, 0.0f);
    FillAnimationTable();
}
void BLRussianCC::FillAnimationTable() {
    BFB::FillRussianCommandCentre(m_AnimationTable);
}
int BLRussianCC::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::CommandCentreNoMotion);
}
bool BLRussianCC::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::CommandCentreNoMotion);
}

BLChineseCC::BLChineseCC(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseCC", 43, 4, 0.0f);
    FillAnimationTable();
}
void BLChineseCC::FillAnimationTable() {
    BFB::FillChineseCommandCentre(m_AnimationTable);
}
int BLChineseCC::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::CommandCentreNoMotion);
}
bool BLChineseCC::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::CommandCentreNoMotion);
}

// ---- Buildings of the shared production table ----

BLRussianBarrack::BLRussianBarrack(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianBarrack", 19, 3, BFB::InfantrySpread);
    FillAnimationTable();
}
void BLRussianBarrack::FillAnimationTable() {
    BFB::FillProduction(m_AnimationTable);
}
int BLRussianBarrack::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLRussianBarrack::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::ProductionNoMotion);
}

BLChineseBarrack::BLChineseBarrack(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseBarrack", 44, 3, BFB::InfantrySpread);
    FillAnimationTable();
}
void BLChineseBarrack::FillAnimationTable() {
    BFB::FillProduction(m_AnimationTable);
}
int BLChineseBarrack::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLChineseBarrack::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::ProductionNoMotion);
}

BLRussianFactory::BLRussianFactory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianFactory", 21, 3, BFB::VehicleSpread);
    FillAnimationTable();
}
void BLRussianFactory::FillAnimationTable() {
    BFB::FillProduction(m_AnimationTable);
}
int BLRussianFactory::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLRussianFactory::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::ProductionNoMotion);
}

BLChineseFactory::BLChineseFactory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseFactory", 46, 3, BFB::VehicleSpread);
    FillAnimationTable();
}
void BLChineseFactory::FillAnimationTable() {
    BFB::FillProduction(m_AnimationTable);
}
int BLChineseFactory::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLChineseFactory::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::ProductionNoMotion);
}

BLChineseLaboratory::BLChineseLaboratory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseLaboratory", 45, 3, 0.0f);
    FillAnimationTable();
}
void BLChineseLaboratory::FillAnimationTable() {
    BFB::FillProduction(m_AnimationTable);
}
int BLChineseLaboratory::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLChineseLaboratory::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::ProductionNoMotion);
}

// ---- Helipads ----

BLRussianHelipad::BLRussianHelipad(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianHelipad", 23, 3, BFB::InfantrySpread);
    FillAnimationTable();
}
void BLRussianHelipad::FillAnimationTable() {
    BFB::FillHelipad(m_AnimationTable);
}
int BLRussianHelipad::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::HelipadNoMotion);
}
bool BLRussianHelipad::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::HelipadNoMotion);
}

// ---- Russian laboratory ----

int BLRussianLaboratory::s_iLightningTemplate = -1;

BLRussianLaboratory::BLRussianLaboratory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianLaboratory", 20, 3, 0.0f);
    FillAnimationTable();
}
BLRussianLaboratory::~BLRussianLaboratory() {
    BFB::Remove(m_Lightning);
}
void BLRussianLaboratory::FillAnimationTable() {
    BFB::FillProduction(m_AnimationTable);
}
int BLRussianLaboratory::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLRussianLaboratory::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::ProductionNoMotion);
}
bool BLRussianLaboratory::SetupVisuals() {
    if (!BLBuildingUnit::SetupVisuals())
        return false;
    m_Lightning.Frame = BLFactionShot::FindFrame(*this, "dummy_lightning01");
    BLEffects::LoadDescriptor(s_iLightningTemplate, LightningDescriptor);
    return true;
}
void BLRussianLaboratory::Render(int pass, float ticks) {
    BLBuildingUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    if (BFB::WantsIdleEffects(*this, true))
        BFB::ShowAtFramePosition(m_Lightning, s_iLightningTemplate);
    else
        BFB::Remove(m_Lightning);
}

// ---- Power stations ----

int BLRussianPS::s_iSteamTemplate = -1;
int BLRussianPS::s_iLightningTemplate = -1;

BLRussianPS::BLRussianPS(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianPS", 22, 3, 0.0f);
    FillAnimationTable();
}
BLRussianPS::~BLRussianPS() {
    RemoveEffects();
}
void BLRussianPS::FillAnimationTable() {
    BFB::FillPowerStation(m_AnimationTable);
}
int BLRussianPS::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::PowerStationNoMotion);
}
bool BLRussianPS::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::PowerStationNoMotion);
}
bool BLRussianPS::SetupVisuals() {
    return BLBuildingUnit::SetupVisuals() && SetUpPowerStation(*this);
}
void BLRussianPS::Render(int pass, float ticks) {
    BLBuildingUnit::Render(pass, ticks);
    if (pass == 0)
        ShowPowerStationEffects(*this, true);
}
void BLRussianPS::RemoveEffects() {
    for (BFB::FrameEmitter& slot : m_Effects)
        BFB::Remove(slot);
}

int BLChinesePS::s_iSteamTemplate = -1;
int BLChinesePS::s_iLightningTemplate = -1;

BLChinesePS::BLChinesePS(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChinesePS", 47, 3, 0.0f);
    FillAnimationTable();
}
BLChinesePS::~BLChinesePS() {
    RemoveEffects();
}
void BLChinesePS::FillAnimationTable() {
    BFB::FillPowerStation(m_AnimationTable);
}
int BLChinesePS::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, BFB::PowerStationNoMotion);
}
bool BLChinesePS::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, BFB::PowerStationNoMotion);
}
bool BLChinesePS::SetupVisuals() {
    return BLBuildingUnit::SetupVisuals() && SetUpPowerStation(*this);
}
void BLChinesePS::Render(int pass, float ticks) {
    BLBuildingUnit::Render(pass, ticks);
    if (pass == 0)
        ShowPowerStationEffects(*this, false);
}
void BLChinesePS::RemoveEffects() {
    for (BFB::FrameEmitter& slot : m_Effects)
        BFB::Remove(slot);
}
