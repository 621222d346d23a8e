// Lights and light lists. A ZKLightList owns the lights it creates; the
// engine's SceneLights list only refers to lights owned elsewhere (filled by
// AddToScene each frame, emptied by NewFrame).
#pragma once

#include "D3DX/Math/D3DX9Math.h"

#include <cstdint>
#include <vector>

namespace Zelkor {

class ZKLightList;

class ZKLight {
public:
    struct ColorRGB {
        float r, g, b;
    };

    ZKLight() = default;
    ~ZKLight() = default;
    // A light is a plain record and copies whole, except for who owns it: a
    // copy is free, and a copy into a listed light stays that list's light.
    ZKLight(const ZKLight& other) { CopyRecord(other); }
    ZKLight& operator=(const ZKLight& other) {
        if (this != &other) {
            ZKLightList* owner = Owner;
            CopyRecord(other);
            Owner = owner;
        }
        return *this;
    }

    void SetType(long type) { Type = std::int32_t(type); }
    void SetPosition(const D3DXVECTOR3& location);
    void SetDirection(const D3DXVECTOR3& direction);
    void SetTarget(const D3DXVECTOR3& location); // spot lights (type 2) only
    void SetCone(float inner, float outer);      // spot lights (type 2) only
    void SetColor(float r, float g, float b) { Color = {r, g, b}; }
    void SetStrength(float strength);
    void SetFalloff(float falloff);
    void SetAttenuation(float a0, float a1, float a2) { Attenuation = D3DXVECTOR3(a0, a1, a2); }
    void SetActive(bool state) { Active = state; }
    int AddRef() { return ++RefCount; }
    // At 0 the light deletes itself, unless a list owns it: the list deletes it.
    int DecRef();

    std::int32_t Type = 0; // 0 positional-as-parallel, 1 point, 2 spot, 3 directional
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 TransformedPosition{0, 0, 0};
    float Strength = 1;
    float Falloff = 1;
    float FalloffFactor = 1; // Strength / Falloff
    D3DXVECTOR3 Direction{0, 0, 0};
    D3DXVECTOR3 LightVector{0, 0, 0};
    float Distance = 0;
    bool Active = true;
    ColorRGB Color{1, 1, 1}; // 0..1
    D3DXVECTOR3 WorkDirection{0, 0, 0};
    float ConeInner = 0; // radians
    float ConeOuter = 0;
    D3DXVECTOR3 Target{0, 0, 0};
    D3DXVECTOR3 Attenuation{1, 0.0027f, 0}; // constant, linear, quadratic
    std::int32_t RefCount = 1;

private:
    friend class ZKLightList;
    // Every member but the owner, which the caller decides.
    void CopyRecord(const ZKLight& other);

    ZKLightList* Owner = nullptr;
};

class ZKLightList {
public:
    ZKLightList() = default;
    ~ZKLightList();
    ZKLightList(const ZKLightList&) = delete;
    ZKLightList& operator=(const ZKLightList&) = delete;

    ZKLight* AddLight();
    int GetCount() const { return int(Lights.size()); }
    // Null for an index out of range.
    ZKLight* GetLight(long index) const;
    // Removes the entry (order kept) and deletes the light if this list owns it;
    // a light not in the list changes nothing.
    void RemoveLight(ZKLight* light);
    // Empties the list without deleting anything.
    // Empties the list; lights it created go with it (the others belong to
    // their own lists).
    void Clear();
    // Appends the active lights to ZK.SceneLights in list order.
    void AddToScene();
    void Transform();
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    std::vector<ZKLight*> Lights;
    std::int32_t RefCount = 0;
};

} // namespace Zelkor
