// The Chinese medic (type 36, "ChineseMedic"): it never attacks; deployed on
// request, it heals the infantry and heroes of its own and allied players
// around it once a second. The Chinese technician derives from it.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionMedic.h"
#include "Units/Types/BL_BigUnit.h"

class BLChineseMedic : public BLBigUnit {
public:
    static constexpr int NoMotionValue = BLFactionMedic::NoMotionValue;

    explicit BLChineseMedic(const std::string& name);

    void CreateStateMachine() override;
    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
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
    // Whom the class heals and how its pulse looks.
    virtual const BLFactionMedic::Healer& GetHealer() const;
};
