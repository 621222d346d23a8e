// Stand-in: there is no network game to stop yet.
#include "App/Shell/BL_GameApplication.h"

void BLGameApplication::StopNetworkGame() {}
