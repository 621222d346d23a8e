// The HUD's generated pictures: a steel-blue panel atlas with lit edges
// around each region the HUD cuts out of it, buttons as a dark plate with the
// pictogram of their command (an arrow to walk, a square to stop, a shield to
// defend, ...; brighter in the "_active" form) or, for the others, a glyph
// whose hue comes from the button's name, portraits as a framed badge per
// type, and the small marks.
#include "ContentHUD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ContentFrames.h"

namespace VeltaraContent {

namespace {

using Colour = Rgba;

// The 32-bit FNV-1a hash. Button glyphs and portraits take their hue from it, so changing it
// recolours them all. The cast to an unsigned byte gives the same result whether char is signed or
// not, and the multiplication wraps by design.
std::uint32_t NameHash(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (char ch : name) {
        hash ^= static_cast<std::uint8_t>(ch);
        hash *= 16777619u;
    }
    return hash;
}

// A saturated colour of hue 0..359.
Colour Hue(int hue, int bright) {
    // Splits the circle into six sectors of 60 degrees. In each, one channel is full, one is zero
    // and one, x, ramps between them. Hue 90 gives h = 1.5 and x = 0.5, so sector 1 yields half
    // red and full green: {85, 170, 0} at brightness 170. The hue must not be negative; callers
    // pass a hash modulo 360.
    const float h = static_cast<float>(hue % 360) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0:
        r = 1, g = x;
        break;
    case 1:
        r = x, g = 1;
        break;
    case 2:
        g = 1, b = x;
        break;
    case 3:
        g = x, b = 1;
        break;
    case 4:
        r = x, b = 1;
        break;
    default:
        r = 1, b = x;
        break;
    }
    return {static_cast<int>(r * bright), static_cast<int>(g * bright),
            static_cast<int>(b * bright), 255};
}

// The panel atlas: 1024 x 512, its regions in the HUD's texture coordinates.
Picture PanelAtlas() {
    Picture picture = Blank(1024, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            // A ramp of 0 to 15 that repeats every 64 rows, plus 3 on alternate squares of 8 x 8
            // texels. The shade stays between 40 and 58, and the alpha of 230 leaves the panel
            // slightly see-through.
            const int shade = 40 + (y % 64) / 4 + ((x / 8 + y / 8) % 2) * 3;
            Put(picture, x, y, {shade, shade + 10, shade + 24, 230});
        }
    struct Region {
        float U0, V0, U1, V1;
    };
    // Fractions of the atlas size. The message window, for example, covers columns 154 to 488 and
    // rows 154 to 311. The centre strip lies inside the lower right corner of the left panel, so
    // its edges are drawn over that panel.
    const Region regions[] = {
        {0.150390625f, 0.30078125f, 0.4775390625f, 0.609375f},     // message window
        {0.4951171875f, 0.173828125f, 0.7607421875f, 0.62109375f}, // left panel
        {0.7607421875f, 0.205078125f, 1.0f, 0.62109375f},          // right panel
        {0.732421875f, 0.599609375f, 0.7607421875f, 0.62109375f},  // centre strip
        {0.0615234375f, 0.498046875f, 0.125f, 0.607421875f},       // ability substrate
        {0.0625f, 0.0f, 0.5634765625f, 0.0625f},                   // quick squads
        {0.568359375f, 0.0f, 1.0f, 0.0625f},                       // resources
    };
    for (const Region& r : regions) {
        // U1 and V1 name the first texel past the region, hence the - 1. It also keeps a region
        // that ends at 1.0 inside the picture, at column 1023.
        const int x0 = static_cast<int>(r.U0 * 1024), x1 = static_cast<int>(r.U1 * 1024) - 1;
        const int y0 = static_cast<int>(r.V0 * 512), y1 = static_cast<int>(r.V1 * 512) - 1;
        for (int x = x0; x <= x1; ++x) {
            Put(picture, x, y0, {150, 170, 200, 255});
            Put(picture, x, y1, {20, 24, 30, 255});
        }
        // Light on the left and dark on the right, as with top and bottom above, so the region
        // looks raised. The sides are drawn second and therefore own the corners: top right is
        // dark, bottom left is light.
        for (int y = y0; y <= y1; ++y) {
            Put(picture, x0, y, {150, 170, 200, 255});
            Put(picture, x1, y, {20, 24, 30, 255});
        }
    }
    return picture;
}

// ---- Pictograms: shapes in the unit square (x right, y down) ----

using Shape = std::function<bool(float, float)>;

// Projects the point onto the line and clamps the result to the segment, so beyond an end the
// distance is that to the end point. For the segment (0, 0) to (1, 0) and the point (1.3, 0.4), t
// is clamped to 1 and the distance is 0.5. The two ends must differ, or the division is 0 by 0.
float SegmentDistance(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// The width is the full thickness. The ends come out round and reach half a width past the given
// points. Like the other builders it captures by value, because the shape is called long after the
// arguments are gone.
Shape Line(float x0, float y0, float x1, float y1, float width = 0.09f) {
    return [=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= width / 2; };
}

Shape Disc(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) <= r; };
}

