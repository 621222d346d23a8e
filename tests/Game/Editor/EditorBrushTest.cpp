// The terrain brush on small buffers: blend-texture painting by layer,
// hardness and opacity, clipping at both edges; height raising, lowering,
// smoothing, clamping and the layer mask; the outline's pieces; and the
// numeric filter of the pages' edit boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Editor/BL_Editor.h"

namespace {

// Packs the channels with alpha in the top byte, then red, green and blue. A, R, G and B below
// undo this.
constexpr std::uint32_t Texel(int a, int r, int g, int b) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) |
           std::uint32_t(b);
}
int A(std::uint32_t t) {
    return int(t >> 24);
}
// The mask removes the channels above. Alpha needs none, since nothing lies above it in 32 bits.
int R(std::uint32_t t) {
    return int((t >> 16) & 0xFF);
}
int G(std::uint32_t t) {
    return int((t >> 8) & 0xFF);
}
int B(std::uint32_t t) {
    return int(t & 0xFF);
}

// A round brush at full opacity. The value initialisation leaves bSquare and the paint colour at
// zero, and a test sets them where it needs them. The speed of 100 is the height change of one
// edit at full weight.
BLEditorBrush Brush(int layer, float x, float z, float radius, float hardness = 1.0f) {
    BLEditorBrush brush{};
    brush.iLayer = layer;
    brush.vCentre = D3DXVECTOR3(x, 0.0f, z);
    brush.fRadius = radius;
    brush.fHardness = hardness;
    brush.fOpacity = 1.0f;
    brush.fSpeed = 100.0f;
    return brush;
}

// An 8 by 8 texture painted at a scale of 1, so world units and texels are the same.
struct Texture8 {
    // The four channels start at different values, none of them 0 or 255, so a channel that is
    // swapped or moved by mistake shows up.
    std::vector<std::uint32_t> texels = std::vector<std::uint32_t>(64, Texel(128, 100, 50, 200));
    std::uint32_t at(int x, int z) const { return texels[size_t(z) * 8 + x]; }
    void Paint(const BLEditorBrush& brush) {
        BLEditor::PaintTexels(brush, texels.data(), 8, 8, 8, 1.0f);
    }
    // Counts the texels that differ from the start value, whichever channel changed.
    int Changed() const {
        int n = 0;
        for (std::uint32_t t : texels)
            n += t != Texel(128, 100, 50, 200);
        return n;
    }
};

// Painting a layer raises its own channel, lowers those of the later layers and keeps the earlier
// ones. The a, r, g, b columns are what the centre texel must hold afterwards.
TEST(EditorBrush, EachLayerMovesItsChannelsAtFullWeight) {
    struct Case {
        int layer;
        std::uint32_t paint;
        int a, r, g, b;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},                 // erase: everything down
        {1, 0, 0, 255, 0, 0},               // red up, the later ones down
        {2, 0, 0, 100, 255, 0},             // green up, blue and alpha down, red kept
        {3, 0, 0, 100, 50, 255},            // blue up, alpha down
        {4, 0x40000000u, 64, 100, 50, 200}, // alpha to the paint alpha at full weight
    };
    for (const Case& c : cases) {
        Texture8 t;
        t.Paint(Brush(c.layer, 4.0f, 4.0f, 2.0f));
        const std::uint32_t centre = t.at(4, 4);
        // Layer 4 aims for the alpha of the paint colour, which Brush leaves at zero. It is
        // therefore painted again on a new texture with the colour set: 0x40 is 64.
        if (c.layer == 4) {
            BLEditorBrush brush = Brush(4, 4.0f, 4.0f, 2.0f);
            brush.dwPaintColor = c.paint;
            Texture8 u;
            u.Paint(brush);
            EXPECT_EQ(u.at(4, 4), Texel(c.a, c.r, c.g, c.b));
            continue;
        }
        EXPECT_EQ(A(centre), c.a) << c.layer;
        EXPECT_EQ(R(centre), c.r) << c.layer;
        EXPECT_EQ(G(centre), c.g) << c.layer;
        EXPECT_EQ(B(centre), c.b) << c.layer;
        // The nine texels lie at most 1 away in x and z. Those at a distance of exactly 2, such as
        // (6, 4), are outside.
        EXPECT_EQ(t.Changed(), 9) << "a radius-2 circle covers 9 texels";
    }
}

