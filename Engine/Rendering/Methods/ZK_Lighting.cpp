// The engine's own vertex and face lighting for the software pipeline: the
// frame's scene lights (parallel, point and spot) and the ambient light, on the
// processor, into LightAccumulator; the lit render methods call these from
// their vertex blocks.
#include "Core/Engine/ZK_Engine.h"

#include <cmath>

#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace {

float* Accumulator() {
    return ZK.LightAccumulator;
}

// Assigns rather than adds, which discards the sum of the previous vertex or face, so it must run
// before the first AddLight.
void StartWithAmbient() {
    float* acc = Accumulator();
    acc[0] = ZK.AmbientLight.r;
    acc[1] = ZK.AmbientLight.g;
    acc[2] = ZK.AmbientLight.b;
}

// Adds amount × material colour × light colour.
void AddLight(float amount, const ZKMaterial& material, const ZKLight& light) {
    float* acc = Accumulator();
    // The sums may pass 255 while lights are still being added. ClampAccumulator cuts them once at
    // the end, so the order of the lights does not matter.
    acc[0] += amount * material.Color.r * light.Color.r;
    acc[1] += amount * material.Color.g * light.Color.g;
    acc[2] += amount * material.Color.b * light.Color.b;
}

// Brings each channel into the range 1 to 255. The floor is 1, so a surface that no light reaches
// ends at 1 and not at 0, even without ambient light.
void ClampAccumulator() {
    for (int i = 0; i < 3; ++i) {
        float& c = Accumulator()[i];
        if (c > 255.0f)
            c = 255.0f;
        if (c < 1.0f)
            c = 1.0f;
    }
}

// Linear falloff of a point or spot light at `dist`, at least 0.
float Falloff(const ZKLight& light, float dist) {
    // Written as a negation so that a NaN distance also gives 0.
    if (!(dist < light.Falloff))
        return 0.0f;
    // With Falloff 100 and FalloffFactor 0.01, a distance of 25 gives 75 × 0.01 = 0.75.
    const float a = (light.Falloff - dist) * light.FalloffFactor;
    return a > 0.0f ? a : 0.0f;
}

} // namespace

// Leaves its result clamped in LightAccumulator; the return value is always 0. Without a material,
// vertex or data the result is the clamped ambient light alone.
long ZKEngine::CalcVertexLighting(ZK_VERTEX* vertex, ZK_VERTEX_DATA* data) {
    StartWithAmbient();
    const ZKMaterial* material = CurrentMaterial;
    if (material && vertex && data) {
        const D3DXVECTOR3 normal(vertex->nx, vertex->ny, vertex->nz);
        // Has to be in the same space as each light's TransformedPosition, because the point and
        // spot cases subtract the two.
        const D3DXVECTOR3 position(data->cx, data->cy, data->z);
        for (const ZKLight* light : SceneLights.Lights) {
            if (!light || !light->Active)
                continue;
            switch (light->Type) {
            case 0:
            case 3: {
                float d = D3DXVec3Dot(&normal, &light->LightVector);
                // A negative product means the normal faces away from the light. A value of -0.6
                // becomes 0 with OneSidedLighting and 0.6 without it.
                if (d < 0.0f)
                    d = OneSidedLighting ? 0.0f : -d;
                AddLight(light->Strength * d, *material, *light);
                if (material->Power != 0.0f) {
                    // Half vector of the highlight. The view axis is fixed at +z for every vertex,
                    // so h depends on the light alone.
                    D3DXVECTOR3 h = D3DXVECTOR3(0, 0, 1) - light->WorkDirection;
                    D3DXVec3Normalize(&h, &h);
                    const D3DXVECTOR3 second(vertex->nx2, vertex->ny2, vertex->nz2);
                    float s = std::pow(D3DXVec3Dot(&second, &h), material->Power);
                    if (!(s >= 0.0f)) // a negative base with a fractional power gives NaN
                        s = 0.0f;
                    LightAccumulator[0] += s * material->Specular.r;
                    LightAccumulator[1] += s * material->Specular.g;
                    LightAccumulator[2] += s * material->Specular.b;
                }
                break;
            }
            case 1: {
                const D3DXVECTOR3 d = light->TransformedPosition - position;
                const float f = light->Falloff;
                // Most point lights are rejected by the box before the square root.
                if (!(d.x > -f && d.x < f && d.y > -f && d.y < f && d.z > -f && d.z < f))
                    break;
                // The corners of the box lie farther away than the falloff radius; Falloff returns
                // 0 for them, so the coarse test above changes no result.
                const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
                const float dist = squared > 0.0f ? std::sqrt(squared) : 0.0f;
                AddLight(Falloff(*light, dist), *material, *light);
                break;
            }
            case 2: {
                const D3DXVECTOR3 d = light->TransformedPosition - position;
                const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
                const float dist = squared > 0.0f ? std::sqrt(squared) : 0.0f;
                // Points from the vertex to the light. A vertex exactly at the light gets the zero
                // vector instead of a division by zero, which makes t 0 below.
                const D3DXVECTOR3 u = dist > 0.0f ? d / dist : D3DXVECTOR3(0, 0, 0);
                const float e = Falloff(*light, dist);
                // The cone angles are full opening angles in radians, hence the halving: an outer
                // cone of 60 degrees gives cos 30°, about 0.866.
                const float cosOuter = std::cos(light->ConeOuter * 0.5f);
                const float cosInner = std::cos(light->ConeInner * 0.5f);
                float t = -D3DXVec3Dot(&light->WorkDirection, &u);
                if (t < 0.0f)
                    t = 0.0f;
                if (t <= cosOuter)
                    break;
                float a = e * light->Strength * 1024.0f;
                if (!(t > cosInner)) {
                    // Fades from the outer to the inner cone: cosOuter 0.5, cosInner 0.9 and t 0.7
                    // give 0.2 / 0.4 = 0.5. This point needs cosOuter < t <= cosInner, so the
                    // divisor is above 0 even when both cones are equal.
                    float f = (t - cosOuter) / (cosInner - cosOuter);
                    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
                    a *= f;
                }
                AddLight(a, *material, *light);
                break;
            }
            default:
                break;
            }
        }
    }
    ClampAccumulator();
    return 0;
}