// The band is centred on the radius, so it reaches half the width inwards and outwards.
Shape Ring(float cx, float cy, float r, float width = 0.08f) {
    return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2; };
}

// An arc from angle a0 to a1 (radians, clockwise on the screen from three o'clock).
Shape Arc(float cx, float cy, float r, float a0, float a1, float width = 0.08f) {
    // y grows downwards, so atan2 grows clockwise here. Its result lies between -pi and pi and is
    // raised by full turns until it reaches a0, after which one comparison with a1 is enough. For
    // an arc from 1.05 pi to 1.45 pi, a point at -0.75 pi becomes 1.25 pi and is inside, while one
    // at -0.5 pi becomes 1.5 pi and is not. This needs a0 to be no lower than -pi.
    return [=](float x, float y) {
        float a = std::atan2(y - cy, x - cx);
        while (a < a0)
            a += 6.2831853f;
        return a <= a1 && std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2;
    };
}

Shape Box(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// A filled polygon (even-odd rule).
Shape Polygon(std::vector<std::pair<float, float>> points) {
    return [points = std::move(points)](float x, float y) {
        bool inside = false;
        // j trails i and starts at the last point, so the outline closes itself and the first
        // point need not be repeated. The points may run either way round. With an empty list the
        // loop does not run and nothing is inside.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            // Counts the edges that cross the point's row to its right; an odd number means
            // inside. The first test passes only when the edge's ends lie on different sides of
            // the row. That leaves out level edges, so the division by yj - yi is never by zero,
            // and a corner shared by two edges is not counted twice.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

// An arrow from (x0, y0) to the head at (x1, y1).
Shape Arrow(float x0, float y0, float x1, float y1, float head = 0.2f) {
    // A unit vector along the arrow; start and head must differ, because the length is a divisor.
    const float len = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    // The base of the head, where the shaft stops so that its thickness does not blunt the point.
    // The walk arrow from (0.2, 0.8) to (0.8, 0.2) with a head of 0.28 has its base near (0.6,
    // 0.4). The head spreads 0.6 of its length to either side, here 0.168.
    const float bx = x1 - ux * head, by = y1 - uy * head;
    const Shape shaft = Line(x0, y0, bx, by);
    const Shape tip = Polygon({{x1, y1},
                               {bx - uy * head * 0.6f, by + ux * head * 0.6f},
                               {bx + uy * head * 0.6f, by - ux * head * 0.6f}});
    return [=](float x, float y) { return shaft(x, y) || tip(x, y); };
}

// The union of the shapes, asked in order until one covers the point. An empty list covers
// nothing.
Shape Any(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](float x, float y) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return s(x, y); });
    };
}

// Cuts one shape out of another; only this argument of the cut is affected, so strokes added
// around it with Any still show inside the hole.
Shape Without(Shape shape, Shape hole) {
    return [=](float x, float y) { return shape(x, y) && !hole(x, y); };
}

