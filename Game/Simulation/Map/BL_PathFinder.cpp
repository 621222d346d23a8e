// The path finder's grids: built from the walkable map's layers, kept in
// "passb.dat" in a save slot, changed by buildings and the editor, and the
// passability queries every unit asks.
#include "Simulation/Map/BL_PathFinder.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "System/Win32.h"

// Keeps two passability grids in step with the attached map and lays two separate mark grids over
// them for cells occupied by units. Grids come either from BuildGrids, which asks the map's
// layers, or from LoadPassabilityMap, which falls back to BuildGrids when the file is no use;
// MarkRect then edits them in place. A cell's answer combines the grid value with the map's
// entities layer, and in some queries with the search marks. Grid edits and marks feed a change
// count and a list of rectangles, so the size must be attached and PrepareMarkGrids run before
// marks take effect.
BLPathFinder::BLPathFinder() {
    Instance = this;
}

// Deletes the pooled contexts whatever their flag says, so a PathSearchRecord still pointing to
// one must not be used afterwards. Instance is cleared only if no later path finder has replaced
// it.
BLPathFinder::~BLPathFinder() {
    for (auto& entry : m_Pool)
        delete entry.first;
    if (Instance == this)
        Instance = nullptr;
}

// A null map keeps the former size and cell sizes but drops the entities pointer, and cells taken
// from the layers then come out Blocked.
void BLPathFinder::AttachMap(BLWalkableMap* map) {
    GridsChanged();
    m_pMap = map;
    if (map) {
        m_iWidth = map->m_iWidth;
        m_iHeight = map->m_iHeight;
        m_fCellSizeX = map->m_fCellSizeX;
        m_fCellSizeZ = map->m_fCellSizeZ;
    }
    FetchEntities();
}

void BLPathFinder::FetchEntities() {
    m_pCurrentEntities = m_pMap ? m_pMap->m_pEntities : nullptr;
}

std::uint16_t BLPathFinder::CellFromLayers(int column, int row, int layer) const {
    return m_pMap && m_pMap->IsCellOpen(column, row, layer) ? Passable : Blocked;
}

void BLPathFinder::BuildGrids() {
    // The size is copied from the map again before the grids are allocated from it.
    AttachMap(m_pMap); // counts the grids' change
    // Cells are indexed by i + j * width, so the surplus stays Blocked at the tail: a 4 x 3 map
    // allocates 20 cells and uses the first 12.
    const std::size_t cells = static_cast<std::size_t>(m_iWidth + 1) * (m_iHeight + 1);
    m_Grids[0].assign(cells, Blocked);
    // An empty grid 1 is what HasWideGrid tests, so it is filled only when the map has a wide
    // layer.
    m_Grids[1].clear();
    const bool wide = m_pMap && m_pMap->HasWideLayer();
    if (wide)
        m_Grids[1].assign(cells, Blocked);
    for (int j = 0; j < m_iHeight; ++j)
        for (int i = 0; i < m_iWidth; ++i) {
            m_Grids[0][i + j * m_iWidth] = CellFromLayers(i, j, 0);
            if (wide)
                m_Grids[1][i + j * m_iWidth] = CellFromLayers(i, j, 1);
        }
}

// Sizes both mark grids for the current width and height and resets their bookkeeping. While these
// grids are empty the marking methods return without doing anything, so this belongs after the
// size is known.
void BLPathFinder::PrepareMarkGrids() {
    const std::size_t cells = static_cast<std::size_t>(m_iWidth + 1) * (m_iHeight + 1);
    m_SearchMarks.assign(cells, 0);
    m_bMarksClear = true;
    m_StandingMarks.assign(cells, 0);
    m_StandingMarked = {};
    std::lock_guard lock(m_MarkOpsLock);
    m_SearchMarked = {};
    m_MarkOps.clear();
    m_bMarksKnown = true;
}

void BLPathFinder::GridsChanged() {
    ++m_iGridChanges;
    // A mark holds the grid's cell as it was marked: the rectangles alone no
    // longer tell the marks until they are cleared.
    std::lock_guard lock(m_MarkOpsLock);
    // With no rectangle listed there is no mark value that could depend on the old grid, so the
    // marks stay known.
    m_bMarksKnown = m_MarkOps.empty();
}

