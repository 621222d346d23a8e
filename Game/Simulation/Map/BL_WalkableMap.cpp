// The walkable map's layers: reading and checking the level images, the
// passability rule of one cell, and the editor's marks and image saving.
#include "Simulation/Map/BL_WalkableMap.h"

#include <cstring>
#include <vector>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"

using Zelkor::ZK;

BLWalkableMap::~BLWalkableMap() {
    FreeLayers();
}

// The pointers are nulled, so a later query finds no layer instead of freed memory. m_bWideLayer
// keeps its value; HasWideLayer copes with that because it tests the pointer as well.
void BLWalkableMap::FreeLayers() {
    ++m_iChanges;
    ZK.free(m_pGround);
    ZK.free(m_pWide);
    ZK.free(m_pEntities);
    m_pGround = m_pWide = m_pEntities = nullptr;
}

std::uint32_t* BLWalkableMap::AllocateLayer(std::uint32_t fill) const {
    // Widened before the multiplication so the product is formed in size_t. The 4 spare bytes
    // below keep the request above zero even for a 0 x 0 map.
    const std::size_t count = static_cast<std::size_t>(m_iWidth) * m_iHeight;
    auto* layer = static_cast<std::uint32_t*>(ZK.malloc(count * 4 + 4));
    if (layer)
        for (std::size_t k = 0; k < count; ++k)
            layer[k] = fill;
    return layer;
}

bool BLWalkableMap::LoadGround(const char* name) {
    // The old level goes before the new image is read, so a refused image leaves a 0 x 0 map on
    // which IsCellOpen answers false for every cell.
    FreeLayers();
    m_iWidth = m_iHeight = 0;
    int w = 0;
    int h = 0;
    unsigned char* pixels = ZK.Image.LoadTGA(name, &w, &h);
    const char* reason = nullptr;
    if (!pixels)
        reason = "missing or not a readable image";
    else if (w != h)
        reason = "not square";
    else if (w > MaxSide)
        reason = "larger than 320 x 320";
    if (reason) {
        ZK.free(pixels);
        BL_Util::GetMainLog().Error("Walkable map %s refused: %s (%d x %d)", name, reason, w, h);
        return false;
    }
    // The loaded buffer itself becomes the ground layer, one 32-bit word per pixel; nothing is
    // copied, and FreeLayers releases it later.
    m_pGround = reinterpret_cast<std::uint32_t*>(pixels);
    m_iWidth = w;
    m_iHeight = h;
    // Comes after the sides are set, because the entities image is checked against m_iWidth and
    // m_iHeight and a replacement layer is sized from them.
    LoadEntitiesMap(name);
    return true;
}

// A missing image returns null without a log line here; quiet silences only the size mismatch. The
// caller owns the returned buffer and frees it with ZK.free.
std::uint32_t* BLWalkableMap::LoadSquareLayer(const std::string& name, bool quiet) {
    int w = 0;
    int h = 0;
    unsigned char* pixels = ZK.Image.LoadTGA(name.c_str(), &w, &h);
    if (!pixels)
        return nullptr;
    if (w != m_iWidth || h != m_iHeight) {
        ZK.free(pixels);
        if (!quiet)
            BL_Util::GetMainLog().Error(
                "Walkable map layer %s refused: %d x %d, the map is %d x %d", name.c_str(), w, h,
                m_iWidth, m_iHeight);
        return nullptr;
    }
    return reinterpret_cast<std::uint32_t*>(pixels);
}

// Needs the map's sides, so it has to follow LoadGround. The flag is set even for the all-open
// substitute, so queries for layer 1 then read that layer and no longer fall back to the ground.
void BLWalkableMap::LoadWide(const char* name) {
    ++m_iChanges;
    ZK.free(m_pWide);
    m_pWide = LoadSquareLayer(name, false);
    if (!m_pWide)
        m_pWide = AllocateLayer(PixelOpen);
    m_bWideLayer = 1;
}

// Inserts the suffix before the last dot: "a.tga" with "_1" gives "a_1.tga". A name without a dot,
// or with its only dot in front, gives an empty string, which callers must test before using it as
// a file name.
std::string BLWalkableMap::DerivedName(const std::string& name, const char* suffix) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return name.substr(0, dot) + suffix + name.substr(dot);
}

