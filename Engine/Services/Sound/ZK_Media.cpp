// First form of the sound engine's shutdown.
#include "Services/Sound/ZK_Media.h"

namespace Zelkor {

void ZKSoundEngine::Close() {
    if (Closed)
        return;
    Closed = true;
}

} // namespace Zelkor
