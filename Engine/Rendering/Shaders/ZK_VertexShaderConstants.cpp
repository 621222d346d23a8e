// The vertex-shader constant kinds: each kind's provider computes its value
// from the engine's current state into the engine's register copy, and
// InitializeConstant sends it. Components a kind does not name keep what the
// register copy held; a kind whose source is missing (a light beyond the
// scene's, no camera, viewport, material or mouse) leaves the copy alone and
// sends nothing.
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_DrawingRandom.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

namespace {

// Turns a constant's kind number into register values for the current draw. InitializeConstant
// copies the engine's three matrices into members, checks that the kind's registers fit, and
// points into the engine's register copy; Compute then picks the provider that writes straight to
// that pointer. A provider's answer decides whether SetConstant sends the result. The matrix
// providers share the member Work as scratch space, so they must run one at a time. IsMatrixKind,
// RegistersOf and the switch in Compute describe the same kinds and must change together, or the
// range check no longer matches what is written.
constexpr int RegisterCount = 1024;
constexpr float Pi = 3.14159265358979f;

// Kinds whose provider writes sixteen floats. Both the range check and the float count rest on
// this list, so a new matrix kind left out of it would be checked as one register while its
// provider writes four.
bool IsMatrixKind(int kind) {
    return (kind >= 26 && kind <= 31) || kind == 38 || (kind >= 43 && kind <= 59);
}

// Registers a kind writes: 4 for matrices, 3 for kind 41, 0 for kinds that
// send nothing.
int RegistersOf(int kind) {
    // Kinds 34 and 35 have no case in Compute; answering 0 makes InitializeConstant stop before it
    // forms a pointer for them. The same answer covers unknown numbers from a model file.
    if (kind < 1 || kind > 102 || kind == 34 || kind == 35)
        return 0;
    if (IsMatrixKind(kind))
        return 4;
    return kind == 41 ? 3 : 1;
}

// D3DX multiplies for row vectors, so the transform in `a` applies first and the one in `b`
// second: Product(World, View) takes a point from model space to camera space.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

// MatrixInvert takes the source first and the result second, the reverse of D3DXMatrixMultiply's
// order.
D3DXMATRIX Inverse(const D3DXMATRIX& m) {
    D3DXMATRIX out;
    ZK.MatrixInvert(&m, &out);
    return out;
}

// Leaves the fourth component alone. Providers that want it zero set d[3] themselves; the light
// providers don't, so their fourth component is whatever the register copy already held.
void SetXYZ(float* destination, const D3DXVECTOR3& v) {
    destination[0] = v.x;
    destination[1] = v.y;
    destination[2] = v.z;
}

// May return null, and the providers test for that before they use the other two mouse helpers,
// which dereference the pointer unchecked.
ZKInputDevice* Mouse() {
    return ZK.Input.FindFirstDevice(ZK_DEVICE_MOUSE);
}

// The vector starts at zero, so a component that GetMousePosition leaves unset reads as 0 rather
// than as garbage.
D3DXVECTOR3 MousePosition(ZKInputDevice* mouse) {
    D3DXVECTOR3 position(0, 0, 0);
    mouse->GetMousePosition(position);
    return position;
}

float Pressed(ZKInputDevice* mouse, int button) {
    return mouse->GetMouseButton(button) ? 1.0f : 0.0f;
}

} // namespace

// An index outside the list is ignored. The remaining checks run before anything is written, so a
// rejected constant changes neither the register copy nor the device. Matrices are transposed for
// assembly shaders and for unnamed HLSL constants; named HLSL constants get them as stored.
void ZKVertexShader::InitializeConstant(int index) {
    if (index < 0 || index >= GetNumConstants())
        return;
    const ZK_VERTEX_SHADER_CONSTANT* constant = Constants[static_cast<std::size_t>(index)].get();
    // The matrix providers read these members and not the engine's own matrices, so the copies
    // must be taken before Compute runs or the values would belong to an earlier draw.
    World = ZK.WorldMatrix;
    View = ZK.ViewMatrix;
    Projection = ZK.ProjectionMatrix;
    // Registers take transposed matrices; a named HLSL constant is laid out by
    // the constant table.
    const bool transpose = Language == Assembly || (Language == HLSL && !constant->Name[0]);
    // The register comes from a model file: the kind's registers must lie
    // inside the copy.
    const int registers = RegistersOf(constant->Kind);
    // A matrix needs four registers, so its last valid start is 1024 - 4 = 1020; 1021 is refused
    // because its last row would land in register 1024. Subtracting from the limit, rather than
    // adding to the register, keeps a huge register number from overflowing the sum.
    if (registers == 0 || constant->Register < 0 || constant->Register > RegisterCount - registers)
        return;
    float* destination = ZK.VertexShaderConstants[constant->Register];
    // The literal kind bypasses Compute: its four floats come from the constant itself, so no
    // engine state can make it fail.
    if (constant->Kind == 25) {
        for (int i = 0; i < 4; ++i)
            destination[i] = constant->Value[i];
        SetConstant(constant, destination, 4);
        return;
    }
    // Counts floats, not registers. Compute raises it to 16 for matrices and 12 for kind 41; a
    // kind that fills just one component still sends four floats, the other three coming from the
    // register copy.
    int count = 4;
    if (Compute(constant->Kind, destination, transpose, &count))
        SetConstant(constant, destination, count);
}

