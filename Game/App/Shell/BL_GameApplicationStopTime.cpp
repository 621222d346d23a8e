// The one stop-time query of the application: whether any live zone of its
// zone list holds a point (BL_StopTime.h says what the zones answer).
#include "App/Shell/BL_GameApplication.h"
#include "World/Effects/BL_StopTime.h"

bool BLGameApplication::IsInsideStopTime(const D3DXVECTOR3& point, bool ellipsoid,
                                         float extraRadius) const {
    for (const BLStopTime* zone : m_StopTimeZones)
        if (zone->Contains(point, ellipsoid, extraRadius))
            return true;
    return false;
}
