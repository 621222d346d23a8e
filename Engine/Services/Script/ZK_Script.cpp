// The script host: the engine's AngelScript engine, script files loaded into
// the default module through the engine's file layer, functions run by name,
// lines of code run as strings, the run reports, and the registration of the
// common math functions and value types. The library itself is reached
// through ZK_ScriptAdapter.
#include "Services/Script/ZK_Script.h"

#include <atomic>
#include <cmath>
#include <sstream>

#include <time.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Services/Script/ZK_ScriptAdapter.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Services/Script/ZK_ScriptWatch.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace AngelScript;

// The message stream of one compilation or string execution: each compiler
// message becomes one line of the engine log.
class COutStream final : public ZKScriptOutputStream {
public:
    void Write(const char* text) override { ZK.Log.AddString(text); }
};

namespace {

// The engine's vector and matrix records as scripts see them: the D3DX types
// the engine computes with, laid out as the script types are declared.
using ScriptPoint3 = D3DXVECTOR3;
using ScriptPoint2 = D3DXVECTOR2;
using ScriptMatrix = D3DXMATRIX;
static_assert(sizeof(ScriptPoint3) == 12 && sizeof(ScriptPoint2) == 8 &&
              sizeof(ScriptMatrix) == 64 && sizeof(D3DCOLOR) == 4);

// Scripts compute in single precision; the C runtime in double.
float ScriptSin(float value) {
    return static_cast<float>(std::sin(static_cast<double>(value)));
}
float ScriptCos(float value) {
    return static_cast<float>(std::cos(static_cast<double>(value)));
}
float ScriptSqrt(float value) {
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}
float ScriptAsin(float value) {
    return static_cast<float>(std::asin(static_cast<double>(value)));
}
float ScriptAcos(float value) {
    return static_cast<float>(std::acos(static_cast<double>(value)));
}
float ScriptTan(float value) {
    return static_cast<float>(std::tan(static_cast<double>(value)));
}
float ScriptAtan(float value) {
    return static_cast<float>(std::atan(static_cast<double>(value)));
}

void AddReportLine(const char* label, const char* text) {
    char buffer[ZKScript::ReportTextSize];
    ZK.String.Copy(buffer, sizeof buffer, text ? text : "");
    std::ostringstream line;
    line << label << buffer;
    ZK.Log.AddString(line.str().c_str());
}

void AddLineNumber(int line) {
    std::ostringstream text;
    text << "line : " << line;
    ZK.Log.AddString(text.str().c_str());
}

} // namespace

namespace ScriptWatch {

namespace {

// Processor seconds the calling thread has used: a run is held to the work
// it does, not to the time a busy machine or a waiting call takes from it.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The clock of a context's current run, kept as the context's user data.
// Runs start and go on on one thread, so its processor clock is the run's.
constexpr asPWORD RunClockKey = 0x5A4B5243; // "ZKRC"
struct RunClock {
    double Start = ThreadSeconds();
    unsigned Lines = 0;
    // Set when the time limit aborted the run, so that the abort is told as
    // the script exception it stands for.
    bool TimedOut = false;
};

float Limit = DefaultTimeLimit;

// Set from a signal handler: lock-free, so a plain store.
std::atomic<bool> StopRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free);

ScriptFatalErrors::Handler OuterHandler = nullptr;

// The fatal box as the engine shows it to its own callers, but its Abort ends
// the running script in an exception, not the program; Retry and Ignore go on
// as they do there, and a handler installed before answers instead.
void FatalToException(const char* text, const char* caption) {
    asIScriptContext* context = asGetActiveContext();
    if (OuterHandler || !context) {
        // Raised outside a script's call (between runs), or reported to a
        // handler: as if no script ran.
        const ScriptFatalErrors::Handler own = ZK.ErrorHandler;
        ZK.ErrorHandler = OuterHandler;
        if (OuterHandler)
            OuterHandler(text, caption);
        else
            ZK.FatalError(text, caption);
        ZK.ErrorHandler = own;
        return;
    }
    const int answer =
        ZK.MessageBoxA(ZK.WindowHandle, text, caption,
                       MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    if (answer != IDABORT)
        return;
    std::string description = text ? text : "";
    if (caption && *caption && std::string(caption) != " ")
        description += std::string(" (") + caption + ")";
    context->SetException(description.c_str());
}

void FreeRunClock(asIScriptContext* context) {
    delete static_cast<RunClock*>(context->GetUserData(RunClockKey));
}

// Called by the library at every statement (loops included, so that an empty
// endless loop is seen); the stop request and the clock are read every 256
// statements.
void WatchRun(asIScriptContext* context, void*) {
    auto* clock = static_cast<RunClock*>(context->GetUserData(RunClockKey));
    if (!clock || (++clock->Lines & 255u) != 0)
        return;
    if (StopRequest.load(std::memory_order_relaxed)) {
        context->Abort();
        return;
    }
    if (Limit <= 0.0f)
        return;
    // An exception set from the line callback does not end the run; an
    // abort does, and the report tells it as the time limit's exception.
    if (ThreadSeconds() - clock->Start > Limit) {
        clock->TimedOut = true;
        context->Abort();
    }
}

} // namespace

float& TimeLimit() {
    return Limit;
}

void Prepare(asIScriptEngine* engine) {
    if (!engine)
        return;
    engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, MaxCallDepth);
    engine->SetContextUserDataCleanupCallback(FreeRunClock, RunClockKey);
}