// Writes through `d` into the live register copy and never clears it first. A false result means
// nothing may be sent, so providers test their sources before the first write. `count` is changed
// just for kinds that span several registers; the caller must preset it to 4.
bool ZKVertexShader::Compute(int kind, float* d, bool transpose, int* count) {
    if (IsMatrixKind(kind))
        *count = 16;
    // Each light property owns eight consecutive kinds, one per light slot: kind 12 is the color
    // of light 12 - 9 = 3, and kind 17 the position of light 0.
    if (kind >= 1 && kind <= 8)
        return GetLightDirection(kind - 1, d);
    if (kind >= 9 && kind <= 16)
        return GetLightColor(kind - 9, d);
    if (kind >= 17 && kind <= 24)
        return GetLightPosition(kind - 17, d);
    switch (kind) {
    case 26:
        GetTransformationMatrix(d, transpose);
        return true;
    case 27:
        GetWorldMatrix(d, transpose);
        return true;
    case 28:
        GetViewMatrix(d, transpose);
        return true;
    case 29:
        GetProjectionMatrix(d, transpose);
        return true;
    case 30:
        GetInverseWorldMatrix(d, transpose);
        return true;
    case 31:
        GetWorldViewMatrix(d, transpose);
        return true;
    case 32:
        return GetCameraPosition(d);
    case 33:
        GetSegmentLocation(d);
        return true;
    case 36:
        return GetMaterialColor(d);
    case 37:
        GetFogParameters(d);
        return true;
    case 38:
        GetInverseWorldViewMatrix(d, transpose);
        return true;
    case 39:
        return GetMaterialSpecularColor(d);
    case 40:
        return GetMaterialSpecularPower(d);
    // No provider runs here: the twelve floats already in the copy from this register on are sent
    // again. RegistersOf answers 3 for this kind so that the read stays inside the copy.
    case 41:
        *count = 12;
        return true; // three registers as they are
    case 42:
        GetTime(d);
        return true;
    case 43:
        GetTransposedWorldMatrix(d, transpose);
        return true;
    case 44:
        GetInverseTransposedWorldMatrix(d, transpose);
        return true;
    case 45:
        GetTransposedViewMatrix(d, transpose);
        return true;
    case 46:
        GetInverseViewMatrix(d, transpose);
        return true;
    case 47:
        GetInverseTransposedViewMatrix(d, transpose);
        return true;
    case 48:
        GetTransposedProjectionMatrix(d, transpose);
        return true;
    case 49:
        GetInverseProjectionMatrix(d, transpose);
        return true;
    case 50:
        GetInverseTransposedProjectionMatrix(d, transpose);
        return true;
    case 51:
        GetInverseTransformationMatrix(d, transpose);
        return true;
    case 52:
        GetTransposedTransformationMatrix(d, transpose);
        return true;
    case 53:
        GetInverseTransposedTransformationMatrix(d, transpose);
        return true;
    case 54:
        GetTransposedWorldViewMatrix(d, transpose);
        return true;
    case 55:
        GetInverseTransposedWorldViewMatrix(d, transpose);
        return true;
    case 56:
        GetViewProjectionMatrix(d, transpose);
        return true;
    case 57:
        GetInverseViewProjectionMatrix(d, transpose);
        return true;
    case 58:
        GetTransposedViewProjectionMatrix(d, transpose);
        return true;
    case 59:
        GetInverseTransposedViewProjectionMatrix(d, transpose);
        return true;
    case 60:
        return GetFarClipPlane(d);
    case 61:
        return GetNearClipPlane(d);
    case 62:
        return GetViewportWidth(d);
    case 63:
        return GetViewportHeight(d);
    case 64:
        return GetViewportWidthInverse(d);
    case 65:
        return GetViewportHeightInverse(d);
    case 66:
        return GetCameraForwardVector(d);
    case 67:
        GetCameraSideVector(d);
        return true;
    case 68:
        GetCameraUpVector(d);
        return true;
    case 69:
        return GetCameraFieldOfView(d);
    case 70:
        GetTime0_X(d);
        return true;
    case 71:
        GetCosTime0_X(d);
        return true;
    case 72:
        GetSinTime0_X(d);
        return true;
    case 73:
        GetTanTime0_X(d);
        return true;
    case 74:
        GetTime0_X_Packed(d);
        return true;
    case 75:
        GetTime0_1(d);
        return true;
    case 76:
        GetCosTime0_1(d);
        return true;
    case 77:
        GetSinTime0_1(d);
        return true;
    case 78:
        GetTanTime0_1(d);
        return true;
    case 79:
        GetTime0_1_Packed(d);
        return true;
    case 80:
        GetTime0_2PI(d);
        return true;
    case 81:
        GetCosTime0_2PI(d);
        return true;
    case 82:
        GetSinTime0_2PI(d);
        return true;
    case 83:
        GetTanTime0_2PI(d);
        return true;
    case 84:
        GetTime0_2PI_Packed(d);
        return true;
    case 85:
        GetTimeCyclePeriod(d);
        return true;
    case 86:
        GetTimeElapsed(d);
        return true;
    case 87:
        return GetLeftMouseButton(d);
    case 88:
        return GetRightMouseButton(d);
    case 89:
        return GetMiddleMouseButton(d);
    case 90:
        return GetMouseButtonsPacked(d);
    case 91:
        return GetMouseCoordinateX(d);
    case 92:
        return GetMouseCoordinateY(d);
    case 93:
        return GetMouseCoordinateXNDC(d);
    case 94:
        return GetMouseCoordinateYNDC(d);
    case 95:
        return GetMouseCoordsPacked(d);
    case 96:
        return GetMouseCoordinateXY(d);
    case 97:
        return GetMouseCoordinateXYNDC(d);
    case 98:
        GetRandomFraction1PerEffect(d);
        return true;
    case 99:
        GetRandomFraction2PerEffect(d);
        return true;
    case 100:
        GetRandomFraction3PerEffect(d);
        return true;
    case 101:
        GetRandomFraction4PerEffect(d);
        return true;
    // Ambient light is scaled per channel, so 255 becomes 0.9996 and not quite 1. The fourth
    // component is left as it was.
    case 102:
        // The factor is 0.00392, not 1/255.
        d[0] = ZK.AmbientLight.r * 0.00392f;
        d[1] = ZK.AmbientLight.g * 0.00392f;
        d[2] = ZK.AmbientLight.b * 0.00392f;
        return true;
    // Reached by kinds without a case, such as 34 and 35, should Compute be called without the
    // RegistersOf check in front of it.
    default:
        return false;
    }
}

