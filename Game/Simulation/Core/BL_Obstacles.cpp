// The obstacle map: its pixel codec, line of sight marched cell by cell from
// the target towards the eye, the cover search and the editor's painting.
#include "Simulation/Core/BL_Obstacles.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_GroundHeight.h"
#include "Simulation/Map/BL_PathFinder.h"

using Zelkor::ZK;

BLObstacles::BLObstacles(float coverAlpha) : m_fCoverAlpha(coverAlpha) {
    Attach(s_pInstance, this);
}

BLObstacles::~BLObstacles() {
    ZK.free(m_pImage);
    Detach(s_pInstance, this);
}

void BLObstacles::Load(const char* name, float extentX, float extentZ, int gridSide) {
    ZK.free(m_pImage);
    // Cleared at once, so a missing or refused file leaves no pointer to the freed image.
    m_pImage = nullptr;
    m_iWidth = m_iHeight = 0;
    int w = 0;
    int h = 0;
    unsigned char* pixels = ZK.Image.LoadTGA_ABGR(name, &w, &h);
    if (pixels && (w != gridSide || h != gridSide)) {
        BL_Util::GetMainLog().Error("Obstacle map %s refused: %d x %d, the walkable map is %d x %d",
                                    name, w, h, gridSide, gridSide);
        ZK.free(pixels);
        pixels = nullptr;
    }
    if (pixels) {
        // The loader's buffer becomes the map itself, without a copy; ZK.free releases it at the
        // next Load or Create, or with the object.
        m_pImage = reinterpret_cast<std::uint32_t*>(pixels);
        m_iWidth = w;
        m_iHeight = h;
    } else {
        // Without an image the map still takes the grid's side, so the cell sizes and CellCenter
        // work while GetCellValue answers 0 for each cell.
        m_iWidth = m_iHeight = gridSide;
    }
    if (m_iWidth > 0) {
        m_fCellSizeX = extentX / static_cast<float>(m_iWidth);
        m_fCellSizeZ = extentZ / static_cast<float>(m_iHeight);
    }
}

void BLObstacles::Create(int side, float extentX, float extentZ) {
    ZK.free(m_pImage);
    m_iWidth = m_iHeight = side;
    // Allocated with ZK.malloc because the image is released with ZK.free. The side must be above
    // zero, since the cell sizes below divide by it.
    m_pImage = static_cast<std::uint32_t*>(ZK.malloc(static_cast<std::size_t>(side) * side * 4));
    for (int k = 0; k < side * side; ++k)
        m_pImage[k] = EncodeValue(0.0f);
    m_fCellSizeX = extentX / static_cast<float>(side);
    m_fCellSizeZ = extentZ / static_cast<float>(side);
}

bool BLObstacles::SaveImage(const char* name) const {
    if (!m_pImage)
        return false;
    // The pixels are already in the file's order: blue, green, red, alpha.
    return ZK.Image.SaveTGA(name, false, reinterpret_cast<const unsigned char*>(m_pImage), m_iWidth,
                            m_iHeight) != 0;
}

// Pixels are 0xAARRGGBB; only the colour counts.
float BLObstacles::DecodePixel(std::uint32_t pixel) {
    const std::uint32_t colour = pixel & 0x00FFFFFFu;
    const std::uint32_t red = colour >> 16;
    const std::uint32_t green = colour >> 8 & 0xFFu;
    const std::uint32_t blue = colour & 0xFFu;
    // Full green without red is cover, a negative amount read from blue in hundredths: 0x00FF32
    // has blue 50 and gives -0.5. Blue outside 25 to 75, plain green included, also gives -0.5.
    if (green == 0xFF && red == 0)
        return blue >= 25 && blue <= 75 ? -static_cast<float>(blue) / 100.0f : -0.5f;
    if (colour == 0 || colour == 0xFF)
        return 0.0f;
    if (colour == 0xFF0000u)
        return Wall;
    if (colour == 0xFFFFFFu)
        return 1000.0f;
    // The remaining colours scale to a height below 1000; grey 0x7F7F7F gives about 498.
    return static_cast<float>(colour) * 1000.0f / static_cast<float>(0xFFFFFF);
}