// The pictogram of a command button by its image's stem; empty when it has none.
Shape Pictogram(const std::string& stem) {
    // Stems are compared exactly, case included, except for the "tg_" prefix further down.
    // Coordinates are in the unit square, so one drawing serves each button size.
    const float pi = 3.14159265f;
    if (stem == "walk")
        return Arrow(0.2f, 0.8f, 0.8f, 0.2f, 0.28f);
    // An octagon: the square from 0.15 to 0.85 with 0.2 cut off each corner.
    if (stem == "stop")
        return Polygon({{0.35f, 0.15f},
                        {0.65f, 0.15f},
                        {0.85f, 0.35f},
                        {0.85f, 0.65f},
                        {0.65f, 0.85f},
                        {0.35f, 0.85f},
                        {0.15f, 0.65f},
                        {0.15f, 0.35f}});
    // The two short strokes cross the long ones at right angles near their lower ends, as hilts.
    if (stem == "assault") // crossed blades
        return Any({Line(0.18f, 0.18f, 0.82f, 0.82f, 0.1f), Line(0.82f, 0.18f, 0.18f, 0.82f, 0.1f),
                    Line(0.22f, 0.62f, 0.38f, 0.78f), Line(0.78f, 0.62f, 0.62f, 0.78f)});
    if (stem == "patrol") // there and back
        return Any({Arrow(0.15f, 0.35f, 0.85f, 0.35f), Arrow(0.85f, 0.65f, 0.15f, 0.65f)});
    if (stem == "defense") // a shield
        return Polygon({{0.5f, 0.12f},
                        {0.82f, 0.24f},
                        {0.78f, 0.58f},
                        {0.5f, 0.88f},
                        {0.22f, 0.58f},
                        {0.18f, 0.24f}});
    if (stem == "walk_together") // three in a row, one way
        return Any({Disc(0.2f, 0.3f, 0.09f), Disc(0.5f, 0.3f, 0.09f), Disc(0.8f, 0.3f, 0.09f),
                    Arrow(0.15f, 0.7f, 0.85f, 0.7f)});
    if (stem == "stasis") // an hourglass
        return Any({Polygon({{0.22f, 0.15f}, {0.78f, 0.15f}, {0.5f, 0.5f}}),
                    Polygon({{0.5f, 0.5f}, {0.78f, 0.85f}, {0.22f, 0.85f}}),
                    Line(0.18f, 0.15f, 0.82f, 0.15f), Line(0.18f, 0.85f, 0.82f, 0.85f)});
    if (stem == "unit_out") // out of the box
        return Any({Line(0.15f, 0.5f, 0.15f, 0.85f), Line(0.15f, 0.85f, 0.85f, 0.85f),
                    Line(0.85f, 0.85f, 0.85f, 0.5f), Arrow(0.5f, 0.7f, 0.5f, 0.1f)});
    if (stem == "stop_time") // a clock with a bar across
        return Any({Ring(0.5f, 0.5f, 0.34f), Line(0.5f, 0.5f, 0.5f, 0.28f),
                    Line(0.5f, 0.5f, 0.66f, 0.5f), Line(0.15f, 0.85f, 0.85f, 0.15f, 0.07f)});
    if (stem == "attack_ground") // a sight over the ground
        return Any({Ring(0.5f, 0.42f, 0.24f), Line(0.5f, 0.1f, 0.5f, 0.74f, 0.06f),
                    Line(0.18f, 0.42f, 0.82f, 0.42f, 0.06f), Line(0.1f, 0.87f, 0.9f, 0.87f)});
    // The arc starts at twelve o'clock and runs 288 degrees clockwise, to just past nine. The
    // triangle sits on its start, centred on the arc at y = 0.18, and points left, so the whole
    // reads as a turn anticlockwise.
    if (stem == "time_return") // a turn back
        return Any({Arc(0.5f, 0.5f, 0.32f, -pi * 0.5f, pi * 1.1f),
                    Polygon({{0.5f, 0.02f}, {0.5f, 0.34f}, {0.3f, 0.18f}})});
    // The second group is cut away from shaft and head together: a disc and a slot towards the
    // upper right that open the jaw.
    if (stem == "repare") // a spanner
        return Without(Any({Line(0.25f, 0.78f, 0.62f, 0.38f, 0.12f), Disc(0.68f, 0.3f, 0.18f)}),
                       Any({Disc(0.78f, 0.2f, 0.1f), Line(0.68f, 0.3f, 0.84f, 0.14f, 0.1f)}));
    // The stroke is added outside the Without, so it also runs across the opening in the house.
    if (stem == "destroy_building") // a house, crossed out
        return Any({Without(Polygon({{0.5f, 0.15f},
                                     {0.85f, 0.45f},
                                     {0.75f, 0.45f},
                                     {0.75f, 0.85f},
                                     {0.25f, 0.85f},
                                     {0.25f, 0.45f},
                                     {0.15f, 0.45f}}),
                            Box(0.35f, 0.5f, 0.65f, 0.75f)),
                    Line(0.15f, 0.15f, 0.85f, 0.85f, 0.08f)});
    if (stem == "powerfield") // a bolt
        return Polygon({{0.58f, 0.08f},
                        {0.25f, 0.55f},
                        {0.47f, 0.55f},
                        {0.38f, 0.92f},
                        {0.75f, 0.42f},
                        {0.53f, 0.42f}});
    if (stem == "mines") // a mine with its spikes
        return Any({Disc(0.5f, 0.55f, 0.22f), Line(0.5f, 0.15f, 0.5f, 0.95f, 0.07f),
                    Line(0.1f, 0.55f, 0.9f, 0.55f, 0.07f), Line(0.25f, 0.3f, 0.75f, 0.8f, 0.06f),
                    Line(0.75f, 0.3f, 0.25f, 0.8f, 0.06f)});
    if (stem == "throw_grenade") // a grenade on its arc
        return Any({Disc(0.68f, 0.62f, 0.18f), Line(0.68f, 0.42f, 0.68f, 0.34f, 0.1f),
                    Arc(0.55f, 0.75f, 0.42f, pi * 1.05f, pi * 1.45f, 0.06f)});
    if (stem == "dismiss") // a cross
        return Any({Line(0.2f, 0.2f, 0.8f, 0.8f, 0.13f), Line(0.8f, 0.2f, 0.2f, 0.8f, 0.13f)});
    if (stem == "suicide" || stem == "under_attack") { // a burst
        std::vector<std::pair<float, float>> star;
        // Sixteen corners 22.5 degrees apart, alternately at radius 0.42 and 0.2, make a star of
        // eight spikes.
        for (int k = 0; k < 16; ++k) {
            const float a = pi * 2.0f * static_cast<float>(k) / 16.0f,
                        r = k % 2 == 0 ? 0.42f : 0.2f;
            star.push_back({0.5f + r * std::cos(a), 0.5f + r * std::sin(a)});
        }
        return Polygon(star);
    }
    if (stem == "air_strike") // a plane over falling bombs
        return Any({Line(0.5f, 0.08f, 0.5f, 0.55f, 0.1f), Line(0.15f, 0.3f, 0.85f, 0.3f, 0.1f),
                    Line(0.35f, 0.52f, 0.65f, 0.52f, 0.07f), Disc(0.3f, 0.78f, 0.07f),
                    Disc(0.7f, 0.78f, 0.07f)});
    if (stem == "satellite") // a body between two panels
        return Any({Disc(0.5f, 0.5f, 0.14f), Box(0.08f, 0.4f, 0.32f, 0.6f),
                    Box(0.68f, 0.4f, 0.92f, 0.6f)});
    if (stem == "dispell") // a ring broken through
        return Any({Ring(0.5f, 0.5f, 0.32f), Line(0.2f, 0.8f, 0.8f, 0.2f)});
    // Matches the prefix only at the start of the stem. The "tg_" buttons in the table share one
    // size, so their pictures are identical and only their file names tell them apart.
    if (stem.rfind("tg_", 0) == 0) // a portal
        return Any({Ring(0.5f, 0.5f, 0.34f), Ring(0.5f, 0.5f, 0.18f, 0.06f)});
    if (stem == "right" || stem == "left" || stem == "up_arrow" || stem == "down_arrow") {
        // (sx, sy) is the direction of the tip, with one of the two always zero, and the base lies
        // across it. "right" gives the corners (0.8, 0.5), (0.25, 0.8) and (0.25, 0.2); "up_arrow"
        // gives (0.5, 0.2), (0.2, 0.75) and (0.8, 0.75).
        const float sx = stem == "right" ? 1.0f : stem == "left" ? -1.0f : 0.0f;
        const float sy = stem == "down_arrow" ? 1.0f : stem == "up_arrow" ? -1.0f : 0.0f;
        return Polygon({{0.5f + 0.3f * sx, 0.5f + 0.3f * sy},
                        {0.5f - 0.25f * sx + 0.3f * sy, 0.5f - 0.25f * sy + 0.3f * sx},
                        {0.5f - 0.25f * sx - 0.3f * sy, 0.5f - 0.25f * sy - 0.3f * sx}});
    }
    // An empty function, which Button tests before use; calling it would throw.
    return {};
}

