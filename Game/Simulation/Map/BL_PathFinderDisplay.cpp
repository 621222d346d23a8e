// The walkable map in the world editor: the debug window's rectangle that
// closes, opens or flips cells of the ground layer and grid 0 (or paints the
// obstacle map), and the grid display drawn as coloured lines over the terrain.
#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

using Zelkor::ZKGraphics;

namespace {

constexpr float LineHeight = 7.0f;   // above the terrain
constexpr float WindowCross = 50.0f; // raise of a window cell outside the obstacle modes

// The palette of g_pBLAI is used once that object exists; before then the caller's red, green and
// blue stand in, so the grid can be drawn without it.
std::uint32_t DebugColor(int key, int red, int green, int blue) {
    return g_pBLAI ? g_pBLAI->m_DebugColors[key] : ZKGraphics::MakeColor(red, green, blue);
}

} // namespace

// Corner 1 is stored as given and the ordered bounds are rebuilt from both corners, so a window
// may be dragged in any direction: (9, 2) against (4, 7) gives columns 4 to 9 and rows 2 to 7.
// Nothing is clamped to the map here; the painting loops do that.
void BLPathFinder::SetDebugCorner1(int column, int row) {
    m_iDebugCorner1[0] = column;
    m_iDebugCorner1[1] = row;
    m_iDebugMinColumn = std::min(column, m_iDebugCorner2[0]);
    m_iDebugMaxColumn = std::max(column, m_iDebugCorner2[0]);
    m_iDebugMinRow = std::min(row, m_iDebugCorner2[1]);
    m_iDebugMaxRow = std::max(row, m_iDebugCorner2[1]);
}

// Mirror of SetDebugCorner1. Each setter reads the other's stored corner, so the bounds come out
// the same whichever is called last.
void BLPathFinder::SetDebugCorner2(int column, int row) {
    m_iDebugCorner2[0] = column;
    m_iDebugCorner2[1] = row;
    m_iDebugMinColumn = std::min(column, m_iDebugCorner1[0]);
    m_iDebugMaxColumn = std::max(column, m_iDebugCorner1[0]);
    m_iDebugMinRow = std::min(row, m_iDebugCorner1[1]);
    m_iDebugMaxRow = std::max(row, m_iDebugCorner1[1]);
}

// Modes 2 and 3 hand the rectangle to the obstacle map and leave the ground alone; mode 1 opens
// cells, and every other value closes them. Without apply nothing is touched.
void BLPathFinder::DrawDebugWindow(bool apply) {
    if (!apply)
        return;
    if (m_iPaintMode == 2 || m_iPaintMode == 3) {
        if (g_pBLObstacles)
            g_pBLObstacles->PaintRect(m_iPaintMode, m_iDebugMinColumn, m_iDebugMinRow,
                                      m_iDebugMaxColumn, m_iDebugMaxRow, false);
        return;
    }
    // The pixel and the grid value are written as a pair, so both targets must exist before either
    // is changed.
    if (!m_pMap || !m_pMap->m_pGround || m_Grids[0].empty())
        return;
    // The search reuses its open-cell table and kept answers while the change counts stay the
    // same, so a change of cells has to be announced.
    GridsChanged();
    const bool open = m_iPaintMode == 1;
    // Bounds are cut to the map, as the grid index below is unchecked: columns -3 to 2 paint 0 to
    // 2, and a window wholly outside runs no iteration.
    for (int i = std::max(m_iDebugMinColumn, 0); i <= std::min(m_iDebugMaxColumn, m_iWidth - 1);
         ++i)
        for (int j = std::max(m_iDebugMinRow, 0); j <= std::min(m_iDebugMaxRow, m_iHeight - 1);
             ++j) {
            m_pMap->SetGroundPixel(i, j,
                                   open ? BLWalkableMap::PixelOpen : BLWalkableMap::PixelClosed);
            m_Grids[0][static_cast<std::size_t>(i + j * m_iWidth)] = open ? Passable : Blocked;
        }
}

