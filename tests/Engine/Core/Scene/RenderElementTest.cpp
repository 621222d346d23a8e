// Render elements: flag operations, the base placement bodies, the incremental
// rotation with its re-orthonormalisation schedule, and the render list order.
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_RenderElement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zelkor {
namespace RenderElementTestFile {
namespace {

// Shared by the elements of the whole file and not emptied on its own, so a test that reads it
// clears it right before the render it checks.
std::vector<std::string> g_Calls;

// A concrete element using the base bodies, recording Transform and Render.
class TestElement : public ZKRenderElement {
public:
    // The name goes into the recorded calls, so an order check can tell the elements apart; tests
    // that check no calls leave it empty. A new element's unit scale and DIRTY flag are read after
    // InitializePlacement has run.
    explicit TestElement(std::string name = "") {
        Name = std::move(name);
        InitializePlacement();
    }
    // The qualified calls here and below bypass virtual dispatch and run the base body; an
    // unqualified call would enter the override again without end.
    void Move(D3DXVECTOR3 d) override { ZKRenderElement::Move(d); }
    void Render() override { g_Calls.push_back("render " + Name); }
    void Rotate(D3DXVECTOR3 d) override { ZKRenderElement::Rotate(d); }
    void Scale(D3DXVECTOR3 f) override { ZKRenderElement::Scale(f); }
    void SetPosition(D3DXVECTOR3 p) override { ZKRenderElement::SetPosition(p); }
    void SetRotation(D3DXVECTOR3 a) override { ZKRenderElement::SetRotation(a); }
    void SetScale(D3DXVECTOR3 s) override { ZKRenderElement::SetScale(s); }
    void Transform() override { g_Calls.push_back("transform " + Name); }
};

// Compares with a tolerance because the rotations come from rounded sines and cosines. A failure
// names the row and column that differ.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

TEST(ZKRenderElement, ConstructionAndFlags) {
    TestElement e;
    EXPECT_EQ(e.GetFlags(), ZK_ELEMENT_DIRTY);
    EXPECT_EQ(e.Transformation.Scale, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(e.CurrentMotion, -2);
    EXPECT_EQ(e.GetBoundingBox(), nullptr);
    EXPECT_EQ(e.GetBoundingSphere(), nullptr);

    // The rows run on one element, each starting from the flags the row before left. Op 0 adds
    // bits, 1 takes them away and 2 replaces the whole word: DIRTY gains 0x10, then removing
    // 0x1000 takes DIRTY out and leaves 0x10.
    const struct {
        long value, op;
        std::uint32_t expected;
    } ops[] = {
        {0x10, 0, ZK_ELEMENT_DIRTY | 0x10},
        {0x1000, 1, 0x10},
        {0xFFFF, 3, 0x10}, // unknown op: unchanged
        {0x84, 2, 0x84},
        {0, 2, 0}, // replace with 0 clears DIRTY too
    };
    for (const auto& op : ops) {
        e.SetFlags(op.value, op.op);
        EXPECT_EQ(e.GetFlags(), op.expected) << "op " << op.op;
    }
    e.SetSelectionTest(true);
    EXPECT_EQ(e.GetFlags(), ZK_ELEMENT_SELECTABLE);
    e.SetSelectionTest(false);
    EXPECT_EQ(e.GetFlags(), 0u);
}

TEST(ZKRenderElement, PlacementBodiesMarkDirty) {
    TestElement e;
    // A new element is already dirty, so the flags are emptied first; otherwise the check below
    // would pass even if Move marked nothing.
    e.SetFlags(0, 2);
    e.Move({1, 2, 3});
    EXPECT_TRUE(e.GetFlags() & ZK_ELEMENT_DIRTY);
    e.Move({1, 0, 0});
    EXPECT_EQ(e.Transformation.Position, D3DXVECTOR3(2, 2, 3));
    // Scale multiplies where Move adds: (1,1,1) times (2,3,4) times (2,1,1) gives (4,3,4).
    e.Scale({2, 3, 4});
    e.Scale({2, 1, 1});
    EXPECT_EQ(e.Transformation.Scale, D3DXVECTOR3(4, 3, 4));

    D3DXMATRIX before, after;
    e.GetMatrix(&before);
    e.SetPosition({9, 9, 9});
    e.GetMatrix(&after);
    EXPECT_EQ(before, after); // the rotation only

    // Angles are given in degrees and stored as given, while the matrix is built from radians: 90
    // becomes pi / 2.
    e.SetRotation({0, 90, 0});
    D3DXMATRIX yaw;
    D3DXMatrixRotationY(&yaw, D3DX_PI / 2);
    e.GetMatrix(&after);
    ExpectMatrixNear(after, yaw);
    EXPECT_EQ(e.Transformation.Rotation, D3DXVECTOR3(0, 90, 0));
}

TEST(ZKRenderElement, RotateIsIncrementalAndReorthonormalisesEvery2000) {
    TestElement e;
    e.Rotate({0, 90, 0});
    EXPECT_EQ(e.Transformation.Rotation, D3DXVECTOR3(0, 90, 0));
    D3DXMATRIX yaw;
    D3DXMatrixRotationY(&yaw, D3DX_PI / 2);
    ExpectMatrixNear(e.Transformation.RotationMatrix, yaw);
    EXPECT_EQ(e.Transformation.OrthonormalizeCountdown, 2000); // first call re-orthonormalised
    // The first call left the countdown at 2000, so 1999 more bring it to 1 and the next one
    // starts it over. Zero angles count as calls too.
    for (int i = 0; i < 1999; ++i)
        e.Rotate({0, 0, 0});
    EXPECT_EQ(e.Transformation.OrthonormalizeCountdown, 1);
    e.Rotate({0, 0, 0}); // call 2001
    EXPECT_EQ(e.Transformation.OrthonormalizeCountdown, 2000);

    TestElement f;
    // A full turn is taken off the stored angle, 400 - 360 = 40, and the matrix has to agree with
    // it, here within a wider tolerance.
    f.Rotate({0, 400, 0});
    EXPECT_FLOAT_EQ(f.Transformation.Rotation.y, 40.0f);
    D3DXMATRIX forty;
    D3DXMatrixRotationY(&forty, D3DX_PI * 40 / 180);
    ExpectMatrixNear(f.Transformation.RotationMatrix, forty, 1e-4f);
    f.Rotate({0, -70, 0});
    EXPECT_FLOAT_EQ(f.Transformation.Rotation.y, -30.0f); // negative stays negative

    // About the element's own axes: a pitch after a yaw turns about the yawed x.
    TestElement g;
    g.Rotate({0, 90, 0});
    g.Rotate({90, 0, 0});
    D3DXMATRIX pitch, expected;
    D3DXMatrixRotationX(&pitch, D3DX_PI / 2);
    // With row vectors the left factor acts first, so the new pitch stands before the yaw already
    // there. The reverse product would turn about the world's x axis.
    expected = pitch * yaw;
    ExpectMatrixNear(g.Transformation.RotationMatrix, expected, 1e-5f);
}

TEST(ZKRenderList, DrawsFirstThenSortedThenLast) {
    TestElement a("A"), b("B"), c("C"), d("D");
    a.SortKey = 5;
    b.SortKey = 2;
    ZKRenderList list;
    // The last-drawn element is added first and the larger key before the smaller, so drawing in
    // order of insertion would fail. Each element is transformed directly before its own render,
    // not in a separate pass.
    list.Add(&c, ZKSortLast);
    list.Add(&a, ZKSortByKey);
    list.Add(&b, ZKSortByKey);
    list.Add(&d, ZKElementSortMode(7)); // adds nothing
    g_Calls.clear();
    list.Render();
    const std::vector<std::string> expected = {"transform B", "render B",    "transform A",
                                               "render A",    "transform C", "render C"};
    EXPECT_EQ(g_Calls, expected);
    list.Clear();
    g_Calls.clear();
    list.Render();
    EXPECT_TRUE(g_Calls.empty());
}

} // namespace
} // namespace RenderElementTestFile
} // namespace Zelkor
