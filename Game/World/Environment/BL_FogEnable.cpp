// The fog switch: kept in the fog object and passed to the engine fog.
#include "Core/Engine/ZK_Engine.h"
#include "World/Environment/BL_Fog.h"

void BLFog::SetEnabled(bool enabled) {
    m_bEnabled = enabled;
    Zelkor::ZK.Fog.SetState(enabled ? 1 : 0);
}
