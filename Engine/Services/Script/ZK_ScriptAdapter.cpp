// The script library adapter: creation, the message route, the flag and
// behaviour table, logged registrations, the default module and the string
// executor of the library's add-ons.
#include "Services/Script/ZK_ScriptAdapter.h"

#include <scripthelper.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

using namespace AngelScript;

namespace {

// The default module has no name in the older interface.
constexpr const char* DefaultModuleName = "";

// The sections added since the last build. The library refuses to rebuild a
// module while anything still holds one of its functions (a running script
// that runs another file, a function handle), so each build makes a fresh
// default module from these and the old one lives on until let go.
struct PendingSection {
    // Shown at the start of each compiler message about this section, so it should tell the reader
    // which script text failed.
    std::string Name;
    std::string Code;
    // The library adds this to the rows it reports, so text cut from a larger file can still show
    // that file's line numbers.
    int LineOffset;
};
using PendingSections = std::vector<PendingSection>;
// The two slots need different keys because their contents are owned differently: the first holds
// a heap list the engine must free, the second only borrows the stream of the active message
// scope.
constexpr asPWORD PendingSectionsKey = 0x5A4B5343; // engine user-data slots
constexpr asPWORD CurrentStreamKey = 0x5A4B534D;

// The library calls this while destroying the engine, which frees sections that were added but
// never built. An empty slot gives null, which delete accepts.
void FreePendingSections(asIScriptEngine* engine) {
    delete static_cast<PendingSections*>(engine->GetUserData(PendingSectionsKey));
}

// The list is made on first use and stays in its slot until the engine goes, so the returned
// reference remains valid across calls. Build empties the list but leaves it in place.
PendingSections& Pending(asIScriptEngine* engine) {
    auto* sections = static_cast<PendingSections*>(engine->GetUserData(PendingSectionsKey));
    if (!sections) {
        sections = new PendingSections;
        engine->SetUserData(sections, PendingSectionsKey);
        engine->SetEngineUserDataCleanupCallback(FreePendingSections, PendingSectionsKey);
    }
    return *sections;
}

// The library hands back the pointer given to SetMessageCallback. The cast below holds only
// because ZKScriptMessageScope registers a ZKScriptOutputStream pointer there and no derived type.
void RouteMessage(const asSMessageInfo* message, void* parameter) {
    const char* kind = message->type == asMSGTYPE_ERROR     ? "Error"
                       : message->type == asMSGTYPE_WARNING ? "Warning"
                                                            : "Info";
    // Section "menu", row 12, column 5 and an error give "menu (12, 5) : Error : " followed by the
    // library's text. A null section or message becomes empty text, since std::string cannot be
    // built from null.
    const std::string text = std::string(message->section ? message->section : "") + " (" +
                             std::to_string(message->row) + ", " + std::to_string(message->col) +
                             ") : " + kind + " : " + (message->message ? message->message : "");
    static_cast<ZKScriptOutputStream*>(parameter)->Write(text.c_str());
}

// A refusal is logged whole: the name tells which registration broke the
// configuration, and the library's code why.
int Logged(int result, const char* what, const char* type, const std::string& declaration) {
    // Only negative codes are failures; zero and positive results, such as ids, pass through
    // unlogged. The result is returned unchanged, so a registration call can be wrapped directly.
    if (result < 0) {
        std::string line = std::string("Failed to register script ") + what + ": ";
        if (type && *type)
            line += std::string(type) + " ";
        line += "'" + declaration + "' (" + std::to_string(result) + ")";
        ZK.Log.AddString(line.c_str());
    }
    return result;
}

// Puts name in place of the function name of a declaration ("T &f(float)").
std::string Renamed(const char* declaration, const char* name) {
    std::string text = declaration;
    // For "T &f(float)" and opAddAssign, the parenthesis is at 4 and the name spans 3 to 4, giving
    // "T &opAddAssign(float)". Without a parenthesis the text comes back unchanged.
    std::size_t open = text.find('(');
    if (open == std::string::npos)
        return text;
    // Spaces between the name and the parenthesis are stepped over first; otherwise the backward
    // scan for the name would stop at once and insert the new name beside the old one.
    std::size_t end = open;
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::size_t begin = end;
    while (begin > 0 &&
           (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '_'))
        --begin;
    return text.substr(0, begin) + name + text.substr(end);
}

// A row with -1 must carry a method name, and a row with a library behaviour must have null there,
// because RegisterObjectBehaviour chooses its path by the name alone. Construct stays first, as
// BehaviourForm falls back to that row.
const ZKScriptBehaviourForm BehaviourForms[] = {
    {ZKScriptBehaviour::Construct, asBEHAVE_CONSTRUCT, nullptr},
    {ZKScriptBehaviour::Destruct, asBEHAVE_DESTRUCT, nullptr},
    {ZKScriptBehaviour::Assignment, -1, "opAssign"},
    {ZKScriptBehaviour::AddAssign, -1, "opAddAssign"},
    {ZKScriptBehaviour::SubAssign, -1, "opSubAssign"},
    {ZKScriptBehaviour::MulAssign, -1, "opMulAssign"},
    {ZKScriptBehaviour::DivAssign, -1, "opDivAssign"},
    {ZKScriptBehaviour::AddRef, asBEHAVE_ADDREF, nullptr},
    {ZKScriptBehaviour::Release, asBEHAVE_RELEASE, nullptr},
    {ZKScriptBehaviour::Equal, -1, "opEquals"},
    {ZKScriptBehaviour::NotEqual, -1, "opEquals"},
    {ZKScriptBehaviour::LessThan, -1, "opCmp"},
    {ZKScriptBehaviour::GreaterThan, -1, "opCmp"},
    {ZKScriptBehaviour::LessOrEqual, -1, "opCmp"},
    {ZKScriptBehaviour::GreaterOrEqual, -1, "opCmp"},
};

} // namespace

