// Fuzz target: the OpenEXR reader (it reads from disk only).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = FuzzSupport::WriteInput(data, size, ".exr");
    int w, h;
    if (std::uint16_t* pixels = Zelkor::ZK.Image.LoadEXR(path.c_str(), &w, &h))
        Zelkor::ZK.free(pixels);
    return 0;
}
