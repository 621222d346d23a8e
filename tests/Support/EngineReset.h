// Rebuilds the engine object `ZK` from scratch: whatever the last user left
// (resources, device, hooks, writer state) is shut down quietly, then a fresh
// object is constructed in place. The test main does this before every test;
// fixtures that bring a device up twice in one test call it themselves.
#pragma once

#include <new>

#include "Core/Engine/ZK_Engine.h"

namespace EngineReset {

inline void Rebuild() {
    using Zelkor::ZK;
    using Zelkor::ZKEngine;
    // Its hooks belong to the last user and must not run during the shutdown.
    ZK.Settings.LogEnabled = 0;
    ZK.Log.SetCallback(nullptr);
    ZK.RegisterErrorHandler(nullptr);
    ZK.LostDeviceCallback = ZK.ResetDeviceCallback = nullptr;
    ZK.Shutdown();
    ZK.~ZKEngine();
    new (&ZK) ZKEngine();
}

} // namespace EngineReset
