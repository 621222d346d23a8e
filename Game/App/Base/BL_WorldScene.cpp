/*
 * Reads an element's late-list mark, with null counting as unmarked.
 */
#include "App/Base/BL_WorldScene.h"

#include "Core/Scene/ZK_RenderElement.h"

bool BLWorldScene::HasLateListMark(const Zelkor::ZKRenderElement* element) {
    return element && element->LateList != 0;
}
