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
#include "Services/Script/ZK_ScriptString.h"

namespace Zelkor::ScriptBind {

// What the script hands over for a parameter the operation takes as T.
template <class T> struct ScriptSide { using Type = T; };
template <> struct ScriptSide<long> { using Type = int; };
template <> struct ScriptSide<unsigned long> { using Type = unsigned; };
// Texts: the script's own string, whose characters the operation reads.
template <> struct ScriptSide<const char*> { using Type = const ZKScriptString&; };
template <> struct ScriptSide<std::string> { using Type = ZKScriptString; };
template <> struct ScriptSide<const std::string&> { using Type = const ZKScriptString&; };
template <> struct ScriptSide<std::string&> { using Type = ZKScriptString&; };

// Enumerations (formats, modes) travel as the script's int.
template <class T>
using ScriptSideOf = std::conditional_t<std::is_enum_v<T>, int, typename ScriptSide<T>::Type>;

// The operation's argument made from the script's.
template <class T, class S> T Native(S&& value) {
    if constexpr (std::is_same_v<T, const char*>)
        return value.c_str();
    else if constexpr (std::is_same_v<std::remove_cvref_t<T>, std::string>)
        return value.Text();
    else
        return static_cast<T>(value);
}

// What the script receives for a result the operation gives as T.
template <class T> struct ScriptResult { using Type = T; };
template <> struct ScriptResult<long> { using Type = int; };
template <> struct ScriptResult<std::string> { using Type = ZKScriptString; };
template <> struct ScriptResult<const std::string&> { using Type = ZKScriptString; };

// A point the script gives by value where the operation takes a constant
// reference (Values): the generated function receives the value.
template <class T> struct ByValue { using Type = ScriptSideOf<T>; };
template <class T>
requires(std::is_class_v<T>&& std::is_trivially_copyable_v<T> &&
         sizeof(T) <= 16) struct ByValue<const T&> {
    using Type = T;
};
template <class T, bool Values>
using SideOf = std::conditional_t<Values, typename ByValue<T>::Type, ScriptSideOf<T>>;

template <class Object, auto Method, bool Values = false> struct Call;

template <class Object, class Class, class Result, class... Args, Result (Class::*Method)(Args...),
          bool Values>
struct Call<Object, Method, Values> {
    using Out = typename ScriptResult<Result>::Type;
    static Out Function(SideOf<Args, Values>... args, Object* self) {
        if constexpr (std::is_void_v<Result>)
            (static_cast<Class*>(self)->*Method)(Native<Args>(args)...);
        else
            return static_cast<Out>((static_cast<Class*>(self)->*Method)(Native<Args>(args)...));
    }
};

template <class Object, class Class, class Result, class... Args,
          Result (Class::*Method)(Args...) const, bool Values>
struct Call<Object, Method, Values> {
    using Out = typename ScriptResult<Result>::Type;
    static Out Function(SideOf<Args, Values>... args, Object* self) {
        if constexpr (std::is_void_v<Result>)
            (static_cast<const Class*>(self)->*Method)(Native<Args>(args)...);
        else
            return static_cast<Out>(
                (static_cast<const Class*>(self)->*Method)(Native<Args>(args)...));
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

// As Method_, for a declaration that gives points by value where the
// operation takes them by constant reference.
template <class Object, auto Method>
int ValueMethod_(AngelScript::asIScriptEngine* engine, const char* type, const char* declaration) {
    return ZKScriptAdapter::RegisterObjectMethod(
        engine, type, declaration,
        AngelScript::asFunctionPtr(&Call<Object, Method, true>::Function),
        AngelScript::asCALL_CDECL_OBJLAST);
}

// Registers `declaration` on `type` as a free function taking the object
// last (a wrapper where the declaration and the operation differ).
inline int Function_(AngelScript::asIScriptEngine* engine, const char* type,
                     const char* declaration, const AngelScript::asSFuncPtr& function) {
    return ZKScriptAdapter::RegisterObjectMethod(engine, type, declaration, function,
                                                 AngelScript::asCALL_CDECL_OBJLAST);
}

// The library passes a matrix by value to native functions only on some
// platforms: declarations that take one are bound with its generic calling
// convention, whose functions read their arguments from the call.
inline int Generic_(AngelScript::asIScriptEngine* engine, const char* type, const char* declaration,
                    const AngelScript::asSFuncPtr& function) {
    return ZKScriptAdapter::RegisterObjectMethod(engine, type, declaration, function,
                                                 AngelScript::asCALL_GENERIC);
}

// The value (a matrix, a point) given as argument `index` of a generic call.
template <class Value> const Value& ValueArg(AngelScript::asIScriptGeneric* call, int index) {
    return *static_cast<const Value*>(call->GetArgObject(static_cast<AngelScript::asUINT>(index)));
}

// Raises a script exception in the running script (none outside one).
void RaiseException(const char* description);

} // namespace Zelkor::ScriptBind