// "passb.dat": grid 0 then grid 1, each N x N 16-bit little-endian cells,
// element i + j * N; no header. N comes from the level's ground image.
void BLPathFinder::LoadPassabilityMap(const std::string& slotFolder) {
    AttachMap(m_pMap);
    const std::string path = slotFolder + "passb.dat";
    const std::size_t count = static_cast<std::size_t>(m_iWidth) * m_iHeight;
    bool loaded = false;
    if (FILE* file = Platform::OpenFile(path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        // Two grids of two bytes a cell: a 512 x 512 map needs exactly 1048576 bytes. A file of
        // another length was made for another size and is not read.
        if (count > 0 && size == static_cast<long>(4 * count)) {
            std::vector<std::uint8_t> bytes(4 * count);
            if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
                const std::size_t cells = static_cast<std::size_t>(m_iWidth + 1) * (m_iHeight + 1);
                for (int layer = 0; layer < 2; ++layer) {
                    m_Grids[layer].assign(cells, Blocked);
                    for (std::size_t k = 0; k < count; ++k) {
                        const std::uint8_t* at = bytes.data() + 2 * (layer * count + k);
                        // Joins low and high byte by hand, so the result doesn't depend on the
                        // machine's byte order: bytes 9 and 0 give 9, Blocked.
                        m_Grids[layer][k] = static_cast<std::uint16_t>(at[0] | at[1] << 8);
                    }
                }
                loaded = true;
            }
        }
        std::fclose(file);
    }
    // Reached for a missing file, a wrong length and a short read alike.
    if (!loaded) {
        BL_Util::GetPathLog().Error(
            "Old or corrupted save detected - no passability map! (file: %s)", path.c_str());
        BuildGrids();
    }
    // Counted again now that the cells hold their new values, since the count in AttachMap came
    // before they were written.
    GridsChanged();
    if (m_pMap) {
        m_pMap->LoadEntitiesMap((slotFolder + "passb.tga").c_str());
        // The cached pointer is read again because loading the image can change the map's entities
        // layer.
        FetchEntities();
    }
}

bool BLPathFinder::SavePassabilityMap(const std::string& slotFolder) {
    const std::string path = slotFolder + "passb.dat";
    const std::size_t count = static_cast<std::size_t>(m_iWidth) * m_iHeight;
    FILE* file = Platform::OpenFile(path.c_str(), "wb");
    bool saved = file != nullptr;
    if (!file) {
        BL_Util::GetPathLog().Error("Impossible to write passability map (file: %s)", path.c_str());
    } else {
        std::vector<std::uint8_t> bytes(4 * count, 0);
        for (int layer = 0; layer < 2; ++layer) {
            // Without a wide layer grid 1 is written as grid 0, so the file
            // always has its full length.
            const auto& grid = m_Grids[layer].empty() ? m_Grids[0] : m_Grids[layer];
            for (std::size_t k = 0; k < count && k < grid.size(); ++k) {
                std::uint8_t* at = bytes.data() + 2 * (layer * count + k);
                at[0] = static_cast<std::uint8_t>(grid[k]);
                at[1] = static_cast<std::uint8_t>(grid[k] >> 8);
            }
        }
        saved = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The file is closed even after a short write, and a failing close counts as a failed save
        // because buffered bytes may be lost there.
        saved = std::fclose(file) == 0 && saved;
        if (!saved)
            BL_Util::GetPathLog().Error("Passability map cut short (file: %s)", path.c_str());
    }
    if (m_pMap && m_pMap->m_pEntities) {
        const std::string name = slotFolder + "passb_entities_rot.tga";
        // SaveLayer stands first in the condition so that the entities image is written even when
        // the grids failed.
        saved = BLWalkableMap::SaveLayer(name.c_str(), m_pMap->m_pEntities, m_iWidth, m_iHeight) &&
                saved;
    }
    return saved;
}

// Takes row before column, unlike most methods here. Outside the grid, or before grids exist, the
// answer is false; a layer above 0 falls back to grid 0 when there is no wide grid. Search marks
// are not considered.
bool BLPathFinder::IsCellPassable(int row, int column, int layer) const {
    if (column < 0 || row < 0 || column >= m_iWidth || row >= m_iHeight || m_Grids[0].empty())
        return false;
    const int grid = layer > 0 && HasWideGrid() ? 1 : 0;
    const std::uint32_t* entities = m_pMap ? m_pMap->m_pEntities : nullptr;
    if (entities && BLWalkableMap::EntitiesClosedFor(entities[column + row * m_iWidth], grid))
        return false;
    return Grid(grid, column, row) != Blocked;
}

