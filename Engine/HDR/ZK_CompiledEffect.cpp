// Compiling the effects that the shadow-map engine and the post-process hold.
#include "HDR/ZK_CompiledEffect.h"

#include "Core/Engine/ZK_Engine.h"

#include <string>

namespace Zelkor {

namespace {

// Wraps a finished effect and puts it in the engine's effect list. The resource takes over the
// caller's reference without an AddRef, and its destructor releases it. A null name becomes an
// empty one.
ZKCompiledEffect* List(const char* name, ID3DXEffect* effect) {
    auto* resource = new ZKCompiledEffect;
    resource->Name = name ? name : "";
    resource->Effect = effect;
    ZK.MaterialEffects.Add(resource);
    return resource;
}

} // namespace

ZKCompiledEffect* ZKCompiledEffect::FromMemory(const char* name, const char* text, UINT length,
                                               ID3DXBuffer** errors, HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    // An early return here leaves *errors untouched, so the caller must set it to null beforehand;
    // *result already holds a failure code.
    if (!ZK.Device || !text)
        return nullptr;
    ID3DXEffect* effect = nullptr;
    *result =
        D3DXCreateEffect(ZK.Device, text, length, nullptr, nullptr, 0, nullptr, &effect, errors);
    if (FAILED(*result) || !effect)
        return nullptr;
    return List(name, effect);
}

ZKCompiledEffect* ZKCompiledEffect::FromFile(const char* file) {
    if (!ZK.Device || !file)
        return nullptr;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    if (FAILED(D3DXCreateEffectFromFileA(ZK.Device, file, nullptr, nullptr, 0, nullptr, &effect,
                                         &errors)) ||
        !effect) {
        // The message is copied into a string so that the buffer can be released before the box is
        // shown.
        const std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors)
            errors->Release();
        ZK.MessageBoxA(ZK.WindowHandle, text.c_str(), file, MB_OK | MB_SYSTEMMODAL);
        return nullptr;
    }
    // D3DX can hand back a buffer of warnings even when the compile succeeds, so it is released on
    // this path too.
    if (errors)
        errors->Release();
    return List(file, effect);
}

} // namespace Zelkor
