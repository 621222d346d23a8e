// Keyframe tracks: the key records (rotation, position, scale, camera), the
// lists that find the keys around a frame and interpolate them (Kochanek-
// Bartels splines, straight lines, quaternion slerp), and a segment's set of
// position, rotation and scale lists.
#pragma once

#include "Core/Math/ZK_Quaternion.h"
#include "D3DX/Math/D3DX9Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Zelkor {

class ZKCamera;

constexpr std::uint32_t ZK_KEY_LINEAR = 0x80; // the segment ending at this key is a line

// The common head of every key. New keys are all zero.
class ZKKeyframe {
public:
    virtual ~ZKKeyframe() = default;

    float EaseFrom = 0; // as read from the model file; not used by interpolation
    float EaseTo = 0;
    std::int32_t Frame = 0;
    float Bias = 0;
    float Continuity = 0;
    std::uint32_t Flags = 0; // 16 bits used
    float Tension = 0;
};

class ZKRotationKeyframe : public ZKKeyframe {
public:
    ZKQuaternion Rotation;
    ZKQuaternion Rotation2; // filled by the model reader, not read here
    std::uint8_t Unused[64] = {};
};

class ZKPositionKeyframe : public ZKKeyframe {
public:
    std::uint8_t Unused[64] = {};
    D3DXVECTOR3 Position{0, 0, 0};
};

class ZKScaleKeyframe : public ZKKeyframe {
public:
    D3DXVECTOR3 Scale{0, 0, 0};
    std::uint8_t Unused[64] = {};
};

class ZKCameraKeyframe : public ZKKeyframe {
public:
    float FieldOfView = 0;
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 Target{0, 0, 0};
    float Roll = 0;
};

// An owning list of keys in ascending frame order (callers add them in order;
// nothing sorts them).
class ZKKeyframeList {
public:
    ZKKeyframeList() { Keys.reserve(1); }
    virtual ~ZKKeyframeList() = default;
    ZKKeyframeList(const ZKKeyframeList&) = delete;
    ZKKeyframeList& operator=(const ZKKeyframeList&) = delete;

    int GetNumKeys() const { return NumKeys; }
    // Frame of the last key; 0 for an empty list.
    int GetMaxFrame() const { return NumKeys > 0 ? Keys.back()->Frame : 0; }
    // Index of the last key whose frame is at most frame (0 before the first key
    // and for an empty list); start is the caller's cached index.
    int FindKey(float frame, int start) const;
    // The keys around frame; with at most one key both are 0 and the cache is kept.
    void GetInterpolateKeys(float frame, int* cache, int* first, int* second) const;
    ZKKeyframe* GetKeyframe(int index) const { return Keys[std::size_t(index)].get(); }

    std::vector<std::unique_ptr<ZKKeyframe>> Keys;
    std::int32_t NumKeys = 0;
    float H1 = 0, H2 = 0, H3 = 0, H4 = 0; // Hermite basis at HermiteParameter
    float HermiteParameter = -1;
    std::uint8_t Converted = 0; // rotation keys made absolute (entities)

protected:
    template <typename Key> Key* Append() {
        auto key = std::make_unique<Key>();
        Key* raw = key.get();
        Keys.push_back(std::move(key));
        NumKeys = int(Keys.size());
        return raw;
    }
    // Segment parameter of frame between keys a and b (0 when they share a frame).
    float Parameter(float frame, int a, int b) const;
    // One spline (or line) value between keys a and b at t; value(k) reads key k.
    float Spline(int a, int b, float t, const std::function<float(int)>& value);

private:
    void Hermite(float t, float* h1, float* h2, float* h3, float* h4);
};

// The list of one key type: adds and returns keys of that type.
template <typename Key> class ZKTypedKeyframeList : public ZKKeyframeList {
public:
    Key* AddKey() { return Append<Key>(); }
    Key* GetKey(int index) const { return static_cast<Key*>(GetKeyframe(index)); }

protected:
    // Spline each component of a vector value of the keys; nothing for no keys.
    void InterpolateVector(float frame, int first, int second, D3DXVECTOR3 Key::*value,
                           D3DXVECTOR3* out) {
        if (NumKeys <= 0)
            return;
        const float t = Parameter(frame, first, second);
        for (int c = 0; c < 3; ++c)
            (&out->x)[c] =
                Spline(first, second, t, [&](int k) { return (&(GetKey(k)->*value).x)[c]; });
    }
};

class ZKRotationKeyframeList : public ZKTypedKeyframeList<ZKRotationKeyframe> {
public:
    // Slerp without extra spins; an empty list leaves out unchanged.
    void Interpolate(float frame, int first, int second, ZKQuaternion* out);
};

class ZKPositionKeyframeList : public ZKTypedKeyframeList<ZKPositionKeyframe> {
public:
    void Interpolate(float frame, int first, int second, D3DXVECTOR3* out) {
        InterpolateVector(frame, first, second, &ZKPositionKeyframe::Position, out);
    }
};

class ZKScaleKeyframeList : public ZKTypedKeyframeList<ZKScaleKeyframe> {
public:
    void Interpolate(float frame, int first, int second, D3DXVECTOR3* out) {
        InterpolateVector(frame, first, second, &ZKScaleKeyframe::Scale, out);
    }
};

class ZKCameraKeyframeList : public ZKTypedKeyframeList<ZKCameraKeyframe> {
public:
    void Interpolate(ZKCamera* camera, int frame, int first, int second, D3DXVECTOR3* position,
                     D3DXVECTOR3* target, float* fieldOfView, float* roll);
};

class ZKKeyframeSet {
public:
    ZKKeyframeSet();
    ~ZKKeyframeSet();
    ZKKeyframeSet(const ZKKeyframeSet&) = delete;
    ZKKeyframeSet& operator=(const ZKKeyframeSet&) = delete;

    ZKPositionKeyframeList* PositionKeys;
    ZKRotationKeyframeList* RotationKeys;
    ZKScaleKeyframeList* ScaleKeys;
};

} // namespace Zelkor