// Computes one colour for the whole face and leaves it clamped in LightAccumulator; without a
// material or face that is the ambient light.
void ZKEngine::CalcFaceLightingD3D(ZK_FACE* face) {
    StartWithAmbient();
    const ZKMaterial* material = CurrentMaterial;
    if (material && face) {
        const D3DXVECTOR3 normal(face->FaceNormal[0], face->FaceNormal[1], face->FaceNormal[2]);
        const ZK_VERTEX_DATA* first = CurrentVertexData[0];
        for (const ZKLight* light : SceneLights.Lights) {
            if (!light || !light->Active)
                continue;
            if (light->Type == 0) {
                float d = D3DXVec3Dot(&normal, &light->LightVector);
                // The face's own flag decides about light from behind here, not OneSidedLighting.
                if (d < 0.0f)
                    d = (face->Flags & 4) ? -d : 0.0f;
                AddLight(light->Strength * d, *material, *light);
            } else if (first) {
                // The first corner stands for the whole face when measuring distance. Without it
                // these lights are skipped, while parallel ones still count.
                const D3DXVECTOR3 d =
                    light->TransformedPosition - D3DXVECTOR3(first->cx, first->cy, first->z);
                const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
                const float dist = squared > 0.0f ? std::sqrt(squared) : 0.0f;
                AddLight(Falloff(*light, dist), *material, *light);
            }
        }
    }
    ClampAccumulator();
}

void ZKEngine::LightTriangleVertices() {
    if (!CurrentMaterial || !CurrentFace)
        return;
    for (int k = 0; k < 3; ++k) {
        ZK_VERTEX_DATA* data = CurrentVertexData[k];
        if (!data)
            continue;
        // Starts again from the ambient light for each corner, so nothing carries over from the
        // corner before.
        CalcVertexLighting(CurrentVertices[k], data);
        // Light stored in the face for this corner, added on top of the scene lights and tinted by
        // the material only.
        const long intensity = ConvertTruncate(CurrentFace->Intensities[k]);
        if (intensity > 0) {
            LightAccumulator[0] += static_cast<float>(intensity) * CurrentMaterial->Color.r;
            LightAccumulator[1] += static_cast<float>(intensity) * CurrentMaterial->Color.g;
            LightAccumulator[2] += static_cast<float>(intensity) * CurrentMaterial->Color.b;
            // CalcVertexLighting clamped before this addition, so the sum can be above 255 again.
            ClampAccumulator();
        }
        data->r = LightAccumulator[0];
        data->g = LightAccumulator[1];
        data->b = LightAccumulator[2];
        data->a = 255.0f;
    }
}

} // namespace Zelkor
