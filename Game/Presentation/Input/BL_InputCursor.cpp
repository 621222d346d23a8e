// The world point under the cursor: the minimap's point when the mouse is over
// it, else the last ground point under the cursor, else the default point.
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_MiniMap.h"

D3DXVECTOR3 BLInput::GetCursorWorldPoint() const {
    if (m_bMouseOverMiniMap)
        if (BLMiniMap* map = MiniMap())
            return map->PickWorldPoint(m_vMousePosition);
    if (m_vGroundPoint.x != FLT_MAX)
        return m_vGroundPoint;
    return g_vDefaultCursorPoint;
}
