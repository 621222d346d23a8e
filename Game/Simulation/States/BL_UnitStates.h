// The states and conditions of the default unit graph ("BLUnit"): Idle, Move,
// Attack, Cast, the three turning states and Die, and the nine conditions that
// move a unit between them. They act on their unit only through its operations
// and fields.
#pragma once

#include <cstdint>

#include "Simulation/States/IE_StateMachine.h"

// The states and conditions live in a namespace of their own: their short
// names (Move, Attack, Die) are common words elsewhere in the game.
namespace BLStates {

// ---- Conditions ----

IE_UNIT_CONDITION(Dying);
IE_UNIT_CONDITION(Sent);
IE_UNIT_CONDITION(NeedAttack);
IE_UNIT_CONDITION(NeedCast);
IE_UNIT_CONDITION(NeedTurn);
IE_UNIT_CONDITION(EndMove);
IE_UNIT_CONDITION(EndAttack);
IE_UNIT_CONDITION(EndCast);
IE_UNIT_CONDITION(EndTurn);

// ---- States ----

class Idle : public IEExec {
public:
    Idle() { m_sName = "Idle"; }
    bool start() override;
    bool update() override;
    bool finish() override;
};

class Move : public IEExec {
public:
    Move() { m_sName = "Move"; }
    bool start() override;
    bool update() override;
    bool finish() override;
    // Breaks the breakable entities the unit runs into (at most every 0.5 s).
    void FindCollisionsWithBreakableEntities();

    bool m_bStartAnimation = false;
    float m_fLastBreakCheck = 0.0f;

private:
    void Stop();
    void ClearTarget();
    void Step();
    void ApproachAgain(BLUnit* target);
};

class Attack : public IEExec {
public:
    Attack() { m_sName = "Attack"; }
    bool start() override;
    bool update() override;
    bool finish() override;
};

class Cast : public IEExec {
public:
    Cast() { m_sName = "Cast"; }
    bool start() override;
    bool update() override;
    bool finish() override { return true; }
};

// The three turning states share their start; Turn and TurnCast their update.
class Turn : public IEExec {
public:
    Turn() { m_sName = "Turn"; }
    void set_owner(IEOwner* owner) override {
        IEExec::set_owner(owner);
        m_fUnused = 5.0f;
    }
    bool start() override;
    bool update() override;
    bool finish() override { return true; }

    float m_fUnused = 0.0f;
};

class TurnAttack : public Turn {
public:
    TurnAttack() { m_sName = "TurnAttack"; }
    bool update() override;
};

class TurnCast : public Turn {
public:
    TurnCast() { m_sName = "TurnCast"; }
};

class Die : public IEExec {
public:
    Die() { m_sName = "Die"; }
    void set_owner(IEOwner* owner) override {
        IEExec::set_owner(owner);
        m_iRunningFor = -1;
    }
    bool start() override;
    bool update() override;
    bool finish() override {
        m_iRunningFor = -1;
        return true;
    }

    float m_fPhaseStart = 0.0f;
    float m_fSinkSpeed = 0.0f;
    float m_fSinkDuration = 0.0f;
    float m_fHeight = 0.0f;
    std::int32_t m_iRunningFor = -1; // the load id of the dying unit

private:
    void DefeatTest();
    float HeightAboveGround() const;
};

} // namespace BLStates
