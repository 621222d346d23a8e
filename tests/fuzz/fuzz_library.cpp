// Fuzz target: the library archive reader (member list, lookups, member reads).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::ReadArchive(FuzzSupport::WriteInput(data, size, ".lib"));
    return 0;
}
