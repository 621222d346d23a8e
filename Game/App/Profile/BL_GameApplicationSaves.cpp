// Stand-in: loading a save slot does nothing yet.
#include "App/Shell/BL_GameApplication.h"

void BLGameApplication::LoadGameFromSlot(int) {}