TEST(EditorBrush, HardnessAndOpacityShapeTheWeight) {
    // Hardness 1: every texel of the circle at full weight.
    Texture8 hard;
    hard.Paint(Brush(2, 4.0f, 4.0f, 2.0f, 1.0f));
    // This texel is the root of 2 from the centre, so at hardness 1 the weight does not fall off
    // inside the circle.
    EXPECT_EQ(G(hard.at(5, 5)), 255);
    EXPECT_EQ(G(hard.at(3, 4)), 255);
    // Hardness 0: linear from the centre: 1 at 0, (2 - 1) / 2 at 1, (2 - sqrt 2) / 2 at sqrt 2.
    Texture8 soft;
    soft.Paint(Brush(2, 4.0f, 4.0f, 2.0f, 0.0f));
    EXPECT_EQ(G(soft.at(4, 4)), 255);
    // The weight of 0.5 is added to the green of 50 / 255, and the result is cut, not rounded:
    // 177.5 becomes 177. The diagonal texel below gets about 124.7 and holds 124.
    EXPECT_EQ(G(soft.at(5, 4)), int((50.0f / 255.0f + 0.5f) * 255.0f));
    EXPECT_EQ(G(soft.at(5, 5)), int((50.0f / 255.0f + (2.0f - std::sqrt(2.0f)) / 2.0f) * 255.0f));
    EXPECT_EQ(R(soft.at(5, 5)), 100);
    // Opacity scales every weight; 0 paints nothing.
    BLEditorBrush none = Brush(2, 4.0f, 4.0f, 2.0f);
    none.fOpacity = 0.0f;
    Texture8 untouched;
    untouched.Paint(none);
    EXPECT_EQ(untouched.Changed(), 0);
}

// Strokes centred on a corner texel keep the quarter of the nine texels that is inside, which is
// four. The exact count shows that nothing wraps round to the opposite edge.
TEST(EditorBrush, StrokesAreClippedAtBothEdges) {
    struct Case {
        float x, z;
        std::vector<std::pair<int, int>> painted;
    } cases[] = {
        {0.0f, 0.0f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {7.0f, 7.0f, {{7, 7}, {6, 7}, {7, 6}, {6, 6}}},
        {0.0f, 7.0f, {{0, 7}, {1, 7}, {0, 6}, {1, 6}}},
    };
    for (const Case& c : cases) {
        Texture8 t;
        t.Paint(Brush(1, c.x, c.z, 2.0f));
        EXPECT_EQ(t.Changed(), int(c.painted.size())) << c.x << "," << c.z;
        for (auto [x, z] : c.painted)
            EXPECT_EQ(R(t.at(x, z)), 255) << x << "," << z;
    }
    // The scale from world units to texels applies to centre and radius.
    std::vector<std::uint32_t> texels(64, 0);
    // At a scale of 0.01 the centre 400 becomes texel 4 and the radius 200 becomes 2. Texel (6, 4)
    // is then exactly on the radius and stays unpainted.
    BLEditor::PaintTexels(Brush(1, 400.0f, 400.0f, 200.0f), texels.data(), 8, 8, 8, 0.01f);
    EXPECT_EQ(R(texels[4 * 8 + 4]), 255);
    EXPECT_EQ(R(texels[4 * 8 + 6]), 0);
}

// Five by five heights, 100 units apart, with a mask by grid position. Edit gives the editor only
// callbacks, so the height code runs without a terrain.
struct Grid5 {
    std::vector<int> h = std::vector<int>(25, 1000);
    std::map<std::pair<int, int>, float> mask;
    int& at(int x, int z) { return h[size_t(z) * 5 + x]; }
    void Edit(const BLEditorBrush& brush, int mode) {
        BLEditor::EditHeights(
            brush, mode, 5, 5, 100.0f, [this](int x, int z) { return at(x, z); },
            [this](int x, int z, int v) { at(x, z) = v; },
            [this](int x, int z) {
                // A point with no entry counts as fully covered, so tests only set the mask where
                // it matters.
                auto it = mask.find({x, z});
                return it == mask.end() ? 1.0f : it->second;
            });
    }
};

// Mode 0 raises and mode 1 lowers by speed times mask: 100 times 0.5 gives 1050, and 100 times
// 0.25 gives 975. Results stop at 0 and 65535, and layer 4 ignores the mask.
TEST(EditorHeights, RaiseLowerClampAndMask) {
    struct Case {
        int mode, start, layer;
        float mask;
        int expected;
    } cases[] = {
        {0, 1000, 4, 1.0f, 1100}, {1, 1000, 4, 1.0f, 900},  {0, 65500, 4, 1.0f, 65535},
        {1, 50, 4, 1.0f, 0},      {0, 1000, 2, 0.5f, 1050}, {1, 1000, 1, 0.25f, 975},
        {0, 1000, 4, 0.5f, 1100}, // layer 4: no mask
    };
    for (const Case& c : cases) {
        Grid5 g;
        std::fill(g.h.begin(), g.h.end(), c.start);
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z)
                g.mask[{x, z}] = c.mask;
        // The points (2, 2) and (3, 3) are both about 71 units from the centre, while (0, 2) is
        // about 255 away and beyond the radius of 200.
        g.Edit(Brush(c.layer, 250.0f, 250.0f, 200.0f), c.mode);
        EXPECT_EQ(g.at(2, 2), c.expected) << c.mode << " " << c.start << " " << c.layer;
        EXPECT_EQ(g.at(3, 3), c.expected);
        EXPECT_EQ(g.at(0, 2), c.start) << "outside the circle";
    }
}

