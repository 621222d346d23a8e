// The production buildings of both factions: their identity; the power
// stations and the Russian laboratory also their idle effects.
#include "Units/Factions/BL_ChineseBarrack.h"
#include "Units/Factions/BL_ChineseCC.h"
#include "Units/Factions/BL_ChineseFactory.h"
#include "Units/Factions/BL_ChineseLaboratory.h"
#include "Units/Factions/BL_ChinesePS.h"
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

// Gives the production buildings their identity and animation table, and runs the idle effects of
// the laboratory and the power stations. SetupVisuals finds the effect frames and loads the
// templates; after that, Render asks in pass 0 whether the building wants its effects and either
// shows or removes the emitters. Template handles are static and shared by the buildings of one
// class, while the emitter slots belong to a single building.
constexpr const char* SteamDescriptor = "Media\\ParticleSystems\\HotAirBig.xml";
constexpr const char* LightningDescriptor = "Media\\ParticleSystems\\LIGHTNING_01.xml";
// The order counts: entry i names the frame of slot i, and Render treats the first two as steam
// and the last two as lightning. The list needs SlotCount entries.
constexpr const char* PowerStationFrames[] = {"dummy_steam01", "dummy_steam02", "dummy_lightning01",
                                              "dummy_lightning02"};

} // namespace

// ---- Command centres ----

BLRussianCC::BLRussianCC(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianCC", 18, 4, 0.0f);
    FillAnimationTable();
}
BLChineseCC::BLChineseCC(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseCC", 43, 4, 0.0f);
    FillAnimationTable();
}
// ---- Buildings of the shared production table ----

BLRussianBarrack::BLRussianBarrack(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianBarrack", 19, 3, BFB::InfantrySpread);
    FillAnimationTable();
}
BLChineseBarrack::BLChineseBarrack(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseBarrack", 44, 3, BFB::InfantrySpread);
    FillAnimationTable();
}
BLRussianFactory::BLRussianFactory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLRussianFactory", 21, 3, BFB::VehicleSpread);
    FillAnimationTable();
}
BLChineseFactory::BLChineseFactory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseFactory", 46, 3, BFB::VehicleSpread);
    FillAnimationTable();
}
BLChineseLaboratory::BLChineseLaboratory(const std::string& name) {
    BFB::SetIdentity(*this, name, "BLChineseLaboratory", 45, 3, 0.0f);
    FillAnimationTable();
}
// ---- Helipads ----

BLRussianHelipad::BLRussianHelipad(const std::string& name) {
    // Shares the infantry spread with both barracks, so a change to that constant also moves where
    // aircraft gather.
    BFB::SetIdentity(*this, name, "BLRussianHelipad", 23, 3, BFB::InfantrySpread);
    FillAnimationTable();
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
bool BLRussianLaboratory::SetupVisuals() {
    // The base set-up goes first; if it fails, no frame is looked up and no template loaded.
    if (!BLBuildingUnit::SetupVisuals())
        return false;
    // A missing frame does not fail the set-up, since the result rests on the base class alone.
    m_Lightning.Frame = BLFactionShot::FindFrame(*this, "dummy_lightning01");
    BLEffects::LoadDescriptor(s_iLightningTemplate, LightningDescriptor);
    return true;
}
void BLRussianLaboratory::Render(int pass, float ticks) {
    BLBuildingUnit::Render(pass, ticks);
    // The base draws in each pass, but the effect is updated in pass 0 alone, so that several
    // passes do not repeat the work.
    if (pass != 0)
        return;
    // The true asks for the same behaviour as the Russian power station: no lightning during the
    // third idle motion.
    if (BFB::WantsIdleEffects(*this, true))
        BFB::ShowAtFramePosition(m_Lightning, s_iLightningTemplate);
    else
        BFB::Remove(m_Lightning);
}

// ---- Power stations ----

int BLRussianPS::s_iSteamTemplate = -1;
// Each power station class has its own pair of handles. The shared base keeps references to them,
// so they must outlive the buildings, which static members do.
int BLRussianPS::s_iLightningTemplate = -1;
int BLChinesePS::s_iSteamTemplate = -1;
int BLChinesePS::s_iLightningTemplate = -1;

BLRussianPS::BLRussianPS(const std::string& name)
    : BLPowerStation(name, "BLRussianPS", 22, true, s_iSteamTemplate, s_iLightningTemplate) {}
BLChinesePS::BLChinesePS(const std::string& name)
    : BLPowerStation(name, "BLChinesePS", 47, false, s_iSteamTemplate, s_iLightningTemplate) {}

BLPowerStation::BLPowerStation(const std::string& name, const char* className, int type,
                               bool dropInThirdIdle, int& steamTemplate, int& lightningTemplate)
    : m_bDropInThirdIdle(dropInThirdIdle), m_rSteamTemplate(steamTemplate),
      m_rLightningTemplate(lightningTemplate) {
    BFB::SetIdentity(*this, name, className, type, 3, 0.0f);
    FillAnimationTable();
}
BLPowerStation::~BLPowerStation() {
    RemoveEffects();
}
bool BLPowerStation::SetupVisuals() {
    if (!BLBuildingUnit::SetupVisuals())
        return false;
    for (int i = 0; i < SlotCount; ++i)
        m_Effects[i].Frame = BLFactionShot::FindFrame(*this, PowerStationFrames[i]);
    BLEffects::LoadDescriptor(m_rSteamTemplate, SteamDescriptor);
    BLEffects::LoadDescriptor(m_rLightningTemplate, LightningDescriptor);
    return true;
}
void BLPowerStation::Render(int pass, float ticks) {
    BLBuildingUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    // Leaving idle clears all four slots at once, and coming back to it fills them again through
    // the loop below.
    if (!BFB::WantsIdleEffects(*this, m_bDropInThirdIdle)) {
        RemoveEffects();
        return;
    }
    // Slots 0 and 1 take steam, slots 2 and 3 lightning, matching the order of PowerStationFrames.
    for (int i = 0; i < SlotCount; ++i)
        BFB::ShowAtFrame(m_Effects[i], i < 2 ? m_rSteamTemplate : m_rLightningTemplate);
}
// Runs on each pass 0 render while the effects are unwanted, and again on destruction, so it is
// also called on slots that are already empty.
void BLPowerStation::RemoveEffects() {
    for (BFB::FrameEmitter& slot : m_Effects)
        BFB::Remove(slot);
}
