// The retained GUI (first form).
#pragma once

namespace Zelkor {

class ZKGUI {};

} // namespace Zelkor
