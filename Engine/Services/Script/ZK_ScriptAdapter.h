// The seam between the script host and the installed AngelScript (2.35). The
// host was written against the library's older interface: an output stream,
// type flags and behaviour kinds, function ids, a string executor in the
// engine. This file gives each of those in the installed library's terms, and
// logs every registration the library refuses, by name: after one refusal the
// library fails every later build.
#pragma once

#include <angelscript.h>

namespace Zelkor {

using AngelScript::asDWORD;
using AngelScript::asIScriptContext;
using AngelScript::asIScriptEngine;
using AngelScript::asIScriptFunction;
using AngelScript::asIScriptModule;
using AngelScript::asSFuncPtr;

// The version the script engine is created for: the installed library's own.
// The interface the host was written for (ZKScript::InterfaceVersion, 2.5.0)
// is refused by it, as it accepts only its own series.
constexpr int ZK_SCRIPT_LIBRARY_VERSION = ANGELSCRIPT_VERSION;

// The older library's output stream: one text per compiler message. The
// installed library has a message callback instead; ZKScriptMessageScope
// routes it here.
class ZKScriptOutputStream {
public:
    virtual ~ZKScriptOutputStream() = default;
    virtual void Write(const char* text) = 0;
};

// Installs a stream as the engine's message callback for one scope (one
// compilation or one string execution) and clears it again (or hands it back
// to the enclosing scope's stream).
class ZKScriptMessageScope {
public:
    ZKScriptMessageScope(asIScriptEngine* engine, ZKScriptOutputStream& stream);
    ~ZKScriptMessageScope();
    ZKScriptMessageScope(const ZKScriptMessageScope&) = delete;
    ZKScriptMessageScope& operator=(const ZKScriptMessageScope&) = delete;

private:
    asIScriptEngine* Engine;
    void* PreviousStream = nullptr; // the enclosing scope's stream, if any
};

// Type flags of the older interface.
enum : int {
    ZK_asOBJ_PLAIN = 0, // no application class traits
    ZK_asOBJ_CLASS = 1,
    ZK_asOBJ_CLASS_CONSTRUCTOR = 1 + 2,
    ZK_asOBJ_CLASS_ASSIGNMENT = 1 + 4,
    ZK_asOBJ_CLASS_DESTRUCTOR = 1 + 8,
    ZK_asOBJ_CLASS_CDA = 1 + 2 + 4 + 8,
    ZK_asOBJ_PRIMITIVE = 16,
    ZK_asOBJ_FLOAT = 17,
};

// Behaviour kinds of the older interface.
enum class ZKScriptBehaviour {
    Construct,
    Destruct,
    Assignment,
    AddAssign,
    SubAssign,
    MulAssign,
    DivAssign,
    AddRef,
    Release,
    Equal,
    NotEqual,
    LessThan,
    GreaterThan,
    LessOrEqual,
    GreaterOrEqual,
};

// How the installed library expresses one older behaviour: either a behaviour
// of its own (Behaviour >= 0) or an operator method of that name. The six
// comparisons become two methods (opEquals answers == and !=, opCmp the four
// orderings), registered on the object instead of globally.
struct ZKScriptBehaviourForm {
    ZKScriptBehaviour Kind;
    int Behaviour;          // an asEBehaviours value, or -1
    const char* MethodName; // the operator method, or null
};

namespace ZKScriptAdapter {

// The library's engine for the version, or null when it refuses.
asIScriptEngine* CreateEngine(int version);

// The installed library's flags for a type registered with the older flags
// and size: a type of size 0 is an engine class reached only by reference
// (counted when it has the CDA flags); a sized one is a value type, plain
// data unless it has a constructor, destructor or assignment.
// applicationTraits adds the asOBJ_APP_* bits the library needs to pass the
// type by value in native calls.
asDWORD TypeFlags(int flags, int size, asDWORD applicationTraits);
const ZKScriptBehaviourForm& BehaviourForm(ZKScriptBehaviour behaviour);

// The library's registrations; each refusal is logged with the declaration.
int RegisterObjectType(asIScriptEngine* engine, const char* name, int size, int flags,
                       asDWORD applicationTraits = 0);
int RegisterObjectProperty(asIScriptEngine* engine, const char* type, const char* declaration,
                           int offset);
int RegisterObjectMethod(asIScriptEngine* engine, const char* type, const char* declaration,
                         const asSFuncPtr& function, asDWORD callConvention);
// The declaration is written as the older interface wrote it ("ZKPoint3 &f(float)");
// its function name is replaced by the library's operator name where the
// behaviour became a method.
int RegisterObjectBehaviour(asIScriptEngine* engine, const char* type, ZKScriptBehaviour behaviour,
                            const char* declaration, const asSFuncPtr& function,
                            asDWORD callConvention);
// A global comparison of two objects of `type` ("bool f(const T &in, const T &in)"),
// which the library expresses as an operator method of the type: Equal
// registers opEquals (which also answers NotEqual) with a function
// bool(const T&, const T&); LessThan registers opCmp (which also answers the
// other three orderings) with a three-way function int(const T&, const T&).
// The comparisons answered by another's method register nothing and return 0.
int RegisterComparison(asIScriptEngine* engine, const char* type, ZKScriptBehaviour behaviour,
                       const char* declaration, const asSFuncPtr& function);
// The factory that makes the script's string constants of `type`.
int RegisterStringFactory(asIScriptEngine* engine, const char* type,
                          AngelScript::asIStringFactory* factory);
int RegisterGlobalFunction(asIScriptEngine* engine, const char* declaration,
                           const asSFuncPtr& function, asDWORD callConvention);
int RegisterGlobalProperty(asIScriptEngine* engine, const char* declaration, void* pointer);

// The default (unnamed) module; null when it does not exist and create is false.
asIScriptModule* DefaultModule(asIScriptEngine* engine, bool create);
// Sections wait here until the next build; each build makes a fresh default
// module of them, as the library will not rebuild a module whose functions
// are still held (a running script that runs another file, a handle).
int AddScriptSection(asIScriptEngine* engine, const char* name, const char* code, unsigned length,
                     int lineOffset);
int Build(asIScriptEngine* engine);
// The id of the one function of the default module with that name;
// asNO_FUNCTION when there is none, asMULTIPLE_FUNCTIONS when several share it.
int GetFunctionIdByName(asIScriptEngine* engine, const char* name);
// Null for an id that names no function.
const char* GetFunctionDeclaration(asIScriptEngine* engine, int id);
// Prepares the context for the function of that id; asNO_FUNCTION when there
// is none.
int Prepare(asIScriptContext* context, asIScriptEngine* engine, int id);
// Compiles and runs the code as one statement block that sees the default
// module's functions and variables, in the given context (the library makes
// one of its own when it is null).
int ExecuteString(asIScriptEngine* engine, const char* code, asIScriptContext* context = nullptr);

} // namespace ZKScriptAdapter

} // namespace Zelkor