bool BLPathFinder::IsPointPassable(const D3DXVECTOR3& point, int layer) const {
    if (m_fCellSizeX <= 0.0f || m_fCellSizeZ <= 0.0f)
        return false;
    // World z gives the row and x the column: with cells of 50 units, x 120 and z 60 fall in
    // column 2, row 1.
    return IsCellPassable(static_cast<int>(point.z / m_fCellSizeZ),
                          static_cast<int>(point.x / m_fCellSizeX), layer);
}

// Unlike IsCellPassable, this reads the search's current layer and cached entities pointer, and
// counts a search mark as Blocked.
int BLPathFinder::GetCellState(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_iWidth || row >= m_iHeight || m_Grids[0].empty())
        return Blocked;
    const std::size_t at = static_cast<std::size_t>(column + row * m_iWidth);
    if (!m_SearchMarks.empty() && m_SearchMarks[at] != 0)
        return Blocked;
    const int grid = m_iCurrentLayer > 0 && HasWideGrid() ? 1 : 0;
    if (m_pCurrentEntities && BLWalkableMap::EntitiesClosedFor(m_pCurrentEntities[at], grid))
        return Blocked;
    return m_Grids[grid][at];
}

bool BLPathFinder::IsCellOkForUnit(const PathCell& cell, BLUnitKind unitKind,
                                   bool testMarks) const {
    // Units other than infantry need one free cell to each edge: on a grid 100 wide, columns 1 to
    // 98 remain.
    if (unitKind != BLUnitKind::Infantry &&
        (cell.Column < 1 || cell.Row < 1 || cell.Column + 1 >= m_iWidth ||
         cell.Row + 1 >= m_iHeight))
        return false;
    // Infantry skip the margin test, so the bounds are checked here before SearchMark, which
    // indexes unchecked. The mark grid must have been prepared when testMarks is set.
    if (testMarks && (cell.Column < 0 || cell.Row < 0 || cell.Column >= m_iWidth ||
                      cell.Row >= m_iHeight || SearchMark(cell.Column, cell.Row) != 0))
        return false;
    return IsCellPassable(cell.Row, cell.Column, unitKind == BLUnitKind::Vehicle ? 1 : 0);
}

bool BLPathFinder::IsPathPassable(const std::vector<PathCell>& cells, BLUnitKind unitKind,
                                  bool testMarks) const {
    // An empty path counts as passable.
    for (const PathCell& cell : cells)
        if (!IsCellOkForUnit(cell, unitKind, testMarks))
            return false;
    return true;
}

void BLPathFinder::MarkRect(int column1, int row1, int column2, int row2, bool free) {
    if (m_Grids[0].empty())
        return;
    GridsChanged();
    for (int j = std::max(row1, 0); j <= std::min(row2, m_iHeight - 1); ++j)
        for (int i = std::max(column1, 0); i <= std::min(column2, m_iWidth - 1); ++i)
            m_Grids[0][i + j * m_iWidth] = free ? CellFromLayers(i, j, 0) : Blocked;
    if (!HasWideGrid())
        return;
    // The wide grid's rectangle is one cell larger on each side: columns 10 to 12 closed on grid 0
    // close 9 to 13 here, keeping wide units clear of the edge.
    for (int j = std::max(row1 - 1, 0); j <= std::min(row2 + 1, m_iHeight - 1); ++j)
        for (int i = std::max(column1 - 1, 0); i <= std::min(column2 + 1, m_iWidth - 1); ++i)
            m_Grids[1][i + j * m_iWidth] = free ? CellFromLayers(i, j, 1) : Blocked;
}

void BLPathFinder::MarkedBox::Add(int column1, int row1, int column2, int row2, int width,
                                  int height) {
    column1 = std::max(column1, 0);
    row1 = std::max(row1, 0);
    column2 = std::min(column2, width - 1);
    row2 = std::min(row2, height - 1);
    if (column2 < column1 || row2 < row1)
        return; // off the grid: nothing was written
    // An empty box, or one begun at another width, starts afresh from this rectangle. Otherwise
    // the box grows to enclose both: columns 2 to 4 and 8 to 9 become 2 to 9.
    if (Column2 < Column1 || Row2 < Row1 || Width != width) {
        *this = {column1, row1, column2, row2, width};
        return;
    }
    Column1 = std::min(Column1, column1);
    Row1 = std::min(Row1, row1);
    Column2 = std::max(Column2, column2);
    Row2 = std::max(Row2, row2);
}

