// D3DX 9 math functions: the published formulas of the D3DX documentation in
// single precision, row-vector convention. Every function tolerates its output
// aliasing an input, as D3DX callers assume.
#include "D3DX/Math/D3DX9Math.h"

#include <cmath>
#include <cstring>

namespace {

// Does the vector, matrix, quaternion, plane and colour arithmetic, keeping no state between
// calls. A vector is a row on the left of the matrix, so translation sits in _41 to _43, and in a
// product the first operand acts first. Functions with an out pointer mostly return it, so calls
// can be nested, and they finish reading their inputs, or work in a local, before overwriting
// them. The operators forward to the same functions, and the array forms step through memory by
// byte strides.
template <typename T> const T* At(const void* base, UINT stride, UINT index) {
    return reinterpret_cast<const T*>(static_cast<const BYTE*>(base) + std::size_t(stride) * index);
}

// The stride is in bytes, so a vector may sit inside a larger vertex: stride 32 and index 3 give
// offset 96. Widening to size_t first keeps the product from wrapping at 32 bits.
template <typename T> T* At(void* base, UINT stride, UINT index) {
    return reinterpret_cast<T*>(static_cast<BYTE*>(base) + std::size_t(stride) * index);
}

D3DXMATRIX MakeIdentity() {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

} // namespace

// ---- D3DXMATRIX members -------------------------------------------------------------
D3DXMATRIX::D3DXMATRIX(const FLOAT* f) {
    // Copies 16 floats row by row, which relies on _11 to _44 lying next to each other in that
    // order.
    std::memcpy(&_11, f, sizeof(FLOAT) * 16);
}

D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23,
                       FLOAT f24, FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42,
                       FLOAT f43, FLOAT f44) {
    _11 = f11;
    _12 = f12;
    _13 = f13;
    _14 = f14;
    _21 = f21;
    _22 = f22;
    _23 = f23;
    _24 = f24;
    _31 = f31;
    _32 = f32;
    _33 = f33;
    _34 = f34;
    _41 = f41;
    _42 = f42;
    _43 = f43;
    _44 = f44;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    // Passing this as both input and output works because D3DXMatrixMultiply builds its result in
    // a local.
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& other) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] += other.m[r][c];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& other) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] -= other.m[r][c];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(FLOAT f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] *= f;
    return *this;
}

// Multiplies by the reciprocal, so the last bit can differ from dividing each element.
D3DXMATRIX& D3DXMATRIX::operator/=(FLOAT f) {
    return *this *= 1.0f / f;
}

D3DXMATRIX D3DXMATRIX::operator-() const {
    D3DXMATRIX out(*this);
    return out *= -1.0f;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &other);
    return out;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& other) const {
    D3DXMATRIX out(*this);
    return out += other;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& other) const {
    D3DXMATRIX out(*this);
    return out -= other;
}

D3DXMATRIX D3DXMATRIX::operator*(FLOAT f) const {
    D3DXMATRIX out(*this);
    return out *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(FLOAT f) const {
    D3DXMATRIX out(*this);
    return out /= f;
}

// Compares exactly, with no tolerance: 0 equals -0, and a matrix holding a NaN does not equal even
// itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c])
                return false;
    return true;
}

// ---- Quaternion and colour members -----------------------------------------------------
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    // As with matrices, the product turns by this quaternion first and by q second.
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION out;
    D3DXQuaternionMultiply(&out, this, &q);
    return out;
}

// 0x80FF4000 gives a = 128/255, r = 1, g = 64/255 and b = 0.
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
    constexpr FLOAT scale = 1.0f / 255.0f;
    r = scale * FLOAT((argb >> 16) & 0xFF);
    g = scale * FLOAT((argb >> 8) & 0xFF);
    b = scale * FLOAT(argb & 0xFF);
    a = scale * FLOAT(argb >> 24);
}

