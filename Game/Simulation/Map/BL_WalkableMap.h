// The walkable map: the level's three image layers (ground, wide-unit and
// entities) over an N x N grid of cells, read from the level folder. The path
// finder (BL_PathFinder.h) builds its passability grids from these layers.
#pragma once

#include <cstdint>
#include <string>

#include "D3DX/Math/D3DX9Math.h"

class BLWalkableMap {
public:
    // The path search's node table side; the level files may not exceed it.
    static constexpr int MaxSide = 320;
    static constexpr std::uint32_t EntitiesFree = 0x00FFFFFFu;
    static constexpr std::uint32_t EntitiesClosedGround = 0xFF00FF00u; // open for wide units
    static constexpr std::uint32_t EntitiesClosedWide = 0xFF008800u;   // open for ground units
    static constexpr std::uint32_t PixelOpen = 0x00FFFFFFu;            // (255, 255, 255, 0)
    static constexpr std::uint32_t PixelClosed = 0;

    BLWalkableMap() = default;
    virtual ~BLWalkableMap();
    BLWalkableMap(const BLWalkableMap&) = delete;
    BLWalkableMap& operator=(const BLWalkableMap&) = delete;

    // The ground image (required), then its entities layer. False when the
    // image is missing or unfit (not square, above MaxSide, truncated): the
    // reason is in the main log and the map is left empty.
    bool LoadGround(const char* name);
    // The wide image; when missing or not N x N, an all-open layer.
    void LoadWide(const char* name);
    void LoadEntitiesMap(const char* groundName);
    void ClearEntitiesLayer();
    // Cell sizes from the terrain's world extent along x and z.
    void SetTerrainExtent(float extentX, float extentZ);
    // Makes an all-open N x N map in memory (tests, tools).
    void CreateOpen(int side);

    // Whether cell (i, j) is open for layer 0 (ground) or 1 (wide units).
    bool IsCellOpen(int i, int j, int layer) const;
    static bool EntitiesClosedFor(std::uint32_t value, int layer);
    bool HasWideLayer() const { return m_bWideLayer != 0 && m_pWide; }

    // Layer access in grid coordinates (i along x, j along z).
    std::uint32_t GroundPixel(int i, int j) const { return m_pGround[j + i * m_iWidth]; }
    void SetGroundPixel(int i, int j, std::uint32_t v) {
        m_pGround[j + i * m_iWidth] = v;
        ++m_iChanges;
    }
    std::uint32_t WidePixel(int i, int j) const { return m_pWide[j + i * m_iWidth]; }
    void SetWidePixel(int i, int j, std::uint32_t v) {
        m_pWide[j + i * m_iWidth] = v;
        ++m_iChanges;
    }
    std::uint32_t EntitiesValue(int i, int j) const { return m_pEntities[i + j * m_iWidth]; }
    // Ignored outside the grid.
    void SetEntitiesValue(int i, int j, std::uint32_t value);

    bool WorldToCell(const D3DXVECTOR3& point, int& i, int& j) const;
    void MarkAround(const D3DXVECTOR3& point, std::uint32_t value);
    // Rebuilds the wide layer from the ground and entities layers: a cell is
    // closed when any cell of its 3 x 3 block is closed (outside counts closed).
    void DeriveWideLayer();
    // Ground, "_1" wide and "_entities_rot" images under the name (current folder).
    bool SaveImages(const char* name);
    static std::string DerivedName(const std::string& name, const char* suffix);
    // Writes a layer as an uncompressed TGA that LoadTGA reads back unchanged
    // (the file holds blue, green, red, alpha; the layers red first).
    static bool SaveLayer(const char* name, const std::uint32_t* layer, int width, int height);

    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    float m_fCellSizeX = 0.0f;
    float m_fCellSizeZ = 0.0f;
    std::uint8_t m_bWideLayer = 0;
    std::uint32_t* m_pGround = nullptr;
    std::uint32_t* m_pWide = nullptr;
    std::uint32_t* m_pEntities = nullptr;
    // Counts every change of a layer: the path finder keeps its searches'
    // answers only while it stays the same.
    std::uint32_t m_iChanges = 0;

private:
    void FreeLayers();
    std::uint32_t* AllocateLayer(std::uint32_t fill) const;
    // An N x N image of the map's side, else null (the reason logged).
    std::uint32_t* LoadSquareLayer(const std::string& name, bool quiet);
};
