// Render elements: the placement record ZKTransformation, the abstract base of
// every placed drawable (entities, mesh-hierarchy entities, character
// entities) with its flag word and virtual interface, and the three-part draw
// list ZKRenderList.
#pragma once

#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Base/ZK_Resource.h"
#include "D3DX/Math/D3DX9Math.h"

#include <cstdint>
#include <vector>

namespace Zelkor {

constexpr std::uint32_t ZK_ELEMENT_NOTRANSFORM = 0x4;
constexpr std::uint32_t ZK_ELEMENT_HIDDEN = 0x10;
constexpr std::uint32_t ZK_ELEMENT_NOCULL = 0x80;
constexpr std::uint32_t ZK_ELEMENT_DIRTY = 0x1000;
constexpr std::uint32_t ZK_ELEMENT_SELECTABLE = 0x2000;
constexpr std::uint32_t ZK_ELEMENT_SPHERECULL = 0x4000;

enum ZKElementSortMode : std::int32_t {
    ZKSortFirst = 0,
    ZKSortByKey = 1,
    ZKSortLast = 2,
};

// How a motion starts; the values belong to the animated classes.
enum ZKAnimationMode : std::int32_t {};

// One placement; plain and copyable.
struct ZKTransformation {
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 Scale{1, 1, 1};
    D3DXVECTOR3 Rotation{0, 0, 0}; // degrees: x pitch, y yaw, z roll
    D3DXMATRIX RotationMatrix;
    std::int32_t OrthonormalizeCountdown = 0;
    D3DXMATRIX WorldMatrix;  // a segment's last combined world matrix
    D3DXMATRIX NormalMatrix; // a segment's accumulated parent rotation
    std::int32_t PositionKeyCache = 0;
    std::int32_t RotationKeyCache = 0;
    std::int32_t ScaleKeyCache = 0;
};

class ZKRenderElement : public ZKEngineResource {
public:
    // Pure operations with a body may be called explicitly by derived classes.
    virtual void Move(D3DXVECTOR3 delta) = 0;
    virtual void Render() = 0;
    // Turns about the element's own axes (roll, pitch, yaw) before the old
    // orientation; angles accumulate modulo 360.
    virtual void Rotate(D3DXVECTOR3 delta) = 0;
    virtual void Scale(D3DXVECTOR3 factors) = 0;
    virtual void SetPosition(D3DXVECTOR3 position) = 0;
    virtual void SetRotation(D3DXVECTOR3 angles) = 0;
    virtual void SetScale(D3DXVECTOR3 scale) = 0;
    // The rotation only, not the world matrix.
    virtual void GetMatrix(D3DXMATRIX* out);
    virtual void Animate(float) {}
    virtual void InitiateMotion(long, ZKAnimationMode, int, float) {}
    virtual void Transform() = 0;
    virtual ZKBoundingBox* GetBoundingBox() { return nullptr; }
    virtual ZKBoundingSphere* GetBoundingSphere() { return nullptr; }
    virtual void DrawBoundingBoxes() {}

    std::uint32_t GetFlags() const { return Flags; }
    // op 0 sets the bits, 1 clears them, 2 replaces the word; others do nothing.
    void SetFlags(long value, long op);
    void SetSortMode(ZKElementSortMode mode) { SortMode = mode; }
    void SetSelectionTest(bool on);

    std::uint32_t Flags = 0;
    ZKElementSortMode SortMode = ZKSortFirst;
    ZKTransformation Transformation;
    float SortKey = 0;
    std::int32_t Visible = 0;
    D3DXMATRIX WorldMatrix;
    std::uint8_t MotionFlag = 0;
    float MotionSpeed = 0;
    std::int32_t CurrentMotion = -2; // -2: none
    std::int32_t PreviousMotion = -2;
    double MotionTime = 0;
    // The late-list mark: 1 while the element's last transform placed parts
    // held in world space (a mesh hierarchy's frames), 0 otherwise; cleared at
    // the start of each transform. The game draws such elements again into
    // its depth pass and lets them receive shadows.
    std::int32_t LateList = 0;

protected:
    ZKRenderElement() = default;
    // What every concrete constructor does: dirty, placed at the origin, unit
    // scale, no rotation, identity matrices.
    void InitializePlacement();
};

// Draw list in three parts: first (insertion order), sorted by ascending
// SortKey, last (insertion order). It holds no references.
class ZKRenderList {
public:
    void Add(ZKRenderElement* element, ZKElementSortMode mode);
    void Clear();
    void SortByKey();
    // Each element is transformed just before it is drawn.
    void Render();
    static bool CompareSortKey(const ZKRenderElement* a, const ZKRenderElement* b) {
        return a->SortKey < b->SortKey;
    }

    std::vector<ZKRenderElement*> First;
    std::vector<ZKRenderElement*> ByKey;
    std::vector<ZKRenderElement*> Last;
};

} // namespace Zelkor