D3DXCOLOR::operator DWORD() const {
    // Clamping keeps a channel from spilling into its neighbour when the bytes are joined. Adding
    // 0.5 rounds to nearest: 0.5 becomes 128.
    auto pack = [](FLOAT v) -> DWORD {
        if (!(v > 0.0f))
            return 0; // also catches NaN
        if (v >= 1.0f)
            return 0xFF;
        return DWORD(v * 255.0f + 0.5f);
    };
    return (pack(a) << 24) | (pack(r) << 16) | (pack(g) << 8) | pack(b);
}

// ---- Vectors ----------------------------------------------------------------------------
FLOAT D3DXVec2Length(const D3DXVECTOR2* v) {
    return std::sqrt(v->x * v->x + v->y * v->y);
}
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* v) {
    return v->x * v->x + v->y * v->y;
}
FLOAT D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    return a->x * b->x + a->y * b->y;
}

// A zero vector stays zero instead of turning into NaN; the other normalising functions here do
// the same.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const FLOAT len = D3DXVec2Length(v);
    *out = len != 0.0f ? *v / len : D3DXVECTOR2(0, 0);
    return out;
}

// Treats the point as (x, y, 0, 1), so the third row of the matrix plays no part, and divides by
// the resulting w, which the matrix must not make 0.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const FLOAT x = v->x * m->_11 + v->y * m->_21 + m->_41;
    const FLOAT y = v->x * m->_12 + v->y * m->_22 + m->_42;
    const FLOAT inv = 1.0f / (v->x * m->_14 + v->y * m->_24 + m->_44);
    *out = D3DXVECTOR2(x * inv, y * inv);
    return out;
}

FLOAT D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(D3DXVec3LengthSq(v));
}
FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// Each component reads the other two of both inputs, so the result is built in r first. X cross Y
// gives Z: (1, 0, 0) and (0, 1, 0) yield (0, 0, 1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                        a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s) {
    *out = *v * s;
    return out;
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range continue along the line.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT t) {
    *out = *a + (*b - *a) * t;
    return out;
}

// The curve runs from v1 at s = 0 to v2 at s = 1; v0 and v3 only shape the tangents. For evenly
// spaced values 0, 1, 2, 3 and s = 0.5 the bracket sums to 3, and half of it is 1.5.
D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, FLOAT s) {
    const FLOAT s2 = s * s, s3 = s2 * s;
    *out = (*v1 * 2.0f + (*v2 - *v0) * s + (*v0 * 2.0f - *v1 * 5.0f + *v2 * 4.0f - *v3) * s2 +
            (*v1 * 3.0f - *v0 - *v2 * 3.0f + *v3) * s3) *
           0.5f;
    return out;
}

// Works per component, so the result may mix both inputs: (1, 5, 2) and (3, 0, 4) give (1, 0, 2).
// Where one side is NaN, fmin takes the other.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const FLOAT len = D3DXVec3Length(v);
    *out = len != 0.0f ? *v / len : D3DXVECTOR3(0, 0, 0);
    return out;
}

// The input counts as a point with w = 1, so the translation row is added. The result keeps its w
// undivided; D3DXVec3TransformCoord does the division.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                        v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

// Dividing by w makes this fit for projections. For a matrix whose last column is 0, 0, 0, 1 the
// divisor is 1 and changes nothing.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    const FLOAT inv = 1.0f / r.w;
    *out = D3DXVECTOR3(r.x * inv, r.y * inv, r.z * inv);
    return out;
}

// Leaves out the fourth row, so directions ignore translation. The result is not normalised again,
// and under uneven scaling a surface normal stays perpendicular only if the caller passes the
// inverse transpose.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

// Output elements are four floats and input elements three, so an in-place call needs strides that
// keep a write off vectors not yet read. A count of 0 touches nothing.
D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v,
                                    UINT vStride, const D3DXMATRIX* m, UINT count) {
    for (UINT i = 0; i < count; ++i)
        D3DXVec3Transform(At<D3DXVECTOR4>(out, outStride, i), At<D3DXVECTOR3>(v, vStride, i), m);
    return out;
}

