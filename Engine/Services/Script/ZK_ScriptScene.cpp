// The script interface of the drawing side: surfaces and textures, render
// targets, materials, effects and shaders, render styles, fog, depth and
// stencil state, viewports, cameras, lights, meshes and segments, entities,
// lens flares, line lists, point sprites, fonts, the 2D drawing class and the
// selection test. Points a script gives by value reach operations that take a
// constant reference; buffers never go past the one value a script gave.
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/Scene/ZK_LineList.h"
#include "Core/Scene/ZK_PointSprite.h"
#include "Core/State/ZK_DepthBuffer.h"
#include "Core/State/ZK_Fog.h"
#include "Core/State/ZK_Viewport.h"
#include "Graphics/ZK_Graphics.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Materials/ZK_RenderStyle.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Rendering/Textures/ZK_Surface.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Services/Script/ZK_ScriptSafety.h"
#include "Services/Script/ZK_ScriptString.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Function_;
using ScriptBind::Generic_;
using ScriptBind::Method_;
using ScriptBind::ValueMethod_;
using ScriptSafety::FitsBuffer;
using ScriptSafety::WritablePath;

namespace {

// "OnLostDevice" and "OnResetDevice" reach the object's own override.
template <class T> void RegisterDevice(asIScriptEngine* e, const char* t) {
    // The member pointers are named through ZKEngineResource while T is the type the methods are
    // registered on, so T has to derive from ZKEngineResource. That lets one template serve
    // textures, materials, shaders, cameras, meshes and entities alike.
    Method_<T, &ZKEngineResource::OnLostDevice>(e, t, "void OnLostDevice ()");
    Method_<T, &ZKEngineResource::OnResetDevice>(e, t, "void OnResetDevice ()");
}

// The resource's own counter, declared as methods.
template <class T> void RegisterCounter(asIScriptEngine* e, const char* t) {
    // As plain methods these run when a script calls them by name. They are not registered as
    // AngelScript's own add-reference and release behaviours, so nothing here balances the count:
    // a script that calls AddRef has to call DecRef itself.
    Method_<T, &ZKEngineResource::AddRef>(e, t, "void AddRef ()");
    Method_<T, &ZKEngineResource::DecRef>(e, t, "void DecRef ()");
}

// ---- Surfaces, textures, targets ----------------------------------------------------------

bool GetRGBInfo(ZK_RGBINFO* info, ZKSurface* self) {
    // Any non-zero result becomes true, matching the bool in the declaration. The object arrives
    // as the last parameter, after the script's own arguments; the wrappers bound through
    // Function_ in this file all follow that order, and a new one must too.
    return self->GetRGBInfo(info) != 0;
}

// The script gets the first byte of the locked pixels and the pitch, never
// their address.
std::uint8_t LockSurface(int& pitch, ZKSurface* self) {
    // Lock writes the pitch straight into the script's variable through the reference. The wrapper
    // does not unlock, so the surface stays as Lock left it until the script calls Unlock.
    const auto* pixels = static_cast<const std::uint8_t*>(self->Lock(&pitch));
    // A null result from Lock must not be dereferenced, so it is reported as 0. A first byte that
    // is really 0 gives the same answer, which means a script cannot tell a failed lock from a
    // dark pixel by this value alone.
    return pixels ? *pixels : 0;
}

// In each call the template argument or asFUNCTION names what runs, and the string is the only
// signature a script sees. The two must be changed together, down to the width of the integers and
// the kind of each reference.
void RegisterSurface(asIScriptEngine* e, const char* t) {
    using S = ZKSurface;
    Method_<S, &S::GetHeight>(e, t, "int GetHeight ()");
    Function_(e, t, "bool GetRGBInfo (ZK_RGBINFO &inout)", asFUNCTION(GetRGBInfo));
    Method_<S, &S::GetWidth>(e, t, "int GetWidth ()");
    // AngelScript accepts &inout on a primitive such as int only when the engine allows unsafe
    // references, so that property has to be set before this registration. The same holds for the
    // float &inout parameters of the vertex shader.
    Function_(e, t, "uint8 Lock (int &inout)", asFUNCTION(LockSurface));
    Method_<S, &S::Release>(e, t, "void Release ()");
    Method_<S, &S::Rescale>(e, t, "void Rescale ()");
    Method_<S, &S::Unlock>(e, t, "void Unlock ()");
}

// ---- Materials, effects, shaders, render styles -------------------------------------------

// 0-255 from the script, 0-1 for the material.
void SetAlpha(std::uint8_t alpha, ZKMaterial* self) {
    // The divisor is a float on purpose: 255 gives 1.0, 128 gives about 0.502 and 0 gives 0.
    // Integer division would turn every alpha below 255 into 0.
    self->SetAlpha(static_cast<float>(alpha) / 255.0f);
}

// Without the flag the effect sets all its parameters, not only the world's.
void SetParams(ZKMaterialEffect* self) {
    // The script's declaration has no parameter, and a member pointer carries no default
    // arguments, so the flag has to be supplied here rather than by binding the method directly.
    self->SetParams(false);
}

// One template serves both shader types, and each instantiation has its own address for asFUNCTION
// to take. The log label is the same for both, so a refusal in the log does not tell which kind of
// shader was meant.
template <class Shader>
void SetHLSLConstant(const ZKScriptString& name, float& value, int num, Shader* self) {
    // The check counts num in floats. For a lone script float 4 bytes are available: num 1 needs 4
    // and passes, num 2 needs 8 and is refused, -1 is refused, and 0 passes and is handed on as a
    // count of 0. A larger num passes only when the reference points into a pixel buffer recorded
    // by KeepPixels, with enough bytes left after that position.
    if (FitsBuffer(&value, sizeof(float), num, sizeof(float), "SetHLSLConstant"))
        self->SetHLSLConstant(name.c_str(), &value, num);
}

// The limit on num covers only the value; the constant's description is passed on as the script
// gave it. A refusal skips the call, leaves a log line under its own label and returns normally,
// so the script carries on.
void SetConstant(ZK_VERTEX_SHADER_CONSTANT* constant, float& value, int num, ZKVertexShader* self) {
    if (FitsBuffer(&value, sizeof(float), num, sizeof(float), "SetConstant"))
        self->SetConstant(constant, &value, num);
}

void SaveRenderStyle(const ZKScriptString& name, ZKRenderStyle* self) {
    // WritablePath resolves the name against the current folder, but Save receives the name as
    // given. The current folder must therefore not change between the two calls, or the file
    // written would not be the one that was checked. An empty name, an absolute one or one that
    // climbs out of the data folders is logged and nothing is saved.
    if (WritablePath(name, "RenderStyle.Save"))
        self->Save(name.c_str());
}

void RegisterMaterial(asIScriptEngine* e, const char* t) {
    using M = ZKMaterial;
    // Inside this namespace the bare name means the wrapper above, not the material's own method.
    // asFUNCTION takes a name without a parameter list, so adding a second SetAlpha overload here
    // would make this line ambiguous.
    Function_(e, t, "void SetAlpha (uint8 alpha)", asFUNCTION(SetAlpha));
    Method_<M, &M::SetColor>(e, t, "void SetColor (float red, float green, float blue)");
    Method_<M, &M::SetEnvironmentAxis>(e, t, "void SetEnvironmentAxis (uint8 envaxis)");
    Method_<M, &M::SetEnvironmentMap>(e, t, "void SetEnvironmentMap (uint8 envmap)");
    Method_<M, &M::SetRenderMethod>(e, t, "void SetRenderMethod (int method)");
    Method_<M, &M::SetSpecular>(e, t, "void SetSpecular (float r, float g, float b, float power)");
    Method_<M, &M::SetTexture>(e, t, "void SetTexture (int stage, ZKTexture &inout)");
    Method_<M, &M::SetTwoSided>(e, t, "void SetTwoSided (int TwoSided)");
    RegisterDevice<M>(e, t);
}

void RegisterPixelShader(asIScriptEngine* e, const char* t) {
    using P = ZKPixelShader;
    Method_<P, &P::ClearConstants>(e, t, "void ClearConstants ()");
    Method_<P, &P::GetNumConstants>(e, t, "int GetNumConstants ()");
    Method_<P, &P::Initialize>(e, t, "void Initialize ()");
    Method_<P, &P::InitializeConstant>(e, t, "void InitializeConstant (int num)");
    Method_<P, &P::InitializeHLSL>(e, t, "void InitializeHLSL ()");
    Method_<P, &P::InitializeHLSLConstant>(e, t, "void InitializeHLSLConstant (int num)");
    // With &in the wrapper gets a reference to a copy of the script's float, so nothing written
    // through it would reach the script. The vertex shader's version declares &inout instead and
    // gets the script's own variable.
    Function_(e, t, "void SetHLSLConstant (const string &in, float &in, int num)",
              asFUNCTION(SetHLSLConstant<P>));
    RegisterDevice<P>(e, t);
}

void RegisterVertexShader(asIScriptEngine* e, const char* t) {
    using V = ZKVertexShader;
    Method_<V, &V::ClearConstants>(e, t, "void ClearConstants ()");
    Method_<V, &V::GetNumConstants>(e, t, "int GetNumConstants ()");
    Method_<V, &V::InitializeConstant>(e, t, "void InitializeConstant (int num)");
    Function_(e, t, "void SetHLSLConstant (const string &in, float &inout, int num)",
              asFUNCTION(SetHLSLConstant<V>));
    // ZK_VERTEX_SHADER_CONSTANT has to be known to the script engine before this line runs,
    // because AngelScript rejects a declaration that names an unregistered type.
    Function_(e, t, "void SetConstant (ZK_VERTEX_SHADER_CONSTANT &inout, float &inout, int num)",
              asFUNCTION(SetConstant));
    RegisterDevice<V>(e, t);
}

// ---- State: fog, depth, stencil, viewports ------------------------------------------------

void RegisterStencil(asIScriptEngine* e, const char* t) {
    using S = ZKStencilBuffer;
    // States, functions and operations are all declared as plain int, so a script passes the
    // numeric value the operation itself expects; no enumeration names are registered here.
    Method_<S, &S::SetState>(e, t, "void SetState (int state)");
    Method_<S, &S::SetTwoSided>(e, t, "void SetTwoSided (int state)");
    Method_<S, &S::SetFunc>(e, t, "void SetFunc (int func)");
    Method_<S, &S::SetCCWFunc>(e, t, "void SetCCWFunc (int func)");
    Method_<S, &S::SetReference>(e, t, "void SetReference (int ref)");
    Method_<S, &S::SetMask>(e, t, "void SetMask (int mask)");
    Method_<S, &S::SetWriteMask>(e, t, "void SetWriteMask (int mask)");
    Method_<S, &S::SetFail>(e, t, "void SetFail (int op)");
    Method_<S, &S::SetCCWFail>(e, t, "void SetCCWFail (int op)");
    Method_<S, &S::SetZFail>(e, t, "void SetZFail (int op)");
    Method_<S, &S::SetCCWZFail>(e, t, "void SetCCWZFail (int op)");
    Method_<S, &S::SetPass>(e, t, "void SetPass (int op)");
    Method_<S, &S::SetCCWPass>(e, t, "void SetCCWPass (int op)");
}

void RegisterViewport(asIScriptEngine* e, const char* t) {
    using V = ZKViewport;
    Method_<V, &V::Clear>(e, t, "void Clear ()");
    Method_<V, &V::ClearWithFlags>(e, t, "void ClearWithFlags (int flags)");
    Method_<V, &V::Open>(e, t, "void Open (int x0, int y0, int x1, int y1)");
    Method_<V, &V::Resize>(e, t, "void Resize (int x0, int y0, int x1, int y1)");
    Method_<V, &V::SetActive>(e, t, "void SetActive ()");
}

// ---- Cameras and lights -------------------------------------------------------------------

void RegisterCamera(asIScriptEngine* e, const char* t) {
    using C = ZKCamera;
    Method_<C, &C::Animate>(e, t, "void Animate (int frame)");
    Method_<C, &C::Dolly>(e, t, "void Dolly (float steps)");
    // A reference return hands the script an address, not a copy. The operation must refer to a
    // point that outlives the call, never to a local, and since the declaration is not const a
    // script may also write through it.
    Method_<C, &C::GetPosition>(e, t, "ZKPoint3 &GetPosition ()");
    Method_<C, &C::GetTarget>(e, t, "ZKPoint3 &GetTarget ()");
    // The camera's points are bound with Method_ although they are declared by value, so these
    // operations have to take the point by value as well. If one is changed to take a constant
    // reference, its line must move to ValueMethod_, as the light's setters do.
    Method_<C, &C::MoveSource>(e, t, "void MoveSource (ZKPoint3 vec)");
    Method_<C, &C::MoveTarget>(e, t, "void MoveTarget (ZKPoint3 vec)");
    Method_<C, &C::SetPosition>(e, t, "void SetPosition (ZKPoint3 vec)");
    Method_<C, &C::SetRotation>(e, t, "void SetRotation (ZKPoint3 vec)");
    Method_<C, &C::SetTarget>(e, t, "void SetTarget (ZKPoint3 vec)");
    Method_<C, &C::SetActive>(e, t, "void SetActive ()");
    Method_<C, &C::SetAspectRatio>(e, t, "void SetAspectRatio (float aspectratio)");
    Method_<C, &C::SetEntity>(e, t, "void SetEntity (ZKEntity &inout)");
    Method_<C, &C::SetFarClip>(e, t, "void SetFarClip (float z)");
    Method_<C, &C::SetFieldOfView>(e, t, "void SetFieldOfView (float fov)");
    Method_<C, &C::SetMode>(e, t, "void SetMode (int mode)");
    Method_<C, &C::SetNearClip>(e, t, "void SetNearClip (float z)");
    Method_<C, &C::SetUpVector>(e, t, "void SetUpVector (ZKPoint3 vec)");
    RegisterDevice<C>(e, t);
}

void RegisterLight(asIScriptEngine* e, const char* t) {
    using L = ZKLight;
    Method_<L, &L::SetActive>(e, t, "void SetActive (bool state)");
    Method_<L, &L::SetAttenuation>(e, t, "void SetAttenuation (float a0, float a1, float a2)");
    Method_<L, &L::SetColor>(e, t, "void SetColor (float r, float g, float b)");
    Method_<L, &L::SetCone>(e, t, "void SetCone (float inner, float outer)");
    // The script passes the point itself while the setter expects a reference, so this goes
    // through ValueMethod_, as do SetPosition and SetTarget. With Method_ the two sides would
    // disagree on how the argument is passed.
    ValueMethod_<L, &L::SetDirection>(e, t, "void SetDirection (ZKPoint3 direction)");
    Method_<L, &L::SetFalloff>(e, t, "void SetFalloff (float falloff)");
    ValueMethod_<L, &L::SetPosition>(e, t, "void SetPosition (ZKPoint3 location)");
    Method_<L, &L::SetStrength>(e, t, "void SetStrength (float strength)");
    ValueMethod_<L, &L::SetTarget>(e, t, "void SetTarget (ZKPoint3 location)");
    Method_<L, &L::SetType>(e, t, "void SetType (int type)");
}

void RegisterLightList(asIScriptEngine* e, const char* t) {
    using L = ZKLightList;
    // AddLight and GetLight are declared to return references, so the setters from RegisterLight
    // act on the light they refer to and not on a script-side copy. RemoveLight takes such a
    // reference rather than an index.
    Method_<L, &L::AddLight>(e, t, "ZKLight &AddLight ()");
    Method_<L, &L::AddToScene>(e, t, "void AddToScene ()");
    Method_<L, &L::Clear>(e, t, "void Clear ()");
    Method_<L, &L::GetCount>(e, t, "int GetCount ()");
    Method_<L, &L::RemoveLight>(e, t, "void RemoveLight (ZKLight &inout)");
    Method_<L, &L::Transform>(e, t, "void Transform ()");
    Method_<L, &L::GetLight>(e, t, "ZKLight &GetLight (int index)");
}

// ---- Meshes and entities ------------------------------------------------------------------

void RegisterObject(asIScriptEngine* e, const char* t) {
    using O = ZKObject;
    Method_<O, &O::CalculateBoundingBox>(e, t, "void CalculateBoundingBox ()");
    Method_<O, &O::ConvertToTnL>(e, t, "void ConvertToTnL ()");
    Method_<O, &O::ConvertToTnLFast>(e, t, "void ConvertToTnLFast ()");
    Method_<O, &O::CreateCollisionData>(
        e, t, "void CreateCollisionData (int FacesPerLeaf, float MinLeafDimension)");
    Method_<O, &O::FlipFaceNormals>(e, t, "void FlipFaceNormals ()");
    Method_<O, &O::FreeCollisionData>(e, t, "void FreeCollisionData ()");
    Method_<O, &O::FreeD3DPipelineData>(e, t, "void FreeD3DPipelineData ()");
    Method_<O, &O::GetNumFaces>(e, t, "int GetNumFaces ()");
    Method_<O, &O::GetNumSegments>(e, t, "int GetNumSegments ()");
    Method_<O, &O::GetNumVertices>(e, t, "int GetNumVertices ()");
    Method_<O, &O::InitializeFaceNormals>(e, t, "void InitializeFaceNormals ()");
    Method_<O, &O::InitializeVertexNormals>(e, t, "void InitializeVertexNormals ()");
    Method_<O, &O::Optimize>(e, t, "void Optimize ()");
    Method_<O, &O::SetFaceFlags>(e, t, "void SetFaceFlags (uint8 flags, int operation)");
    Method_<O, &O::TranslateVertices>(e, t, "void TranslateVertices (ZKPoint3 vec)");
    // The order of these lines has no effect on scripts, which find a method by its name and
    // parameters. Registering the same declaration twice for one type is an error in AngelScript,
    // so a method bound by RegisterDevice must not be listed above as well.
    RegisterDevice<O>(e, t);
}

void RegisterEntity(asIScriptEngine* e, const char* t) {
    using N = ZKEntity;
    using R = ZKRenderElement;
    // Through the render element's virtual operations: the entity's own run.
    Method_<N, &R::Animate>(e, t, "void Animate (float frame)");
    // A pointer to a virtual member is resolved on the actual object when it is called, so naming
    // R still runs an entity's override. N stays the first argument because it is the type being
    // registered, and it must derive from R.
    Method_<N, &R::Move>(e, t, "void Move (ZKPoint3 vec)");
    Method_<N, &R::Render>(e, t, "void Render ()");
    Method_<N, &R::Rotate>(e, t, "void Rotate (ZKPoint3 rot)");
    Method_<N, &R::Scale>(e, t, "void Scale (ZKPoint3 scale)");
    Method_<N, &R::SetPosition>(e, t, "void SetPosition (ZKPoint3 pos)");
    Method_<N, &R::SetRotation>(e, t, "void SetRotation (ZKPoint3 rot)");
    Method_<N, &R::SetScale>(e, t, "void SetScale (ZKPoint3 scale)");
    Method_<N, &R::Transform>(e, t, "void Transform ()");
    RegisterDevice<N>(e, t);
    Method_<N, &N::DrawOctTree>(e, t, "void DrawOctTree ()");
    // With &out the operation fills temporaries, and AngelScript assigns them to the script's
    // variables after the call returns. What those variables held before does not come in, so
    // GetBBox must write both points.
    Method_<N, &N::GetBBox>(e, t, "void GetBBox (ZKPoint3 &out, ZKPoint3 &out)");
    Method_<N, &N::MoveSegment>(e, t, "void MoveSegment (int segnum, ZKPoint3 vec)");
    Method_<N, &N::RotateSegment>(e, t, "void RotateSegment (int segnum, ZKPoint3 vec)");
    Method_<N, &N::ScaleSegment>(e, t, "void ScaleSegment (int segnum, ZKPoint3 vec)");
    Method_<N, &N::SetSegmentPosition>(e, t, "void SetSegmentPosition (int segnum, ZKPoint3 vec)");
    Method_<N, &N::SetSegmentRotation>(e, t, "void SetSegmentRotation (int segnum, ZKPoint3 vec)");
    Method_<N, &N::SetSegmentScale>(e, t, "void SetSegmentScale (int segnum, ZKPoint3 vec)");
    // This one is named through R again although its neighbours belong to N: it is declared on the
    // render element.
    Method_<N, &R::SetSelectionTest>(e, t, "void SetSelectionTest (bool flag)");
    Method_<N, &N::ShowOverlay>(e, t, "void ShowOverlay (int x0, int y0, int x1, int y1, float z)");
    Method_<N, &N::ShowOverlayExact>(
        e, t, "void ShowOverlayExact (int x0, int y0, int x1, int y1, float z)");
    // The string pieces join into one declaration, so the blank at the end of a piece separates
    // parameters. The four corners come first and then the four texture coordinates, which are
    // ZKPoint3 too: a script must build three-component points even for them.
    Method_<N, &N::ShowOverlayQuad>(e, t,
                                    "void ShowOverlayQuad (ZKPoint3 p0, ZKPoint3 p1, ZKPoint3 p2, "
                                    "ZKPoint3 p3, ZKPoint3 uv0, ZKPoint3 uv1, ZKPoint3 uv2, "
                                    "ZKPoint3 uv3)");
}

// ---- Lens flares, line lists, point sprites -----------------------------------------------

// Without the integer the flare makes no occlusion queries.
void CreateFlare(const ZKScriptString& name, ZKLensFlare* self) {
    // The characters belong to the script's string and are only sure to last for this call, so
    // Create has to copy the name if it needs it later.
    self->Create(name.c_str(), 0);
}

void RegisterLensFlare(asIScriptEngine* e, const char* t) {
    using F = ZKLensFlare;
    Method_<F, &F::AddImage>(e, t, "ZKLensFlareImage &AddImage ()");
    Function_(e, t, "void Create (const string &in)", asFUNCTION(CreateFlare));
    Method_<F, &F::GetBackground>(e, t, "uint GetBackground (ZKPoint2 s)");
    Method_<F, &F::GetImageCount>(e, t, "int GetImageCount ()");
    // Declared void, so whatever colour the operation finds stays with the flare and a script gets
    // no value back from the call.
    Method_<F, &F::GetSkyColor>(e, t, "void GetSkyColor ()");
    Method_<F, &F::Render>(e, t, "void Render (float ticks)");
    Method_<F, &F::SetFadeSpeed>(e, t, "void SetFadeSpeed (float inspeed, float outspeed)");
    // Only the lens flare and the material effect expose the counter in this file; the other types
    // here leave it out.
    RegisterCounter<F>(e, t);
    RegisterDevice<F>(e, t);
}

void SetLineMatrix(asIScriptGeneric* call) {
    // The generic convention passes no C++ arguments: object and matrix are fetched from the call
    // by hand. Index 0 must match the position of the matrix in the declaration, and the cast is
    // only valid while this function is registered on ZKLineList alone, since GetObject returns an
    // untyped pointer.
    static_cast<ZKLineList*>(call->GetObject())
        ->SetMatrix(ScriptBind::ValueArg<D3DXMATRIX>(call, 0));
}

void RegisterPointSprites(asIScriptEngine* e, const char* t) {
    using P = ZKPointSpriteList;
    // Both points are bound by value, and D3DCOLOR is a type name the script engine must already
    // know, just like ZKPoint3.
    Method_<P, &P::Add>(e, t, "void Add (ZKPoint3 Position, ZKPoint3 Velocity, D3DCOLOR color)");
    Method_<P, &P::Render>(e, t, "void Render ()");
    Method_<P, &P::SetColor>(e, t,
                             "void SetColor (int num, uint8 r, uint8 g, uint8 b, float timeval)");
    Method_<P, &P::SetColorCycle>(e, t, "void SetColorCycle (int state, int NumColors)");
    Method_<P, &P::SetGravity>(e, t, "void SetGravity (ZKPoint3 Gravity)");
    Method_<P, &P::SetLocation>(e, t, "void SetLocation (ZKPoint3 location)");
    Method_<P, &P::SetMaxSprites>(e, t, "void SetMaxSprites (int MaxSprites)");
    Method_<P, &P::SetSize>(e, t, "void SetSize (float Size)");
    Method_<P, &P::SetTexture>(e, t, "void SetTexture (ZKTexture &inout)");
    Method_<P, &P::SetTimeLimit>(e, t, "void SetTimeLimit (float TimeLimit)");
    Method_<P, &P::Update>(e, t, "void Update (float ticks)");
    RegisterDevice<P>(e, t);
}

// ---- Fonts, 2D drawing, selection ---------------------------------------------------------

void RegisterFontEngine(asIScriptEngine* e, const char* t) {
    using F = ZKFontEngine;
    Method_<F, &F::SetScale>(e, t, "void SetScale (float scale)");
    Method_<F, &F::SetSpacing>(e, t, "void SetSpacing (int spacing)");
    Method_<F, &F::SetFont>(e, t, "void SetFont (ZKFont &inout)");
    Method_<F, &F::SetDepth>(e, t, "void SetDepth (float z)");
    // The components are bytes, so a larger script value is cut to its low eight bits on the way
    // in: 256 arrives as 0 and 300 as 44. The material and the light take floats instead, and fog
    // takes a single int.
    Method_<F, &F::SetColor>(e, t, "void SetColor (uint8 r, uint8 g, uint8 b)");
    // AngelScript has no character type of its own, so a letter is given as its byte value, for
    // example 65 for a capital A.
    Method_<F, &F::GetLetterWidth>(e, t, "int GetLetterWidth (uint8 c)");
    Method_<F, &F::GetLetterHeight>(e, t, "int GetLetterHeight (uint8 c)");
    Method_<F, &F::PrintChar>(e, t, "int PrintChar (int x, int y, float z, uint8 c)");
    Method_<F, &F::Print>(e, t, "void Print (int x, int y, const string &in)");
}

// MakeColor is a static function of ZKGraphics and needs no object, but Function_ still passes one
// last. The unnamed parameter takes it up, so it must stay even though it is not used.
unsigned MakeColor(int r, int g, int b, ZKGraphics*) {
    return ZKGraphics::MakeColor(r, g, b);
}

void RegisterGraphics(asIScriptEngine* e, const char* t) {
    using G = ZKGraphics;
    Method_<G, &G::Bar>(e, t, "void Bar (int x0, int y0, int x1, int y1)");
    Method_<G, &G::Color24to16>(e, t, "uint16 Color24to16 (int col)");
    Method_<G, &G::Color24to32>(e, t, "uint Color24to32 (int col)");
    // By the declared names this takes two x values and then y, while VLine takes x and then two y
    // values. Both are three ints, so a script that mixes up the order still compiles and draws a
    // different line.
    Method_<G, &G::HLine>(e, t, "void HLine (int x0, int x1, int y0)");
    Method_<G, &G::Line>(e, t, "void Line (int x0, int y0, int x1, int y1)");
    Method_<G, &G::Line3D>(e, t, "void Line3D (ZKPoint3 &inout, ZKPoint3 &inout)");
    // Unlike the surface's Lock, this returns a reference to a byte, so a script can write that
    // byte as well as read it. UnlockTargetSurface is the matching call that ends the lock.
    Method_<G, &G::LockTargetSurface>(e, t, "uint8 &LockTargetSurface ()");
    Function_(e, t, "uint MakeColor (int r, int g, int b)", asFUNCTION(MakeColor));
    Method_<G, &G::NewSurface>(e, t, "ZKSurface &NewSurface (int x0, int y0, int x1, int y1)");
    Method_<G, &G::Rectangle>(e, t, "void Rectangle (int x0, int y0, int x1, int y1)");
    Method_<G, &G::ResizeTexture>(
        e, t, "void ResizeTexture (int x0, int y0, int x1, int y1, ZKTexture &inout)");
    Method_<G, &G::SetClip>(e, t, "void SetClip (int x0, int y0, int x1, int y1)");
    Method_<G, &G::SetColor>(e, t, "void SetColor (int col)");
    Method_<G, &G::SetConstantZ>(e, t, "void SetConstantZ (float zval)");
    Method_<G, &G::SetTargetSurface>(e, t, "void SetTargetSurface (ZKSurface &inout)");
    Method_<G, &G::SetTextBackground>(e, t, "void SetTextBackground (int col)");
    Method_<G, &G::SetTextForeground>(e, t, "void SetTextForeground (int col)");
    Method_<G, &G::SetTextTransparent>(e, t, "void SetTextTransparent (int mode)");
    Method_<G, &G::UnlockTargetSurface>(e, t, "void UnlockTargetSurface ()");
    Method_<G, &G::VLine>(e, t, "void VLine (int x0, int y0, int y1)");
}

void RegisterSelection(asIScriptEngine* e, const char* t) {
    using S = ZKSelectionTest;
    Method_<S, &S::SetTest>(e, t, "void SetTest (int flag)");
    Method_<S, &S::SetMode>(e, t, "void SetMode (int mode, int precision)");
    Method_<S, &S::SetPoint>(e, t, "void SetPoint (int x, int y)");
    // ValueMethod_ adapts both points, not just the first, so SetRegion may take each of them by
    // constant reference.
    ValueMethod_<S, &S::SetRegion>(e, t, "void SetRegion (ZKPoint3 minval, ZKPoint3 maxval)");
    Method_<S, &S::FreeList>(e, t, "void FreeList ()");
    Method_<S, &S::SetMaxEntities>(e, t, "void SetMaxEntities (int num)");
    Method_<S, &S::GetEntityCount>(e, t, "int GetEntityCount ()");
    Method_<S, &S::GetEntity>(e, t, "ZKEntity &GetEntity (int index)");
    Method_<S, &S::ClearList>(e, t, "void ClearList ()");
}

} // namespace

