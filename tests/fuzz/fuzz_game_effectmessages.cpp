// Fuzz target: a peer's effect message checked before any spawner runs; what
// passes must be within the limits the spawners rely on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/Effects/BL_EffectMessages.h"

namespace {
bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Msg = BLEffectMessages;
    Msg::Message message;
    std::string why;
    if (!Msg::Read(data, size, 1, message, why))
        return 0;
    const bool sane =
        Finite(message.Position) && Finite(message.Rotation) && Finite(message.Scale) &&
        message.Kind >= 0 && message.Kind < Msg::GhostKinds && message.Radius >= 0.0f &&
        message.Radius <= Msg::MaxStopTimeRadius && message.Width <= Msg::MaxShieldSize &&
        message.Height <= Msg::MaxShieldSize && message.Duration <= Msg::MaxShieldDuration &&
        message.Spread <= Msg::MaxGhostSpread;
    if (!sane)
        std::abort();
    return 0;
}
