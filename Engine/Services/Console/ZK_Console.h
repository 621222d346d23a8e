// The console (first form).
#pragma once

namespace Zelkor {

class ZKConsole {};

} // namespace Zelkor