// A button face: a plate with a lit rim and the command's pictogram, or a
// glyph (disc or bar by the name) in the name's hue.
Picture Button(const std::string& name, int width, int height, bool active) {
    const Shape pictogram = Pictogram(name);
    if (pictogram) {
        Picture picture = Blank(width, height);
        // The pictogram fills a square in the middle; 4 x 4 samples a pixel.
        const float side = static_cast<float>(std::min(width, height)) * 0.8f;
        // Centres the square along both sides. A 64 x 64 button has a side of 51.2 and a margin of
        // 6.4; a 16 x 16 one has 12.8 and 1.6. Pixels in the margin map to points outside 0 to 1,
        // which the shapes accept like others.
        const float left = (static_cast<float>(width) - side) / 2,
                    top = (static_cast<float>(height) - side) / 2;
        const Colour ink = active ? Colour{255, 236, 140, 255} : Colour{205, 212, 225, 255};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                const int base = active ? 70 : 45;
                Colour c =
                    rim ? Colour{active ? 230 : 120, active ? 220 : 130, active ? 120 : 150, 255}
                        : Colour{base, base + 8, base + 20, 255};
                int hits = 0;
                // Sample points lie at the middles of a 4 x 4 grid within the pixel. Rim pixels
                // skip the sampling, so their hits stay 0 and the pictogram cannot paint over the
                // rim.
                for (int sy = 0; sy < 4 && !rim; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += pictogram((static_cast<float>(x) + (sx + 0.5f) / 4 - left) / side,
                                          (static_cast<float>(y) + (sy + 0.5f) / 4 - top) / side)
                                    ? 1
                                    : 0;
                // Blends from plate to ink by the share of samples hit, which smooths slanted
                // edges. With 8 of 16 hits the red of an inactive button is 45 + 160 * 8 / 16 =
                // 125.
                c = {c.R + (ink.R - c.R) * hits / 16, c.G + (ink.G - c.G) * hits / 16,
                     c.B + (ink.B - c.B) * hits / 16, 255};
                Put(picture, x, y, c);
            }
        return picture;
    }
    Picture picture = Blank(width, height);
    // The name comes without "_active", so both forms of a button get the same hue and shape and
    // differ in brightness alone.
    const std::uint32_t hash = NameHash(name);
    const Colour glyph = Hue(static_cast<int>(hash % 360), active ? 255 : 170);
    // One bit of the same hash chooses between disc and bar, so the choice is fixed for a name.
    const bool disc = (hash >> 9) & 1;
    const float cx = (width - 1) * 0.5f, cy = (height - 1) * 0.5f;
    // Measured on the shorter side, so that the glyph fits flat buttons too. At 64 x 16 the radius
    // is 5.12, and a bar comes out 10 pixels wide and 4 high.
    const float radius = 0.32f * static_cast<float>(std::min(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const int base = active ? 70 : 45;
            Colour c = rim ? Colour{active ? 230 : 120, active ? 220 : 130, active ? 120 : 150, 255}
                           : Colour{base, base + 8, base + 20, 255};
            const float dx = x - cx, dy = y - cy;
            const bool inGlyph = disc ? dx * dx + dy * dy <= radius * radius
                                      : std::fabs(dy) <= radius * 0.45f && std::fabs(dx) <= radius;
            if (!rim && inGlyph)
                c = glyph;
            Put(picture, x, y, c);
        }
    return picture;
}

// A portrait: the type's hue behind a lighter head and shoulders; the
// selected form has a bright yellow frame.
Picture Portrait(const std::string& name, bool selected) {
    Picture picture = Blank(64, 64);
    // Hashes the name without the "_sel" of the file, so both forms of a portrait keep one
    // background.
    const Colour back = Hue(static_cast<int>(NameHash(name) % 360), 120);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Colour c = back;
            // The head is a circle of radius about 11 around (31.5, 24). The shoulders are the top
            // of an ellipse centred on the lower edge, about 26 to each side and 22 high, so they
            // begin at row 42 and leave a gap below the head.
            const float hx = x - 31.5f, hy = y - 24.0f, sy = y - 64.0f;
            if (hx * hx + hy * hy < 120.0f || (hx * hx / 700.0f + sy * sy / 500.0f < 1.0f))
                c = {200, 190, 170, 255};
            // Three texels on each side. It is decided last, so it covers the shoulders where they
            // reach the bottom.
            const bool frame = x < 3 || y < 3 || x > 60 || y > 60;
            if (frame)
                c = selected ? Colour{255, 230, 60, 255} : Colour{30, 30, 40, 255};
            Put(picture, x, y, c);
        }
    return picture;
}