// The type itself, and every type its declarations mention, must be registered before this is
// called: ZKMaterial, for instance, needs ZKTexture for SetTexture. It should run once for each
// type name, since a second run would register the same methods again.
void RegisterSceneMethods(asIScriptEngine* e, const std::string& type) {
    // The pointer refers to the caller's string and stays valid only while that string lives
    // unchanged, which covers this call.
    const char* t = type.c_str();
    if (type == "ZKSurface") {
        RegisterSurface(e, t);
    } else if (type == "ZKTexture") {
        Method_<ZKTexture, &ZKTexture::Unlock>(e, t, "void Unlock ()");
        RegisterDevice<ZKTexture>(e, t);
    } else if (type == "ZKRenderTarget") {
        using R = ZKRenderTarget;
        // AngelScript splits a declaration into tokens, so the extra blanks in these strings make
        // no difference.
        Method_<R, &R::RestoreBackBuffer>(e, t, "void        RestoreBackBuffer ()");
        Method_<R, &R::SaveBackBuffer>(e, t, "void        SaveBackBuffer ()");
        Method_<R, &R::SetActive>(e, t, "void  SetActive ()");
    } else if (type == "ZKMaterial") {
        RegisterMaterial(e, t);
    } else if (type == "ZKMaterialEffect") {
        using M = ZKMaterialEffect;
        Method_<M, &M::ParseParams>(e, t, "void ParseParams ()");
        Function_(e, t, "void SetParams ()", asFUNCTION(SetParams));
        RegisterCounter<M>(e, t);
        RegisterDevice<M>(e, t);
    } else if (type == "ZKPixelShader") {
        RegisterPixelShader(e, t);
    } else if (type == "ZKVertexShader") {
        RegisterVertexShader(e, t);
    } else if (type == "ZKRenderStyle") {
        using R = ZKRenderStyle;
        // Load reports its result to the script as a bool, while Save is declared void: a save
        // that was refused shows up only in the log.
        Method_<R, &R::Load>(e, t, "bool Load (const string &in)");
        Function_(e, t, "void Save (const string &in)", asFUNCTION(SaveRenderStyle));
        Method_<R, &R::SetActive>(e, t, "void SetActive ()");
    } else if (type == "ZKFog") {
        Method_<ZKFog, &ZKFog::SetColor>(e, t, "void SetColor (int col)");
        Method_<ZKFog, &ZKFog::SetRange>(e, t, "void SetRange (float near_dist, float far_dist)");
        Method_<ZKFog, &ZKFog::SetState>(e, t, "void SetState (int state)");
    } else if (type == "ZKDepthBuffer") {
        using D = ZKDepthBuffer;
        Method_<D, &D::SetCompareFunction>(e, t, "void SetCompareFunction (int cmpfunc)");
        Method_<D, &D::SetMode>(e, t, "void SetMode (int mode)");
        Method_<D, &D::SetWriteEnable>(e, t, "void SetWriteEnable (int state)");
    } else if (type == "ZKStencilBuffer") {
        RegisterStencil(e, t);
    } else if (type == "ZKViewport") {
        RegisterViewport(e, t);
    } else if (type == "ZKCamera") {
        RegisterCamera(e, t);
    } else if (type == "ZKLight") {
        RegisterLight(e, t);
    } else if (type == "ZKLightList") {
        RegisterLightList(e, t);
    } else if (type == "ZKObject") {
        RegisterObject(e, t);
    } else if (type == "ZKSegment") {
        Method_<ZKSegment, &ZKSegment::CalculateBoundingBox>(e, t, "void CalculateBoundingBox ()");
        Method_<ZKSegment, &ZKSegment::GetNumberOfMaterials>(e, t, "int GetNumberOfMaterials ()");
    } else if (type == "ZKEntity") {
        RegisterEntity(e, t);
    } else if (type == "ZKLensFlare") {
        RegisterLensFlare(e, t);
    } else if (type == "ZKLineList") {
        using L = ZKLineList;
        Method_<L, &L::Render>(e, t, "void Render ()");
        Method_<L, &L::SetColor>(e, t, "void SetColor (uint8 r, uint8 g, uint8 b)");
        // Generic_ has to go with a function that takes an asIScriptGeneric, and Function_ with
        // one that takes real arguments and the object. Swapping them would call the function with
        // the wrong parameters.
        Generic_(e, t, "void SetMatrix (ZKMatrix m)", asFUNCTION(SetLineMatrix));
    } else if (type == "ZKPointSpriteList") {
        RegisterPointSprites(e, t);
    } else if (type == "ZKFont") {
        // Declared void, so a script cannot learn from this call whether the font was loaded.
        Method_<ZKFont, &ZKFont::Load>(e, t, "void Load (const string &in)");
        RegisterDevice<ZKFont>(e, t);
    } else if (type == "ZKFontEngine") {
        RegisterFontEngine(e, t);
    } else if (type == "ZKGraphics") {
        RegisterGraphics(e, t);
    } else if (type == "ZKSelectionTest") {
        // No final else follows, so a name without a branch registers nothing and reports nothing.
        // RegisterParticleMethods behaves the same way for its own types, which lets a caller
        // offer one name to both; it also means a misspelt name here goes unnoticed until a script
        // uses the missing method.
        RegisterSelection(e, t);
    }
}

} // namespace Zelkor::ZKScriptInterface
