// A test seam of the built-in font: while a receiver is set (tests only; none
// in the program), ZKGraphics::printf hands it the place, the colour and the
// formatted text instead of drawing them.
#pragma once

#include <cstdint>

namespace Zelkor {

using ZKPrintReceiver = void (*)(long x, long y, std::uint32_t color, const char* text);

// Test seam: null (the default) draws.
void SetPrintReceiver(ZKPrintReceiver receiver);

} // namespace Zelkor
