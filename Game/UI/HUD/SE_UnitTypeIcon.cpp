/*
 * Shows a category icon over each drawn unit and keeps the screen rectangle that picking and buff
 * icons reuse. LoadTextures fills the pictures and packs them into an atlas when they are uniform.
 * After that, UpdateIcons runs once per frame: it takes the drawn units, finds category and side
 * for each, and gives a bitmap from a growing pool its picture and place. GetUnitScreenRect
 * supplies that place, and the hit tests go through the same call, so a click matches what is
 * drawn. The results are cached per unit until the unit, camera, view or viewport changes.
 */
#include "UI/HUD/SE_UnitTypeIcon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace {

// Indexed by category, so the order must follow the species levels that Category returns; the last
// entry is TimeGhost, 9.
const char* const CategoryNames[SEUnitTypeIcon::NumCategories] = {
    "",     "infantry",  "heavy_infantry", "vehicle", "heavy_vehicle",
    "avia", "artillery", "support",        "sniper",  "timeghost"};
// The order must match the constants of SEUnitTypeIconCategory, with each active picture straight
// after its plain one, because Entry reaches it by adding one.
const char* const Suffixes[6] = {"_rus",        "_rus_active", "_chi",
                                 "_chi_active", "_neu",        "_neu_active"};

// A bytewise comparison is stricter than a numeric one: 0.0 and -0.0 count as different, which
// costs no more than a fresh computation.
bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::array<float, 4> CurrentViewport() {
    const Zelkor::ZKViewport* viewport = ZK.CurrentViewport;
    // Without a viewport the four zeros still compare equal from call to call, so the cache goes
    // on working.
    if (!viewport)
        return {};
    return {viewport->CenterX, viewport->CenterY, viewport->HalfWidth, viewport->HalfHeight};
}

// The borders count as inside. Low must not exceed high on either axis, or nothing is ever inside.
bool Inside(float x, float y, const D3DXVECTOR2& low, const D3DXVECTOR2& high) {
    return low.x <= x && x <= high.x && low.y <= y && y <= high.y;
}

// One of the four corners of the rectangle lies inside the other.
bool CornerInside(const D3DXVECTOR2& low, const D3DXVECTOR2& high, const D3DXVECTOR2& otherLow,
                  const D3DXVECTOR2& otherHigh) {
    // Only the first rectangle's corners are tested. When it surrounds the other one none of them
    // lies inside, so the caller has to ask both ways round.
    return Inside(low.x, low.y, otherLow, otherHigh) ||
           Inside(high.x, high.y, otherLow, otherHigh) ||
           Inside(high.x, low.y, otherLow, otherHigh) || Inside(low.x, high.y, otherLow, otherHigh);
}

} // namespace

SEUnitTypeIcon::SEUnitTypeIcon(const SEUnitTypeIconParams& params) : m_Params(params) {
    for (int i = 0; i < NumCategories; ++i)
        m_aCategories[i].Name = CategoryNames[i];
}

SEUnitTypeIcon::~SEUnitTypeIcon() {
    // The bitmaps must let go of their textures before the atlas and the pictures are deleted
    // below.
    Clear();
    FreeAtlas();
    for (SEUnitTypeIconCategory& category : m_aCategories)
        for (Zelkor::ZKTexture*& texture : category.Textures) {
            ZK.DeleteResource(texture);
            texture = nullptr;
        }
}

void SEUnitTypeIcon::LoadTextures(const std::string& guiFolder) {
    // The folder is taken relative to the start path, so the result does not depend on the
    // directory left by earlier file work. The process stays in the GUI folder afterwards.
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(guiFolder);
    for (int i = 1; i < NumCategories; ++i)
        for (int k = 0; k < 6; ++k) {
            // Category 1 with k = 3 gives "BuffsIcons\infantry_chi_active.tga". Category 0 means
            // no icon, and its six pointers stay null.
            const std::string name = "BuffsIcons\\" + m_aCategories[i].Name + Suffixes[k] + ".tga";
            m_aCategories[i].Textures[k] = ZK.LoadTexture(name.c_str(), 0);
        }
    // This has to come after the loop, since the atlas is refused as soon as one picture is
    // absent.
    BuildAtlas();
}

void SEUnitTypeIcon::FreeAtlas() {
    ZK.DeleteResource(m_pAtlas);
    // Null is what makes ShowPicture fall back to the separate textures, and it lets BuildAtlas
    // start over at any time.
    m_pAtlas = nullptr;
}

