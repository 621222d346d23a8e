/*
 * Reads the late-list mark of an engine element and takes placed particle systems off the scene's
 * list.
 */
#include "Foundation/Base/BL_WorldScene.h"

#include <algorithm>

#include "Core/Scene/ZK_RenderElement.h"

bool BLWorldScene::HasLateListMark(const Zelkor::ZKRenderElement* element) {
    return element && element->LateList != 0;
}

bool BLWorldScene::RemovePlacedParticleSystem(BLPlacedParticleSystem* system) {
    auto it = std::find(m_PlacedParticleSystems.begin(), m_PlacedParticleSystems.end(), system);
    if (it == m_PlacedParticleSystems.end())
        return false;
    *it = m_PlacedParticleSystems.back();
    // The system itself is not deleted here.
    m_PlacedParticleSystems.pop_back();
    return true;
}
