// Fuzz target: effect text through D3DXCreateEffect on the recording device
// (preprocessor with an include handler, the effect reader, the shader
// compiler), then every parameter described and written and every pass of
// every technique run. A refusal must come with a message.
#include <cstdlib>
#include <cstring>
#include <string>

#include "D3DX/Effect/D3DX9Effect.h"
#include "Direct3D/D3D9.h"
#include "FuzzDevice.h"
#include "Window/Window.h"

namespace {

// "common.fxh" exists; every other include is missing.
class Includes final : public ID3DXInclude {
public:
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data,
                 UINT* bytes) override {
        if (std::strcmp(name, "common.fxh") != 0)
            return E_FAIL;
        *data = kText;
        *bytes = sizeof kText - 1;
        return D3D_OK;
    }
    HRESULT Close(const void*) override { return D3D_OK; }
    static constexpr char kText[] = "float4 Common : COMMON = {1, 0, 0, 1};\n";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IDirect3DDevice9* device = FuzzSupport::FuzzDevice();
    if (!device)
        std::abort(); // nothing would be tested
    if (size == 0)
        return 0; // no text at all is a call error, not an effect
    Includes includes;
    const D3DXMACRO defines[] = {{"FUZZ", "1"}, {nullptr, nullptr}};
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXCreateEffect(device, data, static_cast<UINT>(size), defines,
                                            &includes, 0, nullptr, &effect, &errors);
    if (FAILED(result)) {
        if (effect || !errors ||
            std::strstr(static_cast<const char*>(errors->GetBufferPointer()), "error") == nullptr)
            __builtin_trap();
        errors->Release();
        return 0;
    }
    if (errors)
        errors->Release();
    D3DXEFFECT_DESC desc{};
    effect->GetDesc(&desc);
    float junk[64];
    for (int i = 0; i < 64; ++i)
        junk[i] = static_cast<float>(i) - 3.5f;
    for (UINT i = 0; i < desc.Parameters; ++i) {
        D3DXHANDLE p = effect->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC pd{};
        if (!p || effect->GetParameterDesc(p, &pd) != D3D_OK)
            __builtin_trap();
        effect->SetFloatArray(p, junk, 64);
        float back[64];
        effect->GetFloatArray(p, back, 64);
        effect->GetParameterElement(p, 0);
        effect->GetAnnotation(p, 0);
        const char* text = nullptr;
        effect->GetString(p, &text);
    }
    for (UINT t = 0; t < desc.Techniques; ++t) {
        if (effect->SetTechnique(effect->GetTechnique(t)) != D3D_OK)
            __builtin_trap();
        effect->ValidateTechnique(effect->GetTechnique(t));
        UINT passes = 0;
        if (effect->Begin(&passes, 0) != D3D_OK)
            __builtin_trap();
        for (UINT p = 0; p < passes; ++p) {
            effect->BeginPass(p);
            effect->CommitChanges();
            effect->EndPass();
        }
        effect->End();
    }
    effect->Release();
    return 0;
}