// Turns a cell value into a colour for DecodePixel: zero is open ground, positive a height,
// negative a cover amount. Alpha stays 0, as decoding ignores it.
std::uint32_t BLObstacles::EncodeValue(float value) {
    if (value == 0.0f)
        return 0x000000FFu;
    // From 1000 up the cell becomes red, which reads back as Wall and not as a height of 1000.
    if (value >= 1000.0f)
        return 0x00FF0000u;
    if (value > 0.0f) {
        // Heights are cut down to grey steps of about 3.92: 500 gives 127, stored as 0x7F7F7F. A
        // height under one step gives black, which reads as open ground.
        const auto g = static_cast<std::uint32_t>(value * 255.0f / 1000.0f);
        return g * 0x010101u;
    }
    // The amount goes into blue in hundredths, so -0.25 gives 0x00FF19. Only amounts from 0.25 to
    // 0.75 survive the way back.
    return 0x0000FF00u + static_cast<std::uint32_t>(-value * 100.0f);
}

float BLObstacles::GetCellValue(int i, int j) const {
    if (!m_pImage || i < 0 || j < 0 || i >= m_iWidth || j >= m_iHeight)
        return 0.0f;
    // The column i (along x) picks the image row and j (along z) the pixel in it; SetCellValue
    // must keep the same order.
    return DecodePixel(m_pImage[j + i * m_iWidth]);
}

void BLObstacles::SetCellValue(int i, int j, float value) {
    if (!m_pImage || i < 0 || j < 0 || i >= m_iWidth || j >= m_iHeight)
        return;
    m_pImage[j + i * m_iWidth] = EncodeValue(value);
}

float BLObstacles::GetValueAt(const D3DXVECTOR3& point) const {
    // The cell sizes are 0 until Load or Create sets them, and the lookup divides by them.
    if (m_fCellSizeX <= 0.0f || m_fCellSizeZ <= 0.0f)
        return 0.0f;
    return GetCellValue(static_cast<int>(point.x / m_fCellSizeX),
                        static_cast<int>(point.z / m_fCellSizeZ));
}

D3DXVECTOR3 BLObstacles::CellCenter(int i, int j, bool withHeight) const {
    const float x = (static_cast<float>(i) + 0.5f) * m_fCellSizeX;
    const float z = (static_cast<float>(j) + 0.5f) * m_fCellSizeZ;
    const float y = withHeight ? BLGroundHeight::At(x, z) : 0.0f;
    return {x, y, z};
}

// Answers true unless a sampled cell blocks the line, so a map without an image hides nothing. The
// offsets raise the sight line's ends above the points' y.
bool BLObstacles::CheckLineOfSight(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float offsetA,
                                   float offsetB) const {
    if (!m_pImage || m_fCellSizeX <= 0.0f || m_fCellSizeZ <= 0.0f)
        return true;
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    // A distance that is NaN or infinite would make the casts to int below undefined, so it counts
    // as visible.
    if (!std::isfinite(dx) || !std::isfinite(dz))
        return true;
    // The march ends when it reaches A; the bound only guards coordinates so
    // large that a step no longer moves them.
    const float cells = std::max(std::fabs(dx) / m_fCellSizeX, std::fabs(dz) / m_fCellSizeZ);
    const long limit = cells < 1e7f ? static_cast<long>(cells) + 3 : 10000003L;
    const auto cellOf = [this](float x, float z, int& i, int& j) {
        i = static_cast<int>(x / m_fCellSizeX);
        j = static_cast<int>(z / m_fCellSizeZ);
    };
    // Steps a cell at a time along the major axis from B back towards A; the
    // minor coordinate follows the line's slope.
    const auto walk = [&](bool xMajor, float slope, float cellSize) {
        const float majorA = xMajor ? a.x : a.z;
        const float majorB = xMajor ? b.x : b.z;
        const float minorA = xMajor ? a.z : a.x;
        const float step = majorB > majorA ? -cellSize : cellSize;
        const float q = step > 0 ? 1.0f : (step < 0 ? -1.0f : 0.0f);
        if ((majorB - majorA) * q >= 0.0f)
            return true;
        float major = majorB;
        for (long n = 0; n < limit; ++n) {
            // Stepping before testing puts the first sample a cell away from B. With cells of 1, A
            // at x 0.5 and B at 3.5, the samples are 2.5, 1.5 and 0.5.
            major += step;
            const float d = major - majorA;
            const float minor = minorA + d * slope;
            int i = 0;
            int j = 0;
            if (xMajor)
                cellOf(major, minor, i, j);
            else
                cellOf(minor, major, i, j);
            if (!VisibleWithObstacle(a, offsetA, b, offsetB, i, j))
                return false;
            // q carries the direction, so one test finds A reached from either side. It follows
            // the cell test, so the sample that reaches A counts too.
            if (q * d >= 0.0f)
                return true;
        }
        return true;
    };
    // The axis with the longer distance leads, which keeps the slope within 1 and the minor
    // coordinate from moving further than the major one in a step. A distance of 6 by 2 walks
    // along x with slope 1/3; 2 by 6 walks along z.
    if (dx != 0.0f && dz / dx >= -1.0f && dz / dx <= 1.0f)
        return walk(true, dz / dx, m_fCellSizeX);
    if (dz == 0.0f)
        return true; // A and B at one point: nothing lies between them
    return walk(false, dx / dz, m_fCellSizeZ);
}

