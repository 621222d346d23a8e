// Fuzz target: a bitmap font's glyph table ("font.dat") through the font
// loader, which reads every member of the offered library as the input.
#include "FuzzSupport.h"

#include "Core/Fonts/ZK_Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    Zelkor::ZKFontFile record;
    const char* reason = "";
    record.Read(data, size, &reason);
    if (Zelkor::ZKFont* font = Zelkor::ZK.LoadFont("input.mem"))
        Zelkor::ZK.DeleteResource(font);
    return 0;
}
