// Shadow engines and shadow maps (first form): the engine object owns the
// engines; Shutdown releases the shadow-map engine's screen quad. The shadow-map
// engine keeps the settings the game hands it.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "Direct3D/D3D9.h"

#include <string>

namespace Zelkor {

class ZKShadowEngine {};

class ZKProjectedShadowEngine {};

class ZKShadowMapEngine {
public:
    using Callback = void (*)();

    // Least form: the values are kept for the shadow-map work that uses them.
    void Initialize(const char* effectFile, int width, int height, int flags) {
        EffectFile = effectFile ? effectFile : "";
        Width = width;
        Height = height;
        Flags = flags;
    }
    void SetStage(int stage) { Stage = stage; }
    void SetCasterCallback(Callback callback) { CasterCallback = callback; }
    void SetReceiverCallback(Callback callback) { ReceiverCallback = callback; }

    IDirect3DVertexBuffer9* VertexBuffer = nullptr; // the four-vertex screen quad
    std::string EffectFile;
    int Width = 0;
    int Height = 0;
    int Flags = 0;
    int Stage = 0;
    Callback CasterCallback = nullptr;
    Callback ReceiverCallback = nullptr;
};

class ZKShadowMap : public ZKEngineResource {};

} // namespace Zelkor
