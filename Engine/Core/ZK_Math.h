// Math tables and helpers (first form).
#pragma once

namespace Zelkor {

class ZKMath {};

}  // namespace Zelkor