// Without invert this is the plain paint of DrawDebugWindow. With it each cell takes the opposite
// of its own state, so a mixed window stays mixed.
void BLPathFinder::DrawWalkableMapToImage(bool invert) {
    if (!invert) {
        DrawDebugWindow(true);
        return;
    }
    if (m_iPaintMode == 2 || m_iPaintMode == 3) {
        if (g_pBLObstacles)
            g_pBLObstacles->PaintRect(m_iPaintMode, m_iDebugMinColumn, m_iDebugMinRow,
                                      m_iDebugMaxColumn, m_iDebugMaxRow, true);
        return;
    }
    if (!m_pMap || !m_pMap->m_pGround || m_Grids[0].empty())
        return;
    GridsChanged();
    for (int i = std::max(m_iDebugMinColumn, 0); i <= std::min(m_iDebugMaxColumn, m_iWidth - 1);
         ++i)
        for (int j = std::max(m_iDebugMinRow, 0); j <= std::min(m_iDebugMaxRow, m_iHeight - 1);
             ++j) {
            // Asked before the cell is written, so that one answer decides both the pixel and the
            // grid value. The row goes first here, while SetGroundPixel takes the column first.
            const bool close = IsCellPassable(j, i, 0);
            m_pMap->SetGroundPixel(i, j,
                                   close ? BLWalkableMap::PixelClosed : BLWalkableMap::PixelOpen);
            m_Grids[0][static_cast<std::size_t>(i + j * m_iWidth)] = close ? Blocked : Passable;
        }
}

