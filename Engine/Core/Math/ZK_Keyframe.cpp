// Key search and interpolation of the keyframe lists. Positions, scales and
// camera values follow a Kochanek-Bartels spline per component (tangents use
// the first/last-key rules at the ends of the list); rotations slerp.
#include "Core/Math/ZK_Keyframe.h"

#include <algorithm>
#include <cstdint>

namespace Zelkor {

namespace {

float Ratio(float numerator, float denominator) {
    // Two keys on one frame would divide by zero; such a tangent is flat.
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

// Frames between two keys, taken in 64 bits: keys far apart on the 32-bit
// frame line would overflow a 32-bit difference.
float Span(const ZKKeyframe& from, const ZKKeyframe& to) {
    return float(std::int64_t(to.Frame) - std::int64_t(from.Frame));
}

} // namespace

// Tries the segment at the cached index first, which suits playback that moves forward little by
// little, and bisects only when frame lies elsewhere. A start outside the list is clamped, so a
// stale cache costs time but cannot index past the keys.
int ZKKeyframeList::FindKey(float frame, int start) const {
    if (NumKeys <= 0)
        return 0;
    start = std::clamp(start, 0, NumKeys - 1);
    auto keyFrame = [this](int i) { return float(Keys[std::size_t(i)]->Frame); };
    if (start < NumKeys - 1 && keyFrame(start) <= frame && frame < keyFrame(start + 1))
        return start;
    // The search keeps key lo at or before frame, except that lo may be 0 for a frame before the
    // first key, and hi past it or at the end. With keys at 0, 10, 20, 30, frame 25 and start 0,
    // mid 2 raises lo to 2, mid 3 lowers hi to 3, and 2 is returned.
    int lo = frame < keyFrame(start) ? 0 : start;
    int hi = NumKeys;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const float f = keyFrame(mid);
        if (f > frame)
            hi = mid;
        else if (f < frame)
            lo = mid;
        else
            lo = hi = mid;
    }
    return lo;
}

void ZKKeyframeList::GetInterpolateKeys(float frame, int* cache, int* first, int* second) const {
    if (NumKeys <= 1) {
        *first = *second = 0;
        return;
    }
    *first = FindKey(frame, *cache);
    *second = std::min(*first + 1, NumKeys - 1);
    *cache = *first;
}

// At or past the last key GetInterpolateKeys gives the same key twice, so this returns 0 and the
// last value holds. The result is not clamped: a frame before the first key gives a negative
// parameter.
float ZKKeyframeList::Parameter(float frame, int a, int b) const {
    const float fa = float(Keys[std::size_t(a)]->Frame);
    const float fb = float(Keys[std::size_t(b)]->Frame);
    return fa == fb ? 0.0f : (frame - fa) / (fb - fa);
}

void ZKKeyframeList::Hermite(float t, float* h1, float* h2, float* h3, float* h4) {
    // The components of one key pair are splined at the same t, so the basis is computed for the
    // first and reused for the rest. At t = 0.5 it is 0.5, 0.5, 0.125, -0.125.
    if (t != HermiteParameter) {
        const float t2 = t * t, t3 = t2 * t;
        H2 = 3.0f * t2 - 2.0f * t3;
        H1 = 1.0f - H2;
        H3 = t3 - 2.0f * t2 + t;
        H4 = t3 - t2;
        HermiteParameter = t;
    }
    *h1 = H1;
    *h2 = H2;
    *h3 = H3;
    *h4 = H4;
}

float ZKKeyframeList::Spline(int a, int b, float t, const std::function<float(int)>& value) {
    const ZKKeyframe& ka = *Keys[std::size_t(a)];
    const ZKKeyframe& kb = *Keys[std::size_t(b)];
    const float va = value(a), vb = value(b);
    if (NumKeys == 1)
        return va;
    if (kb.Flags & ZK_KEY_LINEAR)
        return va + (vb - va) * t;

    const float delta = Span(ka, kb);
    const float d = vb - va;

    float out;
    {
        // Tangent leaving key a. With tension, continuity and bias all 0 both weights are 1;
        // tension 1 makes the tangent flat.
        const float tc = 1.0f - ka.Tension;
        const float aPlus = tc * (1.0f + ka.Continuity) * (1.0f + ka.Bias);
        const float aMinus = tc * (1.0f - ka.Continuity) * (1.0f - ka.Bias);
        if (a == 0) {
            out = (aMinus + aPlus) / 2.0f * d;
        } else {
            const ZKKeyframe& kp = *Keys[std::size_t(a - 1)];
            // The ratio corrects for uneven key spacing. For keys at frames 0, 10, 30 the segment
            // from 10 to 30 is scaled by 20/30; even spacing gives 1/2, the plain average of the
            // two differences.
            out = (aPlus * (va - value(a - 1)) + aMinus * d) * Ratio(delta, Span(kp, kb));
        }
    }
    float in;
    {
        // Tangent arriving at key b. Continuity has the opposite signs from the leaving tangent,
        // so a nonzero value makes the two differ at a key and puts a corner in the curve.
        const float tc = 1.0f - kb.Tension;
        const float bPlus = tc * (1.0f - kb.Continuity) * (1.0f + kb.Bias);
        const float bMinus = tc * (1.0f + kb.Continuity) * (1.0f - kb.Bias);
        // The last key has no successor to take a difference from, so both weights apply to this
        // segment's own difference, as they do for the first key.
        if (b == NumKeys - 1) {
            in = (bMinus + bPlus) / 2.0f * d;
        } else {
            const ZKKeyframe& kn = *Keys[std::size_t(b + 1)];
            in = (bPlus * d + bMinus * (value(b + 1) - vb)) * Ratio(delta, Span(ka, kn));
        }
    }
    float h1, h2, h3, h4;
    Hermite(t, &h1, &h2, &h3, &h4);
    return h1 * va + h2 * vb + h3 * out + h4 * in;
}

void ZKRotationKeyframeList::Interpolate(float frame, int first, int second, ZKQuaternion* out) {
    if (NumKeys <= 0)
        return;
    const float t = Parameter(frame, first, second);
    GetKey(first)->Rotation.Slerp(out, GetKey(second)->Rotation, t, 0);
}

void ZKCameraKeyframeList::Interpolate([[maybe_unused]] ZKCamera* camera, int frame, int first,
                                       int second, D3DXVECTOR3* position, D3DXVECTOR3* target,
                                       float* fieldOfView, float* roll) {
    if (NumKeys <= 0)
        return;
    InterpolateVector(float(frame), first, second, &ZKCameraKeyframe::Position, position);
    InterpolateVector(float(frame), first, second, &ZKCameraKeyframe::Target, target);
    const float t = Parameter(float(frame), first, second);
    *fieldOfView = Spline(first, second, t, [&](int k) { return GetKey(k)->FieldOfView; });
    *roll = Spline(first, second, t, [&](int k) { return GetKey(k)->Roll; });
}

ZKKeyframeSet::ZKKeyframeSet()
    : PositionKeys(new ZKPositionKeyframeList), RotationKeys(new ZKRotationKeyframeList),
      ScaleKeys(new ZKScaleKeyframeList) {}

// The set owns its three lists, and each list frees its keys; pointers obtained from them die
// here.
ZKKeyframeSet::~ZKKeyframeSet() {
    delete PositionKeys;
    delete RotationKeys;
    delete ScaleKeys;
}

} // namespace Zelkor
