// The engine host program: brings the engine up and shuts it down, with the
// engine's log lines on the terminal.
#include <cstdio>

#include "Core/ZK_Engine.h"

using namespace Zelkor;

int main() {
    ZK.Settings.LogEnabled = 1;
    ZK.LogMessage(0, "Orvane engine %.1f started", ZK.Version);
    ZK.Timer.Initialize(60);
    ZK.Shutdown();
    return 0;
}
