// Image readers and writers (first form).
#pragma once

namespace Zelkor {

class ZKImage {};

}  // namespace Zelkor
