#include "World/Effects/BL_TimeGhost.h"

#include "Logic/Core/BL_UpgradeManager.h"
#include "World/Effects/BL_Animator.h"

const BLUpgrade* BLTimeGhost::GetUpgradeForKind(int kind) {
    if (kind < 0 || kind >= Kinds || !g_pBLUpgradeManager)
        return nullptr;
    return g_pBLUpgradeManager->FindUpgrade(kind + 5);
}

void BLTimeGhost::Start() {
    m_bAnimAutoKill = true;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
}
