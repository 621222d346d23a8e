#include "World/Effects/BL_ProtectionShield.h"

#include "App/Support/BL_Timer.h"
#include "World/Effects/BL_Animator.h"

void BLProtectionShield::Start(float duration) {
    m_fDuration = duration;
    m_fElapsed = 0.0f;
    m_bAnimAutoKill = true;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
}

bool BLProtectionShield::Update(float /*frameTime*/) {
    m_fElapsed += g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    return m_fElapsed < m_fDuration;
}
