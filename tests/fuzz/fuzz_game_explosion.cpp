// Fuzz target: the body of a peer's explosion message (type and point) read,
// checked and set off as the receiving side does.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Foundation/Support/BL_Timer.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_Explosion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static BLTimer timer;
    static BLAnimator animator;
    BLNetExplosion message;
    if (BLReadNetExplosion(data, size, message) &&
        (message.Type < 1 || message.Type > 3 || !std::isfinite(message.Point.x) ||
         !std::isfinite(message.Point.y) || !std::isfinite(message.Point.z)))
        __builtin_trap(); // the check let a bad body through
    BLHandleNetExplosion(data, size);
    BLHandleNetExplosion(data, size); // the same again is suppressed
    animator.Clear();
    BLExplosion::ClearHistory();
    return 0;
}
