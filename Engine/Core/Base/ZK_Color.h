// Colour records: floats on a 0 to 255 scale, stored blue, green, red, alpha.
#pragma once

namespace Zelkor {

// Brace-initialised in stored order: {blue, green, red, alpha}.
struct ZKColor {
    // Exact comparison of the four components.
    bool operator==(const ZKColor& other) const {
        return b == other.b && g == other.g && r == other.r && a == other.a;
    }
    bool operator!=(const ZKColor& other) const { return !(*this == other); }

    float b = 0, g = 0, r = 0, a = 0;
};

} // namespace Zelkor
