// The script interface of collision tests, rays and bounding shapes, the
// octree, the terrain and the shadow map. Terrain saves are confined to the
// data folders.
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Collision.h"
#include "Models/Collision/ZK_OctTree.h"
#include "Models/Collision/ZK_Plane.h"
#include "Models/Collision/ZK_Ray.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Services/Script/ZK_ScriptSafety.h"
#include "Services/Script/ZK_ScriptString.h"
#include "Terrain/Shadows/ZK_ShadowMap.h"
#include "Terrain/ZK_Terrain.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Function_;
using ScriptBind::Method_;
using ScriptBind::ValueMethod_;
using ScriptSafety::WritablePath;

namespace {

// The member pointers belong to the base class ZKEngineResource, so T has to derive from it; t has
// to be the script name of that same T. RegisterTerrain and RegisterShadowMap both end with this
// call, which gives their two script types the same pair of device methods.
template <class T> void RegisterDevice(asIScriptEngine* e, const char* t) {
    Method_<T, &ZKEngineResource::OnLostDevice>(e, t, "void OnLostDevice ()");
    Method_<T, &ZKEngineResource::OnResetDevice>(e, t, "void OnResetDevice ()");
}

// The script engine parses the declaration strings when the program runs, so a misspelt type or
// parameter passes the C++ build and shows up only at registration. A change to a ZKCollision
// signature needs the matching change in its string here.
void RegisterCollision(asIScriptEngine* e, const char* t) {
    using C = ZKCollision;
    Method_<C, &C::BoxesOverlap>(e, t,
                                 "bool BoxesOverlap (ZKBoxExtent &inout, ZKBoxExtent &inout)");
    Method_<C, &C::EntityCollideRadius>(
        e, t, "bool EntityCollideRadius (ZKEntity &inout, ZKEntity &inout)");
    Method_<C, &C::MergeBoxes>(
        e, t, "void MergeBoxes (ZKBoxExtent &inout, ZKBoxExtent &inout, ZKBoxExtent &inout)");
    Method_<C, &C::SegmentCollideRadius>(
        e, t, "bool SegmentCollideRadius (ZKSegment &inout, ZKSegment &inout)");
    // In this function the members that are declared with a ZKPoint3 by value go through
    // ValueMethod_ and the rest through Method_. IntersectsSphere in RegisterRay follows the same
    // pattern.
    ValueMethod_<C, &C::SphereInEntity>(
        e, t, "bool SphereInEntity (ZKEntity &inout, ZKPoint3 location, float radius)");
    Method_<C, &C::AddEntityToColliders>(
        e, t, "void AddEntityToColliders (ZKEntity &inout, ZKPoint3 &inout, ZKPoint3 &inout)");
    Method_<C, &C::ClearColliders>(e, t, "void ClearColliders ()");
    ValueMethod_<C, &C::SetCollisionEllipse>(e, t, "void SetCollisionEllipse (ZKPoint3 radius)");
    Method_<C, &C::SlidePosition>(e, t, "int SlidePosition (ZKPoint3 &inout, ZKPoint3 &inout)");
    Method_<C, &C::TraceCheck>(
        e, t, "int TraceCheck (ZKPoint3 &inout, ZKPoint3 &inout, ZKPoint3 &inout)");
}

void RegisterRay(asIScriptEngine* e, const char* t) {
    using R = ZKRay;
    Method_<R, &R::Clip>(e, t, "void Clip (ZKRay &inout, float t)");
    Method_<R, &R::FromPoints>(e, t,
                               "int FromPoints (const ZKPoint3 &inout, const ZKPoint3 &inout)");
    Method_<R, &R::FromScreenCoordinates>(e, t, "void FromScreenCoordinates (int x, int y)");
    // The int is the call's return value and the float travels by reference, so a script passes a
    // variable for it. AngelScript accepts &inout on a primitive such as float only when the
    // engine allows unsafe references.
    Method_<R, &R::IntersectsBox>(e, t, "int IntersectsBox (const ZKBox &inout, float &inout)");
    Method_<R, &R::IntersectsHalfSpace>(e, t,
                                        "int IntersectsHalfSpace (ZKPlane &inout, float &inout)");
    Method_<R, &R::IntersectsPlane>(e, t,
                                    "int IntersectsPlane (const ZKPlane &inout, float &inout)");
    Method_<R, &R::IntersectsPolytope>(
        e, t, "int IntersectsPolytope (const ZKPolytope &inout, float &inout, int &inout)");
    ValueMethod_<R, &R::IntersectsSphere>(
        e, t, "int IntersectsSphere (ZKPoint3 location, float radius, float &inout)");
    // The compiler joins the two literals before the script engine sees them, so the space that
    // ends the first one keeps the parameters apart.
    Method_<R, &R::IntersectsTriangle>(
        e, t,
        "int IntersectsTriangle (ZK_VERTEX &inout, ZK_VERTEX &inout, "
        "ZK_VERTEX &inout, float &inout)");
}

// The declarations leave out which height field: the first one.
std::uint16_t GetHeightmap(int x, int y, ZKTerrain* self) {
    // A script passes only x and y, while the member takes two more arguments; both are fixed at 0
    // here, which is why the member isn't bound directly.
    return self->GetHeightmap(x, y, 0, 0);
}

// The object comes last, after the script's own arguments, as in the other wrappers here.
// PutHeightmap(3, 4, 500) in a script becomes self->PutHeightmap(3, 4, 500, 0). The value has 16
// bits, so a script int of 70000 arrives as 4464.
void PutHeightmap(int x, int y, std::uint16_t value, ZKTerrain* self) {
    self->PutHeightmap(x, y, value, 0);
}

void TransformTerrain(ZKTerrain* self) {
    self->Transform(0);
}

void PutTexture(int x, int y, std::uint16_t value, ZKTerrain* self) {
    self->PutTexture(x, y, value);
}

// The member is called only when WritablePath accepts the name; the second argument tells it which
// script function asked. The return type is void, so a script gets no result that tells a refused
// save from a completed one.
void SaveColormap(const ZKScriptString& name, ZKTerrain* self) {
    if (WritablePath(name, "SaveColormap"))
        self->SaveColormap(name.c_str());
}

void SaveHeightmap(const ZKScriptString& name, ZKTerrain* self) {
    if (WritablePath(name, "SaveHeightmap"))
        self->SaveHeightmap(name.c_str());
}

// Members that match their declaration are bound with Method_, the wrappers above with Function_.
// asFUNCTION takes a bare name, so each wrapper has to stay the only function of that name in its
// scope: an overload would make the name ambiguous and break the build.
void RegisterTerrain(asIScriptEngine* e, const char* t) {
    using T = ZKTerrain;
    Method_<T, &T::GetHeight>(e, t, "float GetHeight (float wx, float wy)");
    Function_(e, t, "uint16 GetHeightmap (int x, int y)", asFUNCTION(GetHeightmap));
    Method_<T, &T::GetTexture>(e, t, "uint16 GetTexture (int x, int y)");
    Method_<T, &T::Initialize>(
        e, t, "void Initialize (int radius, int flags, int world_scale, int height_scale)");
    Method_<T, &T::LoadColormap>(e, t, "void LoadColormap (const string &in)");
    Method_<T, &T::LoadHeightmap>(e, t, "bool LoadHeightmap (const string &in)");
    Method_<T, &T::LoadTerrain>(e, t, "void LoadTerrain (const string &in, const string &in)");
    Function_(e, t, "void PutHeightmap (int x, int y, uint16 val)", asFUNCTION(PutHeightmap));
    Function_(e, t, "void PutTexture  (int x, int y, uint16 val)", asFUNCTION(PutTexture));
    Function_(e, t, "void SaveColormap (const string &in)", asFUNCTION(SaveColormap));
    Function_(e, t, "void SaveHeightmap (const string &in)", asFUNCTION(SaveHeightmap));
    Function_(e, t, "void Transform ()", asFUNCTION(TransformTerrain));
    Method_<T, &T::Update>(e, t, "void Update ()");
    // Both coordinates go in and come back through the same two variables, so a script has to pass
    // variables it can afford to have changed.
    Method_<T, &T::WrapHeightfieldCoordinate>(
        e, t, "void WrapHeightfieldCoordinate (int &inout, int &inout)");
    RegisterDevice<T>(e, t);
}

void RegisterShadowMap(asIScriptEngine* e, const char* t) {
    using S = ZKShadowMap;
    Method_<S, &S::DrawShadowPass>(e, t, "void DrawShadowPass ()");
    Method_<S, &S::Initialize>(e, t, "void Initialize (int width, int height, const string &in)");
    Method_<S, &S::Render>(e, t, "void Render ()");
    Method_<S, &S::SetColor>(e, t, "void SetColor (uint8 r, uint8 g, uint8 b)");
    Method_<S, &S::SetFOV>(e, t, "void SetFOV (float degrees)");
    Method_<S, &S::SetLightPosition>(e, t, "void SetLightPosition (ZKPoint3 pos)");
    Method_<S, &S::SetLightTarget>(e, t, "void SetLightTarget (ZKPoint3 pos)");
    Method_<S, &S::SetZBias>(e, t, "void SetZBias (float bias)");
    // AddRef and DecRef are bound here as methods that a script calls by name, and like the device
    // methods they come from ZKEngineResource. RegisterTerrain doesn't bind this pair.
    Method_<S, &ZKEngineResource::AddRef>(e, t, "void AddRef ()");
    Method_<S, &ZKEngineResource::DecRef>(e, t, "void DecRef ()");
    RegisterDevice<S>(e, t);
}

} // namespace

