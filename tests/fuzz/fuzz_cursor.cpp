// Fuzz target: the cursor-file reader (.cur/.ico and .ani).
#include "Window/WindowCursors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::CursorImage image;
    if (Platform::DecodeCursorFile(data, size, &image) &&
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height)
        __builtin_trap();
    return 0;
}