asIScriptContext* CreateContext(asIScriptEngine* engine) {
    asIScriptContext* context = engine ? engine->CreateContext() : nullptr;
    if (!context)
        return nullptr;
    context->SetUserData(new RunClock, RunClockKey);
    context->SetLineCallback(asFUNCTION(WatchRun), nullptr, asCALL_CDECL);
    return context;
}

bool TimedOut(asIScriptContext* context) {
    auto* clock = context ? static_cast<RunClock*>(context->GetUserData(RunClockKey)) : nullptr;
    return clock && clock->TimedOut;
}

void StartClock(asIScriptContext* context) {
    if (auto* clock = context ? static_cast<RunClock*>(context->GetUserData(RunClockKey)) : nullptr)
        *clock = RunClock();
}

void RequestStop() {
    StopRequest.store(true, std::memory_order_relaxed);
}

bool StopRequested() {
    return StopRequest.load(std::memory_order_relaxed);
}

void ClearStopRequest() {
    StopRequest.store(false, std::memory_order_relaxed);
}

ScriptFatalErrors::ScriptFatalErrors() : SavedHandler(ZK.ErrorHandler), SavedOuter(OuterHandler) {
    if (ZK.ErrorHandler != FatalToException)
        OuterHandler = ZK.ErrorHandler;
    ZK.ErrorHandler = FatalToException;
}

ScriptFatalErrors::~ScriptFatalErrors() {
    ZK.ErrorHandler = SavedHandler;
    OuterHandler = SavedOuter;
}

} // namespace ScriptWatch

ZKScript::ZKScript() : ZKScript(ZK_SCRIPT_LIBRARY_VERSION) {}

ZKScript::ZKScript(int libraryVersion) {
    Engine = ZKScriptAdapter::CreateEngine(libraryVersion);
    if (!Engine)
        ZK.FatalError("Failed to create script engine", "Engine failure");
    DefaultExtension = ".TXT";
    ScriptWatch::Prepare(Engine);
    // Only the engine object's own host is reached through the variables;
    // a new engine object starts with the default limit.
    if (this == &ZK.Script) {
        ScriptWatch::TimeLimit() = ScriptWatch::DefaultTimeLimit;
        ScriptWatch::ClearStopRequest();
        ZK.Vars.Register("script_time_limit", ZK_VAR_FLOAT, &ScriptWatch::TimeLimit(),
                         "seconds a script may run before it is stopped (0: no limit)");
    }
}

ZKScript::~ZKScript() {
    if (this == &ZK.Script)
        ZK.Vars.UnRegister("script_time_limit");
    // Contexts still held elsewhere keep the library's engine object alive
    // until they are released; this only gives up the host's reference.
    if (Engine)
        Engine->ShutDownAndRelease();
    Engine = nullptr;
}

int ZKScript::Load(const char* fileName) {
    if (!Engine)
        return -1;
    // The open's result is not needed: a missing file reads as size 0.
    ZKFile file;
    file.fopen(fileName);
    if (file.Size == 0) {
        file.fclose();
        ZK.Log.AddString("Failed to open the script file");
        return -1;
    }
    const int size = file.Size;
    char* buffer = static_cast<char*>(ZK.malloc(size));
    if (!buffer || file.fread(buffer, size, 1) == 0) {
        file.fclose();
        ZK.Log.AddString("Failed to load script file.");
        ZK.free(buffer);
        return -1;
    }
    file.fclose();
    // The text need not end with a zero byte: the length is given.
    const int result =
        ZKScriptAdapter::AddScriptSection(Engine, fileName, buffer, static_cast<unsigned>(size), 0);
    ZK.free(buffer);
    if (result < 0) {
        ZK.Log.AddString("An error occured while adding the script section.");
        return result;
    }
    return 0;
}

