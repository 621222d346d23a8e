// A material-effect resource that holds a D3DX effect compiled from memory: the
// post-process keeps its built-in program in the engine's effect list this way,
// so the list's deletion at shutdown releases it with the others.
#pragma once

#include "D3DX/Effect/D3DX9Effect.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {

class ZKCompiledEffect : public ZKMaterialEffect {
public:
    ZKCompiledEffect() { Type = ZK_RESOURCE_MATERIALEFFECT; }
    ~ZKCompiledEffect() override {
        if (Effect)
            Effect->Release();
    }
    ZKCompiledEffect(const ZKCompiledEffect&) = delete;
    ZKCompiledEffect& operator=(const ZKCompiledEffect&) = delete;

    // Compiles `text` (its length with the terminating zero) into a new effect
    // listed under `name`; null when it does not compile, with the compiler's
    // text in *errors (the caller releases it).
    static ZKCompiledEffect* FromMemory(const char* name, const char* text, UINT length,
                                        ID3DXBuffer** errors, HRESULT* result);
    // Loads an effect file through the engine's path mapping; null on failure,
    // which is reported in a message box as material effects report it.
    static ZKCompiledEffect* FromFile(const char* file);

    ID3DXEffect* Effect = nullptr;
};

} // namespace Zelkor