std::array<float, 4> SEUnitTypeIcon::AtlasRect(int category, int entry) const {
    // Needs a category from 1 to 9 and an entry from 0 to 5. Category 2 with entry 3 is cell 9, in
    // column 1 and row 1, so left and top are 1.25 / 8 = 0.15625 and right and bottom are 0.21875.
    const int cell = (category - 1) * 6 + entry;
    const float width = static_cast<float>(AtlasColumns), height = width;
    // The picture fills the middle half of its cell.
    const float left = (static_cast<float>(cell % AtlasColumns) + 0.25f) / width;
    const float top = (static_cast<float>(cell / AtlasColumns) + 0.25f) / height;
    return {left, top, left + 0.5f / width, top + 0.5f / height};
}

void SEUnitTypeIcon::BuildAtlas() {
    // The old atlas goes first, so each early return below leaves the icons on their own textures
    // rather than on an outdated atlas.
    FreeAtlas();
    if (!ZK.Device)
        return;
    // Every picture of one side, format and level count, or no atlas.
    D3DSURFACE_DESC first{};
    // Zero marks that no picture has been read yet; the first one then sets the pattern for the
    // rest.
    DWORD levels = 0;
    for (int i = 1; i < NumCategories; ++i)
        for (const Zelkor::ZKTexture* texture : m_aCategories[i].Textures) {
            IDirect3DTexture9* picture = texture ? texture->D3DTexture : nullptr;
            D3DSURFACE_DESC desc{};
            // Passing this for every picture is what allows the copy loop and the code after it to
            // use the texture pointers without testing them again.
            if (!picture || FAILED(picture->GetLevelDesc(0, &desc)))
                return;
            if (levels == 0) {
                first = desc;
                levels = picture->GetLevelCount();
            }
            if (desc.Width != first.Width || desc.Height != first.Height ||
                desc.Format != first.Format || picture->GetLevelCount() != levels)
                return;
        }
    const int side = static_cast<int>(first.Width), bytes = Zelkor::TexelBytes(first.Format);
    // A side of a power of two keeps each level's cell border whole.
    if (side < 2 || first.Height != first.Width || (side & (side - 1)) != 0 || bytes == 0)
        return;
    // Each cell is twice the picture's side: pictures of 32 texels give 8 * 2 * 32 = 512.
    const int atlasSide = AtlasColumns * 2 * side;
    IDirect3DTexture9* atlas = nullptr;
    // The managed pool lets the levels be locked for writing here, and Direct3D restores the
    // texture itself after a device reset.
    if (FAILED(ZK.Device->CreateTexture(static_cast<UINT>(atlasSide), static_cast<UINT>(atlasSide),
                                        levels, 0, first.Format, D3DPOOL_MANAGED, &atlas,
                                        nullptr)) ||
        !atlas)
        return;
    bool copied = true;
    for (DWORD level = 0; copied && level < levels; ++level) {
        D3DLOCKED_RECT target{};
        if (FAILED(atlas->LockRect(level, &target, nullptr, 0))) {
            copied = false;
            break;
        }
        // For a side of 32, level 0 has a picture of 32, a border of 16 and a cell of 64. At level
        // 5 these are 1, 0 and 2, and eight cells still fill the atlas level of 512 >> 5 = 16
        // texels.
        const int picture = std::max(1, side >> level), border = (side / 2) >> level;
        const int cellSide = 2 * picture;
        for (int i = 1; copied && i < NumCategories; ++i)
            for (int k = 0; k < 6; ++k) {
                IDirect3DTexture9* source = m_aCategories[i].Textures[k]->D3DTexture;
                D3DLOCKED_RECT from{};
                if (FAILED(source->LockRect(level, &from, nullptr, D3DLOCK_READONLY))) {
                    // The break skips only the copying; the atlas level is still unlocked below
                    // before the failure is handled.
                    copied = false;
                    break;
                }
                const int cell = (i - 1) * 6 + k;
                const int cellX = (cell % AtlasColumns) * cellSide;
                const int cellY = (cell / AtlasColumns) * cellSide;
                for (int y = 0; y < cellSide; ++y) {
                    // The remainder of a negative number is negative in C++, hence the second
                    // step. With a picture of 32 and a border of 16, y = 0 reads row 16, y = 16
                    // reads row 0, y = 47 reads row 31 and y = 48 wraps to row 0.
                    const int sy = ((y - border) % picture + picture) % picture;
                    const auto* row = static_cast<const unsigned char*>(from.pBits) +
                                      static_cast<std::ptrdiff_t>(sy) * from.Pitch;
                    // Rows are stepped by Pitch, which can be larger than the width in bytes and
                    // can differ between the two textures.
                    auto* out = static_cast<unsigned char*>(target.pBits) +
                                static_cast<std::ptrdiff_t>(cellY + y) * target.Pitch +
                                static_cast<std::ptrdiff_t>(cellX) * bytes;
                    for (int x = 0; x < cellSide; ++x) {
                        const int sx = ((x - border) % picture + picture) % picture;
                        std::memcpy(out + static_cast<std::ptrdiff_t>(x) * bytes,
                                    row + static_cast<std::ptrdiff_t>(sx) * bytes,
                                    static_cast<std::size_t>(bytes));
                    }
                }
                source->UnlockRect(level);
            }
        atlas->UnlockRect(level);
    }
    if (!copied) {
        // No resource holds the texture yet, so it has to be released by hand here and in the next
        // failure branch.
        atlas->Release();
        return;
    }
    // The pictures' level of detail, kept.
    atlas->SetLOD(m_aCategories[1].Textures[0]->D3DTexture->GetLOD());
    // The resource is created only once the copy has succeeded, so m_pAtlas is never set to a
    // half-filled atlas.
    m_pAtlas = static_cast<Zelkor::ZKTexture*>(
        ZK.CreateResource("UnitTypeIconAtlas", Zelkor::ZK_RESOURCE_TEXTURE));
    if (!m_pAtlas) {
        atlas->Release();
        return;
    }
    const Zelkor::ZKTexture& model = *m_aCategories[1].Textures[0];
    m_pAtlas->D3DTexture = atlas;
    // The size is the atlas's own; format, alpha and scales come from the first picture, standing
    // for all of them.
    m_pAtlas->Width = m_pAtlas->Height = atlasSide;
    m_pAtlas->Format = model.Format;
    m_pAtlas->Alpha = model.Alpha;
    m_pAtlas->UScale = model.UScale;
    m_pAtlas->VScale = model.VScale;
}

