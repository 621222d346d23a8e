// ZKMaterialEffect (first form): what materials ask of an effect — the handle
// of a top-level parameter by name, and setting a parameter's value. The D3DX
// effect runtime behind them comes with the material effects; until then an
// effect has no parameters and setting one does nothing.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "System/Win32.h"

namespace Zelkor {

// A parameter handle of an effect (D3DX's handle type); null means none.
using ZKEffectHandle = const char*;

class ZKMaterialEffect : public ZKEngineResource {
public:
    virtual ZKEffectHandle ParameterHandle(const char* name);
    virtual HRESULT SetParameterValue(ZKEffectHandle handle, const void* data, UINT bytes);
};

} // namespace Zelkor
