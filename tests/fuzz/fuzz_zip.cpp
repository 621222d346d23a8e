// Fuzz target: the zip loader (entry listing, sizes, member reads).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::ReadArchive(FuzzSupport::WriteInput(data, size, ".zip"));
    return 0;
}
