// The script interface of the stencil shadow engine (reached as "ZK.Shadows")
// and of shadow volumes.
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Terrain/Shadows/ZK_Shadow.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Method_;

// Gives scripts the methods of the shadow engine and of shadow volumes. The caller offers one
// script type name at a time; a name that matches neither branch registers nothing, so the
// function can be run over a whole table of types. Each call pairs a C++ member function with the
// declaration scripts see, and the two must agree in parameters and result.
void RegisterShadowVolumeMethods(asIScriptEngine* e, const std::string& type) {
    const char* t = type.c_str();
    if (type == "ZKShadowEngine") {
        using S = ZKShadowEngine;
        Method_<S, &S::Close>(e, t, "void Close ()");
        Method_<S, &S::DrawShadow>(e, t, "void DrawShadow ()");
        Method_<S, &S::GetLightMode>(e, t, "int GetLightMode ()");
        Method_<S, &S::Initialize>(e, t, "void Initialize ()");
        Method_<S, &S::SetLightMode>(e, t, "void SetLightMode (int LightMode)");
        Method_<S, &S::SetShadowColor>(e, t,
                                       "void SetShadowColor (uint8 r, uint8 g, uint8 b, uint8 a)");
        Method_<S, &S::ValidateStencilBuffer>(e, t, "bool ValidateStencilBuffer ()");
    } else if (type == "ZKShadowVolume") {
        using V = ZKShadowVolume;
        Method_<V, &V::BuildVolume>(e, t, "void BuildVolume (ZKPoint3 LightPosition)");
        // The &inout parameter passes the script's own entity, not a copy. AngelScript accepts
        // &inout for types that support handles, which ZKEntity and ZKCharacterEntity do through
        // their reference counting.
        Method_<V, &V::InitializeEntityVolume>(
            e, t,
            "void InitializeEntityVolume (ZKEntity &inout, int flags, float ProjectDistance)");
        Method_<V, &V::InitializeCharacterVolume>(e, t,
                                                  "void InitializeCharacterVolume "
                                                  "(ZKCharacterEntity &inout, int flags, float "
                                                  "ProjectDistance)");
        Method_<V, &V::Render>(e, t, "void Render ()");
    }
}

} // namespace Zelkor::ZKScriptInterface