// ---- What the icons consult ----

D3DXVECTOR3 SEUnitTypeIcon::CameraPosition() const {
    // Without a camera, distances are measured from the world's origin.
    return ZK.CurrentCamera ? *ZK.CurrentCamera->GetPosition() : D3DXVECTOR3(0, 0, 0);
}

bool SEUnitTypeIcon::ToScreen(const D3DXVECTOR3& world, D3DXVECTOR2& screen) const {
    // The selection's own projection (with the camera's field of view): the
    // view matrix alone placed the icon, and so what a click hits, as if the
    // camera saw 90 degrees each way, away from the unit it stands for.
    bool inFront = false;
    // The screen point counts only when the result is true; GetUnitScreenRect replaces it
    // otherwise.
    BL_Util::WorldToScreen(world, &inFront, screen);
    return inFront;
}

std::vector<BLUnit*> SEUnitTypeIcon::UnitsOnScreen() const {
    return DrawnUnits();
}

std::vector<BLUnit*> SEUnitTypeIcon::DrawnUnits() {
    // The result follows the roster's order and holds no null entries. It is empty while there is
    // no roster.
    std::vector<BLUnit*> units;
    if (!g_pUnitRoster)
        return units;
    // The frame's drawn-unit array holds only the living units drawn
    // see-through; the opaque ones carry their drawn flag.
    const std::vector<BLUnit*>& fading = g_pUnitRoster->m_UnitArray;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        // The search through the fading units is linear, but it runs only for units whose drawn
        // flag is clear.
        if (!unit || !unit->IsTargetable() ||
            (!unit->m_bDrawn && std::find(fading.begin(), fading.end(), unit) == fading.end()))
            continue;
        // With no selection object there is nothing to ask, and every drawn unit is kept.
        if (!g_pBLSelection || g_pBLSelection->IsOnScreen(unit))
            units.push_back(unit);
    }
    return units;
}

bool SEUnitTypeIcon::IsLocalPlayer(int player) const {
    // Before a match or a local player exists no unit counts as own, and Entry then treats it as
    // an enemy or neutral.
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    return local && local->m_iNumber == player;
}

bool SEUnitTypeIcon::IsActive(const BLUnit* unit) const {
    return (g_pBLSelection && g_pBLSelection->m_pUnitUnderCursor == unit) ||
           unit->GetSelectionFlag() != 0;
}

// ---- Scale, category, texture ----

