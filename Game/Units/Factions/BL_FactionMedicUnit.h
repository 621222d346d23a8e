// The body both sides' medics share, and through them the technicians: a
// vehicle that never attacks; deployed on request, it heals the units of its
// own and allied players around it once a second. A class gives its identity
// and its healer (whom it heals, the pulse's colour and particles).
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionMedic.h"
#include "Units/Types/BL_BigUnit.h"

class BLFactionMedicUnit : public BLFactionAnimated<BLFactionMedicUnit, BLBigUnit> {
public:
    static constexpr int NoMotionValue = BLFactionMedic::NoMotionValue;
    static constexpr const auto& Motions = BLFactionMedic::MedicMotions;

    void CreateStateMachine() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool ChooseAttack(BLUnit* target, int* mode) override;
    bool UpdateAutoAttack() override { return false; }
    void SetSpecialMode(bool request) override;
    bool IsSpecialMode() const override { return m_bSpecialMode; }
    void SetSiegeMode(bool on) override;
    bool IsSiegeMode() const override { return m_bSiegeMode; }
    void SetAbilityActive(bool active) override { SetSiegeMode(active); }
    int GetSpeciesLevel() const override { return 7; }
    bool CanAttack() const override { return false; }
    bool CanEnterStasis() const override { return !m_bSiegeMode && m_bStasisAllowed; }

    float m_fHealTimer = BLFactionMedic::PulsePeriod; // seconds to the next pulse
    bool m_bSpecialMode = false;                      // a mode request waits
    bool m_bSiegeMode = false;                        // deployed

protected:
    // className also names the state machine, which a technician keeps from
    // its side's medic.
    BLFactionMedicUnit(const std::string& name, const char* className, int type,
                       const BLFactionMedic::Healer& healer);
    // Whom the class heals and how its pulse looks.
    virtual const BLFactionMedic::Healer& GetHealer() const { return *m_pHealer; }

private:
    const char* m_pMachine;
    const BLFactionMedic::Healer* m_pHealer;
};
