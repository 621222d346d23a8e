// Rebuilds the engine object `ZK` from scratch: whatever the last user left
// (resources, device, hooks, writer state) is shut down quietly, then a fresh
// object is constructed in place, as a program's first engine. The test main
// does this before every test; fixtures that bring a device up twice in one
// test call it themselves.
#pragma once

#include <new>

#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"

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
    // The engine draws its random table from the runtime's generator when it
    // is built; from where the tests before left the generator, every test
    // would play with another table. A program's first engine draws it from
    // the generator's start, and leaves it where the game's draws begin.
    Platform::WinSRand(1);
    new (&ZK) ZKEngine();
    // The index all game draws share lives beside the object: it starts
    // before the table's first entry, as in a fresh program.
    ZK.Math.SetRandPosition(-1);
}

} // namespace EngineReset
