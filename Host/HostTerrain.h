// The host's terrain demonstration (--scene terrain): a generated terrain of
// rolling hills with two ground materials and two decals, seen from a camera
// that pans slowly over it; the patches drawn are logged.
#pragma once

namespace Zelkor {
class ZKViewport;
}

void SetUpTerrainScene(Zelkor::ZKViewport* viewport);
void DrawTerrainScene(Zelkor::ZKViewport* viewport);