// In-place use works when both strides are equal, since each vector is read completely before it
// is written.
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                         UINT vStride, const D3DXMATRIX* m, UINT count) {
    for (UINT i = 0; i < count; ++i)
        D3DXVec3TransformCoord(At<D3DXVECTOR3>(out, outStride, i), At<D3DXVECTOR3>(v, vStride, i),
                               m);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                          UINT vStride, const D3DXMATRIX* m, UINT count) {
    for (UINT i = 0; i < count; ++i)
        D3DXVec3TransformNormal(At<D3DXVECTOR3>(out, outStride, i), At<D3DXVECTOR3>(v, vStride, i),
                                m);
    return out;
}

FLOAT D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

FLOAT D3DXVec4Length(const D3DXVECTOR4* v) {
    return std::sqrt(D3DXVec4Dot(v, v));
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const FLOAT len = D3DXVec4Length(v);
    *out = len != 0.0f ? *v / len : D3DXVECTOR4(0, 0, 0, 0);
    return out;
}

// Indexing from r.x relies on x, y, z and w lying side by side in that order. The local lets
// D3DXPlaneTransform pass one vector as input and output.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    for (int c = 0; c < 4; ++c)
        (&r.x)[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
    *out = r;
    return out;
}

// ---- Matrices ----------------------------------------------------------------------------
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = MakeIdentity();
    return out;
}

// An exact test: a matrix that is the identity only up to rounding, such as many products with an
// inverse, gives FALSE.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    return *m == MakeIdentity() ? TRUE : FALSE;
}

// Element i, j is row i of a times column j of b. With row vectors, v times the product equals v
// times a, then times b, so a is applied first.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

// Gives the transpose of a times b, which is the same as transposed b times transposed a.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, a, b);
    return D3DXMatrixTranspose(out, &r);
}

// Swapping through a local is needed in place, where m[j][i] would otherwise be overwritten before
// it is read.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// Cofactor expansion shared by the determinant and the inverse: returns the
// adjugate (transposed cofactors) and the determinant.
FLOAT Adjugate(const D3DXMATRIX& a, D3DXMATRIX* adj) {
    // Flat row-major view: element 4 * row + column, so m[6] is _23.
    const FLOAT* m = &a._11;
    FLOAT inv[16];
    // Each entry is a signed 3x3 determinant that leaves out one row and one column of the input.
    // The transposition is already done: inv[4] belongs to row 1, column 2 of the input, not to
    // row 2, column 1.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant alone passes null here and skips the copy.
    if (adj)
        *adj = D3DXMATRIX(inv);
    // Expands along the input's first row, whose cofactors fill the first column of inv. For a
    // diagonal of 2, 4, 5, 1, inv[0] is 20 and the determinant 2 * 20 = 40.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

} // namespace

FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    return Adjugate(*m, nullptr);
}

// Divides the adjugate by the determinant: for the diagonal 2, 4, 5, 1 the first element is 20 /
// 40 = 0.5. The determinant is reported even when inversion fails.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m) {
    D3DXMATRIX adj;
    const FLOAT det = Adjugate(*m, &adj);
    if (determinant)
        *determinant = det;
    // On failure out keeps its old content, so callers must look at the returned pointer. Only an
    // exact 0, an infinity or a NaN is refused; a nearly singular matrix is still inverted, with
    // large elements.
    if (det == 0.0f || !std::isfinite(det))
        return nullptr;
    *out = adj * (1.0f / det);
    return out;
}

