// The one stop-time query of the application: whether any live zone of its
// zone list holds a point (BL_StopTime.h says what the zones answer).
#include "App/Shell/BL_GameApplication.h"
#include "World/Effects/BL_StopTime.h"

bool BLGameApplication::IsInsideStopTime(const D3DXVECTOR3& point, bool ellipsoid,
                                         float extraRadius) const {
    // Every flying shot asks each frame: the loop is chosen once, so each
    // zone's test is the one shape alone.
    if (ellipsoid) {
        for (const BLStopTime* zone : m_StopTimeZones)
            if (zone->Contains(point, true, 0.0f))
                return true;
        return false;
    }
    for (const BLStopTime* zone : m_StopTimeZones)
        if (zone->Contains(point, false, extraRadius))
            return true;
    return false;
}
