// ZKCamera: activation (view, projection, the camera-space matrices and the
// frustum), the keyframe path and dolly.
#include "Core/Scene/ZK_Camera.h"

#include "Core/Engine/ZK_Engine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Zelkor {

// Turns a camera's placement and lens into the view, projection and frustum that the renderer and
// the entities' culling work with. Animate and Dolly change the stored placement; nothing outside
// the object changes until SetActive, which derives the matrices, publishes them on ZK and ends
// with CalculatePlanes. A caller therefore animates or moves first and activates afterwards. A
// degenerate lens leaves the earlier projection or planes standing instead of producing unusable
// ones.
ZKCamera::ZKCamera() {
    Name = "";
    D3DXMatrixIdentity(&ViewMatrix);
}

void ZKCamera::Dolly(float distance) {
    const D3DXVECTOR3 step = Direction * distance;
    Position += step;
    // Moving the target along keeps its distance from the camera, so a dolly cannot pass through
    // it and flip the view. In mode 0 SetActive derives Target anyway.
    if (Mode == 1)
        Target += step;
}

void ZKCamera::Animate(long frame) {
    if (Keyframes.GetNumKeys() == 0)
        return;
    Keyframes.HermiteParameter = -1.0f;
    const long last = Keyframes.GetMaxFrame();
    // With a last frame of 100, a looping path takes frame 250 to 50 and 200 to 0, while frame 100
    // itself is not wrapped.
    if (frame > last) {
        // A path ending at frame 0 cannot wrap: it holds its last frame.
        if ((Loop & 1) && last > 0)
            frame %= last;
        else
            frame = last;
    }
    int first = 0, second = 0;
    int cache = KeyCache;
    Keyframes.GetInterpolateKeys(float(frame), &cache, &first, &second);
    KeyCache = cache;
    Keyframes.Interpolate(this, int(frame), first, second, &Position, &Target, &FieldOfView, &Roll);
}

