// Light records, light lists with one ownership rule (a list deletes only the
// lights it created), and the engine's ambient, shadow and specular colours.
#include "Core/Scene/ZK_Light.h"

#include "Core/Engine/ZK_Engine.h"

#include <algorithm>
#include <cmath>

namespace Zelkor {

// Keeps light records consistent as they are edited, groups them into lists and packs the ambient
// colour for the device. The setters write derived fields together with their sources, so
// FalloffFactor and LightVector follow the values they come from. A list marks itself as Owner of
// the lights it creates, and that mark decides each deletion here. Transform passes a list's
// active lights on to ZK.SceneLights, which only borrows the pointers.
void ZKLight::SetPosition(const D3DXVECTOR3& location) {
    Position = location;
    TransformedPosition = location;
}

void ZKLight::SetDirection(const D3DXVECTOR3& direction) {
    Direction = direction;
    LightVector = -direction;
    WorkDirection = direction;
}

void ZKLight::SetTarget(const D3DXVECTOR3& location) {
    // Ignored unless the type is already 2, so SetType has to run before this and before SetCone.
    if (Type == 2)
        Target = location;
}

void ZKLight::SetCone(float inner, float outer) {
    if (Type != 2)
        return;
    ConeInner = inner;
    ConeOuter = outer;
}

void ZKLight::SetStrength(float strength) {
    Strength = strength;
    // Strength 2 with Falloff 4 gives 0.5; both setters recompute the ratio, so their order does
    // not matter.
    FalloffFactor = strength / Falloff;
}

void ZKLight::SetFalloff(float falloff) {
    Falloff = falloff;
    FalloffFactor = Strength / falloff;
}

void ZKLight::CopyRecord(const ZKLight& other) {
    Type = other.Type;
    Position = other.Position;
    TransformedPosition = other.TransformedPosition;
    Strength = other.Strength;
    Falloff = other.Falloff;
    FalloffFactor = other.FalloffFactor;
    Direction = other.Direction;
    LightVector = other.LightVector;
    Distance = other.Distance;
    Active = other.Active;
    Color = other.Color;
    WorkDirection = other.WorkDirection;
    ConeInner = other.ConeInner;
    ConeOuter = other.ConeOuter;
    Target = other.Target;
    Attenuation = other.Attenuation;
    RefCount = other.RefCount;
}

int ZKLight::DecRef() {
    // The count is kept in a local because no member may be read once the light has deleted
    // itself.
    const int count = --RefCount;
    if (count == 0 && !Owner)
        delete this;
    return count;
}

ZKLightList::~ZKLightList() {
    for (ZKLight* light : Lights)
        if (light->Owner == this)
            delete light;
}

void ZKLightList::Clear() {
    std::vector<ZKLight*> lights;
    lights.swap(Lights);
    // Owner is read from each entry, so borrowed lights must still be alive here.
    for (ZKLight* light : lights)
        if (light->Owner == this)
            delete light;
}

ZKLight* ZKLightList::AddLight() {
    auto* light = new ZKLight;
    light->Owner = this;
    Lights.push_back(light);
    return light;
}

ZKLight* ZKLightList::GetLight(long index) const {
    if (index < 0 || index >= long(Lights.size()))
        return nullptr;
    return Lights[std::size_t(index)];
}

void ZKLightList::RemoveLight(ZKLight* light) {
    const auto it = std::find(Lights.begin(), Lights.end(), light);
    if (it == Lights.end())
        return;
    Lights.erase(it);
    if (light->Owner == this)
        delete light;
}

void ZKLightList::AddToScene() {
    ZKLightList& scene = ZK.SceneLights;
    // Appending to the vector being walked would invalidate its iterators, so the scene list skips
    // itself.
    if (&scene == this)
        return;
    for (ZKLight* light : Lights)
        if (light->Active)
            scene.Lights.push_back(light);
}

void ZKLightList::Transform() {
    if (!Lights.empty())
        AddToScene();
}

namespace {

// Truncated toward zero, low 8 bits; values beyond 32 bits saturate first.
DWORD ColorByte(float value) {
    if (!(value == value))
        return 0; // NaN
    // Done in double because a float cannot hold 2147483647 exactly.
    const double clamped = std::clamp(double(value), -2147483648.0, 2147483647.0);
    // 300.7 gives 300 and then 44, and -1 gives 255: values outside 0 to 255 wrap instead of
    // stopping at the ends.
    return DWORD(std::int32_t(clamped)) & 0xFF;
}

} // namespace

void ZKEngine::SetAmbientLight(float r, float g, float b) {
    AmbientLight.r = r;
    AmbientLight.g = g;
    AmbientLight.b = b;
    const DWORD color = 0xFF000000u | (ColorByte(r) << 16) | (ColorByte(g) << 8) | ColorByte(b);
    SetRenderState(D3DRS_AMBIENT, color);
}

void ZKEngine::SetShadowColor(float r, float g, float b) {
    ShadowColor.r = r;
    ShadowColor.g = g;
    ShadowColor.b = b;
}

void ZKEngine::SetSpecularColor(float r, float g, float b) {
    SpecularColor.r = r;
    SpecularColor.g = g;
    SpecularColor.b = b;
}

} // namespace Zelkor
