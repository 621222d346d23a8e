// Base behaviour of render elements (the bodies of the pure placement
// operations, the incremental rotation, flags) and the render list.
#include "Core/Scene/ZK_RenderElement.h"

#include "Core/Engine/ZK_Engine.h"

#include <algorithm>
#include <cmath>

namespace Zelkor {

namespace {

// Stores an element's position, scale and rotation, and draws collected elements in three passes.
// The placement setters change the stored parts and raise ZK_ELEMENT_DIRTY without rebuilding
// WorldMatrix themselves. Rotation is kept twice, as angles and as a matrix, and Rotate updates
// both. A ZKRenderList borrows element pointers: Add picks the part, and Render calls Transform
// and then Render on one element after another, leaving the parts filled until Clear.
constexpr int kOrthonormalizeInterval = 2000;

} // namespace

void ZKRenderElement::InitializePlacement() {
    Flags = ZK_ELEMENT_DIRTY;
    Transformation.Position = D3DXVECTOR3(0, 0, 0);
    Transformation.Scale = D3DXVECTOR3(1, 1, 1);
    Transformation.Rotation = D3DXVECTOR3(0, 0, 0);
    D3DXMatrixIdentity(&Transformation.RotationMatrix);
    D3DXMatrixIdentity(&WorldMatrix);
}

void ZKRenderElement::Move(D3DXVECTOR3 delta) {
    Transformation.Position += delta;
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKRenderElement::Rotate(D3DXVECTOR3 delta) {
    D3DXVECTOR3& angles = Transformation.Rotation;
    angles += delta;
    // fmod keeps the sign: 350 + 20 becomes 10, and -350 - 20 becomes -10.
    angles = D3DXVECTOR3(std::fmod(angles.x, 360.0f), std::fmod(angles.y, 360.0f),
                         std::fmod(angles.z, 360.0f));
    D3DXMATRIX y, x, z;
    ZK.MatrixRotate(&y, D3DXVECTOR3(0, delta.y, 0));
    ZK.MatrixRotate(&x, D3DXVECTOR3(delta.x, 0, 0));
    ZK.MatrixRotate(&z, D3DXVECTOR3(0, 0, delta.z));
    // D3DX uses row vectors, so the leftmost matrix acts first: the new turn, z then x then y, is
    // applied about the element's own axes before the rotation it already had.
    Transformation.RotationMatrix = z * x * y * Transformation.RotationMatrix;
    // Repeated products gather rounding error, so the matrix is orthonormalized when the countdown
    // runs out, and again 2000 turns later.
    if (--Transformation.OrthonormalizeCountdown <= 0) {
        ZK.MatrixOrthonormalize(&Transformation.RotationMatrix);
        Transformation.OrthonormalizeCountdown = kOrthonormalizeInterval;
    }
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKRenderElement::Scale(D3DXVECTOR3 factors) {
    D3DXVECTOR3& s = Transformation.Scale;
    s = D3DXVECTOR3(s.x * factors.x, s.y * factors.y, s.z * factors.z);
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKRenderElement::SetPosition(D3DXVECTOR3 position) {
    Transformation.Position = position;
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKRenderElement::SetRotation(D3DXVECTOR3 angles) {
    ZK.MatrixRotate(&Transformation.RotationMatrix, angles);
    Transformation.Rotation = angles;
    Flags |= ZK_ELEMENT_DIRTY;
}

void ZKRenderElement::SetScale(D3DXVECTOR3 scale) {
    Transformation.Scale = scale;
    Flags |= ZK_ELEMENT_DIRTY;
}

// Only the rotation is copied; position and scale are left out.
void ZKRenderElement::GetMatrix(D3DXMATRIX* out) {
    *out = Transformation.RotationMatrix;
}

void ZKRenderElement::SetFlags(long value, long op) {
    const auto bits = std::uint32_t(value);
    switch (op) {
    case 0:
        Flags |= bits;
        break;
    case 1:
        Flags &= ~bits;
        break;
    case 2:
        // Replaces the whole word, so a pending ZK_ELEMENT_DIRTY is lost unless the value includes
        // it.
        Flags = bits;
        break;
    default:
        break;
    }
}

void ZKRenderElement::SetSelectionTest(bool on) {
    if (on)
        Flags |= ZK_ELEMENT_SELECTABLE;
    else
        Flags &= ~ZK_ELEMENT_SELECTABLE;
}

void ZKRenderList::Add(ZKRenderElement* element, ZKElementSortMode mode) {
    switch (mode) {
    case ZKSortFirst:
        First.push_back(element);
        break;
    case ZKSortByKey:
        ByKey.push_back(element);
        break;
    case ZKSortLast:
        Last.push_back(element);
        break;
    default:
        break;
    }
}

void ZKRenderList::Clear() {
    First.clear();
    ByKey.clear();
    Last.clear();
}

void ZKRenderList::SortByKey() {
    // std::sort is not stable, so elements with equal keys may change places from one sort to the
    // next.
    std::sort(ByKey.begin(), ByKey.end(), CompareSortKey);
}

void ZKRenderList::Render() {
    auto draw = [](const std::vector<ZKRenderElement*>& part) {
        for (ZKRenderElement* element : part) {
            element->Transform();
            element->Render();
        }
    };
    draw(First);
    // Sorting comes before these elements run Transform, so a key changed there counts only at the
    // next sort.
    SortByKey();
    draw(ByKey);
    draw(Last);
}

} // namespace Zelkor
