// The small icon over every unit on the screen that tells its kind and, by
// its colours, whose it is; it also owns each unit's screen rectangle, which
// the health bars, buff icons and the selection share. The 54 pictures are
// copied into one atlas at load so that the icons on screen go in one call.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLUnit;

namespace Zelkor {
class ZKGUIBitmap;
class ZKTexture;
} // namespace Zelkor

struct SEUnitTypeIconParams {
    float fFarScale = 0.4f;
    float fNearScale = 1.0f;
    float fNearDistance = 2560.0f;
    float fFarDistance = 11520.0f;
};

struct SEUnitTypeIconCategory {
    static constexpr int Own = 0, OwnActive = 1, Enemy = 2, EnemyActive = 3, Neutral = 4,
                         NeutralActive = 5;
    std::string Name;
    std::array<Zelkor::ZKTexture*, 6> Textures{}; // owned
};

// The last computation for one unit: what it was computed from and the corners.
struct SEUnitTypeIconRect {
    D3DXVECTOR3 Unit{0, 0, 0};
    D3DXVECTOR3 Camera{0, 0, 0};
    D3DXMATRIX View; // the engine's camera matrix: view and field of view
    std::array<float, 4> Viewport{};
    D3DXVECTOR2 TopLeft{0, 0}, BottomRight{0, 0};
};

class SEUnitTypeIcon {
public:
    static constexpr int NumCategories = 10, TimeGhost = 9;
    static constexpr float IconSize = 32.0f;
    // The corner of a unit behind the camera: no screen point reaches it.
    static constexpr float Behind = -3.4028235e38f;

    explicit SEUnitTypeIcon(const SEUnitTypeIconParams& params);
    virtual ~SEUnitTypeIcon();
    SEUnitTypeIcon(const SEUnitTypeIcon&) = delete;
    SEUnitTypeIcon& operator=(const SEUnitTypeIcon&) = delete;

    // Loads the 54 textures from the GUI folder under the root, and the atlas.
    void LoadTextures(const std::string& guiFolder);
    // One texture holding every picture, each in a cell twice its side with
    // the picture tiled around it, level by level from the pictures' own mip
    // levels: sampled with its wrap and filters, a cell gives the same texels
    // as the picture alone. Null (each icon its own texture) when the pictures
    // differ in size, format or levels.
    void BuildAtlas();
    void FreeAtlas();
    // The picture's rectangle in the atlas: left, top, right, bottom.
    std::array<float, 4> AtlasRect(int category, int entry) const;
    // Places this frame's icons in the GUI's current window.
    void UpdateIcons();
    bool GetUnitScreenRect(const BLUnit* unit, D3DXVECTOR2& topLeft, D3DXVECTOR2& bottomRight);
    bool IsPointOverUnit(const D3DXVECTOR2& point, const BLUnit* unit);
    bool IsUnitInFrame(const BLUnit* unit, const D3DXVECTOR2& frameMin,
                       const D3DXVECTOR2& frameMax);
    // A buff icon's rectangle over the unit, as wide as the texture's shape.
    bool GetBuffRect(const BLUnit* unit, const Zelkor::ZKTexture* texture, D3DXVECTOR2& bottomRight,
                     D3DXVECTOR2& topLeft);
    float GetScale(const BLUnit* unit) const;
    // The unit's icon entry: 0 none, 9 for a unit that loses mana.
    static int Category(const BLUnit* unit);
    // The entry of the unit's picture in its category: side, and active.
    int Entry(const BLUnit* unit) const;
    Zelkor::ZKTexture* GetIconTexture(const BLUnit* unit, int category) const;
    // Gives the icon the unit's picture: its rectangle of the atlas, or its
    // own texture without one.
    void ShowPicture(Zelkor::ZKGUIBitmap* icon, const BLUnit* unit, int category) const;
    Zelkor::ZKGUIBitmap* CreateBitmap(int category, const BLUnit* unit);
    void Clear();

    // ---- What the icons consult, replaceable by tests ----
    virtual D3DXVECTOR3 CameraPosition() const;
    // Camera space by the engine's view matrix, then the screen; false behind.
    virtual bool ToScreen(const D3DXVECTOR3& world, D3DXVECTOR2& screen) const;
    virtual std::vector<BLUnit*> UnitsOnScreen() const;
    // The living units the frame drew, opaque or see-through, in the
    // application's order.
    static std::vector<BLUnit*> DrawnUnits();
    virtual bool IsLocalPlayer(int player) const;
    virtual bool IsActive(const BLUnit* unit) const;

    SEUnitTypeIconParams m_Params;
    std::array<SEUnitTypeIconCategory, NumCategories> m_aCategories;
    static constexpr int AtlasColumns = 8; // and as many rows
    static_assert((NumCategories - 1) * 6 <= AtlasColumns * AtlasColumns);
    Zelkor::ZKTexture* m_pAtlas = nullptr; // owned
    std::vector<Zelkor::ZKGUIBitmap*> m_vIcons;
    std::map<int, SEUnitTypeIconRect> m_mRects;
    int m_iComputations = 0; // rectangles computed rather than reused
};