void BLPathFinder::MarkedBox::Clear(std::vector<std::uint16_t>& marks, int width, int height) {
    if (Column2 < Column1 || Row2 < Row1)
        return;
    // The box is used only if it fits the present width, height and mark array; otherwise the
    // whole array is zeroed rather than risk wrong rows.
    const bool inside = Width == width && Column1 >= 0 && Row1 >= 0 && Column2 < width &&
                        Row2 < height &&
                        static_cast<std::size_t>(Column2) +
                                static_cast<std::size_t>(Row2) * static_cast<std::size_t>(width) <
                            marks.size();
    if (!inside) {
        std::fill(marks.begin(), marks.end(), 0);
    } else {
        for (int j = Row1; j <= Row2; ++j) {
            const auto row = marks.begin() + static_cast<std::ptrdiff_t>(j) * width;
            std::fill(row + Column1, row + Column2 + 1, 0);
        }
    }
    *this = {};
}

void BLPathFinder::ClearMarks() {
    std::lock_guard lock(m_MarkOpsLock);
    // The exchange sets the flag and tells whether it was set already, in which case no cell is
    // written. The list is emptied regardless, as unmarking alone also adds to it.
    if (!m_bMarksClear.exchange(true))
        m_SearchMarked.Clear(m_SearchMarks, m_iWidth, m_iHeight);
    m_MarkOps.clear();
    m_bMarksKnown = true;
}

void BLPathFinder::MarkSearchRect(int column1, int row1, int column2, int row2, bool unmark) {
    if (m_SearchMarks.empty() || m_Grids[0].empty())
        return;
    {
        std::lock_guard lock(m_MarkOpsLock);
        // The rectangle is listed as given, before clipping. Past 256 entries the list no longer
        // describes the marks, so they count as unknown until cleared.
        if (m_MarkOps.size() < MaxMarkOps)
            m_MarkOps.push_back({column1, row1, column2, row2, unmark ? 1 : 0});
        else
            m_bMarksKnown = false;
        // Unmarking leaves the box as it is: it may enclose cells already zero, but must not miss
        // one still marked.
        if (!unmark)
            m_SearchMarked.Add(column1, row1, column2, row2, m_iWidth, m_iHeight);
    }
    if (!unmark)
        m_bMarksClear = false;
    for (int j = std::max(row1, 0); j <= std::min(row2, m_iHeight - 1); ++j)
        for (int i = std::max(column1, 0); i <= std::min(column2, m_iWidth - 1); ++i) {
            const std::size_t at = static_cast<std::size_t>(i + j * m_iWidth);
            // An open cell (0) gets 9 and a blocked one (9) gets 0, so a mark adds only what the
            // grid doesn't already close. Unmarking zeroes a cell even where another marked
            // rectangle overlaps it, which makes the order of calls matter.
            m_SearchMarks[at] = unmark ? 0 : static_cast<std::uint16_t>(Blocked - m_Grids[0][at]);
        }
}

void BLPathFinder::ClearStandingMarks() {
    m_StandingMarked.Clear(m_StandingMarks, m_iWidth, m_iHeight);
}

// Sets marks by the same rule as MarkSearchRect, but in a grid of its own with no list of
// rectangles and no unmarking; ClearStandingMarks removes them through the box kept here.
void BLPathFinder::MarkStandingRect(int column1, int row1, int column2, int row2) {
    if (m_StandingMarks.empty() || m_Grids[0].empty())
        return;
    m_StandingMarked.Add(column1, row1, column2, row2, m_iWidth, m_iHeight);
    for (int j = std::max(row1, 0); j <= std::min(row2, m_iHeight - 1); ++j)
        for (int i = std::max(column1, 0); i <= std::min(column2, m_iWidth - 1); ++i) {
            const std::size_t at = static_cast<std::size_t>(i + j * m_iWidth);
            m_StandingMarks[at] = static_cast<std::uint16_t>(Blocked - m_Grids[0][at]);
        }
}
