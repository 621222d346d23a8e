// A placed particle system of the scene: its descriptor (template) index, id,
// flags and its live emitter.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEmitter;
}

struct BLPlacedParticleSystem {
    int m_iTemplate = -1;
    int m_iId = -1;
    bool m_bModified = false;
    bool m_bVisible = true;
    unsigned m_uEmitterFlags = 0;
    // The emitter: whether there is one, and where it stands.
    bool m_bHasEmitter = false;
    D3DXVECTOR3 m_vOrigin{0.0f, 0.0f, 0.0f};
    D3DXMATRIX m_mRotation;
    Zelkor::ZKEmitter* m_pEmitter = nullptr; // the engine's live emitter, when started
};