// The stream is borrowed and must outlive the scope. Scopes on one engine must end in reverse
// order of creation, since each puts back the stream it found. A null engine makes both
// constructor and destructor do nothing.
ZKScriptMessageScope::ZKScriptMessageScope(asIScriptEngine* engine, ZKScriptOutputStream& stream)
    : Engine(engine) {
    if (!Engine)
        return;
    // A script may run another file while its own line is being executed: the
    // outer stream comes back when the inner scope ends.
    PreviousStream = Engine->SetUserData(&stream, CurrentStreamKey);
    // The engine has one message callback at a time, so this replaces the outer scope's; the
    // user-data slot is what remembers the outer stream.
    Engine->SetMessageCallback(asFUNCTION(RouteMessage), &stream, asCALL_CDECL);
}

ZKScriptMessageScope::~ZKScriptMessageScope() {
    if (!Engine)
        return;
    // The slot and the callback are restored together, so a later scope reads the stream that is
    // really receiving messages. For the outermost scope the slot returns to null.
    Engine->SetUserData(PreviousStream, CurrentStreamKey);
    if (PreviousStream)
        Engine->SetMessageCallback(asFUNCTION(RouteMessage), PreviousStream, asCALL_CDECL);
    else
        Engine->ClearMessageCallback();
}

