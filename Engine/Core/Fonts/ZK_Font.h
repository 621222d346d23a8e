// Bitmap fonts and the font printer (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKFont : public ZKEngineResource {};

class ZKFontEngine {};

} // namespace Zelkor
