// Viewports (a screen rectangle with the numbers projection needs), render
// targets (a render texture or the back buffer with its depth surface and
// viewport) and the selection test's parameters and result list.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "Rendering/Textures/ZK_Surface.h"

namespace Zelkor {

class ZKEntity;
class ZKTexture;

class ZKViewport {
public:
    ZKViewport() = default;
    ~ZKViewport() = default;

    void Open(int x1, int y1, int x2, int y2);
    void SetActive();
    void Resize(int x1, int y1, int x2, int y2);
    void Clear();
    void ClearWithFlags(int flags);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    float CenterX = 0.0f;
    float CenterY = 0.0f;
    float Height = 0.0f;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    float Width = 0.0f;
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    std::int32_t RefCount = 0;
};

class ZKRenderTarget {
public:
    ZKRenderTarget() = default;
    // A render texture of that size and format under the name; the viewport
    // covers it when it was created. The last value is not used.
    ZKRenderTarget(int level, int width, int height, const char* name, D3DFORMAT format,
                   int unused);
    ~ZKRenderTarget();
    ZKRenderTarget(const ZKRenderTarget&) = delete;
    ZKRenderTarget& operator=(const ZKRenderTarget&) = delete;

    void SetActive();
    void SaveBackBuffer();
    void RestoreBackBuffer();

    std::int32_t Level = 0;
    ZKSurface Surface;
    ZKTexture* Texture = nullptr;
    ZKViewport Viewport;
    ZKSurface DepthSurface;
};

class ZKSelectionTest {
public:
    ZKSelectionTest() = default;
    ~ZKSelectionTest() { FreeList(); }
    ZKSelectionTest(const ZKSelectionTest&) = delete;
    ZKSelectionTest& operator=(const ZKSelectionTest&) = delete;

    void SetTest(int value) { Test = value; }
    void SetMode(int mode, int triangleTest);
    void SetPoint(int x, int y);
    void SetRegion(const D3DXVECTOR3& first, const D3DXVECTOR3& second);
    void SetMaxEntities(int count);
    void ClearList();
    int GetEntityCount() const { return EntityCount; }
    ZKEntity* GetEntity(int index) const;
    void FreeList();

    std::int32_t Mode = 0;
    std::int32_t TriangleTest = 0;
    std::int32_t Test = 0;
    ZKEntity** List = nullptr;
    float ClosestDistance = 0.0f;
    std::int32_t MaxEntities = 0;
    std::int32_t EntityCount = 0;
    float PointX = 0.0f;
    float PointY = 0.0f;
    float RegionMinZ = 0.0f;
    float RegionMaxX = 0.0f;
    float RegionMaxY = 0.0f;
    float RegionMaxZ = 0.0f;
};

} // namespace Zelkor
