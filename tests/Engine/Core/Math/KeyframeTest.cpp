// Keyframe lists: the key search with its cache, the pair of keys around a
// frame, Kochanek-Bartels and linear interpolation against hand-computed
// values, slerp of rotation keys, and lists with one key and with none.
#include "Core/Math/ZK_Keyframe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zelkor {
namespace {

// Position keys at the given frames with x values; other components 0.
void Fill(ZKPositionKeyframeList& list, std::initializer_list<std::pair<int, float>> keys) {
    for (const auto& [frame, x] : keys) {
        ZKPositionKeyframe* k = list.AddKey();
        k->Frame = frame;
        k->Position = D3DXVECTOR3(x, 0, 0);
    }
}

float XAt(ZKPositionKeyframeList& list, float frame) {
    int cache = 0, a = 0, b = 0;
    list.GetInterpolateKeys(frame, &cache, &a, &b);
    D3DXVECTOR3 out(-1, -1, -1);
    list.Interpolate(frame, a, b, &out);
    return out.x;
}

TEST(ZKKeyframeList, FindKeyTable) {
    ZKPositionKeyframeList list;
    Fill(list, {{0, 0}, {10, 0}, {20, 0}});
    EXPECT_EQ(list.GetNumKeys(), 3);
    EXPECT_EQ(list.GetMaxFrame(), 20);
    const struct {
        float frame;
        int start, expected;
    } cases[] = {
        {15, 0, 1},    {25, 0, 2}, {-5, 0, 0}, {-5, 2, 0},
        {10, 0, 1},    {0, 2, 0},  {5, 0, 0},               // fast path
        {19.5f, 1, 1}, {20, 1, 2}, {15, 7, 1}, {15, -3, 1}, // wild caches are clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.FindKey(c.frame, c.start), c.expected) << c.frame << " from " << c.start;

    int cache = 0, a = -1, b = -1;
    list.GetInterpolateKeys(25, &cache, &a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(cache, 2);
    list.GetInterpolateKeys(12, &cache, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(ZKKeyframeList, EmptyAndSingleKeyLists) {
    ZKPositionKeyframeList empty;
    EXPECT_EQ(empty.GetMaxFrame(), 0);
    EXPECT_EQ(empty.FindKey(5, 0), 0);
    int cache = 4, a = -1, b = -1;
    empty.GetInterpolateKeys(5, &cache, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(cache, 4); // left alone
    D3DXVECTOR3 out(7, 7, 7);
    empty.Interpolate(5, 0, 0, &out);
    EXPECT_EQ(out, D3DXVECTOR3(7, 7, 7)); // nothing to interpolate

    ZKPositionKeyframeList one;
    Fill(one, {{30, 4.5f}});
    for (float f : {0.0f, 30.0f, 99.0f})
        EXPECT_FLOAT_EQ(XAt(one, f), 4.5f);

    ZKRotationKeyframeList rotations;
    ZKQuaternion q;
    rotations.Interpolate(3, 0, 0, &q);
    EXPECT_EQ(q.x, 1.0f); // untouched default
}

TEST(ZKKeyframeList, SplineTable) {
    const struct {
        const char* name;
        std::initializer_list<std::pair<int, float>> keys;
        float tension1;
        std::uint32_t flags1;
        float frame, expected;
    } cases[] = {
        {"two keys TCB 0 midway", {{0, 0}, {10, 10}}, 0, 0, 5, 5},
        {"two keys TCB 0 quarter", {{0, 0}, {10, 10}}, 0, 0, 2.5f, 2.5f},
        {"linear flag", {{0, 0}, {10, 10}}, 1, ZK_KEY_LINEAR, 2.5f, 2.5f},
        // First key tangent 10, second key interior: [10 + 20] x 10/20 = 15;
        // 0.5*0 + 0.5*10 + 0.125*10 - 0.125*15.
        {"three keys first segment", {{0, 0}, {10, 10}, {20, 30}}, 0, 0, 5, 4.375f},
        // Tension 0.5 at the middle key halves its incoming tangent to 7.5.
        {"three keys tension", {{0, 0}, {10, 10}, {20, 30}}, 0.5f, 0, 5, 5.3125f},
        // Second segment: outgoing [10 + 20] x 10/20 = 15, last-key tangent 20;
        // 0.5*10 + 0.5*30 + 0.125*15 - 0.125*20.
        {"three keys second segment", {{0, 0}, {10, 10}, {20, 30}}, 0, 0, 15, 19.375f},
        {"at keys", {{0, 0}, {10, 10}, {20, 30}}, 0, 0, 10, 10},
        {"past the end", {{0, 0}, {10, 10}, {20, 30}}, 0, 0, 40, 30},
        // A path not starting at 0 uses the first-key rule on its first segment.
        {"late first key", {{100, 0}, {110, 10}, {120, 30}}, 0, 0, 105, 4.375f},
        // The same shape spread over most of the frame line: the spans between
        // keys exceed 32 bits and must not wrap.
        {"keys far apart",
         {{-2000000000, 0}, {0, 10}, {2000000000, 30}},
         0,
         0,
         -1000000000.0f,
         4.375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZKPositionKeyframeList list;
        Fill(list, c.keys);
        list.GetKey(1)->Tension = c.tension1;
        list.GetKey(1)->Flags = c.flags1;
        EXPECT_NEAR(XAt(list, c.frame), c.expected, 1e-4f);
    }
}

TEST(ZKKeyframeList, KeysOnOneFrameGiveTheFirstValue) {
    ZKPositionKeyframeList list;
    Fill(list, {{5, 3}, {5, 8}, {9, 1}});
    D3DXVECTOR3 out;
    list.Interpolate(5, 0, 1, &out); // t = 0
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_TRUE(std::isfinite(out.x));
    // The search lands on the later of the two keys at that frame.
    EXPECT_FLOAT_EQ(XAt(list, 5), 8.0f);
}

TEST(ZKKeyframeList, LinearFlagGivesStraightLineWhereSplineBends) {
    ZKPositionKeyframeList list;
    Fill(list, {{0, 0}, {10, 10}, {20, 30}});
    EXPECT_NEAR(XAt(list, 5), 4.375f, 1e-5f);
    list.GetKey(1)->Flags = ZK_KEY_LINEAR;
    EXPECT_NEAR(XAt(list, 5), 5.0f, 1e-5f);
}

TEST(ZKKeyframeList, ContinuityAndBiasEnterTheTangents) {
    // Two keys: both end tangents are (A- + A+)/2 x D and (B- + B+)/2 x D.
    // With bias 1 at the first key: A+ = 2, A- = 0 -> tangent 10 (unchanged);
    // with continuity 0.5 and bias 0.5 at key a: A+ = 2.25, A- = 0.25 -> 12.5.
    ZKScaleKeyframeList list;
    for (int i = 0; i < 2; ++i) {
        ZKScaleKeyframe* k = list.AddKey();
        k->Frame = i * 10;
        k->Scale = D3DXVECTOR3(float(i * 10), 0, 0);
    }
    list.GetKey(0)->Continuity = 0.5f;
    list.GetKey(0)->Bias = 0.5f;
    D3DXVECTOR3 out;
    list.Interpolate(5, 0, 1, &out);
    EXPECT_NEAR(out.x, 0.5f * 10 + 0.125f * 12.5f - 0.125f * 10, 1e-5f);
}

TEST(ZKKeyframeList, RotationKeysSlerp) {
    ZKRotationKeyframeList list;
    ZKRotationKeyframe* a = list.AddKey();
    a->Frame = 0;
    a->Rotation = ZKQuaternion(1, 0, 0, 0);
    ZKRotationKeyframe* b = list.AddKey();
    b->Frame = 10;
    b->Rotation.FromVector({0, 1, 0}, D3DX_PI / 2);
    b->Tension = 1; // spline parameters do not apply to rotations
    ZKQuaternion out;
    list.Interpolate(5, 0, 1, &out);
    EXPECT_NEAR(out.w, std::cos(D3DX_PI / 8), 1e-5f);
    EXPECT_NEAR(out.y, std::sin(D3DX_PI / 8), 1e-5f);
    list.Interpolate(10, 0, 1, &out);
    EXPECT_NEAR(out.y, b->Rotation.y, 1e-6f);
}

TEST(ZKKeyframeList, NewKeysAreZeroAndSetsOwnTheirLists) {
    ZKCameraKeyframeList list;
    const ZKCameraKeyframe* k = list.AddKey();
    EXPECT_EQ(k->Frame, 0);
    EXPECT_EQ(k->Tension, 0.0f);
    EXPECT_EQ(k->Position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(list.HermiteParameter, -1.0f);
    const ZKRotationKeyframeList rotations;
    ZKKeyframeSet set;
    ASSERT_NE(set.PositionKeys, nullptr);
    ASSERT_NE(set.RotationKeys, nullptr);
    ASSERT_NE(set.ScaleKeys, nullptr);
    set.RotationKeys->AddKey();
    EXPECT_EQ(set.RotationKeys->GetNumKeys(), 1);
}

} // namespace
} // namespace Zelkor