// The offsets go in the fourth row, where a row vector with w = 1 picks them up and a direction
// does not.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
    *out = MakeIdentity();
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
    *out = MakeIdentity();
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// A positive angle turns Y towards Z: at a quarter turn the row vector (0, 1, 0) becomes (0, 0,
// 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle) {
    const FLOAT s = std::sin(angle), c = std::cos(angle);
    *out = MakeIdentity();
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// A positive angle turns Z towards X. That is why the minus sign sits above the diagonal here,
// unlike in the X and Z versions.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle) {
    const FLOAT s = std::sin(angle), c = std::cos(angle);
    *out = MakeIdentity();
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// A positive angle turns X towards Y: at a quarter turn (1, 0, 0) becomes (0, 1, 0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle) {
    const FLOAT s = std::sin(angle), c = std::cos(angle);
    *out = MakeIdentity();
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// The axis may have any length except 0, as it is normalised first. A zero axis leaves cos(angle)
// on the first three diagonal elements, which is no rotation in general. For the axis (0, 0, 1)
// the elements reduce to those of D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const FLOAT s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    *out = MakeIdentity();
    out->_11 = t * v.x * v.x + c;
    out->_12 = t * v.x * v.y + s * v.z;
    out->_13 = t * v.x * v.z - s * v.y;
    out->_21 = t * v.x * v.y - s * v.z;
    out->_22 = t * v.y * v.y + c;
    out->_23 = t * v.y * v.z + s * v.x;
    out->_31 = t * v.x * v.z + s * v.y;
    out->_32 = t * v.y * v.z - s * v.x;
    out->_33 = t * v.z * v.z + c;
    return out;
}

// Expects a unit quaternion and does not normalise it. For (0, 0, 0.7071, 0.7071), _11 is 1 - 2 *
// 0.5 = 0 and _12 is 2 * 0.5 = 1, the quarter turn about Z.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const FLOAT x = q->x, y = q->y, z = q->z, w = q->w;
    *out = MakeIdentity();
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

// Applies roll about Z first, then pitch about X, then yaw about Y; another order gives another
// rotation. The second product reads and writes out, which D3DXMatrixMultiply allows.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    D3DXMatrixMultiply(out, &rz, &rx);
    return D3DXMatrixMultiply(out, out, &ry);
}

namespace {

// The view matrix from an eye point and the camera's three axes.
D3DXMATRIX* ViewFromAxes(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& xaxis,
                         const D3DXVECTOR3& yaxis, const D3DXVECTOR3& zaxis) {
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z,
                      zaxis.z, 0, -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye),
                      -D3DXVec3Dot(&zaxis, &eye), 1);
    return out;
}

// Forward is the direction that becomes +Z in view space. The axes form the columns and the last
// row moves the eye to the origin: with the eye at (0, 0, -5), looking at the origin with Y up,
// _43 is 5, so the origin lands at z = 5.
D3DXMATRIX* LookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& forward,
                   const D3DXVECTOR3& up) {
    D3DXVECTOR3 zaxis, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &forward);
    // Up need not be perpendicular to forward, only not parallel to it; a parallel one makes xaxis
    // and yaxis zero and flattens the view.
    D3DXVec3Cross(&xaxis, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    // Needs no normalising, being the cross product of two perpendicular unit vectors.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    return ViewFromAxes(out, eye, xaxis, yaxis, zaxis);
}

// Starts from zeros, not the identity, since _44 has to be 0 for w to become z, or -z when rh is
// set. Depth runs from 0 at zn to 1 at zf: with zn = 1 and zf = 101, left-handed _33 is 1.01 and
// _43 is -1.01, so z = 1 gives 0 and z = 101 gives 101 / 101 = 1.
D3DXMATRIX* Perspective(D3DXMATRIX* out, FLOAT xscale, FLOAT yscale, FLOAT zn, FLOAT zf, bool rh) {
    std::memset(static_cast<void*>(out), 0, sizeof(D3DXMATRIX));
    out->_11 = xscale;
    out->_22 = yscale;
    if (rh) {
        out->_33 = zf / (zn - zf);
        out->_34 = -1.0f;
        out->_43 = zn * zf / (zn - zf);
    } else {
        out->_33 = zf / (zf - zn);
        out->_34 = 1.0f;
        out->_43 = -zn * zf / (zf - zn);
    }
    return out;
}

