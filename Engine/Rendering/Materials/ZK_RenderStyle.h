// Render styles (first form): the engine keeps the three built-in styles.
#pragma once

#include <string>

namespace Zelkor {

class ZKRenderStyle {
public:
    std::string Name;
};

} // namespace Zelkor