int ZKScript::Compile() {
    if (!Engine)
        return -1;
    int result;
    {
        COutStream stream;
        ZKScriptMessageScope messages(Engine, stream);
        result = ZKScriptAdapter::Build(Engine);
    }
    if (result < 0) {
        ZK.Log.AddString("Failed to compile script");
        return -1;
    }
    return 0;
}

int ZKScript::Execute(const std::string& function) {
    if (!Engine)
        return -1;
    asIScriptContext* context = ScriptWatch::CreateContext(Engine);
    if (!context) {
        ZK.Log.AddString("Failed to create a context");
        return -1;
    }
    // Missing and overloaded names both fail the lookup, and so the preparation.
    const int id = ZKScriptAdapter::GetFunctionIdByName(Engine, function.c_str());
    if (ZKScriptAdapter::Prepare(context, Engine, id) < 0) {
        ZK.Log.AddString("Failed to prepare context (Execute)\n");
        context->Release();
        return -1;
    }
    ScriptWatch::StartClock(context);
    int result;
    {
        ScriptWatch::ScriptFatalErrors fatalErrors;
        result = context->Execute();
    }
    if (result < 0) {
        ZK.Log.AddString("Unexpected error during script execution\n");
        context->Release();
        return -1;
    }
    ReportExecutionState(context);
    // A caller that runs a menu or a handler must learn that it did not run
    // to its end.
    const int state = context->GetState();
    context->Release();
    return state == asEXECUTION_EXCEPTION || state == asEXECUTION_ABORTED ? -1 : 0;
}

void ZKScript::ReportExecutionState(asIScriptContext* context) {
    switch (context->GetState()) {
    case asEXECUTION_SUSPENDED: {
        ZK.Log.AddString("Execution was suspended.");
        asIScriptFunction* function = context->GetFunction(0);
        AddReportLine("func: ", function ? function->GetName() : "");
        AddLineNumber(context->GetLineNumber(0));
        break;
    }
    case asEXECUTION_ABORTED:
        if (ScriptWatch::TimedOut(context)) {
            ZK.Log.AddString("An exception occured during execution");
            asIScriptFunction* function = context->GetFunction(0);
            AddReportLine("func: ", function ? function->GetName() : "");
            AddLineNumber(context->GetLineNumber(0));
            AddReportLine("desc : ", ScriptWatch::TimeLimitText);
        } else {
            ZK.Log.AddString("Execution was aborted.");
        }
        break;
    case asEXECUTION_EXCEPTION: {
        ZK.Log.AddString("An exception occured during execution");
        asIScriptFunction* function = context->GetExceptionFunction();
        AddReportLine("func: ", function ? function->GetName() : "");
        AddLineNumber(context->GetExceptionLineNumber());
        AddReportLine("desc : ", context->GetExceptionString());
        break;
    }
    default: // finished (a returned value is ignored), or nothing to tell
        break;
    }
}

int ZKScript::Run(const char* fileName) {
    int result = Load(fileName);
    if (result < 0)
        return result;
    result = Compile();
    if (result < 0)
        return result;
    result = Execute("main");
    return result < 0 ? result : 0;
}

void ZKScript::DoCommand(const std::string& code) {
    if (!Engine)
        return;
    asIScriptContext* context = ScriptWatch::CreateContext(Engine);
    if (!context) {
        ZK.Log.AddString("Failed to create a context");
        return;
    }
    ScriptWatch::StartClock(context);
    int result;
    {
        // Compile errors arrive through the stream; how the run ended is
        // reported as for a file's functions.
        COutStream stream;
        ZKScriptMessageScope messages(Engine, stream);
        ScriptWatch::ScriptFatalErrors fatalErrors;
        result = ZKScriptAdapter::ExecuteString(Engine, code.c_str(), context);
    }
    if (result >= 0)
        ReportExecutionState(context);
    context->Release();
}

bool ZKScript::FunctionExists(const char* function) {
    if (!Engine)
        return false;
    const int id = ZKScriptAdapter::GetFunctionIdByName(Engine, function);
    if (id == -1)
        return false;
    if (!ZKScriptAdapter::GetFunctionDeclaration(Engine, id))
        return false;
    return id >= 0;
}

