// D3DX 9 math: vector, matrix, quaternion, plane and colour types and the
// functions the engine calls on them. D3DX conventions throughout: row vectors
// (v x M, translation in the fourth row, M1 x M2 applies M1 first), left-handed
// projections unless the name says RH, single precision.
#pragma once

#include "Direct3D/D3D9.h"

#include <cstddef>

// Data moves through plain float aggregates: the small operators run inline on the components,
// while heavier work takes pointers to inputs and writes to a caller-supplied `out`. The types
// carry no validity flag or unit-length guarantee, so callers must initialise and, where needed,
// normalise values themselves. Typical use builds matrices or quaternions, combines them in the
// order they should act, then passes points, directions or planes through the result. Operators
// perform no clamping or zero checks, and the types convert to raw float pointers for interfaces
// that take float arrays.
constexpr FLOAT D3DX_PI = 3.141592654f;
constexpr FLOAT D3DX_1BYPI = 0.318309886f;
// The factor is a parenthesised float constant, so an integer argument does not suffer integer
// division: 90 * (pi / 180) gives about 1.5708, and the macro below turns that back into 90.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

// ---- Vectors -----------------------------------------------------------------
struct D3DXVECTOR2 {
    // Member order is part of the contract: the pointer conversions expose `&x` as an array, so y
    // has to follow directly as element 1.
    FLOAT x, y;

    // A plain `D3DXVECTOR2 v;` leaves both components indeterminate, whereas `D3DXVECTOR2 v{}`
    // zeroes them, because the constructor is defaulted here.
    D3DXVECTOR2() = default;
    // Reads f[0] and f[1] without a null check. Being explicit, it stops a bare float pointer from
    // silently turning into a vector.
    explicit D3DXVECTOR2(const FLOAT* f) : x(f[0]), y(f[1]) {}
    D3DXVECTOR2(FLOAT vx, FLOAT vy) : x(vx), y(vy) {}

    // Allows `v[1]` and passing the vector as a float array. The pointer refers to this object's
    // own storage, so it must not outlive it. `if (v)` also compiles through this conversion,
    // testing the address and not the components.
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    D3DXVECTOR2& operator*=(FLOAT f) {
        x *= f;
        y *= f;
        return *this;
    }
    D3DXVECTOR2& operator/=(FLOAT f) {
        // One division and then multiplications: (3, 4) / 2 uses 0.5 and gives (1.5, 2). The last
        // bit can differ from dividing each component. With f = 0 the reciprocal is infinite, and
        // a zero component becomes NaN.
        const FLOAT inv = 1.0f / f;
        x *= inv;
        y *= inv;
        return *this;
    }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return {-x, -y}; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(FLOAT f) const { return {x * f, y * f}; }
    D3DXVECTOR2 operator/(FLOAT f) const {
        const FLOAT inv = 1.0f / f;
        return {x * inv, y * inv};
    }
    // A friend, because a member operator needs the vector on the left; this allows `2.0f * v`.
    friend D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return {f * v.x, f * v.y}; }

    // Exact comparison with no tolerance, so results reached by different arithmetic may differ by
    // a rounding step. A NaN component makes a vector unequal even to itself.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

// Adds no data to D3DVECTOR, so an array of these has the same layout as an array of the base and
// can be handed to Direct3D. A new field or virtual function would break that.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    // Brace-initialises the base, which depends on D3DVECTOR being an aggregate with members in x,
    // y, z order.
    explicit D3DXVECTOR3(const FLOAT* f) : D3DVECTOR{f[0], f[1], f[2]} {}
    // Left implicit so that a D3DVECTOR from a Direct3D structure can be used directly in this
    // type's arithmetic and comparisons.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    D3DXVECTOR3(FLOAT vx, FLOAT vy, FLOAT vz) : D3DVECTOR{vx, vy, vz} {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(FLOAT f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    D3DXVECTOR3& operator/=(FLOAT f) {
        const FLOAT inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(FLOAT f) const { return {x * f, y * f, z * f}; }
    D3DXVECTOR3 operator/(FLOAT f) const {
        const FLOAT inv = 1.0f / f;
        return {x * inv, y * inv, z * inv};
    }
    friend D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) {
        return {f * v.x, f * v.y, f * v.z};
    }

    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