Picture Solid(int width, int height, Colour c) {
    Picture picture = Blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Put(picture, x, y, c);
    return picture;
}

// Each name serves twice, as the file name and as the input of the hash that picks the background,
// so changing a spelling changes both the path and the colour.
const char* const PortraitNames[] = {"RussianInfantry",
                                     "RussianSniper",
                                     "RussianAngel",
                                     "RussianCivil",
                                     "RussianIvan",
                                     "RussianKatusha",
                                     "RussianT34",
                                     "RussianBMP",
                                     "RussianT690",
                                     "RussianTOS",
                                     "RussianShershen",
                                     "RussianKa56",
                                     "RussianMedic",
                                     "RussianTech",
                                     "RussianSu",
                                     "RussianMech",
                                     "RussianProfessor",
                                     "BuildingCommand",
                                     "BuildingBarracs",
                                     "BuildingLaboratory",
                                     "BuildingFactory",
                                     "BuildingPowerstation",
                                     "BuildingHelipad",
                                     "BuildingTurret",
                                     "ChineseOld",
                                     "ChineseInfantry",
                                     "ChineseGrenade",
                                     "ChineseTurtle",
                                     "ChineseFlametank",
                                     "ChineseArtillery",
                                     "ChineseDragon",
                                     "ChineseWhitetiger",
                                     "ChineseType11",
                                     "ChineseBMP",
                                     "ChineseMedic",
                                     "ChineseTech",
                                     "ChineseGeneralTarv",
                                     "ChineseQorr3",
                                     "ChineseGreatQorr",
                                     "ChineseGeneralClone",
                                     "HELEN",
                                     "RussianGeneral"};

