// Fuzz target: the Radiance HDR reader.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    int w, h;
    if (std::uint16_t* pixels = Zelkor::ZK.Image.LoadHDR("input", &w, &h))
        Zelkor::ZK.free(pixels);
    return 0;
}