namespace ZKScriptAdapter {

asIScriptEngine* CreateEngine(int version) {
    // A refused version yields null, hence the check before the property is set. Setting it at
    // creation means every later registration and build sees the same reference rules.
    asIScriptEngine* engine = asCreateScriptEngine(static_cast<asDWORD>(version));
    // The older library passed the address of any script value to "&inout"
    // (numbers, points, strings); the installed one does so only when asked.
    if (engine)
        engine->SetEngineProperty(AngelScript::asEP_ALLOW_UNSAFE_REFERENCES, 1);
    return engine;
}

asDWORD TypeFlags(int flags, int size, asDWORD applicationTraits) {
    // Size is tested before the flags: a size of 0 always gives a reference type, even with flags
    // that would otherwise describe a value.
    if (size == 0) {
        // Engine objects: scripts hold references and never make copies.
        if (flags == ZK_asOBJ_CLASS_CDA)
            return asOBJ_REF;
        // Without counting, a script's reference does not keep the object alive, so the engine
        // must keep it for as long as scripts can reach it.
        return asOBJ_REF | asOBJ_NOCOUNT;
    }
    // Whole values are matched, not single bits. A sum with no case of its own, such as 1 + 2 + 8
    // = 11, goes to the default and is treated as plain data.
    switch (flags) {
    case ZK_asOBJ_PRIMITIVE:
        return asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE;
    case ZK_asOBJ_FLOAT:
        return asOBJ_VALUE | asOBJ_POD | asOBJ_APP_FLOAT;
    case ZK_asOBJ_CLASS_CONSTRUCTOR:
        // POD is left out so that the library runs the type's registered construct and destruct
        // behaviours instead of treating it as raw bytes.
        return asOBJ_VALUE | asOBJ_APP_CLASS_C | applicationTraits;
    case ZK_asOBJ_CLASS_ASSIGNMENT:
        return asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS_A | applicationTraits;
    case ZK_asOBJ_CLASS_DESTRUCTOR:
        return asOBJ_VALUE | asOBJ_APP_CLASS_D | applicationTraits;
    case ZK_asOBJ_CLASS_CDA:
        // The copy constructor the library also wants comes with the class.
        return asOBJ_VALUE | asOBJ_APP_CLASS_CDAK | applicationTraits;
    case ZK_asOBJ_CLASS:
        return asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS | applicationTraits;
    default: // plain data, copied bytewise
        // Given traits replace asOBJ_APP_CLASS here, while the class cases above add them to their
        // own bits. With traits of 0 the type is passed as a simple class.
        return asOBJ_VALUE | asOBJ_POD |
               (applicationTraits ? applicationTraits : asDWORD(asOBJ_APP_CLASS));
    }
}

const ZKScriptBehaviourForm& BehaviourForm(ZKScriptBehaviour behaviour) {
    for (const ZKScriptBehaviourForm& form : BehaviourForms)
        if (form.Kind == behaviour)
            return form;
    return BehaviourForms[0];
}

int RegisterObjectType(asIScriptEngine* engine, const char* name, int size, int flags,
                       asDWORD applicationTraits) {
    // The size is used twice: the library reserves that many bytes for a value, and TypeFlags uses
    // 0 to pick a reference type.
    const int result =
        engine->RegisterObjectType(name, size, TypeFlags(flags, size, applicationTraits));
    return Logged(result, "type", nullptr, name);
}

int RegisterObjectProperty(asIScriptEngine* engine, const char* type, const char* declaration,
                           int offset) {
    return Logged(engine->RegisterObjectProperty(type, declaration, offset), "property", type,
                  declaration);
}

int RegisterObjectMethod(asIScriptEngine* engine, const char* type, const char* declaration,
                         const asSFuncPtr& function, asDWORD callConvention) {
    return Logged(engine->RegisterObjectMethod(type, declaration, function, callConvention),
                  "method", type, declaration);
}

int RegisterObjectBehaviour(asIScriptEngine* engine, const char* type, ZKScriptBehaviour behaviour,
                            const char* declaration, const asSFuncPtr& function,
                            asDWORD callConvention) {
    const ZKScriptBehaviourForm& form = BehaviourForm(behaviour);
    // Operators are registered as methods and the rest as behaviours. Either way the renamed
    // declaration is logged, so a refusal shows the text the library actually received.
    if (form.MethodName) {
        const std::string renamed = Renamed(declaration, form.MethodName);
        return Logged(engine->RegisterObjectMethod(type, renamed.c_str(), function, callConvention),
                      "behaviour", type, renamed);
    }
    // The library identifies a behaviour by its enum value, so the function name carries no
    // meaning and one fixed name serves for all.
    const std::string renamed = Renamed(declaration, "f");
    return Logged(engine->RegisterObjectBehaviour(type, static_cast<asEBehaviours>(form.Behaviour),
                                                  renamed.c_str(), function, callConvention),
                  "behaviour", type, renamed);
}

int RegisterComparison(asIScriptEngine* engine, const char* type, ZKScriptBehaviour behaviour,
                       const char* declaration, const asSFuncPtr& function) {
    // The signature is built from the type name alone; the caller's declaration appears only in
    // the log. For ZKPoint3, Equal gives "bool opEquals(const ZKPoint3 &in) const".
    std::string method;
    if (behaviour == ZKScriptBehaviour::Equal)
        method = std::string("bool opEquals(const ") + type + " &in) const";
    else if (behaviour == ZKScriptBehaviour::LessThan)
        method = std::string("int opCmp(const ") + type + " &in) const";
    else
        return 0;
    // OBJFIRST passes the left operand as the first argument, which lets a free function of two
    // references serve as a method. For opCmp it must return a negative, zero or positive number,
    // as the library compares that result with 0.
    const int result =
        engine->RegisterObjectMethod(type, method.c_str(), function, asCALL_CDECL_OBJFIRST);
    return Logged(result, "comparison", type, std::string(declaration) + " as " + method);
}

int RegisterStringFactory(asIScriptEngine* engine, const char* type,
                          AngelScript::asIStringFactory* factory) {
    // The library keeps the factory pointer and uses it for string constants during builds and
    // when releasing them, so the factory must outlive the engine's modules.
    return Logged(engine->RegisterStringFactory(type, factory), "string factory", nullptr, type);
}

int RegisterGlobalFunction(asIScriptEngine* engine, const char* declaration,
                           const asSFuncPtr& function, asDWORD callConvention) {
    return Logged(engine->RegisterGlobalFunction(declaration, function, callConvention), "function",
                  nullptr, declaration);
}

int RegisterGlobalProperty(asIScriptEngine* engine, const char* declaration, void* pointer) {
    // The address itself is stored and scripts read and write through it, so the variable must not
    // move or be destroyed while scripts can run.
    return Logged(engine->RegisterGlobalProperty(declaration, pointer), "global property", nullptr,
                  declaration);
}

asIScriptModule* DefaultModule(asIScriptEngine* engine, bool create) {
    return engine->GetModule(DefaultModuleName,
                             create ? asGM_CREATE_IF_NOT_EXISTS : asGM_ONLY_IF_EXISTS);
}

int AddScriptSection(asIScriptEngine* engine, const char* name, const char* code, unsigned length,
                     int lineOffset) {
    if (!code)
        return asINVALID_ARG;
    // The text is copied, so the caller may free its buffer at once, and exactly length bytes are
    // taken, so no terminator is needed. Nothing is compiled yet; syntax errors appear only in
    // Build.
    Pending(engine).push_back({name ? name : "", std::string(code, length), lineOffset});
    return 0;
}

int Build(asIScriptEngine* engine) {
    PendingSections sections;
    // Taking the sections out first means a failed build does not leave them to be compiled again
    // with the next one.
    sections.swap(Pending(engine));
    // This replaces the current default module before anything compiles, so after a failed build
    // lookups by name no longer reach the earlier functions.
    asIScriptModule* module = engine->GetModule(DefaultModuleName, asGM_ALWAYS_CREATE);
    if (!module)
        return asERROR;
    for (const PendingSection& section : sections) {
        const int result = module->AddScriptSection(section.Name.c_str(), section.Code.data(),
                                                    section.Code.size(), section.LineOffset);
        if (result < 0)
            return result;
    }
    // Compiler messages go to the stream of the enclosing ZKScriptMessageScope, which must
    // therefore be open around this call for them to be seen.
    return module->Build();
}

int GetFunctionIdByName(asIScriptEngine* engine, const char* name) {
    // A lookup must not create an empty module as a side effect, so a missing one simply means no
    // function. Both failure codes are negative, which lets callers test for an id below 0.
    asIScriptModule* module = DefaultModule(engine, false);
    if (!module || !name)
        return asNO_FUNCTION;
    if (asIScriptFunction* function = module->GetFunctionByName(name))
        return function->GetId();
    // The library answers null for both; the older interface told them apart.
    for (asUINT i = 0; i < module->GetFunctionCount(); ++i)
        if (!std::strcmp(module->GetFunctionByIndex(i)->GetName(), name))
            return asMULTIPLE_FUNCTIONS;
    return asNO_FUNCTION;
}

const char* GetFunctionDeclaration(asIScriptEngine* engine, int id) {
    // Negative ids are stopped here, so an error code from GetFunctionIdByName can be passed
    // straight in and gives null.
    asIScriptFunction* function = id < 0 ? nullptr : engine->GetFunctionById(id);
    return function ? function->GetDeclaration() : nullptr;
}

int Prepare(asIScriptContext* context, asIScriptEngine* engine, int id) {
    asIScriptFunction* function = id < 0 ? nullptr : engine->GetFunctionById(id);
    if (!function)
        return asNO_FUNCTION;
    // The context holds the function from here on, which keeps its code alive even if a build
    // replaces the default module. The library's own refusal code is returned as it is.
    return context->Prepare(function);
}

int ExecuteString(asIScriptEngine* engine, const char* code, asIScriptContext* context) {
    // The module is created when absent, so a single line can run before any file has been built.
    asIScriptModule* module = DefaultModule(engine, true);
    if (!module)
        return asERROR;
    // A negative result means the text failed to compile or could not be started; otherwise it is
    // the context's execution state, so a script exception is not a negative code. Null code runs
    // as an empty block.
    return AngelScript::ExecuteString(engine, code ? code : "", module, context);
}

} // namespace ZKScriptAdapter

} // namespace Zelkor
