// The running cost of a unit: minerals per second while its ManaRegenSpeed is
// negative, charged by the economy step. Such a unit never expires through
// negative mana regeneration: it pays minerals instead. The classes list it
// as their second base; the unit and its cost part reach each other by a
// run-time cross-cast, and a unit that is no cost unit has no cost part.
#pragma once

class TXMLNode;

class SECostUnit {
public:
    virtual ~SECostUnit() = default;
    // m_fPricePerSecond while the owning unit's ManaRegenSpeed is negative, else 0.
    float GetCostPerSecond() const;
    // Charges the cost of seconds of running from the unit's player in whole
    // minerals, carrying the fraction; a player who cannot pay loses the rest
    // of the minerals and the unit expires.
    void PayCost(float seconds);
    // The template's "fPricePerSecond" (default 0); a price that is no
    // number or below 0 is refused (logged) and reads as 0.
    bool LoadTemplateParams(TXMLNode* element);
    // The price of the prototype's cost part, when it has one.
    void CopyPrice(const class BLUnit* prototype);

    float m_fPricePerSecond = 0.0f;
    // The part of a mineral charged but not yet taken (below 1; not saved).
    float m_fCostCarried = 0.0f;
};