// Maps l..r and b..t to -1..1 and the depth range to 0..1, with w staying 1. For l = 0 and r =
// 800, _11 is 0.0025 and _41 is -1, so x = 400 lands on 0. Passing b = 600 and t = 0 turns Y over,
// putting y = 0 at the top.
D3DXMATRIX* OrthoOffCenter(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf,
                           bool rh) {
    *out = MakeIdentity();
    out->_11 = 2.0f / (r - l);
    out->_22 = 2.0f / (t - b);
    out->_33 = rh ? 1.0f / (zn - zf) : 1.0f / (zf - zn);
    out->_41 = (l + r) / (l - r);
    out->_42 = (t + b) / (b - t);
    // The same for both hands: the near plane lies at z = zn or at z = -zn, and the sign of _33
    // changes with it.
    out->_43 = zn / (zn - zf);
    return out;
}

} // namespace

// Left-handed: the camera looks along +Z, so forward points from the eye to the target.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    return LookAt(out, *eye, *at - *eye, *up);
}

// Right-handed: the camera looks along -Z, so the difference is reversed and +Z points from the
// target back to the eye.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    return LookAt(out, *eye, *eye - *at, *up);
}

// Width and height are those of the view at the near plane: a point at x = width / 2 and z = zn
// comes out at 1 after the division by w.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT width, FLOAT height, FLOAT zn,
                                    FLOAT zf) {
    return Perspective(out, 2.0f * zn / width, 2.0f * zn / height, zn, zf, false);
}

// fovy is the full vertical angle in radians. At a right angle yscale is 1, and an aspect of 4/3
// makes the horizontal scale 0.75.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn,
                                       FLOAT zf) {
    const FLOAT yscale = 1.0f / std::tan(fovy / 2.0f);
    return Perspective(out, yscale / aspect, yscale, zn, zf, false);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn,
                                       FLOAT zf) {
    const FLOAT yscale = 1.0f / std::tan(fovy / 2.0f);
    return Perspective(out, yscale / aspect, yscale, zn, zf, true);
}

// Splitting the size evenly about 0 makes _41 and _42 zero, so the view's axis stays in the
// middle.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT width, FLOAT height, FLOAT zn, FLOAT zf) {
    return OrthoOffCenter(out, -width / 2, width / 2, -height / 2, height / 2, zn, zf, false);
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT width, FLOAT height, FLOAT zn, FLOAT zf) {
    return OrthoOffCenter(out, -width / 2, width / 2, -height / 2, height / 2, zn, zf, true);
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT left, FLOAT right, FLOAT bottom,
                                       FLOAT top, FLOAT zn, FLOAT zf) {
    return OrthoOffCenter(out, left, right, bottom, top, zn, zf, false);
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT left, FLOAT right, FLOAT bottom,
                                       FLOAT top, FLOAT zn, FLOAT zf) {
    return OrthoOffCenter(out, left, right, bottom, top, zn, zf, true);
}

// Scales about the origin, turns about the centre, then translates; a null centre or translation
// counts as zero. The centre terms leave out scaling, so only the rotation keeps the centre in
// place. With centre (10, 0), scaling 1 and a quarter turn, _41 is 10 and _42 is -10, and the
// point (10, 0) maps to itself.
D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, FLOAT scaling,
                                             const D3DXVECTOR2* center, FLOAT rotation,
                                             const D3DXVECTOR2* translation) {
    const FLOAT s = std::sin(rotation), c = std::cos(rotation);
    const FLOAT cx = center ? center->x : 0.0f, cy = center ? center->y : 0.0f;
    const FLOAT tx = translation ? translation->x : 0.0f, ty = translation ? translation->y : 0.0f;
    *out = MakeIdentity();
    out->_11 = scaling * c;
    out->_12 = scaling * s;
    out->_21 = -scaling * s;
    out->_22 = scaling * c;
    // The centre moves to the origin, turns and moves back: -center x R + center.
    out->_41 = cx - (cx * c - cy * s) + tx;
    out->_42 = cy - (cx * s + cy * c) + ty;
    return out;
}