float SEUnitTypeIcon::GetScale(const BLUnit* unit) const {
    const D3DXVECTOR3 d = unit->GetPosition() - CameraPosition();
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const SEUnitTypeIconParams& p = m_Params;
    // The two cut-offs keep the scale between its limits, so the formula below only sees distances
    // from near to far.
    if (distance < p.fNearDistance)
        return p.fNearScale;
    if (distance > p.fFarDistance)
        return p.fFarScale;
    // Linear between the limits. With the default parameters a distance of 7040 is halfway, giving
    // 0.4 + 0.5 * 0.6 = 0.7 and an icon of 22.4 pixels.
    return p.fFarScale +
           (1.0f - (distance - p.fNearDistance) / (p.fFarDistance - p.fNearDistance)) *
               (p.fNearScale - p.fFarScale);
}

int SEUnitTypeIcon::Category(const BLUnit* unit) {
    // A null unit is accepted and gets category 0, which callers rely on.
    const int level = unit ? unit->GetSpeciesLevel() : 0;
    if (level <= 0 || level >= NumCategories)
        return 0;
    // The level is checked first, so losing mana does not give an icon to a unit whose level has
    // none. Level 3 with a negative regeneration becomes 9.
    return unit->m_fManaRegenSpeed < 0.0f ? TimeGhost : level;
}

int SEUnitTypeIcon::Entry(const BLUnit* unit) const {
    int entry = SEUnitTypeIconCategory::Enemy;
    // Neutral is tested before ownership: a LocalUncounted unit keeps the neutral picture even if
    // its player number is the local one.
    if (unit->enCombatSide == 2 || unit->GetOwnership() == BLOwnership::LocalUncounted)
        entry = SEUnitTypeIconCategory::Neutral;
    else if (IsLocalPlayer(unit->m_iPlayer))
        entry = SEUnitTypeIconCategory::Own;
    if (IsActive(unit))
        ++entry;
    return entry;
}

Zelkor::ZKTexture* SEUnitTypeIcon::GetIconTexture(const BLUnit* unit, int category) const {
    // Guards the array index; category 0 ends here as "no picture".
    if (category <= 0 || category >= NumCategories)
        return nullptr;
    return m_aCategories[category].Textures[Entry(unit)];
}

