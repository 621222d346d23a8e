// Keeps game processes made while it lives from starting a path worker
// thread: the frames of a test answer the path requests on the test's own
// thread, so no second thread reads the units a test moves and deletes. The
// game reset between tests turns the worker back on.
#pragma once

#include <cstdint>

#include "Foundation/Profile/BL_GameSettings.h"

class PathThreadOff {
public:
    PathThreadOff() { g_GameSettings.PathWorkerEnabled = 0; }
    PathThreadOff(const PathThreadOff&) = delete;
    PathThreadOff& operator=(const PathThreadOff&) = delete;
};
