// The shadow map's projection builders: an orthographic box fitted along the
// light, trapezoidal maps (the view's trapezoid warped onto the square),
// perspective maps (built in a virtual camera's post-perspective space) and
// light-space perspective maps. Each leaves the light view-projection that
// carries the eye's world into the light's clip space.
#include "Terrain/Shadows/ZK_ShadowMap.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

namespace {

D3DXMATRIX Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i,
                float j, float k, float l, float m, float n, float o, float p) {
    return D3DXMATRIX(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p);
}

// Vectors are rows in D3DX, so a acts first and b second: a chain reads in the order a point
// travels.
D3DXMATRIX Times(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXVECTOR3 Coord(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// Guards the slope division in the trapezoidal builder: zero and subnormal values are refused,
// while infinities and NaNs pass.
bool Normal(float value) {
    const int kind = std::fpclassify(value);
    return kind != FP_ZERO && kind != FP_SUBNORMAL;
}

// The frustum corners of the eye's projection, near ones first.
void EyeFrustumCorners(const D3DXMATRIX& projection, D3DXVECTOR3* corners) {
    const ShadowFrustum frustum(projection);
    const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    for (int i = 0; i < 8; ++i)
        corners[i] = frustum.Corners[order[i]];
}

} // namespace

void ZKShadowMap::SetViewMatrix(const D3DXMATRIX& view) {
    ViewMatrix = view;
    UpdateLightAngleCosine();
}

void ZKShadowMap::SetLightDirection(const D3DXVECTOR3& direction) {
    LightDirection = direction;
    UpdateLightAngleCosine();
}

// The view looks along the third column of its matrix.
void ZKShadowMap::UpdateLightAngleCosine() {
    D3DXVECTOR3 view(ViewMatrix._13, ViewMatrix._23, ViewMatrix._33), light;
    D3DXVec3Normalize(&view, &view);
    D3DXVec3Normalize(&light, &LightDirection);
    LightAngleCosine = D3DXVec3Dot(&view, &light);
}

// The view's translation is left out, as befits a direction. The builders place the light at a
// centre plus a multiple of this vector, so it points towards the light.
D3DXVECTOR3 ZKShadowMap::EyeLightDirection() const {
    D3DXVECTOR3 l;
    D3DXVec3TransformNormal(&l, &LightDirection, &ViewMatrix);
    return l;
}

// Takes a matrix from eye space to light clip space, as the receiver boxes are held in eye space,
// and stretches the moved receivers' rectangle over the whole square. With x from 0 to 1, dx is 1,
// the scale 2 and the offset -1: 0 goes to -1 and 1 stays 1. Depth is untouched.
void ZKShadowMap::UnitCubeCrop(D3DXMATRIX* matrix) const {
    ShadowBox box;
    for (const ShadowBox& receiver : ReceiverBoxes) {
        const ShadowBox moved = ShadowBox::Transformed(receiver, *matrix);
        box.Merge(moved.Min);
        box.Merge(moved.Max);
    }
    // Receivers beyond the map cannot widen the rectangle. If all lie past one edge, say x from
    // 1.2 to 1.5, both bounds clamp to 1 and the zero width leaves the matrix as it was.
    box.Min.x = std::clamp(box.Min.x, -1.0f, 1.0f), box.Max.x = std::clamp(box.Max.x, -1.0f, 1.0f);
    box.Min.y = std::clamp(box.Min.y, -1.0f, 1.0f), box.Max.y = std::clamp(box.Max.y, -1.0f, 1.0f);
    const float dx = box.Max.x - box.Min.x, dy = box.Max.y - box.Min.y;
    if (dx == 0.0f || dy == 0.0f)
        return;
    const D3DXMATRIX crop =
        Rows(2 / dx, 0, 0, 0, 0, 2 / dy, 0, 0, 0, 0, 1, 0, -(box.Max.x + box.Min.x) / dx,
             -(box.Max.y + box.Min.y) / dy, 0, 1);
    *matrix = Times(*matrix, crop);
}

void ZKShadowMap::BuildOrthoShadowProjectionMatrix() {
    ComputeVirtualCameraParameters();
    const D3DXVECTOR3 l = EyeLightDirection();
    const float k = AspectFactor * 1.0471975803375244f;
    ShadowBox receivers = UnitCubeClip ? ShadowBox::FromBoxes(ReceiverBoxes)
                                       : ShadowBox(D3DXVECTOR3(-800 * k, -837.758056640625f, 1),
                                                   D3DXVECTOR3(800 * k, 837.758056640625f, 800));
    ShadowBox casters = ShadowBox::FromBoxes(CasterBoxes);
    const D3DXVECTOR3 c = receivers.Center();
    float t = 0.0f;
    // The ray runs from the receivers' centre towards the light; doubling its distance t puts the
    // light's eye beyond the point found on the caster box.
    ShadowRayBox(casters, c, l, &t);
    const D3DXVECTOR3 position = c + l * (2 * t);
    const D3DXVECTOR3 up = ShadowUpFor(l);
    D3DXMATRIX lightView, lightProjection;
    D3DXMatrixLookAtLH(&lightView, &position, &c, &up);
    receivers = ShadowBox::Transformed(receivers, lightView);
    casters = ShadowBox::Transformed(casters, lightView);
    // Width and height come from the receivers alone. The near plane comes from the casters, so
    // objects between the light and the receivers still write depth; nothing behind the last
    // receiver matters.
    D3DXMatrixOrthoOffCenterLH(&lightProjection, receivers.Min.x, receivers.Max.x, receivers.Min.y,
                               receivers.Max.y, casters.Min.z, receivers.Max.z);
    LightViewProjection = Times(Times(ViewMatrix, lightView), lightProjection);
}

void ZKShadowMap::BuildTSMProjectionMatrix() {
    // The limit is an angle of about 2.6 degrees. With the light along the view line l.x and l.y
    // vanish, and the side vector below would have no direction.
    if (std::fabs(LightAngleCosine) >= 0.999f) {
        BuildOrthoShadowProjectionMatrix();
        return;
    }
    ComputeVirtualCameraParameters();
    D3DXVECTOR3 corners[8];
    EyeFrustumCorners(ProjectionMatrix, corners);
    const D3DXVECTOR3 l = EyeLightDirection();
    // side is perpendicular to l and lies in the eye's xy plane. For l = (0, 1, 0), side is (-1,
    // 0, 0) and up is (0, 0, 1), so the eye's depth runs along the light's y axis. The third
    // column is -l: depth grows away from the light.
    D3DXVECTOR3 side(-l.y, l.x, 0), up;
    D3DXVec3Normalize(&side, &side);
    D3DXVec3Cross(&up, &l, &side);
    D3DXMATRIX m =
        Rows(side.x, up.x, -l.x, 0, side.y, up.y, -l.y, 0, side.z, up.z, -l.z, 0, 0, 0, 0, 1);
    for (D3DXVECTOR3& p : corners)
        p = Coord(p, m);
    ShadowBox f = ShadowBox::FromPoints(corners, 8), c;
    for (const ShadowBox& caster : CasterBoxes) {
        const ShadowBox moved = ShadowBox::Transformed(caster, m);
        c.Merge(moved.Min);
        c.Merge(moved.Max);
    }
    float zmin = std::min(f.Min.z, c.Min.z), zmax = std::max(f.Max.z, c.Max.z);
    // Brings the nearest depth to 1: a range of -5 to 20 shifts by 6 and becomes 1 to 26. The
    // matrix and the corners must take the same shift.
    if (zmin <= 0) {
        const D3DXMATRIX shift = Translation(0, 0, 1 - zmin);
        m = Times(m, shift);
        zmax = zmax - zmin + 1;
        zmin = 1;
        for (D3DXVECTOR3& p : corners)
            p = Coord(p, shift);
        f = ShadowBox::FromPoints(corners, 8);
    }
    D3DXMATRIX o;
    D3DXMatrixOrthoOffCenterLH(&o, f.Min.x, f.Max.x, f.Min.y, f.Max.y, zmin, zmax);
    for (D3DXVECTOR3& p : corners)
        p = Coord(p, o);
    // The centre line of the trapezoid becomes the x axis, near end towards +x.
    D3DXVECTOR2 n(0, 0), fr(0, 0);
    for (int i = 0; i < 4; ++i) {
        n += D3DXVECTOR2(corners[i].x, corners[i].y) * 0.25f;
        fr += D3DXVECTOR2(corners[i + 4].x, corners[i + 4].y) * 0.25f;
    }
    const D3DXVECTOR2 mid = (n + fr) * 0.5f;
    D3DXVECTOR2 d = n - mid;
    D3DXVec2Normalize(&d, &d);
    D3DXMATRIX b = Times(Translation(-mid.x, -mid.y, 0),
                         Rows(d.x, -d.y, 0, 0, d.y, d.x, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    D3DXVECTOR3 moved[8];
    for (int i = 0; i < 8; ++i)
        moved[i] = Coord(corners[i], b);
    ShadowBox box = ShadowBox::FromPoints(moved, 8);
    const float sx = 1 / std::max(std::fabs(box.Min.x), std::fabs(box.Max.x));
    const float sy = 1 / std::max(std::fabs(box.Min.y), std::fabs(box.Max.y));
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, sx, sy, 1);
    b = Times(b, scale);
    box.Min.x *= sx, box.Max.x *= sx, box.Min.y *= sy, box.Max.y *= sy;
    // lambda is the trapezoid's length, delta the distance from its near end to the focus, eta
    // that from the near end out to the projection centre q. With lambda 2 and FocusDistance 0.5,
    // delta is 1, eta is 0.8 / 1.2 = 0.667 and the focus lands at x = 0.6, so the nearer half of
    // the length takes 80 percent of the map. FocusDistance must stay below 0.8, where the
    // denominator reaches zero.
    const float lambda = box.Max.x - box.Min.x;
    const float delta = lambda * FocusDistance;
    const float eta = lambda * delta * 0.39999998f / (lambda * 1.6f - 2 * delta);
    const float q = box.Max.x + eta;
    float largest = -1e32f, smallest = 1e32f;
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 p = Coord(corners[i], b);
        if (Normal(p.y) && Normal(p.x - q)) {
            const float s = p.y / (p.x - q);
            largest = std::max(largest, s);
            smallest = std::min(smallest, s);
        }
    }
    // From here x is the distance from q: eta at the near end, lambda + eta at the far end.
    b = Times(b, Rows(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, q, 0, 0, 1));
    const float k = (largest + std::fabs(smallest)) / 2 - largest;
    const float h = largest + k;
    b = Times(b, Rows(1, k, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    const float g = lambda + eta;
    const float depth = (f.Max.z - f.Min.z) / (f.Max.y - f.Min.y);
    // That distance becomes w, which enlarges the near end. x turns into g * (x - eta) / (lambda *
    // x), 0 at the near end and 1 at the far end; the next matrix spreads this over -1 to 1.
    b = Times(b, Rows(g / lambda, 0, 0, 1, 0, 1 / h, 0, 0, 0, 0, 1 / (h * depth), 0,
                      -g * eta / lambda, 0, 0, 0));
    b = Times(b, Rows(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1));
    b = Times(Times(m, o), b);
    // The crop has to come before the view matrix is put in front, because it moves eye-space
    // boxes.
    if (UnitCubeClip)
        UnitCubeCrop(&b);
    LightViewProjection = Times(ViewMatrix, b);
}

void ZKShadowMap::BuildPSMProjectionMatrix() {
    ComputeVirtualCameraParameters();
    // Far / (Far - Near) is the post-perspective depth of infinity. Sliding both planes equally
    // keeps their difference and lifts the ratio just over MinInfinityDepth: for planes 1 and 101
    // and a minimum of 1.5, SlideBack is 49.0001 and the ratio 150.0001 / 100.
    if (SlideBackEnabled && MinInfinityDepth >= Far / (Far - Near)) {
        SlideBack = MinInfinityDepth * (Far - Near) - Far + 0.0001f;
        Near += SlideBack;
        Far += SlideBack;
    }
    D3DXMATRIX p, v;
    if (SlideBackEnabled) {
        v = Translation(0, 0, SlideBack);
        if (UnitCubeClip) {
            const ShadowCone cone(ReceiverBoxes, v, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
            D3DXMatrixPerspectiveLH(&p, 2 * Near * std::tan(cone.FovX),
                                    2 * Near * std::tan(cone.FovY), Near, Far);
        } else {
            // 461.88 / 800 is the tangent of 30 degrees, so with no slide this equals the
            // 60-degree view of the last branch. A slide narrows the angle and keeps the same
            // cross-section 800 units from the real eye.
            const float base = 800 + SlideBack;
            D3DXMatrixPerspectiveLH(&p, 2 * Near * (AspectFactor * 461.88022f) / base,
                                    2 * Near * 461.88022f / base, Near, Far);
        }
    } else {
        D3DXMatrixIdentity(&v);
        D3DXMatrixPerspectiveFovLH(&p, 1.0471976f, AspectFactor, Near, Far);
    }
    const D3DXMATRIX eyeToPost = Times(Times(ViewMatrix, v), p);
    const D3DXMATRIX w = Times(v, p);
    const D3DXVECTOR3 l = EyeLightDirection();
    // With w = 0 this is a direction, which v's translation could not change, so p alone is
    // enough. The resulting w equals l.z: negative when the light lies behind the eye.
    const D3DXVECTOR4 l4(l.x, l.y, l.z, 0);
    D3DXVECTOR4 post;
    D3DXVec4Transform(&post, &l4, &p);
    Inverted = post.w < 0;
    D3DXMATRIX lightView, lightProjection;
    // The light shines across the view and stays at infinity after the projection; dividing by
    // this w would blow up, so the unit box gets an orthographic view.
    if (std::fabs(post.w) <= 0.001f) {
        D3DXVECTOR3 u(post.x, post.y, post.z);
        D3DXVec3Normalize(&u, &u);
        ShadowBox unit(D3DXVECTOR3(-1, -1, 0), D3DXVECTOR3(1, 1, 1));
        const D3DXVECTOR3 c = unit.Center();
        float t = 0.0f;
        ShadowRayBox(unit, c, u, &t);
        const D3DXVECTOR3 position = c + u * (2 * t);
        const D3DXVECTOR3 up = ShadowUpFor(u);
        D3DXMatrixLookAtLH(&lightView, &position, &c, &up);
        unit = ShadowBox::Transformed(unit, lightView);
        D3DXMatrixOrthoOffCenterLH(&lightProjection, unit.Min.x, unit.Max.x, unit.Min.y, unit.Max.y,
                                   unit.Min.z, unit.Max.z);
        PostPerspectiveNear = unit.Min.z;
        PostPerspectiveFar = unit.Max.z;
        SlideBack = 0;
    } else {
        const D3DXVECTOR3 point(post.x / post.w, post.y / post.w, post.z / post.w);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const std::vector<ShadowBox> unitBox = {
            ShadowBox(D3DXVECTOR3(-1, -1, 0), D3DXVECTOR3(1, 1, 1))};
        if (Inverted) {
            ShadowCone cone = UnitCubeClip ? ShadowCone(ReceiverBoxes, w, point)
                                           : ShadowCone(unitBox, identity, point);
            cone.Near = std::max(0.001f, 0.3f * cone.Near);
            lightView = cone.LookAt;
            PostPerspectiveNear = -cone.Near;
            PostPerspectiveFar = cone.Near;
            // A negative near plane makes the projection run through infinity: depth is 0.5 +
            // cone.Near / (2 * z), which is 1 at z = cone.Near and falls towards 0.5 far away, the
            // reversed order a light behind the eye needs. The minus in the widths cancels that of
            // the near plane, so x and y are not mirrored.
            D3DXMatrixPerspectiveLH(&lightProjection, 2 * std::tan(cone.FovX) * -cone.Near,
                                    2 * std::tan(cone.FovY) * -cone.Near, -cone.Near, cone.Near);
        } else {
            float fov, aspect, nearPlane, farPlane;
            if (UnitCubeClip) {
                const ShadowCone cone(ReceiverBoxes, w, point);
                lightView = cone.LookAt;
                fov = 2 * cone.FovY;
                aspect = cone.FovY != 0 ? cone.FovX / cone.FovY : 1.0f;
                farPlane = cone.Far;
                nearPlane = 0.6f * cone.Near;
            } else {
                const D3DXVECTOR3 centre(0, 0, 0.5f);
                D3DXVECTOR3 toCentre = centre - point;
                const float distance = D3DXVec3Length(&toCentre);
                D3DXVec3Normalize(&toCentre, &toCentre);
                const D3DXVECTOR3 up = ShadowUpFor(toCentre);
                D3DXMatrixLookAtLH(&lightView, &point, &centre, &up);
                // 1.5 is the distance from the box's centre to its corners, sqrt(1 + 1 + 0.25). At
                // distance 5 the field is 2 * atan(0.3), about 33 degrees, and the planes are 2
                // and 8.
                fov = 2 * std::atan(1.5f / distance);
                aspect = 1;
                nearPlane = std::max(distance - 3, 0.001f);
                farPlane = distance + 3;
            }
            nearPlane = std::max(nearPlane, 0.001f);
            PostPerspectiveNear = nearPlane;
            PostPerspectiveFar = farPlane;
            D3DXMatrixPerspectiveFovLH(&lightProjection, fov, aspect, nearPlane, farPlane);
        }
    }
    LightViewProjection = Times(Times(eyeToPost, lightView), lightProjection);
}

void ZKShadowMap::BuildLSPSMProjectionMatrix() {
    if (std::fabs(LightAngleCosine) >= 0.999f) {
        BuildOrthoShadowProjectionMatrix();
        return;
    }
    ComputeVirtualCameraParameters();
    std::vector<D3DXVECTOR3> body(8);
    {
        const ShadowFrustum frustum(ProjectionMatrix);
        for (int i = 0; i < 8; ++i)
            body[i] = frustum.Corners[i];
    }
    for (const ShadowBox& caster : CasterBoxes)
        for (int i = 0; i < 8; ++i)
            body.push_back(caster.Corner(i));
    const D3DXVECTOR3 l = EyeLightDirection();
    D3DXVECTOR3 side(-l.y, l.x, 0), up;
    D3DXVec3Normalize(&side, &side);
    D3DXVec3Cross(&up, &l, &side);
    // The light runs along the second column here, so the perspective below looks along up, at
    // right angles to it, and the light's rays stay parallel.
    D3DXMATRIX s =
        Rows(side.x, l.x, up.x, 0, side.y, l.y, up.y, 0, side.z, l.z, up.z, 0, 0, 0, 0, 1);
    for (D3DXVECTOR3& p : body)
        p = Coord(p, s);
    const ShadowBox box = ShadowBox::FromPoints(body.data(), static_cast<int>(body.size()));
    const D3DXVECTOR3 c = box.Center();
    const float sinGamma = std::sqrt(1 - LightAngleCosine * LightAngleCosine);
    // The early return keeps sinGamma above 0.044. The sum holds near + sqrt(near * far) twice,
    // for planes 1 and 800 and for Near and Far, and the 2 averages them: with both pairs 1 and
    // 800 and sinGamma 1, n is 29.28 + 0.1.
    const float n =
        ((1 + std::sqrt(800.0f)) + (Near + std::sqrt(Near * Far))) / (2 * sinGamma) + 0.1f;
    LightSpaceNear = n;
    // A weight of 1 keeps the full n; a smaller one brings the projection centre closer and
    // strengthens the warp, down to 0.1 at weight 0.
    const float nw = (n - 0.1f) * LightSpaceWeight + 0.1f;
    // The centre sits nw in front of the nearest point, so with a positive nw the slopes below
    // divide by at least nw.
    const D3DXVECTOR3 e(c.x, c.y, box.Min.z - nw);
    float a = 0, b = 0, zf = 0;
    for (const D3DXVECTOR3& p : body) {
        const D3DXVECTOR3 d = p - e;
        a = std::max(a, std::fabs(d.x / d.z));
        b = std::max(b, std::fabs(d.y / d.z));
        zf = std::max(zf, d.z);
    }
    D3DXMATRIX perspective, ortho;
    D3DXMatrixPerspectiveLH(&perspective, 2 * nw * a, 2 * nw * b, nw, zf);
    s = Times(Times(s, Translation(-e.x, -e.y, -e.z)), perspective);
    D3DXMatrixOrthoLH(&ortho, 2, 1, 0.5f, 2.5f);
    // The light still runs along y, so g turns y into depth and z into height: the new z is 1.5 -
    // y. y = 1, towards the light, gives 0.5, the near plane of ortho, and y = -1 gives 2.5, its
    // far plane.
    const D3DXMATRIX g = Rows(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -0.5f, 1.5f, 1);
    s = Times(s, Times(g, ortho));
    if (UnitCubeClip)
        UnitCubeCrop(&s);
    LightViewProjection = Times(ViewMatrix, s);
}

} // namespace Zelkor
