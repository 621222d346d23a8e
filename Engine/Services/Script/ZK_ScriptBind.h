// Binding engine operations to script declarations. Scripts pass 32-bit
// integers where many operations take `long`, and an object of a control
// class where the operation is its base's: each declaration is bound to a
// generated function (object last) that converts the integers and the object
// pointer with the language's own rules, so no argument is read with the
// wrong width or at the wrong base offset.
#pragma once

#include <string>
#include <type_traits>

#include "Services/Script/ZK_ScriptAdapter.h"

namespace Zelkor::ScriptBind {

// What the script hands over for a parameter the operation takes as T.
template <class T> struct ScriptSide { using Type = T; };
template <> struct ScriptSide<long> { using Type = int; };
template <> struct ScriptSide<unsigned long> { using Type = unsigned; };

// What the script receives for a result the operation gives as T.
template <class T> struct ScriptResult { using Type = T; };
template <> struct ScriptResult<long> { using Type = int; };

template <class Object, auto Method> struct Call;

template <class Object, class Class, class Result, class... Args, Result (Class::*Method)(Args...)>
struct Call<Object, Method> {
    using Out = typename ScriptResult<Result>::Type;
    static Out Function(typename ScriptSide<Args>::Type... args, Object* self) {
        if constexpr (std::is_void_v<Result>)
            (static_cast<Class*>(self)->*Method)(static_cast<Args>(args)...);
        else
            return static_cast<Out>(
                (static_cast<Class*>(self)->*Method)(static_cast<Args>(args)...));
    }
};

template <class Object, class Class, class Result, class... Args,
          Result (Class::*Method)(Args...) const>
struct Call<Object, Method> {
    using Out = typename ScriptResult<Result>::Type;
    static Out Function(typename ScriptSide<Args>::Type... args, Object* self) {
        if constexpr (std::is_void_v<Result>)
            (static_cast<const Class*>(self)->*Method)(static_cast<Args>(args)...);
        else
            return static_cast<Out>(
                (static_cast<const Class*>(self)->*Method)(static_cast<Args>(args)...));
    }
};

// Registers `declaration` on the script type `type` (whose objects are
// Object) as the operation Method, called with the object last.
template <class Object, auto Method>
int Method_(AngelScript::asIScriptEngine* engine, const char* type, const char* declaration) {
    return ZKScriptAdapter::RegisterObjectMethod(
        engine, type, declaration, AngelScript::asFunctionPtr(&Call<Object, Method>::Function),
        AngelScript::asCALL_CDECL_OBJLAST);
}

} // namespace Zelkor::ScriptBind