void ZKCamera::SetActive() {
    ZK.CurrentCamera = this;
    if (Mode == 1) {
        D3DXMatrixLookAtLH(&ViewMatrix, &Position, &Target, &UpVector);
        const D3DXVECTOR3 toTarget = Target - Position;
        D3DXVec3Normalize(&Direction, &toTarget);
    } else if (Mode == 0) {
        // Angle mode replaces whatever Target held with a point LookDistance ahead; zero rotation
        // looks down negative z.
        D3DXMATRIX r;
        ZK.MatrixRotate(&r, Rotation);
        const D3DXVECTOR3 forward(0, 0, -1);
        D3DXVECTOR3 look;
        D3DXVec3TransformCoord(&look, &forward, &r);
        Target = Position + look * LookDistance;
        const D3DXVECTOR3 toTarget = Target - Position;
        D3DXVec3Normalize(&Direction, &toTarget);
        D3DXMATRIX v, z;
        D3DXMatrixLookAtLH(&v, &Position, &Target, &UpVector);
        const float roll = ZK.Math.Deg2Rad(Roll);
        const float c = std::cos(roll), s = std::sin(roll);
        // Applied after the view matrix, so the roll turns about the camera's own z axis.
        z = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        ViewMatrix = v * z;
    }
    // Not normalized: it shortens as Direction nears UpVector. Looking down +z with y up gives
    // (-1, 0, 0).
    D3DXVec3Cross(&Side, &Direction, &UpVector);

    ZK.SetViewTransform(&ViewMatrix);
    ZK.CameraViewMatrix = ViewMatrix;

    // This matrix scales x and y but keeps z and w, so the software pipeline still gets
    // camera-space depth. At 60 degrees k is 1.732, and _22 is 2.771 with aspect 1.6.
    const float k = 1.0f / std::tan(FieldOfView * 0.5f);
    D3DXMATRIX p;
    D3DXMatrixIdentity(&p);
    p._11 = k;
    p._22 = k * AspectRatio;
    ZK.CameraMatrix = ViewMatrix * p;
    ZK.PerspectiveMatrix = p;

    MakeProjectionMatrix(&ZK.CameraProjectionMatrix, FieldOfView, AspectRatio, NearClip, FarClip);
    ZK.SetProjectionTransform(&ZK.CameraProjectionMatrix);
    CalculatePlanes(1, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
}

void ZKCamera::MakeProjectionMatrix(D3DMATRIX* out, float fov, float aspect, float nearClip,
                                    float farClip) {
    if (std::fabs(farClip - nearClip) < 0.01f || std::fabs(std::sin(fov / 2.0f)) < 0.01f)
        return;
    const float w = 1.0f / std::tan(fov / 2.0f);
    // Maps near to depth 0 and far to 1 after the divide by w, which _34 makes equal to z.
    const float q = float(double(farClip) / (double(farClip) - double(nearClip)));
    *out = D3DMATRIX{};
    out->_11 = w;
    out->_22 = w * aspect;
    out->_33 = q;
    out->_34 = 1.0f;
    out->_43 = -q * nearClip;
}

void ZKCamera::CalculatePlanes(int normalize, const D3DXMATRIX* view,
                               const D3DXMATRIX* projection) {
    // MatrixMultiply(a, b) is b x a: projection as a gives view x projection.
    D3DXMATRIX viewProjection, inverse;
    ZK.MatrixMultiply(projection, view, &viewProjection);
    // A degenerate lens never made a projection (or made a flat one): there is
    // no view volume, and NaN planes would let everything through the culling.
    // The previous planes stay.
    auto keepPrevious = [this] {
        if (ZK.Settings.LogEnabled)
            ZK.LogMessage(1, "Camera %s: no view volume, frustum kept", Name.c_str());
    };
    const float determinant = D3DXMatrixDeterminant(&viewProjection);
    if (determinant == 0.0f || !std::isfinite(determinant)) {
        keepPrevious();
        return;
    }
    ZK.MatrixInvert(&viewProjection, &inverse);

    auto corner = [&](float x, float y, float z) {
        const D3DXVECTOR3 clip(x, y, z);
        D3DXVECTOR3 world;
        // TransformCoord also divides by w, which undoes the perspective.
        D3DXVec3TransformCoord(&world, &clip, &inverse);
        return world;
    };
    const D3DXVECTOR3 nMM = corner(-1, -1, 0), nPM = corner(1, -1, 0), nMP = corner(-1, 1, 0),
                      nPP = corner(1, 1, 0);
    const D3DXVECTOR3 fMM = corner(-1, -1, 1), fPM = corner(1, -1, 1), fMP = corner(-1, 1, 1),
                      fPP = corner(1, 1, 1);
    // The point order makes all six normals face into the volume; swapping two points would turn a
    // plane around.
    const D3DXVECTOR3* points[6][3] = {
        {&fMM, &nMM, &fMP}, // left
        {&nPP, &fPM, &fPP}, // right
        {&nPP, &fPP, &fMP}, // top
        {&nMM, &fMM, &fPM}, // bottom
        {&nMM, &nPM, &nMP}, // near
        {&fMP, &fPP, &fPM}, // far
    };
    ZKPlane planes[6];
    for (int i = 0; i < 6; ++i) {
        D3DXPLANE plane;
        D3DXPlaneFromPoints(&plane, points[i][0], points[i][1], points[i][2]);
        ZKPlane& target = planes[i];
        target = ZKPlane(plane.a, plane.b, plane.c, plane.d);
        if (normalize == 1)
            target.Normalize();
        if (!std::isfinite(target.a) || !std::isfinite(target.b) || !std::isfinite(target.c) ||
            !std::isfinite(target.d) || (target.a == 0 && target.b == 0 && target.c == 0)) {
            keepPrevious();
            return;
        }
    }
    // Copied only after all six passed, so Frustum never mixes old and new planes.
    std::copy(std::begin(planes), std::end(planes), Frustum.Planes);
}

} // namespace Zelkor
