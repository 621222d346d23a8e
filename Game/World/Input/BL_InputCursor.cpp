// The world point under the cursor: the minimap's point when the mouse is over
// it, else the last ground point under the cursor, else the default point.
#include "UI/Frame/BL_GameUI.h"
#include "World/Input/BL_Input.h"
#include "World/Overlay/BL_MiniMap.h"

D3DXVECTOR3 BLInput::GetCursorWorldPoint() const {
    if (m_bMouseOverMiniMap && g_pBLGameUI && g_pBLGameUI->m_pMiniMap)
        return g_pBLGameUI->m_pMiniMap->PickWorldPoint(m_vMousePosition);
    if (m_vGroundPoint.x != FLT_MAX)
        return m_vGroundPoint;
    return g_vDefaultCursorPoint;
}
