// Fuzz target: the BMP readers.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    int w, h;
    Zelkor::color palette[256];
    // The return value is dropped; only the header parsing is exercised. Both loaders below hand
    // over a buffer the caller must free with ZK.free, or null.
    Zelkor::ZK.Image.GetBMPBitDepth("input");
    if (unsigned char* pixels = Zelkor::ZK.Image.LoadBMP32bit("input", &w, &h))
        Zelkor::ZK.free(pixels);
    if (unsigned char* pixels = Zelkor::ZK.Image.LoadBMPPixels("input", palette, &w, &h))
        Zelkor::ZK.free(pixels);
    return 0;
}
