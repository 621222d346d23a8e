// Fuzz target: the PCX reader.
#include "FuzzSupport.h"

// The result is tested because a refused input gives null; a returned buffer goes back through
// ZK.free.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    int w, h;
    Zelkor::color palette[256];
    if (unsigned char* pixels = Zelkor::ZK.Image.LoadPCXPixels("input", palette, &w, &h))
        Zelkor::ZK.free(pixels);
    return 0;
}