void ZKScript::InitializeCommonClasses() {
    // The library refuses a second registration of anything and then fails
    // every build, so the registration runs once per script engine.
    if (!Engine || CommonClassesRegistered)
        return;
    CommonClassesRegistered = true;
    using namespace ZKScriptAdapter;
    asIScriptEngine* engine = Engine;

    RegisterGlobalFunction(engine, "float sin(float)", asFUNCTION(ScriptSin), asCALL_CDECL);
    RegisterGlobalFunction(engine, "float cos(float)", asFUNCTION(ScriptCos), asCALL_CDECL);
    RegisterGlobalFunction(engine, "float sqrt(float)", asFUNCTION(ScriptSqrt), asCALL_CDECL);
    RegisterGlobalFunction(engine, "float asin(float)", asFUNCTION(ScriptAsin), asCALL_CDECL);
    RegisterGlobalFunction(engine, "float acos(float)", asFUNCTION(ScriptAcos), asCALL_CDECL);
    RegisterGlobalFunction(engine, "float tan(float)", asFUNCTION(ScriptTan), asCALL_CDECL);
    RegisterGlobalFunction(engine, "float atan(float)", asFUNCTION(ScriptAtan), asCALL_CDECL);

    // All-float records travel in vector registers when passed by value.
    const asDWORD floats = asGetTypeTraits<ScriptPoint3>() | asOBJ_APP_CLASS_ALLFLOATS;
    RegisterObjectType(engine, "ZKPoint3", sizeof(ScriptPoint3), ZK_asOBJ_PLAIN, floats);
    RegisterObjectProperty(engine, "ZKPoint3", "float x", 0);
    RegisterObjectProperty(engine, "ZKPoint3", "float y", 4);
    RegisterObjectProperty(engine, "ZKPoint3", "float z", 8);
    RegisterObjectBehaviour(
        engine, "ZKPoint3", ZKScriptBehaviour::Assignment, "ZKPoint3 &f(const ZKPoint3 &in)",
        asMETHODPR(ScriptPoint3, operator=, (const ScriptPoint3&), ScriptPoint3&), asCALL_THISCALL);
    RegisterObjectBehaviour(
        engine, "ZKPoint3", ZKScriptBehaviour::AddAssign, "ZKPoint3 &f(ZKPoint3 &in)",
        asMETHODPR(ScriptPoint3, operator+=, (const ScriptPoint3&), ScriptPoint3&),
        asCALL_THISCALL);
    RegisterObjectBehaviour(
        engine, "ZKPoint3", ZKScriptBehaviour::SubAssign, "ZKPoint3 &f(ZKPoint3 &in)",
        asMETHODPR(ScriptPoint3, operator-=, (const ScriptPoint3&), ScriptPoint3&),
        asCALL_THISCALL);
    RegisterObjectBehaviour(engine, "ZKPoint3", ZKScriptBehaviour::MulAssign, "ZKPoint3 &f(float)",
                            asMETHODPR(ScriptPoint3, operator*=, (float), ScriptPoint3&),
                            asCALL_THISCALL);
    // D3DX divides as the engine always has: one reciprocal, three products,
    // no test for zero.
    RegisterObjectBehaviour(engine, "ZKPoint3", ZKScriptBehaviour::DivAssign, "ZKPoint3 &f(float)",
                            asMETHODPR(ScriptPoint3, operator/=, (float), ScriptPoint3&),
                            asCALL_THISCALL);

    RegisterObjectType(engine, "ZKPoint2", sizeof(ScriptPoint2), ZK_asOBJ_PLAIN,
                       asGetTypeTraits<ScriptPoint2>() | asOBJ_APP_CLASS_ALLFLOATS);
    RegisterObjectProperty(engine, "ZKPoint2", "float x", 0);
    RegisterObjectProperty(engine, "ZKPoint2", "float y", 4);

    RegisterObjectType(engine, "ZK_VERTEX", sizeof(ZK_VERTEX), ZK_asOBJ_PLAIN,
                       asGetTypeTraits<ZK_VERTEX>());
    RegisterObjectType(engine, "D3DCOLOR", sizeof(D3DCOLOR), ZK_asOBJ_PLAIN,
                       asGetTypeTraits<D3DCOLOR>());
    // On x86-64 the library cannot hand this 64-byte record to native code by
    // value: a binding that takes a matrix by value is refused at the next
    // build (never silently wrong), so such bindings take it by reference.
    RegisterObjectType(engine, "ZKMatrix", sizeof(ScriptMatrix), ZK_asOBJ_PLAIN,
                       asGetTypeTraits<ScriptMatrix>());

    ZKScriptInterface::Register(engine);
}

} // namespace Zelkor
