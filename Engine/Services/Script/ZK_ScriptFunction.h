// A handle on one function of the script host's default module that keeps its
// own execution context, so that the same script function can run many times
// without a context being made for each run. Part of the engine's exported
// interface; the engine itself does not use it.
#pragma once

#include <string>

namespace AngelScript {
class asIScriptContext;
class asIScriptFunction;
} // namespace AngelScript

namespace Zelkor {

class ZKScriptFunction {
public:
    ZKScriptFunction() = default;
    ~ZKScriptFunction();
    ZKScriptFunction(const ZKScriptFunction&) = delete;
    ZKScriptFunction& operator=(const ZKScriptFunction&) = delete;

    // Looks the function up in the module built last and prepares a context
    // for it; a second call lets go of the first context.
    void Initialize(const std::string& name);
    // Runs the function from its start and reports how the run ended.
    void Execute();

    std::string Name;
    int FunctionID = -1; // negative when the lookup failed
    AngelScript::asIScriptContext* Context = nullptr;

private:
    void Free();
    // Held so that the id keeps naming this function after the host builds
    // another module (the id could otherwise be handed to a new function).
    AngelScript::asIScriptFunction* Function = nullptr;
};

} // namespace Zelkor