void BLWalkableMap::LoadEntitiesMap(const char* groundName) {
    ++m_iChanges;
    const std::string rotName = DerivedName(groundName, "_entities_rot");
    if (rotName.empty()) {
        BL_Util::GetMainLog().Error("BLWalkableMap::LoadEntitiesMap Impossible to load "
                                    "EntitiesMap- no extension has file %s",
                                    groundName);
        return;
    }
    // Released only once a name could be derived; without an extension the function has already
    // returned and the present layer stays.
    ZK.free(m_pEntities);
    m_pEntities = nullptr;
    const std::string plainName = DerivedName(groundName, "_entities");
    int w = 0;
    int h = 0;
    std::string readName = rotName;
    unsigned char* pixels = ZK.Image.LoadTGA(rotName.c_str(), &w, &h);
    // The "_entities_rot" image already has the layer's own order, i + j * width. The plain
    // "_entities" image has the ground's order, j + i * width, and must be turned before use.
    bool transpose = false;
    if (!pixels) {
        readName = plainName;
        pixels = ZK.Image.LoadTGA(plainName.c_str(), &w, &h);
        transpose = pixels != nullptr;
    }
    if (pixels && (w != m_iWidth || h != m_iHeight)) {
        ZK.free(pixels);
        pixels = nullptr;
        BL_Util::GetMainLog().Error("BLWalkableMap::LoadEntitiesMap files %s and %s has different "
                                    "sizes (%u,%u) and (%u,%u)",
                                    groundName, readName.c_str(), static_cast<unsigned>(m_iWidth),
                                    static_cast<unsigned>(m_iHeight), static_cast<unsigned>(w),
                                    static_cast<unsigned>(h));
    }
    if (!pixels) {
        // Also after a size mismatch: a free layer keeps every later query defined.
        ClearEntitiesLayer();
        return;
    }
    auto* image = reinterpret_cast<std::uint32_t*>(pixels);
    if (!transpose) {
        m_pEntities = image;
        return;
    }
    m_pEntities = AllocateLayer(EntitiesFree);
    // Swaps the two axes, which relies on the map being square. With a side of 320, cell (1, 0) is
    // word 320 of the image and word 1 of the layer.
    for (int i = 0; i < m_iWidth; ++i)
        for (int j = 0; j < m_iHeight; ++j)
            m_pEntities[i + j * m_iWidth] = image[j + i * m_iWidth];
    ZK.free(image);
}

void BLWalkableMap::ClearEntitiesLayer() {
    ++m_iChanges;
    if (!m_pEntities)
        m_pEntities = AllocateLayer(EntitiesFree);
    else
        for (std::size_t k = 0; k < static_cast<std::size_t>(m_iWidth) * m_iHeight; ++k)
            m_pEntities[k] = EntitiesFree;
}

// Does nothing while the map has no cells, which also avoids a division by zero. An extent of 640
// over 320 cells gives cells of 2.0.
void BLWalkableMap::SetTerrainExtent(float extentX, float extentZ) {
    if (m_iWidth > 0 && m_iHeight > 0) {
        m_fCellSizeX = extentX / static_cast<float>(m_iWidth);
        m_fCellSizeZ = extentZ / static_cast<float>(m_iHeight);
    }
}

// The cell sizes are not touched here, so SetTerrainExtent has to follow before world points can
// be mapped onto the new grid.
void BLWalkableMap::CreateOpen(int side) {
    FreeLayers();
    m_iWidth = m_iHeight = side;
    m_pGround = AllocateLayer(PixelOpen);
    m_pWide = AllocateLayer(PixelOpen);
    m_pEntities = AllocateLayer(EntitiesFree);
    m_bWideLayer = 1;
}

// A value whose low 24 bits are zero closes the cell for both layers, whatever its top byte. Other
// values must match exactly, top byte included: 0xFF00FF00 closes layer 0 and leaves layer 1 open,
// while 0x0000FF00 closes neither.
bool BLWalkableMap::EntitiesClosedFor(std::uint32_t value, int layer) {
    if ((value & 0x00FFFFFFu) == 0)
        return true;
    return value == (layer == 0 ? EntitiesClosedGround : EntitiesClosedWide);
}

bool BLWalkableMap::IsCellOpen(int i, int j, int layer) const {
    if (i < 0 || j < 0 || i >= m_iWidth || j >= m_iHeight || !m_pGround)
        return false;
    // Without a wide layer, wide units are judged by the ground pixels and by the ground's
    // entities marker.
    if (layer > 0 && !HasWideLayer())
        layer = 0;
    if (m_pEntities && EntitiesClosedFor(EntitiesValue(i, j), layer))
        return false;
    // Only the low byte decides: 0x00FFFFFF is open, while 0x00FFFF00 counts as closed although
    // other bytes are set.
    const std::uint32_t pixel = layer == 0 ? GroundPixel(i, j) : WidePixel(i, j);
    return (pixel & 0xFFu) != 0;
}

