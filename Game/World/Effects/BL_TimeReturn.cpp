#include "World/Effects/BL_TimeReturn.h"

#include "World/Effects/BL_Animator.h"

void BLTimeReturn::Start() {
    m_bAnimAutoKill = true;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
}
