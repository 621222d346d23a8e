// Stand-in: the device hooks of the post-processing passes do nothing yet.
#include "App/Shell/BL_GameApplication.h"

void BLGameApplication::OnDeviceLost() {}

void BLGameApplication::OnDeviceReset() {}
