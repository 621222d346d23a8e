// The path-finding layout: grid cell (i, j) is written at image column j,
// row i, as the game reads these images.
#include "ContentMaps.h"

#include <vector>

namespace VeltaraContent {

namespace {

// Entities values as the game reads them (0xAABBGGRR from R, G, B, A bytes).
constexpr std::uint32_t Free = 0x00FFFFFFu;
constexpr std::uint32_t ClosedGround = 0xFF00FF00u; // wide units pass (a ford)
constexpr std::uint32_t ClosedWide = 0xFF008800u;   // only ground units (an alley)
constexpr std::uint32_t ClosedAll = 0xFF000000u;    // a rock
constexpr std::uint32_t Other = 0x80203040u;        // any other value: free

struct Grid {
    explicit Grid(int side, std::uint32_t fill)
        : Side(side), Cells(std::size_t(side) * side, fill) {}
    std::uint32_t& At(int i, int j) { return Cells[std::size_t(i) + std::size_t(j) * Side]; }
    void Fill(int i0, int j0, int i1, int j1, std::uint32_t value) {
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                if (i >= 0 && j >= 0 && i < Side && j < Side)
                    At(i, j) = value;
    }
    int Side;
    std::vector<std::uint32_t> Cells;
};

// A transposed picture of a grid of R, G, B, A values packed little-endian.
Picture Transposed(Grid& grid) {
    Picture picture;
    picture.Width = picture.Height = grid.Side;
    picture.Pixels.resize(std::size_t(grid.Side) * grid.Side * 4);
    for (int i = 0; i < grid.Side; ++i)
        for (int j = 0; j < grid.Side; ++j) {
            const std::uint32_t v = grid.At(i, j);
            std::uint8_t* p = &picture.Pixels[(std::size_t(j) + std::size_t(i) * grid.Side) * 4];
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
            p[2] = std::uint8_t(v >> 16);
            p[3] = std::uint8_t(v >> 24);
        }
    return picture;
}

// A square base with walls two cells thick and a gate of six cells in the
// middle of two sides.
void Base(Grid& ground, Grid& obstacles, int i0, int j0, int size, bool gateEast) {
    const int i1 = i0 + size - 1;
    const int j1 = j0 + size - 1;
    const std::uint32_t closed = 0, wall = 0x000000FFu; // red: a solid wall
    for (Grid* g : {&ground, &obstacles}) {
        const std::uint32_t v = g == &ground ? closed : wall;
        g->Fill(i0, j0, i1, j0 + 1, v);
        g->Fill(i0, j1 - 1, i1, j1, v);
        g->Fill(i0, j0, i0 + 1, j1, v);
        g->Fill(i1 - 1, j0, i1, j1, v);
    }
    const int mid = size / 2;
    const std::uint32_t open = 0x00FFFFFFu, none = 0;
    for (Grid* g : {&ground, &obstacles}) {
        const std::uint32_t v = g == &ground ? open : none;
        if (gateEast)
            g->Fill(i1 - 1, j0 + mid - 3, i1, j0 + mid + 2, v);
        else
            g->Fill(i0, j0 + mid - 3, i0 + 1, j0 + mid + 2, v);
        g->Fill(i0 + mid - 3, j1 - 1, i0 + mid + 2, j1, v);
    }
}

} // namespace

LevelMaps WalkableLayout(int side) {
    Grid ground(side, 0x00FFFFFFu);
    Grid entities(side, Free);
    Grid obstacles(side, 0);
    const int s = side;
    const int baseSize = s / 5;
    Base(ground, obstacles, s / 10, s / 10, baseSize, true);
    Base(ground, obstacles, s - s / 10 - baseSize, s - s / 10 - baseSize, baseSize, false);
    // A ridge across the middle with three passes: a plain one, a ford that
    // only wide units cross, and an alley too narrow for them.
    ground.Fill(s / 2 - 1, 0, s / 2 + 1, s - 1, 0);
    ground.Fill(s / 2 - 1, s / 4, s / 2 + 1, s / 4 + 7, 0x00FFFFFFu);
    ground.Fill(s / 2 - 1, s / 2 - 4, s / 2 + 1, s / 2 + 3, 0x00FFFFFFu);
    entities.Fill(s / 2 - 1, s / 2 - 4, s / 2 + 1, s / 2 + 3, ClosedGround);
    ground.Fill(s / 2 - 1, 3 * s / 4, s / 2 + 1, 3 * s / 4 + 1, 0x00FFFFFFu);
    entities.Fill(s / 2 - 6, 3 * s / 4 - 3, s / 2 + 6, 3 * s / 4 + 4, ClosedWide);
    // Scattered rocks and a patch of decoration values.
    for (int k = 1; k < 8; ++k)
        entities.Fill(k * s / 8 - 1, s / 3 + (k % 3) * 5, k * s / 8, s / 3 + (k % 3) * 5 + 1,
                      ClosedAll);
    entities.Fill(s / 4, 2 * s / 3, s / 4 + 3, 2 * s / 3 + 3, Other);
    // Cover of each amount before the gates, and sight blockers of rising height.
    const std::uint32_t cover[3] = {0x0019FF00u, 0x0032FF00u, 0x004BFF00u};
    for (int k = 0; k < 12; ++k)
        obstacles.At(s / 10 + baseSize + 3, s / 10 + baseSize / 2 - 6 + k) = cover[k % 3];
    for (int k = 0; k < 12; ++k)
        obstacles.At(s - s / 10 - baseSize / 2 - 6 + k, s - s / 10 - baseSize - 4) = cover[k % 3];
    for (int k = 1; k <= 6; ++k) {
        const std::uint32_t grey = std::uint32_t(k * 40) * 0x010101u;
        obstacles.Fill(s / 3 + 4 * k, s / 2 + 10, s / 3 + 4 * k + 1, s / 2 + 11, grey);
    }
    // The wide layer: closed where any cell of the 3 x 3 block is neither
    // open for ground units nor a ford; the outer ring always.
    Grid wide(side, 0x00FFFFFFu);
    const auto blocks = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= s || j >= s)
            return true;
        const std::uint32_t e = entities.At(i, j);
        const bool open =
            (ground.At(i, j) & 0xFF) != 0 && (e & 0x00FFFFFFu) != 0 && e != ClosedGround;
        return !open && e != ClosedGround;
    };
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j)
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    if (blocks(i + di, j + dj))
                        wide.At(i, j) = 0;
    return {Transposed(ground), Transposed(wide), Transposed(entities), Transposed(obstacles)};
}

} // namespace VeltaraContent
