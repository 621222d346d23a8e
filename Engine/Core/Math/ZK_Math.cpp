// ZKMath: the tables built at start-up and the engine-independent helpers.
// The transform stage and projection, which read the engine object's camera
// and viewport, live in ZK_MathTransform.cpp.
#include "Core/Math/ZK_Math.h"
#include "Core/Math/ZK_DrawingRandom.h"

#include "System/Win32.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

namespace Zelkor {

namespace {

// One index shared by every random draw of the game, as the tables are
// shared; starts before entry 0.
int g_RandIndex = -1;
// The drawing's own index into the same table (see GetDrawingRand).
int g_DrawingRandIndex = -1;

// Steps before reading, so an index of -1 yields entry 0, and after entry 4095 the sequence starts
// over.
std::int32_t Next(const std::int32_t (&table)[4096], int& index) {
    if (++index >= static_cast<int>(std::size(table)))
        index = 0;
    return table[index];
}

// Maps a draw of 0 to minimum and 32767 to maximum, so both ends can occur.
float Between(std::int32_t drawn, float minimum, float maximum) {
    const float r = float(drawn) / 32767.0f;
    return minimum + (maximum - minimum) * r;
}

constexpr float kPi = 3.14159274f; // single-precision pi used by the angle helpers

} // namespace

ZKMath::ZKMath() {
    BuildSqrtTable();
    // The Windows runtime's generator, unseeded: the same table in every run.
    for (auto& entry : RandTable)
        entry = Platform::WinRand();
}

// FastSqrt indexes this with bits 8 to 23 of a float: the lowest exponent bit and the top 15
// mantissa bits. An even exponent field selects the first half, built from [2, 4), an odd one the
// second, built from [1, 2). Only the root's mantissa is stored, since the exponent is worked out
// at lookup.
void ZKMath::BuildSqrtTable() {
    for (std::uint32_t i = 0; i < 32768; ++i) {
        const float low = std::bit_cast<float>(0x40000000u | (i << 8));  // [2, 4)
        const float high = std::bit_cast<float>(0x3F800000u | (i << 8)); // [1, 2)
        SqrtTable[i] = std::bit_cast<std::uint32_t>(float(std::sqrt(double(low)))) & 0x7FFFFF;
        SqrtTable[32768 + i] =
            std::bit_cast<std::uint32_t>(float(std::sqrt(double(high)))) & 0x7FFFFF;
    }
}

// Halving and negating the exponent through the integer bits gives a first guess, and two Newton
// steps refine it. For x = 4 the step leaves 0.5 unchanged: 0.5 * (1.5 - 2 * 0.25) = 0.5. x must
// be positive.
float ZKMath::InvSqrt(float x) const {
    const float half = 0.5f * x;
    const std::int32_t i = 0x5F3759DF - (std::bit_cast<std::int32_t>(x) >> 1);
    float y = std::bit_cast<float>(i);
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

float ZKMath::FastSqrt(float x) const {
    const std::uint32_t a = std::bit_cast<std::uint32_t>(x);
    // Zero has no exponent to halve; the lookup below would give a small nonzero number for it.
    if (a == 0)
        return 0.0f;
    // Halves the unbiased exponent; the mask also drops the sign bit that the wrapped subtraction
    // leaves for x below 1. For 4.0 the exponent becomes that of 2.0 and the table index is 32768,
    // whose mantissa is 0, so the result is exactly 2.0.
    const std::uint32_t exponent = (((a - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
    return std::bit_cast<float>(exponent | SqrtTable[(a >> 8) & 0xFFFF]);
}

void ZKMath::Normalize(D3DXVECTOR3& v) const {
    D3DXVec3Normalize(&v, &v);
}

float ZKMath::Length(const D3DXVECTOR3& v) const {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float ZKMath::DotProduct(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void ZKMath::CrossProduct(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b) const {
    D3DXVec3Cross(&out, &a, &b);
}

float ZKMath::Distance2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b) const {
    const D3DXVECTOR2 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

float ZKMath::Distance3D(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const {
    return Length(b - a);
}

float ZKMath::LinearInterpolate(float a, float b, float t) const {
    return a + (b - a) * t;
}

D3DXVECTOR3 ZKMath::LinearInterpolate(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) const {
    return {LinearInterpolate(a.x, b.x, t), LinearInterpolate(a.y, b.y, t),
            LinearInterpolate(a.z, b.z, t)};
}

// A NaN fails both compares and is returned unchanged.
float ZKMath::ClampFloat(float value, float minimum, float maximum) const {
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

float ZKMath::Deg2Rad(float degrees) const {
    return degrees * kPi / 180.0f;
}

float ZKMath::Rad2Deg(float radians) const {
    return radians * 180.0f / kPi;
}

std::int32_t ZKMath::GetRand() {
    return Next(RandTable, g_RandIndex);
}

std::int32_t GetDrawingRand(const ZKMath& math) {
    return Next(math.RandTable, g_DrawingRandIndex);
}

// Index of the entry drawn last, or -1 before the first draw. Giving it back to SetRandPosition
// makes the next draw the entry after it.
std::int32_t ZKMath::GetRandPosition() const {
    return g_RandIndex;
}

void ZKMath::SetRandPosition(std::int32_t position) {
    // Before entry 0 up to the table's last entry; anything else is ignored.
    if (position >= -1 && position < static_cast<std::int32_t>(std::size(RandTable)))
        g_RandIndex = position;
}

float ZKMath::GetRandomMinMax(float minimum, float maximum) {
    return Between(GetRand(), minimum, maximum);
}

float GetDrawingRandomMinMax(const ZKMath& math, float minimum, float maximum) {
    return Between(GetDrawingRand(math), minimum, maximum);
}

namespace {

// An even spread of z over -1..1 and of the angle over a full turn spreads the directions evenly
// over the sphere. s is the radius of the circle at height z, which keeps the length at 1; a first
// draw of 32767 gives z = 1, s = 0 and so (0, 0, 1).
D3DXVECTOR3 UnitVector(std::int32_t first, std::int32_t second) {
    const float z = 2.0f * (float(first) / 32767.0f) - 1.0f;
    const float s = std::sqrt(1.0f - z * z);
    const float angle = (float(second) / 32767.0f) * (2.0f * kPi) - kPi;
    return {std::cos(angle) * s, std::sin(angle) * s, z};
}

} // namespace

D3DXVECTOR3 ZKMath::GetRandomVector() {
    // Drawn into a local because C++ does not fix the order in which arguments are evaluated; two
    // calls in one argument list could swap z and angle between compilers.
    const std::int32_t first = GetRand();
    return UnitVector(first, GetRand());
}

D3DXVECTOR3 GetDrawingRandomVector(const ZKMath& math) {
    const std::int32_t first = GetDrawingRand(math);
    return UnitVector(first, GetDrawingRand(math));
}

std::int32_t ZKMath::FixedDivision(std::int32_t a, std::int32_t b) const {
    // The unsigned compare covers 0 to 4095 at once, so a zero divisor becomes 4096 and the
    // division below cannot trap.
    if (std::uint32_t(b) <= 0x0FFFu)
        b = 0x1000;
    else if (b >= -4095 && b <= -1)
        b = -4096;
    // Widened to 64 bits because the scaled dividend does not fit in 32. 3.0 / 2.0 is 0x30000 *
    // 65536 / 0x20000 = 0x18000, or 1.5; remainders are cut toward zero.
    const std::int64_t q = (std::int64_t(a) * 65536) / b;
    // Saturate rather than wrap a quotient that 32 bits cannot hold.
    if (q > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (q < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(q);
}

void ZKMath::BezierPath(D3DXVECTOR3& out, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3, const D3DXVECTOR3& p4, float t) const {
    // The weight equals (u * u / 4 - 1) squared: 1 at u = 0, falling to 0 at u = 2 and -2. At t =
    // 0 the four weights are 9/16, 1, 9/16 and 0, so the path is drawn toward p2 without passing
    // through it in general. Dividing by their sum makes it a true average.
    auto weight = [](float u) { return u * u * u * u / 16.0f - u * u / 2.0f + 1.0f; };
    const float w1 = weight(t + 1.0f), w2 = weight(t), w3 = weight(t - 1.0f), w4 = weight(t - 2.0f);
    out = (p1 * w1 + p2 * w2 + p3 * w3 + p4 * w4) / (w1 + w2 + w3 + w4);
}

void ZKMath::Transform(D3DXVECTOR3& out, const D3DXVECTOR3& v, const D3DXMATRIX& m) const {
    // Built in a temporary so that out may be the same vector as v.
    const D3DXVECTOR3 r(v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41,
                        v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                        v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43);
    out = r;
}

std::uint16_t ZKMath::Outcode(float cx, float cy, float cz, float farClip) {
    // Signed compares of the bit patterns: |v| beyond cz means bits(cz) < bits(|v|);
    // a negative cz is below every magnitude, so everything is outside.
    const std::int32_t z = std::bit_cast<std::int32_t>(cz);
    const std::int32_t ix = std::bit_cast<std::int32_t>(cx);
    const std::int32_t iy = std::bit_cast<std::int32_t>(cy);
    std::uint16_t code = 0;
    if (std::bit_cast<std::int32_t>(farClip) < z)
        code |= ZK_CLIP_FAR;
    // Clearing the sign bit gives the magnitude, and the sign then picks the side: cx = -3 with cz
    // = 2 sets the left bit. Equality sets nothing, so a point exactly on the edge counts as
    // inside. The near bit is not set here; TransformVertexList does that itself.
    if (z < (ix & 0x7FFFFFFF))
        code |= ix < 0 ? ZK_CLIP_LEFT : ZK_CLIP_RIGHT;
    if (z < (iy & 0x7FFFFFFF))
        code |= iy < 0 ? ZK_CLIP_BOTTOM : ZK_CLIP_TOP;
    return code;
}

void ZKMath::clipcheck(ZK_VERTEX_DATA& vertex, const float* farClip) const {
    vertex.Outcode = Outcode(vertex.cx, vertex.cy, vertex.z, *farClip);
    vertex.rhw = 1.0f / vertex.z;
}

void ZKMath::clipcheck_nodiv(ZK_VERTEX_DATA& vertex, const float* farClip) const {
    vertex.Outcode = Outcode(vertex.cx, vertex.cy, vertex.z, *farClip);
}

// Writes only cx, cy and z; the outcode and reciprocal depth come from a later step, clipcheck or
// TransformVertexList.
void ZKMath::TransformVertex(const ZK_VERTEX& vertex, D3DXMATRIX m, ZK_VERTEX_DATA& out) const {
    out.cx = vertex.x * m._11 + vertex.y * m._21 + vertex.z * m._31 + m._41;
    out.cy = vertex.x * m._12 + vertex.y * m._22 + vertex.z * m._32 + m._42;
    out.z = vertex.x * m._13 + vertex.y * m._23 + vertex.z * m._33 + m._43;
}

// Writes positions only, each from the same index, so out may be a or b itself.
void ZKMath::Morph(const ZK_VERTEX* a, const ZK_VERTEX* b, ZK_VERTEX* out, int count,
                   float t) const {
    const float s = 1.0f - t;
    for (int i = 0; i < count; ++i) {
        out[i].x = s * a[i].x + t * b[i].x;
        out[i].y = s * a[i].y + t * b[i].y;
        out[i].z = s * a[i].z + t * b[i].z;
    }
}

void ZKMath::MorphWithNormals(const ZK_VERTEX* a, const ZK_VERTEX* b, ZK_VERTEX* out, int count,
                              float t) const {
    Morph(a, b, out, count, t);
    const float s = 1.0f - t;
    // Normals pass through a 16-bit integer, as the packed normals of the morph
    // targets did: truncated toward zero, wrapped to 16 bits.
    auto blend = [&](float na, float nb) {
        // A blend of -50.5 becomes -50, and 40000 would wrap to -25536.
        return float(std::int16_t(std::int32_t(s * na + t * nb)));
    };
    for (int i = 0; i < count; ++i) {
        out[i].nx = blend(a[i].nx, b[i].nx);
        out[i].ny = blend(a[i].ny, b[i].ny);
        out[i].nz = blend(a[i].nz, b[i].nz);
    }
}

} // namespace Zelkor
