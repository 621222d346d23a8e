/*
 * Answers both height queries from the first source present, the logic core's hook before the
 * terrain; the hook serves both alike, so with it set they ask the same function.
 */
#include "Simulation/Core/BL_GroundHeight.h"

#include "Simulation/Core/BL_AI.h"
#include "World/Environment/BL_Terrain.h"

namespace BLGroundHeight {

float At(float x, float z) {
    if (g_pBLAI && g_pBLAI->m_pHeightAt)
        return g_pBLAI->m_pHeightAt(x, z);
    if (g_pBLTerrain)
        return g_pBLTerrain->GetHeight(x, z);
    return 0.0f;
}

float SurfaceAt(float x, float z) {
    if (g_pBLAI && g_pBLAI->m_pHeightAt)
        return g_pBLAI->m_pHeightAt(x, z);
    if (g_pBLTerrain)
        return g_pBLTerrain->GetSurfaceHeight(x, z);
    return 0.0f;
}

} // namespace BLGroundHeight