// Takes a matrix made of scale, then rotation, then translation. Scales are the lengths of the
// three rows and so never negative, which means a mirroring is not reported in them. All three
// output pointers are required.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation,
                            const D3DXMATRIX* m) {
    D3DXVECTOR3 rows[3] = {
        {m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
    const D3DXVECTOR3 s(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]),
                        D3DXVec3Length(&rows[2]));
    *translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    *scale = s;
    // A zero row has no direction to recover a rotation from. Scale and translation have been
    // written by now, while rotation stays untouched.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f)
        return D3DERR_INVALIDCALL;
    D3DXMATRIX r = MakeIdentity();
    for (int i = 0; i < 3; ++i) {
        // Dividing each row by its length leaves the unit rows that D3DXQuaternionRotationMatrix
        // needs: (0, 2, 0) becomes (0, 1, 0).
        const FLOAT inv = 1.0f / (&s.x)[i];
        r.m[i][0] = rows[i].x * inv;
        r.m[i][1] = rows[i].y * inv;
        r.m[i][2] = rows[i].z * inv;
    }
    D3DXQuaternionRotationMatrix(rotation, &r);
    return S_OK;
}

// ---- Quaternions ------------------------------------------------------------------------
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

FLOAT D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

FLOAT D3DXQuaternionLength(const D3DXQUATERNION* q) {
    return std::sqrt(D3DXQuaternionDot(q, q));
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const FLOAT len = D3DXQuaternionLength(q);
    *out = len != 0.0f ? *q / len : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

// The squared length is taken before the conjugate is written, as out may be q itself. For a unit
// quaternion the inverse is just the conjugate; (0, 0, 0, 2) has n = 4 and gives w = 0.5. A zero
// quaternion is not divided.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const FLOAT n = D3DXQuaternionDot(q, q);
    D3DXQuaternionConjugate(out, q);
    if (n != 0.0f)
        *out /= n;
    return out;
}

// The order agrees with D3DXMatrixMultiply, so combining rotations as quaternions or as matrices
// gives the same turn. The local r is needed because operator*= passes one object as a and out.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                       const D3DXQUATERNION* b) {
    // Hamilton product b a, so that the result rotates by a first.
    const D3DXQUATERNION r(b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y,
                           b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
                           b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w,
                           b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z);
    *out = r;
    return out;
}

// Expects unit quaternions, so that their dot product is the cosine of the angle between them.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, FLOAT t) {
    FLOAT c = D3DXQuaternionDot(a, b);
    FLOAT sign = 1.0f;
    // A quaternion and its negative are the same rotation, so flipping the sign of b changes the
    // path but not its end.
    if (c < 0.0f) {
        c = -c;
        sign = -1.0f; // take the shorter way round
    }
    // Plain linear weights serve when the two nearly coincide, where sin(theta) nears 0 and the
    // division would break down. They also catch a dot product that rounding pushed above 1,
    // outside the domain of acos. Otherwise, at theta = 90 degrees and t = 0.5, both weights are
    // 0.7071.
    FLOAT wa = 1.0f - t, wb = t;
    if (1.0f - c > 0.001f) {
        const FLOAT theta = std::acos(c);
        const FLOAT s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    *out = *a * wa + *b * (wb * sign);
    return out;
}

// Holds half the angle: a quarter turn about Z gives (0, 0, 0.7071, 0.7071). The axis is
// normalised here, so its length does not matter unless it is 0.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis,
                                           FLOAT angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const FLOAT s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f));
    return out;
}