// Plain images of "HUD/MainPanel" with their "_active" forms, and their sizes.
struct ButtonImage {
    // Names the file and also selects the pictogram, so it must match a stem in Pictogram exactly
    // or the button falls back to the hashed glyph.
    const char* Stem;
    // Goes into the path unchanged. The case matters, since some file systems tell ".tga" from
    // ".TGA".
    const char* Extension;
    int Width, Height;
};
// Each row yields two pictures, the plain and the "_active" one. "hero", "cc", "quick_squad",
// "button_menu", "show_msgbox" and "show_objectives" have no pictogram and show a glyph.
const ButtonImage ButtonImages[] = {
    {"walk", ".tga", 64, 64},
    {"stop", ".tga", 64, 64},
    {"assault", ".tga", 64, 64},
    {"patrol", ".tga", 64, 64},
    {"defense", ".tga", 64, 64},
    {"walk_together", ".tga", 64, 64},
    {"stasis", ".tga", 64, 64},
    {"unit_out", ".tga", 64, 64},
    {"stop_time", ".tga", 64, 64},
    {"attack_ground", ".tga", 64, 64},
    {"time_return", ".tga", 64, 64},
    {"repare", ".tga", 64, 64},
    {"destroy_building", ".tga", 64, 64},
    {"powerfield", ".tga", 64, 64},
    {"mines", ".tga", 64, 64},
    {"throw_grenade", ".tga", 64, 64},
    {"dismiss", ".tga", 64, 64},
    {"suicide", ".tga", 64, 64},
    {"under_attack", ".tga", 64, 64},
    {"hero", ".TGA", 64, 16},
    {"cc", ".TGA", 64, 16},
    {"quick_squad", ".tga", 32, 16},
    {"button_menu", ".tga", 64, 32},
    {"show_msgbox", ".tga", 64, 32},
    {"show_objectives", ".tga", 64, 32},
    {"air_strike", ".TGA", 64, 64},
    {"satellite", ".TGA", 64, 64},
    {"dispell", ".TGA", 64, 64},
    {"tg_t34", ".TGA", 64, 64},
    {"tg_katyusha", ".TGA", 64, 64},
    {"tg_robots", ".TGA", 64, 64},
    {"tg_old", ".TGA", 64, 64},
    {"tg_kamikadze", ".tga", 64, 64},
    {"tg_qorr", ".TGA", 64, 64},
};

} // namespace

