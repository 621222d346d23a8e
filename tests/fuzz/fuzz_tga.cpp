// Fuzz target: both TGA readers.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    int w, h;
    // Both readers get the same offered input, and the first one's buffer is given back before the
    // second reader runs.
    if (unsigned char* pixels = Zelkor::ZK.Image.LoadTGA("input", &w, &h))
        Zelkor::ZK.free(pixels);
    if (unsigned char* pixels = Zelkor::ZK.Image.LoadTGA_ABGR("input", &w, &h))
        Zelkor::ZK.free(pixels);
    return 0;
}