// Expects a pure rotation, without scale. Each branch takes the root for a component that is sure
// not to be small and divides by it, which keeps s well away from 0. A half turn about X has the
// diagonal 1, -1, -1 and trace -1; the second branch gets s = 4 and x = 1.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    const FLOAT trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        const FLOAT s = std::sqrt(trace + 1.0f) * 2.0f; // 4w
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s,
                           0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        const FLOAT s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f; // 4x
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s,
                           (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        const FLOAT s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f; // 4y
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s,
                           (m->_31 - m->_13) / s);
    } else {
        const FLOAT s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f; // 4z
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s,
                           (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

// The multiplied-out product of the three half-angle quaternions, in the same order as
// D3DXMatrixRotationYawPitchRoll: roll, pitch, yaw. With yaw alone it reduces to (0, sy, 0, cy).
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch,
                                                   FLOAT roll) {
    const FLOAT sy = std::sin(yaw / 2), cy = std::cos(yaw / 2);
    const FLOAT sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
    const FLOAT sr = std::sin(roll / 2), cr = std::cos(roll / 2);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr,
                          cy * cp * sr - sy * sp * cr, cy * cp * cr + sy * sp * sr);
    return out;
}

// The axis is the raw vector part, so its length is the sine of half the angle, not 1. For (0, 0,
// 0.7071, 0.7071) it is (0, 0, 0.7071) with a quarter turn. A w outside -1..1 makes the angle NaN.
// Either output may be null.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle) {
    if (axis)
        *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle)
        *angle = 2.0f * std::acos(q->w);
}

// ---- Planes -------------------------------------------------------------------------------
FLOAT D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

// Takes the point with w = 1. For a plane with a unit normal this is the signed distance, positive
// on the side the normal points to.
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// Takes a direction with w = 0, so d plays no part.
FLOAT D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

// Only the normal sets the length, but d is divided too, which keeps the plane in place: (0, 0, 2,
// -4) becomes (0, 0, 1, -2), still z = 2.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    const FLOAT len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len != 0.0f ? *p / len : D3DXPLANE(0, 0, 0, 0);
    return out;
}

// d is chosen so that D3DXPlaneDotCoord gives 0 at the point. The normal is used at the length
// given.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point,
                                    const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// The order of the points decides which way the normal faces: the origin, (1, 0, 0) and (0, 1, 0)
// give (0, 0, 1, 0), and swapping the last two turns it round. Points on one line give an all-zero
// plane.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
    const D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, p1, &n);
}

// Works on the endless line through both points, so the hit may lie outside the stretch between
// them. For the plane z = 2 with v1 at the origin and v2 at (0, 0, 4), denom is 4, t is 0.5 and
// the hit is (0, 0, 2).
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    const D3DXVECTOR3 dir = *v2 - *v1;
    const FLOAT denom = D3DXPlaneDotNormal(p, &dir);
    // A line parallel to the plane, or lying in it, gives null and leaves out unchanged.
    if (denom == 0.0f)
        return nullptr;
    const FLOAT t = -D3DXPlaneDotCoord(p, v1) / denom;
    *out = *v1 + dir * t;
    return out;
}

// Multiplies the four coefficients as a row vector. To carry a plane along with points moved by a
// matrix, the caller has to pass that matrix's inverse transpose.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    D3DXVECTOR4 v(p->a, p->b, p->c, p->d);
    D3DXVec4Transform(&v, &v, m);
    *out = D3DXPLANE(v.x, v.y, v.z, v.w);
    return out;
}

// ---- Colours ------------------------------------------------------------------------------
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, FLOAT t) {
    *out = *a + (*b - *a) * t;
    return out;
}

// Multiplies channel by channel, alpha included, so opaque white leaves the other colour
// unchanged.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}

// Alpha is scaled as well. Results may leave 0..1; the conversion to DWORD clamps them.
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, FLOAT s) {
    *out = *c * s;
    return out;
}