namespace {

// Where the segment p-q crosses the edges of the axis-aligned rectangle, seen
// from above (x, z).
std::vector<D3DXVECTOR3> SegmentRectangleCrossings(const D3DXVECTOR3& p, const D3DXVECTOR3& q,
                                                   float x0, float z0, float x1, float z1) {
    std::vector<D3DXVECTOR3> points;
    const float dx = q.x - p.x;
    const float dz = q.z - p.z;
    const auto add = [&](float t) {
        if (t >= 0.0f && t <= 1.0f)
            points.push_back({p.x + dx * t, 0.0f, p.z + dz * t});
    };
    // Edges parallel to the segment are skipped, which also avoids a division by zero. A corner
    // may be added twice; the caller only compares heights, so a duplicate changes nothing.
    if (dx != 0.0f)
        for (float x : {x0, x1}) {
            const float t = (x - p.x) / dx;
            const float z = p.z + dz * t;
            if (z >= z0 && z <= z1)
                add(t);
        }
    if (dz != 0.0f)
        for (float z : {z0, z1}) {
            const float t = (z - p.z) / dz;
            const float x = p.x + dx * t;
            if (x >= x0 && x <= x1)
                add(t);
        }
    return points;
}

} // namespace

bool BLObstacles::VisibleWithObstacle(const D3DXVECTOR3& a, float offsetA, const D3DXVECTOR3& b,
                                      float offsetB, int i, int j) const {
    // A wall blocks at any eye height, while open ground and cover (0 or less) block nothing; only
    // a positive height needs the crossings below.
    const float v = GetCellValue(i, j);
    if (v >= Wall)
        return false;
    if (v <= 0.0f)
        return true;
    const float top = CellCenter(i, j, true).y + v;
    const float x0 = static_cast<float>(i) * m_fCellSizeX;
    const float z0 = static_cast<float>(j) * m_fCellSizeZ;
    const std::vector<D3DXVECTOR3> crossings =
        SegmentRectangleCrossings(b, a, x0, z0, x0 + m_fCellSizeX, z0 + m_fCellSizeZ);
    // The march's last sample may lie past A, in a cell the segment does not enter.
    if (crossings.empty()) {
        BL_Util::GetPathLog().Error(
            "BLObstacles::VisibleWithObstacle, IntersectPoints List Empty!");
        return true;
    }
    const float eyeA = a.y + offsetA;
    const float eyeB = b.y + offsetB;
    // The sight line is straight, so comparing it with the top where it crosses the cell's edges
    // is enough. With eyes at 2 and 1 and a top of 1.6, a crossing at t 0.25 passes at 1.75, but
    // one at t 0.5 has 1.5 and blocks.
    for (const D3DXVECTOR3& p : crossings) {
        float t = 0.0f;
        if (a.x != b.x)
            t = (p.x - a.x) / (b.x - a.x);
        else if (a.z != b.z)
            t = (p.z - a.z) / (b.z - a.z);
        else
            return true;
        if (eyeA + (eyeB - eyeA) * t < top)
            return false;
    }
    return true;
}

