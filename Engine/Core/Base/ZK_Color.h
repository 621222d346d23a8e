// Colour records: floats on a 0 to 255 scale, stored blue, green, red, alpha.
#pragma once

namespace Zelkor {

struct ZKColor {
    float b = 0, g = 0, r = 0, a = 0;
};

} // namespace Zelkor