void BLWalkableMap::SetEntitiesValue(int i, int j, std::uint32_t value) {
    if (m_pEntities && i >= 0 && j >= 0 && i < m_iWidth && j < m_iHeight) {
        m_pEntities[i + j * m_iWidth] = value;
        ++m_iChanges;
    }
}

// True means only that the cell sizes are set, not that the cell lies in the grid, so callers
// check the range. The cast truncates towards zero: with cells of 2.0, x = -1 lands in cell 0. On
// false, i and j are unchanged.
bool BLWalkableMap::WorldToCell(const D3DXVECTOR3& point, int& i, int& j) const {
    if (m_fCellSizeX <= 0.0f || m_fCellSizeZ <= 0.0f)
        return false;
    i = static_cast<int>(point.x / m_fCellSizeX);
    j = static_cast<int>(point.z / m_fCellSizeZ);
    return true;
}

// Marks the point's cell and its eight neighbours. SetEntitiesValue drops those outside, so a
// point in corner cell (0, 0) marks four cells.
void BLWalkableMap::MarkAround(const D3DXVECTOR3& point, std::uint32_t value) {
    int ci = 0;
    int cj = 0;
    if (!WorldToCell(point, ci, cj))
        return;
    for (int i = ci - 1; i <= ci + 1; ++i)
        for (int j = cj - 1; j <= cj + 1; ++j)
            SetEntitiesValue(i, j, value);
}

void BLWalkableMap::DeriveWideLayer() {
    if (!m_pGround)
        return;
    if (!m_pWide)
        m_pWide = AllocateLayer(PixelOpen);
    m_bWideLayer = 1;
    // A cell closed to ground units blocks wide ones too, unless it carries EntitiesClosedGround.
    // EntitiesClosedWide needs no test here, since IsCellOpen applies it on top of the wide pixel.
    const auto blocksWide = [this](int i, int j) {
        if (i < 0 || j < 0 || i >= m_iWidth || j >= m_iHeight)
            return true;
        return !IsCellOpen(i, j, 0) &&
               !(m_pEntities && EntitiesValue(i, j) == EntitiesClosedGround);
    };
    for (int i = 0; i < m_iWidth; ++i)
        for (int j = 0; j < m_iHeight; ++j) {
            // Layer 0 queries never read m_pWide, so writing the result in place cannot disturb
            // the cells still to come.
            bool closed = false;
            for (int di = -1; di <= 1 && !closed; ++di)
                for (int dj = -1; dj <= 1 && !closed; ++dj)
                    closed = blocksWide(i + di, j + dj);
            SetWidePixel(i, j, closed ? PixelClosed : PixelOpen);
        }
}

bool BLWalkableMap::SaveLayer(const char* name, const std::uint32_t* layer, int width, int height) {
    if (!layer || width <= 0 || height <= 0)
        return false;
    std::vector<std::uint32_t> file(static_cast<std::size_t>(width) * height);
    for (std::size_t k = 0; k < file.size(); ++k) {
        const std::uint32_t p = layer[k];
        // Swaps the first and third bytes and keeps the other two: 0x00112233 becomes 0x00332211.
        // It works on a copy, so the map's own layer keeps its order.
        file[k] = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    }
    return ZK.Image.SaveTGA(name, false, reinterpret_cast<const unsigned char*>(file.data()), width,
                            height) != 0;
}

bool BLWalkableMap::SaveImages(const char* name) {
    if (!m_pGround)
        return false;
    bool ok = SaveLayer(name, m_pGround, m_iWidth, m_iHeight);
    // The wide layer is derived afresh before it is written, which replaces whatever LoadWide had
    // read.
    DeriveWideLayer();
    const std::string wideName = DerivedName(name, "_1");
    // SaveLayer stands before "&& ok" so that this image is still written when an earlier one
    // failed. A name without an extension gives no derived names, and then only the ground is
    // saved.
    if (HasWideLayer() && !wideName.empty())
        ok = SaveLayer(wideName.c_str(), m_pWide, m_iWidth, m_iHeight) && ok;
    const std::string entitiesName = DerivedName(name, "_entities_rot");
    if (m_pEntities && !entitiesName.empty())
        ok = SaveLayer(entitiesName.c_str(), m_pEntities, m_iWidth, m_iHeight) && ok;
    return ok;
}