// Adds the methods of one script type, chosen by its exact name; for a name that isn't listed it
// does nothing, so a caller may pass types that belong elsewhere. The declarations mention other
// types (ZKBoxExtent's use ZKCylinder and ZKPoint3), so those have to be registered before this
// runs. A second call for the same type would register the same methods again, which AngelScript
// answers with an error.
void RegisterWorldMethods(asIScriptEngine* e, const std::string& type) {
    // Points into type's own buffer, so it is good only while type lives and stays unchanged.
    const char* t = type.c_str();
    if (type == "ZKCollision") {
        RegisterCollision(e, t);
    } else if (type == "ZKRay") {
        RegisterRay(e, t);
    } else if (type == "ZKBoxExtent") {
        using B = ZKBoxExtent;
        Method_<B, &B::FromCylinder>(e, t, "void FromCylinder (ZKCylinder &inout)");
        Method_<B, &B::FromMovingCylinder>(
            e, t, "void FromMovingCylinder (ZKPoint3 &inout, ZKPoint3 &inout, ZKCylinder &inout)");
    } else if (type == "ZKCylinder") {
        // The literal is split inside a parameter, between "ZKPoint3 " and "&inout"; once joined
        // it reads as one declaration with five parameters.
        Method_<ZKCylinder, &ZKCylinder::CollisionCheck>(
            e, t,
            "bool CollisionCheck (ZKPoint3 &inout, ZKPoint3 &inout, ZKCylinder &inout, ZKPoint3 "
            "&inout, float &inout)");
    } else if (type == "ZKPolytope") {
        Method_<ZKPolytope, &ZKPolytope::FindPlaneInList>(e, t,
                                                          "int FindPlaneInList (ZKPlane &inout)");
        Method_<ZKPolytope, &ZKPolytope::GetNumPlanes>(e, t, "int GetNumPlanes ()");
    } else if (type == "ZKPlane") {
        Method_<ZKPlane, &ZKPlane::DistanceFromPoint>(
            e, t, "float DistanceFromPoint (const ZKPoint3 &inout)");
    } else if (type == "ZKOctTree") {
        Method_<ZKOctTree, &ZKOctTree::GetNearNodes>(
            e, t, "void GetNearNodes (ZKPoint3 &inout, ZKPoint3 &inout)");
        // The method returns void, so its two numbers reach the script through the int references.
        Method_<ZKOctTree, &ZKOctTree::GetStats>(e, t, "void GetStats (int &inout, int &inout)");
    } else if (type == "ZKTerrain") {
        RegisterTerrain(e, t);
    } else if (type == "ZKShadowMap") {
        RegisterShadowMap(e, t);
    }
}

} // namespace Zelkor::ZKScriptInterface
