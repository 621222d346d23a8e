// The engine object's matrix helpers and the world, view and projection
// transforms it keeps, with the combined view-projection and the staleness
// marks of the cached inverses.
#include "Core/Engine/ZK_Engine.h"

#include <cfloat>

namespace Zelkor {

namespace {

// A cached inverse whose _11 holds the largest float is recomputed before use.
void MarkStale(D3DXMATRIX& inverse) {
    inverse._11 = FLT_MAX;
}

} // namespace

void ZKEngine::MatrixIdentity(D3DXMATRIX* m) {
    D3DXMatrixIdentity(m);
}

void ZKEngine::MatrixTranslate(D3DXMATRIX* m, const D3DXVECTOR3& v) {
    D3DXMatrixTranslation(m, v.x, v.y, v.z);
}

void ZKEngine::MatrixScale(D3DXMATRIX* m, const D3DXVECTOR3& v) {
    D3DXMatrixScaling(m, v.x, v.y, v.z);
}

void ZKEngine::MatrixRotate(D3DXMATRIX* m, const D3DXVECTOR3& degrees) {
    D3DXMatrixRotationYawPitchRoll(m, Math.Deg2Rad(degrees.y), Math.Deg2Rad(degrees.x),
                                   Math.Deg2Rad(degrees.z));
}

void ZKEngine::MatrixMultiply(const D3DXMATRIX* a, const D3DXMATRIX* b, D3DXMATRIX* out) {
    // The second argument applies first.
    D3DXMatrixMultiply(out, b, a);
}

void ZKEngine::MatrixTranspose(const D3DXMATRIX* source, D3DXMATRIX* destination) {
    D3DXMatrixTranspose(destination, source);
}

void ZKEngine::MatrixInvert(const D3DXMATRIX* source, D3DXMATRIX* destination) {
    D3DXMatrixInverse(destination, nullptr, source);
}

void ZKEngine::MatrixOrthonormalize(D3DXMATRIX* m) {
    // Rebuild the rotation rows around the z axis (row 3), which keeps the
    // element's facing; x and y are made perpendicular to it and to each other.
    // Translation and the fourth column are kept. Rounding drift from many
    // incremental rotations is what this removes.
    D3DXVECTOR3 y(m->_21, m->_22, m->_23), z(m->_31, m->_32, m->_33), x;
    if (D3DXVec3LengthSq(&z) == 0.0f || D3DXVec3LengthSq(&y) == 0.0f)
        return;
    D3DXVec3Normalize(&z, &z);
    D3DXVec3Cross(&x, &y, &z);
    if (D3DXVec3LengthSq(&x) == 0.0f)
        return; // y parallel to z: nothing sound to rebuild
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    m->_11 = x.x, m->_12 = x.y, m->_13 = x.z;
    m->_21 = y.x, m->_22 = y.y, m->_23 = y.z;
    m->_31 = z.x, m->_32 = z.y, m->_33 = z.z;
}

void ZKEngine::SetWorldTransform(const D3DXMATRIX* m) {
    WorldMatrix = *m;
    if (Device)
        Device->SetTransform(D3DTS_WORLD, m);
}

namespace {

// View and projection share the bookkeeping: the combined matrix, the device
// transform and the stale marks of the inverses that depend on the change.
void StoreCameraTransform(ZKEngine& engine, D3DXMATRIX& slot, D3DTRANSFORMSTATETYPE state,
                          const D3DXMATRIX* m, D3DXMATRIX& ownInverse) {
    slot = *m;
    engine.ViewProjectionMatrix = engine.ViewMatrix * engine.ProjectionMatrix;
    if (engine.Device)
        engine.Device->SetTransform(state, m);
    MarkStale(engine.InverseViewProjectionMatrix);
    MarkStale(ownInverse);
}

} // namespace

void ZKEngine::SetViewTransform(const D3DXMATRIX* m) {
    StoreCameraTransform(*this, ViewMatrix, D3DTS_VIEW, m, InverseViewMatrix);
}

void ZKEngine::SetProjectionTransform(const D3DXMATRIX* m) {
    StoreCameraTransform(*this, ProjectionMatrix, D3DTS_PROJECTION, m, InverseProjectionMatrix);
}

} // namespace Zelkor