void SEUnitTypeIcon::ShowPicture(Zelkor::ZKGUIBitmap* icon, const BLUnit* unit,
                                 int category) const {
    Zelkor::ZKTexture* own = GetIconTexture(unit, category);
    if (!m_pAtlas || !own) {
        icon->SetTexture(own);
        // Bitmaps are reused between units, so one may still carry an atlas rectangle; the whole
        // texture must be set again.
        icon->SetUV(0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    const std::array<float, 4> rect = AtlasRect(category, Entry(unit));
    icon->SetTexture(m_pAtlas);
    icon->SetUV(rect[0], rect[1], rect[2], rect[3]);
}

// ---- Rectangles ----

bool SEUnitTypeIcon::GetUnitScreenRect(const BLUnit* unit, D3DXVECTOR2& topLeft,
                                       D3DXVECTOR2& bottomRight) {
    // Units without an icon, null included, leave here with both corners untouched.
    if (Category(unit) == 0)
        return false;
    const D3DXVECTOR3 position = unit->GetPosition(), camera = CameraPosition();
    const std::array<float, 4> viewport = CurrentViewport();
    // Keyed by load id; an entry is overwritten when its inputs change and stays until Clear.
    const auto found = m_mRects.find(unit->m_nLoadId);
    // A turn or zoom in place changes the view, not the camera's position.
    if (found != m_mRects.end() && found->second.Unit == position &&
        found->second.Camera == camera && SameMatrix(found->second.View, ZK.CameraMatrix) &&
        found->second.Viewport == viewport) {
        topLeft = found->second.TopLeft;
        bottomRight = found->second.BottomRight;
        return true;
    }
    ++m_iComputations;
    // A squad member's icon hangs over the squad's centre, raised by this unit's own height.
    D3DXVECTOR3 anchor = unit->m_pSquad ? unit->m_pSquad->GetCenter() : position;
    anchor.y += unit->m_fHeight;
    D3DXVECTOR2 point;
    if (!ToScreen(anchor, point))
        point = D3DXVECTOR2(Behind, Behind);
    // Behind is so large that adding or subtracting a few pixels does not change it, so both
    // corners coincide far off the screen.
    const float size = IconSize * GetScale(unit);
    // The point is the middle of the icon's bottom edge: (400, 300) with size 32 gives (384, 268)
    // to (416, 300).
    topLeft = D3DXVECTOR2(point.x - size / 2.0f, point.y - size);
    bottomRight = D3DXVECTOR2(topLeft.x + size, topLeft.y + size);
    SEUnitTypeIconRect& rect = m_mRects[unit->m_nLoadId];
    rect.Unit = position;
    rect.Camera = camera;
    rect.View = ZK.CameraMatrix;
    rect.Viewport = viewport;
    rect.TopLeft = topLeft;
    rect.BottomRight = bottomRight;
    return true;
}

bool SEUnitTypeIcon::IsPointOverUnit(const D3DXVECTOR2& point, const BLUnit* unit) {
    D3DXVECTOR2 low, high;
    return GetUnitScreenRect(unit, low, high) && Inside(point.x, point.y, low, high);
}

bool SEUnitTypeIcon::IsUnitInFrame(const BLUnit* unit, const D3DXVECTOR2& frameMin,
                                   const D3DXVECTOR2& frameMax) {
    D3DXVECTOR2 low, high;
    if (!GetUnitScreenRect(unit, low, high))
        return false;
    // Both directions are needed: a small frame drawn within an icon has its corners in the icon,
    // while a large frame contains the icon's corners.
    return CornerInside(frameMin, frameMax, low, high) ||
           CornerInside(low, high, frameMin, frameMax);
}

bool SEUnitTypeIcon::GetBuffRect(const BLUnit* unit, const Zelkor::ZKTexture* texture,
                                 D3DXVECTOR2& bottomRight, D3DXVECTOR2& topLeft) {
    D3DXVECTOR2 low, high;
    if (!GetUnitScreenRect(unit, low, high))
        return false;
    int k = 1;
    // The height test avoids a division by zero. The ratio is whole: 128 x 32 gives 4, and 48 x 32
    // gives 1. Without a texture the icon is square.
    if (texture && texture->Height > 0)
        k = static_cast<int>(texture->Width) / static_cast<int>(texture->Height);
    topLeft = low;
    // Over a 32-pixel icon, a ratio of 4 gives 70.4 by 17.6 pixels, growing right and down from
    // the unit icon's top left corner.
    bottomRight = D3DXVECTOR2(low.x + static_cast<float>(k) * 0.55f * (high.x - low.x),
                              low.y + 0.55f * (high.y - low.y));
    return true;
}

// ---- Icons ----

Zelkor::ZKGUIBitmap* SEUnitTypeIcon::CreateBitmap(int category, const BLUnit* unit) {
    // Position and size are placeholders that UpdateIcons overwrites in the same pass.
    Zelkor::ZKGUIBitmap* bitmap =
        ZK.GUI.BitmapCreate("UnitTypeIcon", "", 0, 0, 32, 32, 10, 0, 0, false);
    if (!bitmap) {
        BL_Util::GetMainLog().Error("SEUnitTypeIcon::CreateBitmap - impossible to create bitmap %s",
                                    m_aCategories[category].Name.c_str());
        return nullptr;
    }
    ShowPicture(bitmap, unit, category);
    return bitmap;
}

void SEUnitTypeIcon::UpdateIcons() {
    std::vector<BLUnit*> units = UnitsOnScreen();
    BLAI::KeepSquadLeadersOnly(units);
    // All are hidden first, so pooled bitmaps beyond this frame's count stay invisible without
    // being destroyed.
    for (Zelkor::ZKGUIBitmap* icon : m_vIcons)
        icon->Visible = 0;
    std::size_t i = 0;
    for (BLUnit* unit : units) {
        const int category = Category(unit);
        if (!unit || unit->m_bInTransport || category == 0)
            continue;
        Zelkor::ZKGUIBitmap* icon = nullptr;
        // The index counts icons placed, not units visited, so skipped units leave no gaps in the
        // pool.
        if (i < m_vIcons.size()) {
            icon = m_vIcons[i];
            ShowPicture(icon, unit, category);
        } else {
            icon = CreateBitmap(category, unit);
            // Without a bitmap the unit goes without an icon this frame.
            if (!icon)
                continue;
            m_vIcons.push_back(icon);
        }
        D3DXVECTOR2 low, high;
        // The result needs no test: the category is not 0 here, and that is the only case in which
        // the call fails.
        GetUnitScreenRect(unit, low, high);
        icon->x = static_cast<int>(low.x);
        icon->y = static_cast<int>(low.y);
        // The size comes from the uncut corners, so rounding the position does not add to it.
        icon->Width = static_cast<int>(high.x - low.x);
        icon->Height = static_cast<int>(high.y - low.y);
        icon->Visible = 1;
        ++i;
    }
}

void SEUnitTypeIcon::Clear() {
    m_mRects.clear();
    for (Zelkor::ZKGUIBitmap* icon : m_vIcons) {
        // The textures are the categories' and the atlas; the window must not
        // free them.
        icon->SetTexture(nullptr);
        if (icon->Window)
            icon->Window->RemoveElement(icon);
    }
    m_vIcons.clear();
}
