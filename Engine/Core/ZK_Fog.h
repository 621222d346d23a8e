// Fog state (first form).
#pragma once

namespace Zelkor {

class ZKFog {};

}  // namespace Zelkor
