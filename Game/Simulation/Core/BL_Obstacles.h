// The level's obstacle map ("Obstacles.tga"): per cell of the walkable grid a
// sight-blocking height, a solid wall, a cover amount or open ground. Units
// ask it for line of sight, their cover and the nearest free cover cell.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Map/BL_PathCell.h"

class BLObstacles : public BLSingleton {
public:
    static constexpr float Wall = 100000.0f;

    explicit BLObstacles(float coverAlpha = 0.5f);
    ~BLObstacles() override;
    BLObstacles(const BLObstacles&) = delete;
    BLObstacles& operator=(const BLObstacles&) = delete;

    // Reads the image (current folder); missing: every value 0. An image
    // whose size differs from the walkable grid's side is refused (logged).
    void Load(const char* name, float extentX, float extentZ, int gridSide);
    // An empty N x N image (every cell open), for tests and the editor.
    void Create(int side, float extentX, float extentZ);
    bool SaveImage(const char* name) const;

    float GetCellValue(int i, int j) const;
    float GetValueAt(const D3DXVECTOR3& point) const;
    void SetCellValue(int i, int j, float value);
    static float DecodePixel(std::uint32_t pixel);
    static std::uint32_t EncodeValue(float value);
    D3DXVECTOR3 CellCenter(int i, int j, bool withHeight) const;

    bool CheckLineOfSight(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float offsetA,
                          float offsetB) const;
    bool VisibleWithObstacle(const D3DXVECTOR3& a, float offsetA, const D3DXVECTOR3& b,
                             float offsetB, int i, int j) const;
    bool FindNearestCoverCell(int radius, PathCell& out, PathCell around,
                              const std::vector<PathCell>& taken) const;

    // Editor painting.
    void AddDebugHeight(float delta);
    void StepDebugAlpha(float delta);
    // Paint modes 2 (height) and 3 (cover) over a cell rectangle.
    void PaintRect(int mode, int column1, int row1, int column2, int row2, bool invert);

    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    float m_fCellSizeX = 0.0f;
    float m_fCellSizeZ = 0.0f;
    std::uint32_t* m_pImage = nullptr;
    float m_fPaintHeight = 0.0f;
    float m_fPaintValue = 0.0f;
    float m_fCoverAlpha = 0.5f;

    static inline BLObstacles* s_pInstance = nullptr;
};

inline BLObstacles*& g_pBLObstacles = BLObstacles::s_pInstance;
