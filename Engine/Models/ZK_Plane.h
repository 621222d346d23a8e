// Planes (first form).
#pragma once

namespace Zelkor {

class ZKPlane {
public:
    float a = 0, b = 0, c = 0, d = 0;
};

}  // namespace Zelkor