// Mode 2 replaces a height by the mean of itself and its direct neighbours. A corner has only two,
// so 3600 / 3 gives 1200. The diagonal (1, 1) does not count, as it would make 1150.
TEST(EditorHeights, SmoothingAveragesExistingNeighboursAndIgnoresTheMask) {
    Grid5 g;
    g.at(0, 0) = 900;
    g.at(1, 0) = 1200;
    g.at(0, 1) = 1500;
    g.mask[{0, 0}] = 0.0f; // the mask plays no part in smoothing
    g.Edit(Brush(2, 0.0f, 0.0f, 100.0f), 2);
    EXPECT_EQ(g.at(0, 0), (900 + 1200 + 1500) / 3);
    // A stroke reaching below the first row and column still edits what lies inside.
    Grid5 edge;
    // The circle reaches down to -150 on both axes. Point (2, 2) is about 212 from the centre,
    // just outside the radius, and keeps its 1000.
    edge.Edit(Brush(4, 50.0f, 50.0f, 200.0f), 0);
    EXPECT_EQ(edge.at(0, 0), 1100);
    EXPECT_EQ(edge.at(1, 1), 1100);
    EXPECT_EQ(edge.at(2, 2), 1000);
}

TEST(EditorBrush, OutlineCircleHasSixtyClosedSegmentsAndSquareEighty) {
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> lines;
    auto sink = [&](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { lines.emplace_back(a, b); };
    auto height = [](float, float) { return 5.0f; };
    BLEditorBrush brush = Brush(1, 0, 0, 100.0f);
    // A radius argument of 0 means the brush's own radius. The return value is the number of
    // pieces sent to the sink.
    EXPECT_EQ(BLEditor::OutlineBrush(brush, D3DXVECTOR3(1000, 0, 2000), 0.0f, height, sink), 60);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.front().first, lines.back().second) << "the circle closes";
    // Each piece starts exactly where the one before ended, so the outline has no gaps.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].first, lines[i - 1].second);
    for (auto& [a, b] : lines) {
        // The height callback gives 5 everywhere, and the outline is drawn 10 above it.
        EXPECT_FLOAT_EQ(a.y, 15.0f);
        EXPECT_NEAR(std::hypot(a.x - 1000.0f, a.z - 2000.0f), 100.0f, 1e-3);
    }
    lines.clear();
    BLEditor::OutlineBrush(brush, D3DXVECTOR3(0, 0, 0), 40.0f, height, sink);
    EXPECT_NEAR(std::hypot(lines[0].first.x, lines[0].first.z), 40.0f, 1e-3) << "given radius";
    lines.clear();
    brush.bSquare = 1;
    // Each side is 200 long and is cut into pieces of 10, so four sides of 20 make 80.
    EXPECT_EQ(BLEditor::OutlineBrush(brush, D3DXVECTOR3(0, 0, 0), 0.0f, height, sink), 80);
    for (auto& [a, b] : lines)
        EXPECT_NEAR(std::hypot(b.x - a.x, b.z - a.z), 10.0f, 1e-3) << "pieces of r / 10";
}

// The text is filtered in place and the result tells whether anything was removed. A minus is kept
// only while nothing has been kept before it: "a-5" gives "-5", but "1-2" gives "12". Of several
// points the first one stays.
TEST(EditorNumericFilter, KeepsDigitsOnePointAndALeadingMinus) {
    struct Case {
        const char* in;
        const char* out;
        bool removed;
    } cases[] = {
        {"1a.2.3", "1.23", true}, {"--5", "-5", true}, {"ab", "", true},
        {"-1.5", "-1.5", false},  {"1-2", "12", true}, {"12..3", "12.3", true},
        {"a-5", "-5", true},      {"", "", false},     {"0123456789", "0123456789", false},
    };
    for (const Case& c : cases) {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", c.in);
        EXPECT_EQ(BLEditor::FilterNumericText(text), c.removed) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

} // namespace
