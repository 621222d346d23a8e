// Script function handles: one function of the host's default module with a
// context of its own, prepared afresh for every run.
#include "Services/Script/ZK_ScriptFunction.h"

#include "Core/Engine/ZK_Engine.h"
#include "Services/Script/ZK_ScriptAdapter.h"
#include "Services/Script/ZK_ScriptWatch.h"

namespace Zelkor {

ZKScriptFunction::~ZKScriptFunction() {
    Free();
}

void ZKScriptFunction::Free() {
    if (Context)
        Context->Release();
    Context = nullptr;
    if (Function)
        Function->Release();
    Function = nullptr;
}

void ZKScriptFunction::Initialize(const std::string& name) {
    Name = name;
    // A second initialisation replaces the first: its context is let go.
    Free();
    FunctionID = -1;
    asIScriptEngine* engine = ZK.Script.Engine;
    Context = engine ? ScriptWatch::CreateContext(engine) : nullptr;
    if (!Context) {
        ZK.Log.AddString("Failed to create a context");
        return;
    }
    FunctionID = ZKScriptAdapter::GetFunctionIdByName(engine, Name.c_str());
    if (FunctionID < 0) {
        // The context stays: every run then fails to prepare it.
        ZK.Log.AddString("Script Function not found:\n");
        ZK.Log.AddString(Name.c_str());
        return;
    }
    Function = engine->GetFunctionById(FunctionID);
    if (Function)
        Function->AddRef();
    if (ZKScriptAdapter::Prepare(Context, engine, FunctionID) < 0)
        ZK.Log.AddString("Failed to prepare context\n");
}

void ZKScriptFunction::Execute() {
    // A handle made on an engine that has since been shut down (the engine
    // object was rebuilt) has nothing left to run.
    if (!Context || Context->GetEngine() != ZK.Script.Engine)
        return;
    // Prepared again so that every run starts at the top with fresh locals,
    // also after a run that ended in an exception.
    if (ZKScriptAdapter::Prepare(Context, Context->GetEngine(), FunctionID) < 0) {
        ZK.Log.AddString("Failed to prepare context\n");
        return;
    }
    ScriptWatch::StartClock(Context);
    int result;
    {
        ScriptWatch::ScriptFatalErrors fatalErrors;
        result = Context->Execute();
    }
    if (result < 0) {
        ZK.Log.AddString("Unexpected error during script execution\n");
        return;
    }
    ZKScript::ReportExecutionState(Context);
}

} // namespace Zelkor