// Stores an angle in the alpha channel over an even grey: the alpha rises clockwise round the
// centre, from 1 just after twelve o'clock to about 64 at three, 128 at six and 191 at nine.
Picture CooldownMask() {
    Picture picture = Blank(64, 64);
    const float pi = 3.14159265f;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Clockwise from twelve o'clock, 0 to 1.
            float angle = std::atan2(x - 31.5f, 31.5f - y) / (2.0f * pi);
            // atan2 is negative on the left half; adding a full turn continues the count from 0.5
            // at six o'clock up to 1.
            if (angle < 0.0f)
                angle += 1.0f;
            // The 1 + keeps the alpha above 0 everywhere, even in the first texels after twelve.
            Put(picture, x, y, {96, 96, 96, 1 + static_cast<int>(angle * 254.0f)});
        }
    return picture;
}

// Returns pictures rather than file bytes, paired with their paths; HUDFiles below encodes its own
// as DDS.
std::vector<InterfacePicture> HUDPictures() {
    std::vector<InterfacePicture> pictures;
    const std::string panel = "GUI/HUD/MainPanel/";
    for (const ButtonImage& image : ButtonImages) {
        pictures.push_back({panel + image.Stem + image.Extension,
                            Button(image.Stem, image.Width, image.Height, false)});
        // The suffix goes into the path only. Passing it to Button as well would miss the
        // pictogram and change the hashed hue.
        pictures.push_back({panel + image.Stem + "_active" + image.Extension,
                            Button(image.Stem, image.Width, image.Height, true)});
    }
    pictures.push_back({panel + "CooldownMask.tga", CooldownMask()});
    // Drawn in the bright form although its path has no "_active"; there is no plain counterpart
    // in this list.
    pictures.push_back({panel + "new_objectives.tga", Button("new_objectives", 64, 32, true)});
    pictures.push_back({panel + "up_arrow.tga", Button("up_arrow", 16, 16, false)});
    pictures.push_back({panel + "down_arrow.tga", Button("down_arrow", 16, 16, false)});
    pictures.push_back({panel + "up_arrow_active.tga", Button("up_arrow", 16, 16, true)});
    pictures.push_back({panel + "down_arrow_active.tga", Button("down_arrow", 16, 16, true)});
    pictures.push_back({"GUI/HUD/Common/empty.tga", Blank(4, 4)});
    // The page buttons under "GUI/MainPanel/Common" are the pre-game's plates.
    for (const char* name : PortraitNames) {
        pictures.push_back(
            {std::string("GUI/HUD/UnitsIcons/") + name + ".tga", Portrait(name, false)});
        pictures.push_back(
            {std::string("GUI/HUD/UnitsIcons/") + name + "_sel.tga", Portrait(name, true)});
    }
    // The upgrades' icon (the upgrade list names none of its own).
    pictures.push_back({"GUI/UnitsIcons/UpgradeCommon.tga", Portrait("UpgradeCommon", false)});
    pictures.push_back({"GUI/UnitsIcons/UpgradeCommon_sel.tga", Portrait("UpgradeCommon", true)});
    return pictures;
}

