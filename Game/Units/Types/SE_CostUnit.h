// Stand-in: the running cost of a unit (minerals per second while its
// ManaRegenSpeed is negative); the template key "fPricePerSecond" is read
// with the faction units. Such a unit never expires through negative mana
// regeneration: it pays minerals instead.
#pragma once

class SECostUnit {
public:
    virtual ~SECostUnit() = default;
    // m_fPricePerSecond while the owning unit's ManaRegenSpeed is negative, else 0.
    float GetCostPerSecond() const;
    // Charges the cost of seconds of running from the unit's player; a
    // player who cannot pay loses the rest of the minerals and the unit expires.
    void PayCost(float seconds);

    float m_fPricePerSecond = 0.0f;
};