// Builds the display without drawing it: points are grouped by colour, two to a segment. The
// output is cleared first, so an early return leaves it empty.
void BLPathFinder::CollectWalkableMapLines(std::vector<DisplayLines>& out) const {
    out.clear();
    // The negated comparisons also turn away NaN, and the divisions below need sizes above zero.
    if (!m_pMap || !m_pMap->m_pEntities || m_Grids[0].empty() || !(m_fCellSizeX > 0.0f) ||
        !(m_fCellSizeZ > 0.0f))
        return;
    int minColumn = 0, minRow = 0, maxColumn = m_iWidth - 1, maxRow = m_iHeight - 1;
    D3DXVECTOR3 topLeft, bottomRight;
    if (m_pVisibleGround && m_pVisibleGround(topLeft, bottomRight)) {
        const auto column = [this](float x) {
            // Clamped before the cast, since converting a float beyond the range of int is
            // undefined. The limits -1 and the width lie just outside the map, so a view entirely
            // to its left gives columns 0 to -1 and draws nothing.
            return static_cast<int>(std::clamp(x / m_fCellSizeX, -1.0f, float(m_iWidth)));
        };
        const auto row = [this](float z) {
            return static_cast<int>(std::clamp(z / m_fCellSizeZ, -1.0f, float(m_iHeight)));
        };
        // The two view corners may come in either order.
        minColumn = std::max(0, std::min(column(topLeft.x), column(bottomRight.x)));
        maxColumn = std::min(m_iWidth - 1, std::max(column(topLeft.x), column(bottomRight.x)));
        minRow = std::max(0, std::min(row(topLeft.z), row(bottomRight.z)));
        maxRow = std::min(m_iHeight - 1, std::max(row(topLeft.z), row(bottomRight.z)));
    }
    const int layer = m_iDisplayLayer && m_pMap->HasWideLayer() && HasWideGrid() ? 1 : 0;
    const std::uint32_t passable = DebugColor(BLAI::WalkableMapColor, 155, 155, 155);
    const std::uint32_t blocked = DebugColor(BLAI::UnitOnWalkableMapColor, 255, 55, 55);
    const std::uint32_t obstacle = DebugColor(BLAI::ObstacleColor, 55, 55, 255);
    const std::uint32_t wall = DebugColor(BLAI::ObstacleInfinityColor, 255, 55, 55);
    const std::uint32_t cover = DebugColor(BLAI::ObstacleCoverColor, 55, 255, 55);
    const std::uint32_t closedWide = ZKGraphics::MakeColor(210, 255, 100);
    const std::uint32_t closedGround = ZKGraphics::MakeColor(220, 220, 100);
    const std::uint32_t otherEntities = ZKGraphics::MakeColor(255, 210, 100);
    const std::uint32_t window = ZKGraphics::MakeColor(0, 255, 255);
    // Equal colours share a list, as blocked and wall do with their fallback colours. The returned
    // reference must be used before the next call, because adding a colour can move the lists.
    const auto lines = [&out](std::uint32_t color) -> std::vector<D3DXVECTOR3>& {
        for (DisplayLines& list : out)
            if (list.Color == color)
                return list.Points;
        out.push_back({color, {}});
        return out.back().Points;
    };
    const auto blockedAt = [this, layer](int i, int j) {
        // Cells off the map count as not blocked, so its far edges get no blocked side.
        if (i < 0 || j < 0 || i >= m_iWidth || j >= m_iHeight)
            return false;
        return !IsCellPassable(j, i, layer) ||
               (!m_StandingMarks.empty() && StandingMark(i, j) != 0);
    };
    // Height is sampled at each corner, so the lines follow the terrain.
    const auto point = [this](int i, int j, float raise) {
        const float x = static_cast<float>(i) * m_fCellSizeX;
        const float z = static_cast<float>(j) * m_fCellSizeZ;
        const float y = m_pGroundHeight ? m_pGroundHeight(x, z) : 0.0f;
        return D3DXVECTOR3{x, y + LineHeight + raise, z};
    };
    const auto cross = [&point](std::vector<D3DXVECTOR3>& list, int i, int j, float raise) {
        list.insert(list.end(), {point(i, j, raise), point(i + 1, j + 1, raise),
                                 point(i + 1, j, raise), point(i, j + 1, raise)});
    };
    const BLObstacles* obstacles = g_pBLObstacles;
    // In mode 3 the window's cross uses the scale of stored cover: an alpha of 0.25 gives 300, as
    // does a cell value of -0.25 below.
    const float windowRaise = !obstacles          ? WindowCross
                              : m_iPaintMode == 2 ? obstacles->m_fPaintHeight
                              : m_iPaintMode == 3 ? (1.0f - obstacles->m_fCoverAlpha) * 400.0f
                                                  : WindowCross;
    for (int i = minColumn; i <= maxColumn; ++i)
        for (int j = minRow; j <= maxRow; ++j) {
            const std::uint32_t value = m_pMap->EntitiesValue(i, j);
            std::uint32_t color = otherEntities;
            // Passability and standing marks colour a cell only when its entities value is free;
            // other values take precedence.
            if (value == BLWalkableMap::EntitiesFree)
                color = blockedAt(i, j) ? blocked : passable;
            else if (value == BLWalkableMap::EntitiesClosedWide)
                color = closedWide;
            else if (value == BLWalkableMap::EntitiesClosedGround)
                color = closedGround;
            std::vector<D3DXVECTOR3>& cell = lines(color);
            // Two sides per cell are enough, as the other two are drawn by the next column and
            // row.
            cell.insert(cell.end(),
                        {point(i, j, 0), point(i + 1, j, 0), point(i, j, 0), point(i, j + 1, 0)});
            // The shared side is repeated in the blocked colour, so it shows even if the neighbour
            // has another colour or lies past the drawn range.
            if (blockedAt(i + 1, j)) {
                std::vector<D3DXVECTOR3>& side = lines(blocked);
                side.insert(side.end(), {point(i + 1, j, 0), point(i + 1, j + 1, 0)});
            }
            if (blockedAt(i, j + 1)) {
                std::vector<D3DXVECTOR3>& side = lines(blocked);
                side.insert(side.end(), {point(i, j + 1, 0), point(i + 1, j + 1, 0)});
            }
            // The list is looked up again because the calls for the blocked sides may have moved
            // it.
            if (m_bShowCellCross)
                cross(lines(color), i, j, 0.0f);
            const float height = obstacles ? obstacles->GetCellValue(i, j) : 0.0f;
            // Walls are tested first, otherwise they would pass as ordinary obstacles and be
            // raised by their own value.
            if (height >= BLObstacles::Wall)
                cross(lines(wall), i, j, 1000.0f);
            else if (height > 0.0f)
                cross(lines(obstacle), i, j, height);
            else if (height < 0.0f)
                cross(lines(cover), i, j, (height + 1.0f) * 400.0f);
            if (m_bDebugWindow && i >= m_iDebugMinColumn && i <= m_iDebugMaxColumn &&
                j >= m_iDebugMinRow && j <= m_iDebugMaxRow)
                cross(lines(window), i, j, windowRaise);
        }
}

void BLPathFinder::DrawWalkableMap() const {
    if (!m_bShowWalkableMap)
        return;
    std::vector<DisplayLines> lists;
    CollectWalkableMapLines(lists);
    ZKGraphics& graphics = Zelkor::ZK.Graphics;
    // The graphics colour is shared state, so it is put back after the last list.
    const std::uint32_t previous = graphics.Color;
    for (const DisplayLines& list : lists) {
        graphics.SetColor(list.Color);
        graphics.LineList3D(list.Points.data(), static_cast<int>(list.Points.size()));
    }
    graphics.SetColor(previous);
}