// Holds homogeneous results as well as plain four-float data. None of its operators treats w
// specially: adding two points with w = 1 gives w = 2.
struct D3DXVECTOR4 {
    FLOAT x, y, z, w;

    D3DXVECTOR4() = default;
    explicit D3DXVECTOR4(const FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    // With row vectors, w multiplies the matrix's fourth row. Pass 1 for a position, which then
    // picks up the translation once, or 0 for a direction, which ignores it.
    D3DXVECTOR4(const D3DVECTOR& v, FLOAT vw) : x(v.x), y(v.y), z(v.z), w(vw) {}
    D3DXVECTOR4(FLOAT vx, FLOAT vy, FLOAT vz, FLOAT vw) : x(vx), y(vy), z(vz), w(vw) {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    D3DXVECTOR4& operator*=(FLOAT f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXVECTOR4& operator/=(FLOAT f) {
        const FLOAT inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const {
        return {x + v.x, y + v.y, z + v.z, w + v.w};
    }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const {
        return {x - v.x, y - v.y, z - v.z, w - v.w};
    }
    D3DXVECTOR4 operator*(FLOAT f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXVECTOR4 operator/(FLOAT f) const {
        const FLOAT inv = 1.0f / f;
        return {x * inv, y * inv, z * inv, w * inv};
    }
    friend D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) { return v * f; }

    bool operator==(const D3DXVECTOR4& v) const {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
    bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

// ---- Matrix ------------------------------------------------------------------
struct D3DXMATRIX : public D3DMATRIX {
    // Leaves the sixteen elements indeterminate in a plain declaration; it does not produce an
    // identity. Fill the matrix through a builder such as D3DXMatrixIdentity before multiplying
    // with it.
    D3DXMATRIX() = default;
    explicit D3DXMATRIX(const FLOAT* f);
    D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    // Sixteen adjacent parameters of one type: the compiler cannot detect a transposed argument
    // list, so check that the translation ends up in the fourth row.
    D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23,
               FLOAT f24, FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42,
               FLOAT f43, FLOAT f44);

    // Indices start at zero and are not range-checked: `m(3, 0)` is _41, the x translation. This
    // overload returns a reference for writing, the const one a copy.
    FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
    FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }

    // Flat access runs row by row, so element [row * 4 + col] matches `(row, col)`; index 12 is
    // _41.
    operator FLOAT*() { return &_11; }
    operator const FLOAT*() const { return &_11; }

    // Matrix multiplication does not commute, so `a *= b` and `b *= a` generally describe
    // different transforms.
    D3DXMATRIX& operator*=(const D3DXMATRIX& other);
    D3DXMATRIX& operator+=(const D3DXMATRIX& other);
    D3DXMATRIX& operator-=(const D3DXMATRIX& other);
    D3DXMATRIX& operator*=(FLOAT f);
    D3DXMATRIX& operator/=(FLOAT f);

    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const;
    D3DXMATRIX operator*(const D3DXMATRIX& other) const;
    D3DXMATRIX operator+(const D3DXMATRIX& other) const;
    D3DXMATRIX operator-(const D3DXMATRIX& other) const;
    D3DXMATRIX operator*(FLOAT f) const;
    D3DXMATRIX operator/(FLOAT f) const;
    // Forwards to the member scalar product, so both operand orders share one implementation.
    friend D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }

    bool operator==(const D3DXMATRIX& other) const;
    bool operator!=(const D3DXMATRIX& other) const { return !(*this == other); }
};

// ---- Quaternion ----------------------------------------------------------------
struct D3DXQUATERNION {
    // The scalar part w comes last, in memory and in the constructor. No rotation is therefore (0,
    // 0, 0, 1), not (1, 0, 0, 0).
    FLOAT x, y, z, w;

    // A plain declaration is uninitialised, and `{}` gives four zeros, which is not a rotation
    // either. Use D3DXQuaternionIdentity for a neutral start.
    D3DXQUATERNION() = default;
    explicit D3DXQUATERNION(const FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXQUATERNION(FLOAT qx, FLOAT qy, FLOAT qz, FLOAT qw) : x(qx), y(qy), z(qz), w(qw) {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    // Adds components and does not combine rotations; that is what multiplication is for. The sum
    // is generally not unit length: two identities add up to (0, 0, 0, 2), which needs normalising
    // before use as a rotation.
    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q); // D3DXQuaternionMultiply(this, q)
    D3DXQUATERNION& operator*=(FLOAT f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXQUATERNION& operator/=(FLOAT f) {
        const FLOAT inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }

    D3DXQUATERNION operator+() const { return *this; }
    // Negates w too, so this represents the same rotation and not the opposite one. The conjugate,
    // which flips only x, y and z, reverses a unit quaternion.
    D3DXQUATERNION operator-() const { return {-x, -y, -z, -w}; }
    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const {
        return {x + q.x, y + q.y, z + q.z, w + q.w};
    }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const {
        return {x - q.x, y - q.y, z - q.z, w - q.w};
    }
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
    D3DXQUATERNION operator*(FLOAT f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXQUATERNION operator/(FLOAT f) const {
        const FLOAT inv = 1.0f / f;
        return {x * inv, y * inv, z * inv, w * inv};
    }
    friend D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) { return q * f; }

    // Compares components, not orientations: q and -q describe the same rotation but test unequal.
    bool operator==(const D3DXQUATERNION& q) const {
        return x == q.x && y == q.y && z == q.z && w == q.w;
    }
    bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }
};

// ---- Plane (ax + by + cz + d = 0) ----------------------------------------------
struct D3DXPLANE {
    // a, b and c form the normal and d the offset. (0, 1, 0, -5) is the plane y = 5; with a unit
    // normal, a point at y = 8 evaluates to 3, its signed distance.
    FLOAT a, b, c, d;

    D3DXPLANE() = default;
    explicit D3DXPLANE(const FLOAT* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    D3DXPLANE(FLOAT pa, FLOAT pb, FLOAT pc, FLOAT pd) : a(pa), b(pb), c(pc), d(pd) {}

    operator FLOAT*() { return &a; }
    operator const FLOAT*() const { return &a; }

    // A nonzero factor keeps the same set of points but scales the evaluated distance, and a
    // negative one also swaps the sides. Scaling a normalised plane therefore usually leaves it
    // unnormalised.
    D3DXPLANE& operator*=(FLOAT f) {
        a *= f;
        b *= f;
        c *= f;
        d *= f;
        return *this;
    }
    D3DXPLANE& operator/=(FLOAT f) {
        const FLOAT inv = 1.0f / f;
        a *= inv;
        b *= inv;
        c *= inv;
        d *= inv;
        return *this;
    }

    D3DXPLANE operator+() const { return *this; }
    // Same points, opposite facing: (0, 1, 0, -5) becomes (0, -1, 0, 5), so the side that
    // evaluated positive now evaluates negative.
    D3DXPLANE operator-() const { return {-a, -b, -c, -d}; }
    D3DXPLANE operator*(FLOAT f) const { return {a * f, b * f, c * f, d * f}; }
    D3DXPLANE operator/(FLOAT f) const {
        const FLOAT inv = 1.0f / f;
        return {a * inv, b * inv, c * inv, d * inv};
    }
    friend D3DXPLANE operator*(FLOAT f, const D3DXPLANE& p) { return p * f; }

    // Compares coefficients, not geometry: (0, 1, 0, -5) and (0, 2, 0, -10) describe one plane yet
    // are unequal.
    bool operator==(const D3DXPLANE& p) const {
        return a == p.a && b == p.b && c == p.c && d == p.d;
    }
    bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }
};

// ---- Colour (components nominally 0..1) -----------------------------------------
struct D3DXCOLOR {
    // Memory order is red, green, blue, alpha, which differs from the packed DWORD with alpha in
    // its top byte. Convert between the two and do not copy bytes.
    FLOAT r, g, b, a;

    D3DXCOLOR() = default;
    // Implicit, so a packed colour can be passed wherever a `const D3DXCOLOR&` is expected.
    D3DXCOLOR(DWORD argb);
    explicit D3DXCOLOR(const FLOAT* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    D3DXCOLOR(FLOAT cr, FLOAT cg, FLOAT cb, FLOAT ca) : r(cr), g(cg), b(cb), a(ca) {}

    // Packs to 0xAARRGGBB, each component clamped to 0..1 and rounded.
    operator DWORD() const;
    operator FLOAT*() { return &r; }
    operator const FLOAT*() const { return &r; }
    // The cast relies on D3DCOLORVALUE being the same four floats in the same order. Reordering or
    // adding members here would break this and the three conversions below.
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
    // Gives a view of this colour and not a copy, so writes through the reference change it.
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

    // Sums are not clamped: 0.8 + 0.5 stays 1.3, so intermediate results keep their range until
    // packing to a DWORD limits them.
    D3DXCOLOR& operator+=(const D3DXCOLOR& c) {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        a -= c.a;
        return *this;
    }
    // Alpha is scaled along with the colour channels. To dim a colour without changing its
    // opacity, save and restore a.
    D3DXCOLOR& operator*=(FLOAT f) {
        r *= f;
        g *= f;
        b *= f;
        a *= f;
        return *this;
    }
    D3DXCOLOR& operator/=(FLOAT f) {
        const FLOAT inv = 1.0f / f;
        r *= inv;
        g *= inv;
        b *= inv;
        a *= inv;
        return *this;
    }

    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return {-r, -g, -b, -a}; }
    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    D3DXCOLOR operator*(FLOAT f) const { return {r * f, g * f, b * f, a * f}; }
    D3DXCOLOR operator/(FLOAT f) const {
        const FLOAT inv = 1.0f / f;
        return {r * inv, g * inv, b * inv, a * inv};
    }
    friend D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) { return c * f; }

    bool operator==(const D3DXCOLOR& c) const {
        return r == c.r && g == c.g && b == c.b && a == c.a;
    }
    bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }
};

// ---- Vector functions ------------------------------------------------------------
FLOAT D3DXVec2Length(const D3DXVECTOR2* v);
// Omits the square root, so (3, 4) gives 25 where the length is 5. Compare it with a squared
// threshold.
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* v);
FLOAT D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// By D3DX convention the returned pointer is `out` itself, so a call can be nested as an argument
// to another.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);
// (x, y, 0, 1) x M divided by the resulting w.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m);

FLOAT D3DXVec3Length(const D3DXVECTOR3* v);
FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* v);
FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Order matters: x cross y gives z, and swapping the operands negates the result. Parallel inputs
// give zero, which has no direction to normalise.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s);
// Computes a + t * (b - a), so 2 to 6 at t = 0.25 gives 3. A t outside 0..1 extrapolates beyond
// the endpoints.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT t);
// The Catmull-Rom spline through v1 (s = 0) and v2 (s = 1), v0 and v3 shaping it.
D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, FLOAT s);
// Works per component, so the result may equal neither input: (1, 5, 3) and (4, 2, 6) give (1, 2,
// 3). Together with the maximum below, this grows a bounding box point by point.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A zero-length vector normalises to zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (x, y, z, 1) x M, all four results.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 1) x M divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 0) x M: the translation row is ignored.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Array forms: strides are in bytes so that the vectors may sit inside larger records.
D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v,
                                    UINT vStride, const D3DXMATRIX* m, UINT count);
