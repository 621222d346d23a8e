// A unit's protection without a shield over it: its type's, plus the bonus of
// the bunker it sits in. Protection shields write the result each update.
#include "Units/Model/BL_Unit.h"

float BLUnit::NormalProtection() const {
    return m_fTypeProtection + (m_pBunker ? m_pBunker->m_fBunkerProtectionBonus : 0.0f);
}
