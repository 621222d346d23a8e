// The script interface of character types and character entities, and the
// engine's two character members. The render element's operations run
// through its virtual table, so scripts reach the entity's own playback and
// drawing.
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Function_;
using ScriptBind::Generic_;
using ScriptBind::Method_;

namespace {

// T is the class of the script's objects while both operations belong to ZKEngineResource. Call
// casts the T pointer to that base before calling, so the binding stays right even where the base
// does not lie at the start of T.
template <class T> void RegisterDevice(asIScriptEngine* e, const char* t) {
    Method_<T, &ZKEngineResource::OnLostDevice>(e, t, "void OnLostDevice ()");
    Method_<T, &ZKEngineResource::OnResetDevice>(e, t, "void OnResetDevice ()");
}

// The script gives the loop switch as a bool, the operation takes an int.
void InitiateMotion(int motion, int mode, bool loop, float speed, ZKCharacterEntity* self) {
    // The cast to ZKRenderElement makes the compiler look the name up in the base, so an overload
    // in the entity class cannot hide it; a virtual call still ends in the entity's own version.
    static_cast<ZKRenderElement*>(self)->InitiateMotion(motion, ZKAnimationMode(mode), loop ? 1 : 0,
                                                        speed);
}

// A generic function receives no C++ parameters: index 0 is seg, index 1 the matrix. GetArgDWord
// gives an unsigned value, so it goes through a signed 32-bit type before widening: -1 arrives as
// 4294967295 and would stay that where long has 64 bits.
void SetUserMatrix(asIScriptGeneric* call) {
    static_cast<ZKCharacterEntity*>(call->GetObject())
        ->SetUserMatrix(long(std::int32_t(call->GetArgDWord(0))),
                        ScriptBind::ValueArg<D3DXMATRIX>(call, 1));
}

// Base operations are registered on the entity type with C as the object class, so the script
// needs no cast. Method_ keeps the operation's own way of passing points; a declaration that
// differs from it in that respect needs ValueMethod_ instead.
void RegisterCharacterEntity(asIScriptEngine* e, const char* t) {
    using C = ZKCharacterEntity;
    using R = ZKRenderElement;
    Method_<C, &R::Render>(e, t, "void Render ()");
    Method_<C, &R::SetPosition>(e, t, "void SetPosition (ZKPoint3 vec)");
    Method_<C, &R::Move>(e, t, "void Move (ZKPoint3 vec)");
    Method_<C, &R::Rotate>(e, t, "void Rotate (ZKPoint3 vec)");
    Method_<C, &R::SetRotation>(e, t, "void SetRotation (ZKPoint3 vec)");
    Method_<C, &R::GetMatrix>(e, t, "void GetMatrix (ZKMatrix &inout)");
    Method_<C, &R::SetScale>(e, t, "void SetScale (ZKPoint3 vec)");
    Function_(e, t, "void InitiateMotion (int MotionNumber, int PlayMode, bool Loop, float speed)",
              asFUNCTION(InitiateMotion));
    RegisterDevice<C>(e, t);
    // This declaration takes its matrix by value, so it needs the generic convention; GetMatrix
    // above takes a reference, which is a plain address, and can be bound directly.
    Generic_(e, t, "void SetUserMatrix (int seg, ZKMatrix m)", asFUNCTION(SetUserMatrix));
    Method_<C, &C::EnableUserMatrices>(e, t, "void EnableUserMatrices (bool flag)");
    Method_<C, &C::AttachEntityToBone>(
        e, t,
        "void AttachEntityToBone (ZKEntity &inout, const string &in, ZKPoint3 offset, "
        "ZKPoint3 rotation)");
    Method_<C, &C::RemoveAttachedEntity>(e, t, "void RemoveAttachedEntity (ZKEntity &inout)");
    Method_<C, &C::PlayAnimationEvents>(e, t,
                                        "void PlayAnimationEvents (int layer, float ticks_passed)");
    Method_<C, &C::GetPosition>(e, t, "void GetPosition (ZKPoint3 &inout)");
}

} // namespace

// The caller names one script type per call, and a name that matches no branch registers nothing
// here. ZKEngine also has a branch in RegisterCoreMethods, so its script methods come from both
// functions, and a declaration added here must not repeat one from there.
void RegisterCharacterMethods(asIScriptEngine* e, const std::string& type) {
    const char* t = type.c_str();
    if (type == "ZKEngine") {
        using E = ZKEngine;
        Method_<E, &E::CreateCharacterEntity>(
            e, t, "ZKCharacterEntity &CreateCharacterEntity (const string& in, const string& in)");
        Method_<E, &E::LoadCharacterType>(e, t,
                                          "ZKCharacter &LoadCharacterType (const string& in)");
    } else if (type == "ZKCharacter") {
        RegisterDevice<ZKCharacter>(e, t);
    } else if (type == "ZKCharacterEntity") {
        RegisterCharacterEntity(e, t);
    }
}

} // namespace Zelkor::ZKScriptInterface
