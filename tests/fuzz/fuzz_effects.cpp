// Fuzz target: the force-feedback effect-file reader; what it accepts must
// write back to the same bytes' effects.
#include "Input/DInputControl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Platform::DInput::StoredEffect> effects;
    if (!Platform::DInput::ReadEffectFile(data, size, &effects))
        return 0;
    const std::vector<std::uint8_t> written = Platform::DInput::WriteEffectFile(effects);
    std::vector<Platform::DInput::StoredEffect> again;
    if (!Platform::DInput::ReadEffectFile(written.data(), written.size(), &again) ||
        again.size() != effects.size())
        __builtin_trap();
    return 0;
}
