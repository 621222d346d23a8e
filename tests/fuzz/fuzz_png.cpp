// Fuzz target: the PNG reader.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    int w, h;
    // Null means there is nothing to free; otherwise the pixels go back through ZK.free.
    if (unsigned char* pixels = Zelkor::ZK.Image.LoadPNG("input", &w, &h))
        Zelkor::ZK.free(pixels);
    return 0;
}