// For a tightly packed D3DXVECTOR3 array the stride is 12; for positions inside 32-byte vertices
// it is 32.
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                         UINT vStride, const D3DXMATRIX* m, UINT count);
// Under non-uniform scaling, surface normals stay perpendicular only if m is the inverse transpose
// of the point transform, and they need renormalising afterwards.
D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                          UINT vStride, const D3DXMATRIX* m, UINT count);

// Includes w, so the homogeneous origin (0, 0, 0, 1) has length 1, not 0.
FLOAT D3DXVec4Length(const D3DXVECTOR4* v);
FLOAT D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);
// Leaves w undivided; a caller wanting projected coordinates must divide by it.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

// ---- Matrix functions --------------------------------------------------------------
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m);
// Zero means the matrix has no inverse; a negative value means it mirrors, reversing triangle
// winding.
FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* m);
// out = a x b (a applied first); out may alias either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// The product is formed first and then transposed, which equals b's transpose times a's. This
// suits shader constants that expect matrices stored by columns.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Returns null and leaves out unchanged when m is singular; determinant may be null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z);
// A zero factor flattens that axis and makes the matrix singular, so D3DXMatrixInverse returns
// null for it.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz);
// Angles are in radians. With row vectors, a positive quarter turn takes +y to +z here, +z to +x
// about y, and +x to +y about z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll);
// `eye` and `at` must differ and `up` must not be parallel to the line between them, or the cross
// products that build the axes vanish. With the eye at (0, 0, -5) looking at the origin, the
// origin lands at view z = 5; the RH form gives -5.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Width and height are measured on the near plane, so changing zn alone also changes the field of
// view.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT width, FLOAT height, FLOAT zn, FLOAT zf);
// `fovy` is the full vertical angle in radians and `aspect` is width over height: 90 degrees with
// aspect 2 gives a y scale of 1 and an x scale of 0.5. Depth maps zn to 0 and zf to 1, so they
// must differ, and zn = 0 would collapse visible depths to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn,
                                       FLOAT zf);
