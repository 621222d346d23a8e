// Script host construction: the AngelScript engine is created with the
// installed library's own version constant.
#include "Services/Script/ZK_Script.h"

#include <angelscript.h>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

ZKScript::ZKScript() {
    Engine = AngelScript::asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!Engine)
        ZK.FatalError("Failed to create script engine", "Engine failure");
    DefaultExtension = ".TXT";
}

ZKScript::~ZKScript() {
    if (Engine)
        Engine->ShutDownAndRelease();
    Engine = nullptr;
}

} // namespace Zelkor