// The pictures stored as DDS, already encoded by DDSFileOf. Their paths must not repeat any from
// HUDPictures if both lists go into one tree.
std::vector<InterfaceFile> HUDFiles() {
    std::vector<InterfaceFile> files;
    files.push_back({"GUI/HUD/MainPanel/main.dds", DDSFileOf(PanelAtlas())});
    files.push_back({"GUI/HUD/MainPanel/tooltip.dds", DDSFileOf(Solid(64, 32, {20, 24, 40, 220}))});
    // This name is not among the pictogram stems, which are matched whole, so it gets a hashed
    // glyph and not an arrow.
    files.push_back({"GUI/HUD/MainPanel/ObjectiveArrow.dds",
                     DDSFileOf(Button("ObjectiveArrow", 32, 32, false))});
    files.push_back({"GUI/HUD/MainPanel/ObjectiveArrow_active.dds",
                     DDSFileOf(Button("ObjectiveArrow", 32, 32, true))});
    const char* buffs[] = {"Protection25", "Protection50", "Protection75", "Capturing00",
                           "Capturing01",  "Capturing02",  "Capturing03",  "Capturing04",
                           "RocketShell",  "Cooldown00",   "Cooldown01",   "Cooldown02",
                           "Cooldown03",   "Cooldown04",   "Cooldown05",   "FreePlace"};
    // The bars are tinted by their material: white.
    files.push_back(
        {"GUI/HUD/BuffsIcons/HealthBar.dds", DDSFileOf(Solid(16, 4, {255, 255, 255, 255}))});
    files.push_back(
        {"GUI/BuffsIcons/HealthBar.dds", DDSFileOf(Solid(16, 4, {255, 255, 255, 255}))});
    // None of these names has a pictogram, so each icon is a bright glyph. The digits are part of
    // the hashed name and so take part in choosing hue and shape for each step of a series.
    for (const char* buff : buffs)
        files.push_back({std::string("GUI/BuffsIcons/") + buff + ".dds",
                         DDSFileOf(Button(buff, 16, 16, true))});
    Picture page = Solid(512, 512, {24, 30, 44, 235});
    // Two light rows along the top and two along the bottom; the sides stay plain.
    for (int x = 0; x < 512; ++x)
        for (int y : {0, 1, 510, 511}) {
            // Four bytes a texel, row after row. Writing the bytes directly changes only red,
            // green and blue, so the page keeps its alpha of 235 under the lines.
            const std::size_t i = (static_cast<std::size_t>(y) * 512 + x) * 4;
            page.Pixels[i] = 150, page.Pixels[i + 1] = 170, page.Pixels[i + 2] = 200;
        }
    files.push_back({"GUI/Objectives/Objectives.dds", DDSFileOf(page)});
    return files;
}

} // namespace VeltaraContent