// Visible points have negative view z here, but zn and zf are still given as positive distances.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn,
                                       FLOAT zf);
// Depth is linear because w stays 1: with zn = 0 and zf = 100, z = 25 maps to 0.25.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT width, FLOAT height, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT width, FLOAT height, FLOAT zn, FLOAT zf);
// Maps left and right to -1 and 1, so x = 200 between 0 and 800 becomes -0.5. Passing bottom =
// height and top = 0 makes y run downwards as in pixel coordinates. Opposite edges must differ,
// since their difference is a divisor.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT left, FLOAT right, FLOAT bottom,
                                       FLOAT top, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT left, FLOAT right, FLOAT bottom,
                                       FLOAT top, FLOAT zn, FLOAT zf);
// In the xy plane: scaling, then rotation about `center`, then translation; a
// null center or translation stands for the origin.
D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, FLOAT scaling,
                                             const D3DXVECTOR2* center, FLOAT rotation,
                                             const D3DXVECTOR2* translation);
// Splits scale x rotation x translation; fails (D3DERR_INVALIDCALL) on a zero scale.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation,
                            const D3DXMATRIX* m);

// ---- Quaternion functions -----------------------------------------------------------
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
// For unit quaternions this is the cosine of half the angle between them; a negative value means
// negating one gives the nearer representation.
FLOAT D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
FLOAT D3DXQuaternionLength(const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The conjugate divided by the squared length: (0, 0, 0, 2) gives (0, 0, 0, 0.5). For unit input
// the plain conjugate is enough.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The rotation a followed by the rotation b (the Hamilton product b a).
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                       const D3DXQUATERNION* b);
// Expects unit quaternions, since the blend weights come from the angle implied by their dot
// product.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, FLOAT t);
// Stores the half angle: axis * sin(angle / 2) and cos(angle / 2). A quarter turn about y is about
// (0, 0.7071, 0, 0.7071).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis,
                                           FLOAT angle);
// Expects a pure rotation; scale in the upper 3x3 distorts the result, so use D3DXMatrixDecompose
// for scaled matrices.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch,
                                                   FLOAT roll);
// The angle is twice the arc cosine of w, so w = 0.7071 means about 90 degrees. An identity
// rotation has no meaningful axis.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle);

// ---- Plane functions ---------------------------------------------------------------
FLOAT D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v);
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v);  // w = 1
// Zero means the direction runs parallel to the plane, the case in which D3DXPlaneIntersectLine
// has no single answer.
FLOAT D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v); // w = 0
// Divides all four by the normal's length; a zero normal gives a zero plane.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
// Normal = normalised (p2 - p1) x (p3 - p1); d puts p1 on the plane.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3);
// For the plane to contain the point, d is minus the dot product of normal and point: (0, 5, 0)
// with normal (0, 1, 0) gives d = -5.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point,
                                    const D3DXVECTOR3* normal);
// Null when the line is parallel to the plane.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2);
// The plane as a row vector times m; pass the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m);

// ---- Colour functions ---------------------------------------------------------------
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, FLOAT t);
// Multiplies matching components, alpha included: 0.5 by 0.5 gives 0.25, and opaque white leaves
// the other colour unchanged.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b);
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, FLOAT s);