// Scans the square of cells around the given one, clipped to the map, for the nearest free cover.
// When it returns false, out is left as it was.
bool BLObstacles::FindNearestCoverCell(int radius, PathCell& out, PathCell around,
                                       const std::vector<PathCell>& taken) const {
    const BLPathFinder* finder = BLPathFinder::Instance;
    if (!finder)
        return false;
    bool found = false;
    int best = 0;
    for (int i = std::max(around.Column - radius, 0);
         i <= std::min(around.Column + radius, m_iWidth - 1); ++i)
        for (int j = std::max(around.Row - radius, 0);
             j <= std::min(around.Row + radius, m_iHeight - 1); ++j) {
            if (GetCellValue(i, j) >= 0.0f)
                continue;
            // The path finder's two calls take the cell in opposite orders: IsSearchMarked column
            // first, IsCellPassable row first.
            if (finder->IsSearchMarked(i, j) || !finder->IsCellPassable(j, i, 0))
                continue;
            const int distance =
                (i - around.Column) * (i - around.Column) + (j - around.Row) * (j - around.Row);
            // Distances are squared cell counts, enough for comparing. On a tie the cell found
            // first stays, the one with the lower column, then the lower row.
            if (found && distance >= best)
                continue;
            // The list is searched last, only for a cell that would win, and before best changes,
            // so a taken cell cannot shut out a farther free one.
            if (std::find(taken.begin(), taken.end(), PathCell{i, j}) != taken.end())
                continue;
            out = {i, j};
            best = distance;
            found = true;
        }
    return found;
}

// At the upper end, 1000, EncodeValue paints a wall; at 0 it paints open ground.
void BLObstacles::AddDebugHeight(float delta) {
    m_fPaintHeight = std::clamp(m_fPaintHeight + delta, 0.0f, 1000.0f);
}

// Only the sign of delta counts. From 0.5, steps up give 0.75 and then wrap to 0.25; the range
// matches the cover amounts DecodePixel can read back.
void BLObstacles::StepDebugAlpha(float delta) {
    const float sign = delta > 0 ? 1.0f : (delta < 0 ? -1.0f : 0.0f);
    m_fCoverAlpha += 0.25f * sign;
    if (m_fCoverAlpha > 0.75f)
        m_fCoverAlpha = 0.25f;
    else if (m_fCoverAlpha < 0.25f)
        m_fCoverAlpha = 0.75f;
}

// The corners must come in ascending order, or nothing is painted; parts outside the map are cut
// off.
void BLObstacles::PaintRect(int mode, int column1, int row1, int column2, int row2, bool invert) {
    // A negative paint value stands for cover in the loop below; 0 means that m_fPaintHeight is
    // painted instead.
    m_fPaintValue = mode == 3 ? -m_fCoverAlpha : 0.0f;
    const BLPathFinder* finder = BLPathFinder::Instance;
    for (int i = std::max(column1, 0); i <= std::min(column2, m_iWidth - 1); ++i)
        for (int j = std::max(row1, 0); j <= std::min(row2, m_iHeight - 1); ++j) {
            const float value = GetCellValue(i, j);
            if (!invert)
                SetCellValue(i, j, m_fPaintValue < 0.0f ? m_fPaintValue : m_fPaintHeight);
            else if (m_fPaintValue < 0.0f) {
                // Inverting cover clears cells that have it and gives it to the others only where
                // they are passable; without a path finder it only clears.
                if (value < 0.0f)
                    SetCellValue(i, j, 0.0f);
                else if (finder && finder->IsCellPassable(j, i, 0))
                    SetCellValue(i, j, m_fPaintValue);
            } else {
                // Inverting height raises open and cover cells, and clears those with a height or
                // a wall.
                SetCellValue(i, j, value <= 0.0f ? m_fPaintHeight : 0.0f);
            }
        }
}