// ---- Lights -------------------------------------------------------------------------

bool ZKVertexShader::GetLightDirection(int light, float* d) {
    // A null light means the slot is empty; returning false before any write keeps the register's
    // previous direction in the copy.
    const ZKLight* l = ZK.SceneLights.GetLight(light);
    if (!l)
        return false;
    SetXYZ(d, l->WorkDirection);
    return true;
}

// Folds the strength into the color, so the shader needs no separate factor. Nothing clamps the
// product: a channel of 0.8 at strength 2 arrives as 1.6.
bool ZKVertexShader::GetLightColor(int light, float* d) {
    const ZKLight* l = ZK.SceneLights.GetLight(light);
    if (!l)
        return false;
    d[0] = l->Color.r * l->Strength;
    d[1] = l->Color.g * l->Strength;
    d[2] = l->Color.b * l->Strength;
    return true;
}

bool ZKVertexShader::GetLightPosition(int light, float* d) {
    const ZKLight* l = ZK.SceneLights.GetLight(light);
    if (!l)
        return false;
    SetXYZ(d, l->Position);
    return true;
}

// ---- Matrices: the plain variants transposed with the flag, the transposed ones without --

void ZKVertexShader::GetTransformationMatrix(float* d, bool t) {
    // World, then view, then projection, the order row vectors need; swapping the factors would
    // give a different transform. The flag `t` affects just the copy into the registers, while
    // Work keeps the untransposed product.
    Work = Product(Product(World, View), Projection);
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetWorldMatrix(float* d, bool t) {
    SetMatrix(World, d, t);
}
void ZKVertexShader::GetViewMatrix(float* d, bool t) {
    SetMatrix(View, d, t);
}
void ZKVertexShader::GetProjectionMatrix(float* d, bool t) {
    SetMatrix(Projection, d, t);
}
void ZKVertexShader::GetInverseWorldMatrix(float* d, bool t) {
    Work = Inverse(World);
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetWorldViewMatrix(float* d, bool t) {
    Work = Product(World, View);
    SetMatrix(Work, d, t);
}
// Inverts the finished product, which undoes the view first and the world second. Inverting each
// matrix and multiplying in the same order would not give this result.
void ZKVertexShader::GetInverseWorldViewMatrix(float* d, bool t) {
    Work = Inverse(Product(World, View));
    SetMatrix(Work, d, t);
}
// Passing `!t` adds the one transpose this kind asks for to the one the register layout may need.
// With `t` set the two cancel and the matrix is copied as stored; with `t` clear it is transposed
// once.
void ZKVertexShader::GetTransposedWorldMatrix(float* d, bool t) {
    SetMatrix(World, d, !t);
}
// The inverse transpose is the usual matrix for normals, since it keeps them perpendicular to
// surfaces under uneven scaling. The inverse is computed here and the transpose is left to
// SetMatrix.
void ZKVertexShader::GetInverseTransposedWorldMatrix(float* d, bool t) {
    Work = Inverse(World);
    SetMatrix(Work, d, !t);
}
void ZKVertexShader::GetTransposedViewMatrix(float* d, bool t) {
    SetMatrix(View, d, !t);
}
void ZKVertexShader::GetInverseViewMatrix(float* d, bool t) {
    Work = Inverse(View);
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetInverseTransposedViewMatrix(float* d, bool t) {
    Work = Inverse(View);
    SetMatrix(Work, d, !t);
}
void ZKVertexShader::GetTransposedProjectionMatrix(float* d, bool t) {
    SetMatrix(Projection, d, !t);
}
void ZKVertexShader::GetInverseProjectionMatrix(float* d, bool t) {
    Work = Inverse(Projection);
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetInverseTransposedProjectionMatrix(float* d, bool t) {
    Work = Inverse(Projection);
    SetMatrix(Work, d, !t);
}
// The inverse leads from clip space back to model space. As with the plain transform, the combined
// matrix is rebuilt on each call, because Work may hold another provider's result by now.
void ZKVertexShader::GetInverseTransformationMatrix(float* d, bool t) {
    Work = Inverse(Product(Product(World, View), Projection));
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetTransposedTransformationMatrix(float* d, bool t) {
    Work = Product(Product(World, View), Projection);
    SetMatrix(Work, d, !t);
}
void ZKVertexShader::GetInverseTransposedTransformationMatrix(float* d, bool t) {
    Work = Inverse(Product(Product(World, View), Projection));
    SetMatrix(Work, d, !t);
}
void ZKVertexShader::GetTransposedWorldViewMatrix(float* d, bool t) {
    Work = Product(World, View);
    SetMatrix(Work, d, !t);
}
void ZKVertexShader::GetInverseTransposedWorldViewMatrix(float* d, bool t) {
    Work = Inverse(Product(World, View));
    SetMatrix(Work, d, !t);
}
// Leaves the world matrix out, so the result suits positions that are already in world space.
void ZKVertexShader::GetViewProjectionMatrix(float* d, bool t) {
    Work = Product(View, Projection);
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetInverseViewProjectionMatrix(float* d, bool t) {
    Work = Inverse(Product(View, Projection));
    SetMatrix(Work, d, t);
}
void ZKVertexShader::GetTransposedViewProjectionMatrix(float* d, bool t) {
    Work = Product(View, Projection);
    SetMatrix(Work, d, !t);
}
// Same product as the plain view-projection kind, then inverted, with the flag reversed so the
// registers end up holding the transpose of what kind 57 would put there.
void ZKVertexShader::GetInverseTransposedViewProjectionMatrix(float* d, bool t) {
    Work = Inverse(Product(View, Projection));
    SetMatrix(Work, d, !t);
}

// ---- Camera, segment, material, fog, viewport -----------------------------------------

bool ZKVertexShader::GetCameraPosition(float* d) {
    // The camera is checked on each call because the current one can be absent; the registers then
    // keep the last camera's position.
    if (!ZK.CurrentCamera)
        return false;
    SetXYZ(d, ZK.CurrentCamera->Position);
    d[3] = 0.0f;
    return true;
}

void ZKVertexShader::GetSegmentLocation(float* d) {
    // Read from a value in the engine and not through a pointer, so this kind has no
    // missing-source case and is sent each time.
    SetXYZ(d, ZK.SegmentLocation);
    d[3] = 0.0f;
}

bool ZKVertexShader::GetMaterialColor(float* d) {
    const ZKMaterial* material = ZK.CurrentMaterial;
    if (!material)
        return false;
    // Brings byte-range channels to 0..1: a channel of 51 becomes 0.2 and 255 becomes 1. Alpha is
    // scaled in the same way.
    constexpr float Scale = 1.0f / 255.0f;
    d[0] = material->Color.r * Scale;
    d[1] = material->Color.g * Scale;
    d[2] = material->Color.b * Scale;
    d[3] = material->Color.a * Scale;
    return true;
}

bool ZKVertexShader::GetMaterialSpecularColor(float* d) {
    const ZKMaterial* material = ZK.CurrentMaterial;
    if (!material)
        return false;
    constexpr float Scale = 1.0f / 255.0f;
    d[0] = material->Specular.r * Scale;
    d[1] = material->Specular.g * Scale;
    d[2] = material->Specular.b * Scale;
    d[3] = material->Specular.a * Scale;
    return true;
}

bool ZKVertexShader::GetMaterialSpecularPower(float* d) {
    if (!ZK.CurrentMaterial)
        return false;
    // The power goes out unscaled in the first component; the other three are cleared, unlike the
    // clip-plane and viewport kinds, which leave them alone.
    d[0] = ZK.CurrentMaterial->Power;
    d[1] = d[2] = d[3] = 0.0f;
    return true;
}

// Packs start, end and scale into one register, so a shader can work out its fog factor from a
// single constant.
void ZKVertexShader::GetFogParameters(float* d) {
    d[0] = ZK.Fog.Start;
    d[1] = ZK.Fog.End;
    d[2] = ZK.Fog.Scale;
    d[3] = 0.0f;
}

bool ZKVertexShader::GetFarClipPlane(float* d) {
    if (!ZK.CurrentCamera)
        return false;
    // Writes one component. Two such scalar kinds aimed at the same register therefore overwrite
    // each other's first component instead of filling neighbouring ones.
    d[0] = ZK.CurrentCamera->FarClip;
    return true;
}

bool ZKVertexShader::GetNearClipPlane(float* d) {
    if (!ZK.CurrentCamera)
        return false;
    d[0] = ZK.CurrentCamera->NearClip;
    return true;
}

bool ZKVertexShader::GetViewportWidth(float* d) {
    if (!ZK.CurrentViewport)
        return false;
    d[0] = ZK.CurrentViewport->Width;
    return true;
}

bool ZKVertexShader::GetViewportHeight(float* d) {
    if (!ZK.CurrentViewport)
        return false;
    d[0] = ZK.CurrentViewport->Height;
    return true;
}

bool ZKVertexShader::GetViewportWidthInverse(float* d) {
    if (!ZK.CurrentViewport)
        return false;
    // Sends the reciprocal so that the shader can multiply instead of divide: a width of 800 gives
    // 0.00125. The width must not be zero.
    d[0] = 1.0f / ZK.CurrentViewport->Width;
    return true;
}

bool ZKVertexShader::GetViewportHeightInverse(float* d) {
    if (!ZK.CurrentViewport)
        return false;
    d[0] = 1.0f / ZK.CurrentViewport->Height;
    return true;
}

bool ZKVertexShader::GetCameraForwardVector(float* d) {
    if (!ZK.CurrentCamera)
        return false;
    SetXYZ(d, ZK.CurrentCamera->Direction);
    d[3] = 0.0f;
    return true;
}

// Side and up: the first and second columns of the view matrix the current
// camera made active.
void ZKVertexShader::GetCameraSideVector(float* d) {
    // With row vectors a view matrix holds the camera's axes in its columns, hence _11, _21, _31
    // rather than the first row. This reads CameraViewMatrix and not the View member, so no camera
    // test is needed.
    const D3DXMATRIX& m = ZK.CameraViewMatrix;
    SetXYZ(d, D3DXVECTOR3(m._11, m._21, m._31));
    d[3] = 0.0f;
}

void ZKVertexShader::GetCameraUpVector(float* d) {
    const D3DXMATRIX& m = ZK.CameraViewMatrix;
    SetXYZ(d, D3DXVECTOR3(m._12, m._22, m._32));
    d[3] = 0.0f;
}

bool ZKVertexShader::GetCameraFieldOfView(float* d) {
    if (!ZK.CurrentCamera)
        return false;
    d[0] = ZK.CurrentCamera->FieldOfView;
    return true;
}

// ---- Time ---------------------------------------------------------------------------

void ZKVertexShader::GetTime(float* d) {
    // Clears the other three components, while the cyclic time kinds below that fill a single
    // component leave them untouched.
    d[0] = ZK.Timer.TotalTicks;
    d[1] = d[2] = d[3] = 0.0f;
}

// A product of ticks per second and total ticks (not a quotient), wrapped
// into the period with the dividend's sign.
float ZKVertexShader::CycleTime() const {
    // With the default period of 120, a product of 250 wraps to 10 and one of -250 to -10. The
    // period must not be zero, as fmod then yields NaN, which would spread to the values derived
    // from it.
    return std::fmod(ZK.Timer.TicksPerSecond * ZK.Timer.TotalTicks, TimeCyclePeriod);
}

void ZKVertexShader::GetTime0_X(float* d) {
    d[0] = CycleTime();
}
// The wrapped time is used directly as radians, so with the default period the cosine passes
// through about 19 turns per cycle and generally jumps where the time wraps.
void ZKVertexShader::GetCosTime0_X(float* d) {
    d[0] = std::cos(CycleTime());
}
void ZKVertexShader::GetSinTime0_X(float* d) {
    d[0] = std::sin(CycleTime());
}
void ZKVertexShader::GetTanTime0_X(float* d) {
    d[0] = std::tan(CycleTime());
}
// Takes the time once, so the four components belong to the same instant: time, cosine, sine and
// tangent in that order.
void ZKVertexShader::GetTime0_X_Packed(float* d) {
    const float t = CycleTime();
    d[0] = t, d[1] = std::cos(t), d[2] = std::sin(t), d[3] = std::tan(t);
}
// Dividing by the period gives the fraction of the cycle: a wrapped time of 30 in a period of 120
// gives 0.25.
void ZKVertexShader::GetTime0_1(float* d) {
    d[0] = CycleTime() / TimeCyclePeriod;
}
// The fraction itself is the angle in radians, so over a cycle the cosine runs from 1 down to
// about 0.54 and covers no full wave. The 0_2PI kinds do cover one.
void ZKVertexShader::GetCosTime0_1(float* d) {
    d[0] = std::cos(CycleTime() / TimeCyclePeriod);
}
void ZKVertexShader::GetSinTime0_1(float* d) {
    d[0] = std::sin(CycleTime() / TimeCyclePeriod);
}
void ZKVertexShader::GetTanTime0_1(float* d) {
    d[0] = std::tan(CycleTime() / TimeCyclePeriod);
}
void ZKVertexShader::GetTime0_1_Packed(float* d) {
    const float t = CycleTime() / TimeCyclePeriod;
    d[0] = t, d[1] = std::cos(t), d[2] = std::sin(t), d[3] = std::tan(t);
}
void ZKVertexShader::GetTime0_2PI(float* d) {
    // Maps one period to one full turn, so sine and cosine join smoothly at the wrap: 30 of 120
    // gives about 1.571, a quarter turn.
    d[0] = 2.0f * Pi * CycleTime() / TimeCyclePeriod;
}
void ZKVertexShader::GetCosTime0_2PI(float* d) {
    d[0] = std::cos(2.0f * Pi * CycleTime() / TimeCyclePeriod);
}
void ZKVertexShader::GetSinTime0_2PI(float* d) {
    d[0] = std::sin(2.0f * Pi * CycleTime() / TimeCyclePeriod);
}
// The tangent grows without bound near a quarter and three quarters of the cycle, so a shader must
// expect very large values of either sign.
void ZKVertexShader::GetTanTime0_2PI(float* d) {
    d[0] = std::tan(2.0f * Pi * CycleTime() / TimeCyclePeriod);
}
void ZKVertexShader::GetTime0_2PI_Packed(float* d) {
    const float a = 2.0f * Pi * CycleTime() / TimeCyclePeriod;
    d[0] = a, d[1] = std::cos(a), d[2] = std::sin(a), d[3] = std::tan(a);
}
void ZKVertexShader::GetTimeCyclePeriod(float* d) {
    d[0] = TimeCyclePeriod;
}
void ZKVertexShader::GetTimeElapsed(float* d) {
    d[0] = ZK.Timer.LastTicks;
}

// ---- Mouse (the first mouse device) and random numbers ---------------------------------

bool ZKVertexShader::GetLeftMouseButton(float* d) {
    // Buttons 0, 1 and 2 are left, right and middle. The value is 1 while GetMouseButton reports
    // the button and 0 otherwise.
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    d[0] = Pressed(mouse, 0);
    return true;
}
bool ZKVertexShader::GetRightMouseButton(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    d[0] = Pressed(mouse, 1);
    return true;
}
bool ZKVertexShader::GetMiddleMouseButton(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    d[0] = Pressed(mouse, 2);
    return true;
}
bool ZKVertexShader::GetMouseButtonsPacked(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    d[0] = Pressed(mouse, 0), d[1] = Pressed(mouse, 1), d[2] = Pressed(mouse, 2), d[3] = 0.0f;
    return true;
}
bool ZKVertexShader::GetMouseCoordinateX(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    d[0] = MousePosition(mouse).x;
    return true;
}
bool ZKVertexShader::GetMouseCoordinateY(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    d[0] = MousePosition(mouse).y;
    return true;
}
// Needs a viewport as well as a mouse. The result is a plain fraction of the width, so 400 in an
// 800-wide viewport gives 0.5; it is not mapped to -1..1.
bool ZKVertexShader::GetMouseCoordinateXNDC(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse || !ZK.CurrentViewport)
        return false;
    d[0] = MousePosition(mouse).x / ZK.CurrentViewport->Width;
    return true;
}
bool ZKVertexShader::GetMouseCoordinateYNDC(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse || !ZK.CurrentViewport)
        return false;
    d[0] = MousePosition(mouse).y / ZK.CurrentViewport->Height;
    return true;
}
// Without a viewport even the raw coordinates are withheld, so the register never mixes a new
// position with old fractions. One position read serves all four components.
bool ZKVertexShader::GetMouseCoordsPacked(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse || !ZK.CurrentViewport)
        return false;
    const D3DXVECTOR3 p = MousePosition(mouse);
    d[0] = p.x, d[1] = p.y;
    d[2] = p.x / ZK.CurrentViewport->Width, d[3] = p.y / ZK.CurrentViewport->Height;
    return true;
}
bool ZKVertexShader::GetMouseCoordinateXY(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse)
        return false;
    const D3DXVECTOR3 p = MousePosition(mouse);
    d[0] = p.x, d[1] = p.y;
    return true;
}
bool ZKVertexShader::GetMouseCoordinateXYNDC(float* d) {
    ZKInputDevice* mouse = Mouse();
    if (!mouse || !ZK.CurrentViewport)
        return false;
    const D3DXVECTOR3 p = MousePosition(mouse);
    d[0] = p.x / ZK.CurrentViewport->Width, d[1] = p.y / ZK.CurrentViewport->Height;
    return true;
}

// Asks for a number between 0 and 1 on each evaluation and stores none in the shader, so two
// constants of this kind are computed separately. The four random kinds make the same call; their
// separate numbers let one shader list several.
void ZKVertexShader::GetRandomFraction1PerEffect(float* d) {
    d[0] = GetDrawingRandomMinMax(ZK.Math, 0.0f, 1.0f);
}
void ZKVertexShader::GetRandomFraction2PerEffect(float* d) {
    d[0] = GetDrawingRandomMinMax(ZK.Math, 0.0f, 1.0f);
}
void ZKVertexShader::GetRandomFraction3PerEffect(float* d) {
    d[0] = GetDrawingRandomMinMax(ZK.Math, 0.0f, 1.0f);
}
void ZKVertexShader::GetRandomFraction4PerEffect(float* d) {
    d[0] = GetDrawingRandomMinMax(ZK.Math, 0.0f, 1.0f);
}

} // namespace Zelkor
