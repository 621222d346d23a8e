// The script host (first form): owns the AngelScript engine for the life of the
// engine object.
#pragma once

#include <string>

namespace AngelScript {
class asIScriptEngine;
}

namespace Zelkor {

class ZKScript {
public:
    // The interface version the engine was written against; the installed
    // library checks its own version, so ANGELSCRIPT_VERSION is what is passed.
    static constexpr int InterfaceVersion = 20500;

    ZKScript();
    ~ZKScript();
    ZKScript(const ZKScript&) = delete;
    ZKScript& operator=(const ZKScript&) = delete;

    AngelScript::asIScriptEngine* Engine = nullptr;
    std::string DefaultExtension;
};

} // namespace Zelkor
