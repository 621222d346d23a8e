// The health bars over the units: pooled back and health bitmaps in the
// health-bar window, placed over the unit's icon (or its anchor) each frame.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_Squad.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "UI/HUD/SE_UnitTypeIcon.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;
using Zelkor::ZKGUIBitmap;

namespace {

// Places the health and mana bars, cover and capture icons, carrier rows and sniper aim over the
// units on the screen. DrawUnitBars walks the units, decides which get a bar and hands each
// visible one to DrawUnitBuffs as well. Bitmaps come from two pools, one for bars and one for
// icons, that grow on demand and are reused through a count of those taken. Both pools rely on
// that count starting again from zero for a new frame.
constexpr std::uint32_t BackColour = 0xC0FFFFFFu, ManaColour = 0xFFB0B000u;

void SetArgb(ZKGUIBitmap* bitmap, std::uint32_t argb) {
    if (!bitmap || !bitmap->Material)
        return;
    Zelkor::ZKColor& colour = bitmap->Material->Color;
    colour.a = static_cast<float>(argb >> 24);
    colour.r = static_cast<float>((argb >> 16) & 0xFF);
    colour.g = static_cast<float>((argb >> 8) & 0xFF);
    colour.b = static_cast<float>(argb & 0xFF);
    // The GUI tints its pictures by the texture factor; its fade keeps the colour.
    bitmap->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(argb);
}

// Besides the rectangle this makes the bitmap visible and starts its fade-in, so a pooled bitmap
// stays hidden until it is placed. A null bitmap is ignored, which lets callers pass on a failed
// creation.
void Place(ZKGUIBitmap* bitmap, int x, int y, int width, int height) {
    if (!bitmap)
        return;
    bitmap->x = x;
    bitmap->y = y;
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->Visible = 1;
    bitmap->FadeSpeed = bitmap->FadeStep;
}

// The anchor on the screen, or the largest negative float behind the camera;
// projected as the selection and the unit icons project it, so that the bar
// stands over the unit.
D3DXVECTOR2 OnScreen(const D3DXVECTOR3& anchor) {
    bool inFront = false;
    D3DXVECTOR2 screen;
    BL_Util::WorldToScreen(anchor, &inFront, screen);
    // A point behind the camera still projects to some coordinates, so they are replaced by a
    // value far off the screen that the bar's bounds test rejects.
    return inFront ? screen : D3DXVECTOR2(SEUnitTypeIcon::Behind, SEUnitTypeIcon::Behind);
}

} // namespace

// The limits lie slightly above the exact thirds, so 10 of 30 points still counts as red and 20 of
// 30 as yellow.
std::uint32_t BLHUDInterface::HealthBarColour(float fraction) {
    // Red up to a third, yellow up to two thirds.
    if (fraction <= 0.3334f)
        return 0xFFFF0000u;
    if (fraction <= 0.6667f)
        return 0xFFFFFF00u;
    return 0xFF00FF00u;
}

std::vector<BLUnit*> BLHUDInterface::UnitsOnScreen() const {
    return SEUnitTypeIcon::DrawnUnits();
}

ZKGUIBitmap* BLHUDInterface::MakePoolBar(const char* name, const char* image) {
    // A new bitmap reads its image from the GUI's folder, whatever the current
    // folder is: the bars' images are found from "Media/GUI" only while that
    // is the GUI's folder (a message's portrait or a menu may have moved it).
    const std::string savedPath = ZK.GUI.Path;
    ZK.GUI.SetPath(RootFolder("Media/GUI"));
    ZKGUIBitmap* bitmap = ZK.GUI.BitmapCreate(name, image, 0, 0, 50, 4, 8, 0, 0, false);
    ZK.GUI.SetPath(savedPath);
    if (bitmap) {
        bitmap->FadeStep = 0.14f;
        bitmap->Visible = 0;
    }
    return bitmap;
}

void BLHUDInterface::DrawHealthBar(BLUnit* unit, bool& firstOfFrame, bool ownOnly) {
    // The first call of a frame starts the pool over. This comes before any test that may drop the
    // unit, so the count is reset even if that unit gets no bar.
    if (firstOfFrame) {
        firstOfFrame = false;
        m_iHealthBarsUsed = 0;
    }
    if (!unit || (ownOnly && unit->GetOwnership() == BLOwnership::Outside))
        return;
    // A squad shows one bar, through its leader; another member gets one only while it is hovered.
    if (!unit->IsSquadLeader() && unit != m_pHoveredUnit)
        return;
    // The bar stands over the middle of the squad, raised by the unit's height in world units
    // before projection.
    D3DXVECTOR3 anchor = unit->m_pSquad ? unit->m_pSquad->GetCenter() : unit->GetPosition();
    anchor.y +=
        m_pUnitTypeIcon ? static_cast<float>(static_cast<int>(unit->m_fHeight)) : unit->m_fHeight;
    const D3DXVECTOR2 screen = OnScreen(anchor);
    D3DXVECTOR2 low, high;
    const bool rect = m_pUnitTypeIcon && m_pUnitTypeIcon->GetUnitScreenRect(unit, low, high);
    // Infantry gets 30 pixels, buildings 100, and others the width of their icon's rectangle, or
    // 50 without one. The rectangle also replaces the 30 for infantry.
    float w = unit->m_iUnitKind == BLUnitKind::Infantry ? 30.0f : 50.0f;
    if (unit->m_iUnitKind == BLUnitKind::Building)
        w = 100.0f;
    else if (rect)
        w = high.x - low.x;
    const float x = screen.x - w / 2.0f;
    // The bar sits 8 pixels above the anchor, and higher by the icon's height when there is one,
    // so that it clears the icon.
    const float y = screen.y - 8.0f - (rect ? high.y - low.y : 0.0f);
    if (x < -w || x > ViewWidth() || y < -6.0f || y > ViewHeight())
        return;
    // While a portrait is hovered, only highlighted or blinking units keep their bars. The test
    // comes before a pool slot is taken, so dropped units use none up.
    if (m_bPortraitHover && !unit->m_bHighlight && !unit->m_bScriptBlink)
        return;
    // The three lists grow together, even by a null when a bitmap fails, so that one index finds
    // the back, the health and the mana bar of the same slot.
    if (m_iHealthBarsUsed >= static_cast<int>(m_vHealthBars.size())) {
        ZKGUIBitmap* back = MakePoolBar("HUDHealthBarBack", "BuffsIcons/HealthBarBack.dds");
        ZKGUIBitmap* bar = MakePoolBar("HUDHealthBar", "BuffsIcons/HealthBar.dds");
        ZKGUIBitmap* mana = MakePoolBar("HUDManaBar", "BuffsIcons/HealthBar.dds");
        SetArgb(back, BackColour);
        SetArgb(mana, ManaColour);
        m_vHealthBarBacks.push_back(back);
        m_vHealthBars.push_back(bar);
        m_vManaBars.push_back(mana);
    }
    const int i = m_iHealthBarsUsed;
    const int left = static_cast<int>(x), top = static_cast<int>(y);
    // A unit with mana needs a back twice as high, since its mana bar lies 4 pixels below the top
    // of the health bar.
    const bool mana = unit->m_fMaxMana != 0.0f;
    Place(m_vHealthBarBacks[i], left, top, static_cast<int>(w), mana ? 8 : 4);
    float fraction = 0.0f;
    // The squad's total is preferred, as the bar stands for the whole squad; the unit's own health
    // serves when there is no squad or its maximum is zero. With neither maximum above zero the
    // bar is empty.
    if (unit->m_pSquad && unit->m_pSquad->GetMaxHitPoints() > 0.0f)
        fraction = unit->m_pSquad->GetHitPoints() / unit->m_pSquad->GetMaxHitPoints();
    else if (unit->m_fMaxHealth > 0.0f)
        fraction = unit->m_fHealth / unit->m_fMaxHealth;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // The bar shrinks from the right: at 15 of 30 points and a width of 50 it is 25 pixels wide
    // and yellow.
    Place(m_vHealthBars[i], left, top, static_cast<int>(fraction * w), 4);
    SetArgb(m_vHealthBars[i], HealthBarColour(fraction));
    // Mana is a percentage.
    if (mana)
        Place(m_vManaBars[i], left, top + 4,
              static_cast<int>(std::clamp(unit->m_fCurrentMana, 0.0f, 100.0f) * 0.01f * w), 4);
    ++m_iHealthBarsUsed;
}

void BLHUDInterface::DrawUnitBars(const std::vector<BLUnit*>& selected, bool alt) {
    Zelkor::ZKGUIWindow* current = ZK.GUI.CurrentWindow;
    // New bitmaps should land in the health-bar window, so it is made current for the loop and the
    // previous one is put back at the end.
    if (m_pHealthBarsWindow)
        ZK.GUI.CurrentWindow = m_pHealthBarsWindow;
    const D3DXVECTOR3 point =
        g_pBLInput ? g_pBLInput->m_vGroundPoint : D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    const BLObstacles* obstacles = g_pBLAI ? g_pBLAI->m_pObstacles.get() : nullptr;
    // FLT_MAX means that there is no ground point under the cursor, so the map is not asked. A
    // negative obstacle value counts as cover here.
    const bool coverUnderCursor =
        point.x != FLT_MAX && obstacles && obstacles->GetValueAt(point) < 0.0f;
    bool first = true;
    for (BLUnit* unit : UnitsOnScreen()) {
        if (!unit || unit->m_bInvisible || unit->GetOwnership() == BLOwnership::Outside)
            continue;
        const bool isSelected = std::find(selected.begin(), selected.end(), unit) != selected.end();
        const bool chosen = alt || unit == m_pHoveredUnit || isSelected;
        // Passengers of a bunker get no bar of their own; an occupied bunker shows one even when
        // it is neither selected nor hovered.
        if (chosen && !unit->m_pBunker)
            DrawHealthBar(unit, first, alt);
        else if (unit->m_iUnitKind == BLUnitKind::Bunker && unit->GetLoadedCount() > 0)
            DrawHealthBar(unit, first, false);
        DrawUnitBuffs(unit);
        if (coverUnderCursor && isSelected && unit->m_iUnitKind == BLUnitKind::Infantry &&
            unit->GetOwnership() == BLOwnership::LocalCounted)
            m_bCursorOverCover = true;
    }
    ZK.GUI.CurrentWindow = current;
}

// A lower terrain speed factor means stronger cover, and each limit belongs to the stronger step:
// 0.6 gives 25, 0.5 gives 50 and 0.25 gives 75. A factor of 1 or more gives -1, no icon.
int BLHUDInterface::CoverBuff(float speedFactor) {
    if (speedFactor >= 1.0f)
        return -1;
    if (speedFactor > 0.5f)
        return BuffProtection25;
    return speedFactor > 0.25f ? BuffProtection50 : BuffProtection75;
}

ZKGUIBitmap* BLHUDInterface::TakeBuffIcon(Zelkor::ZKTexture* texture) {
    // The count is raised first, so the icon taken is at count - 1 and the pool grows only when
    // the count passes its size. A failed creation must lower the count again, or later calls
    // would index past the end.
    ++m_iBuffIconsUsed;
    ZKGUIBitmap* icon = nullptr;
    if (m_iBuffIconsUsed > static_cast<int>(m_vBuffIcons.size())) {
        icon = ZK.GUI.BitmapCreate("HUDBuff", "", 0, 0, 0, 0, 8, 0, 0, false);
        // A bitmap the GUI refuses leaves the unit without its icon.
        if (!icon) {
            --m_iBuffIconsUsed;
            return nullptr;
        }
        icon->FadeStep = 0.14f;
        m_vBuffIcons.push_back(icon);
    } else {
        icon = m_vBuffIcons[m_iBuffIconsUsed - 1];
    }
    // A reused icon may carry the colour of a health bar from its last use, so the tint is set
    // back to white. Size and position are left to the caller.
    icon->SetTexture(nullptr);
    SetArgb(icon, 0xFFFFFFFFu);
    icon->SetTexture(texture);
    return icon;
}

void BLHUDInterface::DrawUnitBuffs(BLUnit* unit) {
    if (!unit)
        return;
    const D3DXVECTOR3 camera =
        ZK.CurrentCamera ? *ZK.CurrentCamera->GetPosition() : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 d = unit->GetPosition() - camera;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Units further than 10000 from the camera get no icons at all; beyond 4000 the divisor of 2
    // shrinks the measures used for layout.
    if (distance > 10000.0f)
        return;
    const float divisor = distance > 4000.0f ? 2.0f : 1.0f;
    D3DXVECTOR3 anchor = unit->GetPosition();
    anchor.y += unit->m_fHeight;
    const D3DXVECTOR2 screen = OnScreen(anchor);

    // Cover or capture: one icon over the unit.
    int buff = -1;
    if (unit->m_pCaptureObject) {
        // Capturing takes precedence over cover. The four capture textures follow each other in
        // the table, so the shared frame number is simply added.
        buff = BuffCapturing + m_iCaptureFrame;
    } else if (unit->m_iUnitKind == BLUnitKind::Infantry && !unit->m_pBunker) {
        buff = CoverBuff(unit->GetTerrainSpeedFactor());
    }
    // The upper bound guards against a texture table shorter than the entry numbers.
    const bool cover = buff >= 0 && buff < static_cast<int>(m_vBuffTextures.size());
    if (cover)
        PlaceOverUnit(unit, m_vBuffTextures[buff], screen, divisor, 0.0f);
    DrawCarriedRow(unit, screen, divisor);
    DrawSniperAim(unit, screen, divisor, cover);
}

bool BLHUDInterface::PlaceOverUnit(BLUnit* unit, Zelkor::ZKTexture* texture,
                                   const D3DXVECTOR2& screen, float divisor, float raise) {
    ZKGUIBitmap* icon = TakeBuffIcon(texture);
    if (!icon)
        return false;
    const float tw = texture ? static_cast<float>(texture->Width) : 16.0f;
    const float th = texture ? static_cast<float>(texture->Height) : 16.0f;
    D3DXVECTOR2 bottomRight, topLeft;
    // A rectangle from the unit's type icon settles both place and size; divisor and raise then
    // have no effect.
    if (m_pUnitTypeIcon && m_pUnitTypeIcon->GetBuffRect(unit, texture, bottomRight, topLeft)) {
        Place(icon, static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
              static_cast<int>(bottomRight.x - topLeft.x),
              static_cast<int>(bottomRight.y - topLeft.y));
        return true;
    }
    // Without that rectangle the icon is centred over the anchor, with raise counted in icon
    // heights. A 32 pixel high texture with divisor 1 gives h = 33, so its top is 48 pixels above
    // the anchor, or 81 with a raise of 1.
    const float w = tw / divisor + 1.0f, h = th / divisor + 1.0f;
    Place(icon, static_cast<int>(screen.x - w / 2.0f),
          static_cast<int>(screen.y - (h + 15.0f) - raise * h), static_cast<int>(tw),
          static_cast<int>(th));
    return false;
}

void BLHUDInterface::AdvanceCaptureFrame(float seconds) {
    // The capture icon's four frames run on game time, shared by all units.
    m_fCaptureTime += seconds;
    // A loop rather than a single step, so that a long frame catches up: 0.15 seconds advance two
    // frames and keep about 0.01 for the next call.
    while (m_fCaptureTime >= 0.07f) {
        m_fCaptureTime -= 0.07f;
        m_iCaptureFrame = (m_iCaptureFrame + 1) % 4;
    }
}

// ---- Rows over carriers and the sniper's aim ----

void BLHUDInterface::DrawCarriedRow(BLUnit* unit, const D3DXVECTOR2& screen, float divisor) {
    // An empty transport shows nothing, whereas an empty bunker still shows its free places.
    const bool bunker = unit->m_iUnitKind == BLUnitKind::Bunker;
    if (!bunker && !unit->IsTransport())
        return;
    const std::vector<BLUnit*>* carried = unit->GetLoadedUnits();
    const bool empty = !carried || carried->empty();
    if (!bunker && empty)
        return;
    // The row is gathered before anything is placed, because centring needs the total width and
    // the height needs the tallest icon.
    struct Entry {
        ZKGUIBitmap* Icon;
        ZKGUIBitmap* Bar;
        float Width;
    };
    std::vector<Entry> row;
    float widths = 0.0f, tallest = 0.0f;
    auto take = [&](Zelkor::ZKTexture* texture, float fraction, bool withBar) {
        ZKGUIBitmap* icon = TakeBuffIcon(texture);
        if (!icon)
            return;
        const float w = (texture ? static_cast<float>(texture->Width) : 16.0f) / divisor + 1.0f;
        const float h = (texture ? static_cast<float>(texture->Height) : 16.0f) / divisor + 1.0f;
        icon->Width = static_cast<long>(w);
        icon->Height = static_cast<long>(h);
        // The bar comes from the same pool as the icons. An entry without a bar still takes one,
        // with width 0, so that the rows of free places are built the same way.
        ZKGUIBitmap* bar = TakeBuffIcon(
            m_vBuffTextures.size() > BuffHealthBar ? m_vBuffTextures[BuffHealthBar] : nullptr);
        if (bar) {
            bar->Width = withBar ? static_cast<long>(w * fraction) : 0;
            bar->Height = 4;
            SetArgb(bar, HealthBarColour(fraction));
        }
        row.push_back({icon, bar, w});
        widths += w;
        tallest = std::max(tallest, h);
    };
    int leaders = 0;
    if (carried)
        for (BLUnit* passenger : *carried) {
            if (!passenger || !passenger->IsSquadLeader())
                continue;
            // Counted before the icon test, so a squad without a usable icon still occupies a
            // place and is not shown as free.
            ++leaders;
            const int type = passenger->m_iUnitType;
            if (type < 0 || type >= NumUnitIcons || type >= static_cast<int>(m_vUnitIcons.size()))
                continue;
            float fraction = 0.0f;
            if (passenger->m_pSquad && passenger->m_pSquad->GetMaxHitPoints() > 0.0f)
                fraction =
                    passenger->m_pSquad->GetHitPoints() / passenger->m_pSquad->GetMaxHitPoints();
            else if (passenger->m_fMaxHealth > 0.0f)
                fraction = passenger->m_fHealth / passenger->m_fMaxHealth;
            take(m_vUnitIcons[type], std::clamp(fraction, 0.0f, 1.0f), true);
        }
    if (bunker) {
        const auto* building = dynamic_cast<const BLBunkerUnit*>(unit);
        const int places = building ? building->m_iPlaces : 0;
        Zelkor::ZKTexture* freePlace =
            m_vBuffTextures.size() > BuffFreePlace ? m_vBuffTextures[BuffFreePlace] : nullptr;
        // One passenger squad fills one place: with 6 places and 2 squads aboard, four free icons
        // follow the squads' icons.
        for (int k = leaders; k < places; ++k)
            take(freePlace, 0.0f, false);
    }
    // Half the total width to the left centres the row; three icons of 33 pixels start 49.5 pixels
    // left of the anchor.
    float x = screen.x - widths / 2.0f;
    float y = screen.y - (tallest + 15.0f);
    D3DXVECTOR2 low, high;
    if (m_pUnitTypeIcon && m_pUnitTypeIcon->GetUnitScreenRect(unit, low, high))
        y -= high.y - low.y;
    for (const Entry& entry : row) {
        Place(entry.Icon, static_cast<int>(x), static_cast<int>(y), entry.Icon->Width,
              entry.Icon->Height);
        if (entry.Bar)
            Place(entry.Bar, static_cast<int>(x), static_cast<int>(y), entry.Bar->Width, 4);
        x += entry.Width;
    }
}

// The animation controller's motion time is used when the model has one, otherwise the model's own
// clock; without a model the time is 0.
float BLHUDInterface::UnitAnimationSeconds(const BLUnit* unit) const {
    const BLChrEntity* model = unit->m_pModel;
    if (model && model->m_pEntity && model->m_pEntity->AnimController)
        return static_cast<float>(model->m_pEntity->MotionTime);
    return model ? model->m_fAnimTime : 0.0f;
}

void BLHUDInterface::DrawSniperAim(BLUnit* unit, const D3DXVECTOR2& screen, float divisor,
                                   bool coverShown) {
    // The sniper's attack actions: the aim fills over four seconds of its animation.
    if (!unit->IsType(BLUnitTypeId::RussianSniper) || unit->m_iCurrentSlot < 10 ||
        unit->m_iCurrentSlot > 13)
        return;
    float aim = UnitAnimationSeconds(unit) * 0.25f;
    // The full aim is held a little: between 4 and 4.8 seconds the value is cut to 1, and after
    // that the icon disappears.
    if (aim > 1.2f)
        return;
    aim = std::min(aim, 1.0f);
    // Turns the aim into table entries 10 to 15. Two seconds give 0.5, so 12.5, which rounds to
    // entry 13.
    const int entry = static_cast<int>(std::lround(aim * 5.0f + 10.0f));
    if (entry < BuffCooldown || entry >= static_cast<int>(m_vBuffTextures.size()))
        return;
    // When a cover icon is already there, the aim goes one icon height higher so that the two do
    // not overlap.
    PlaceOverUnit(unit, m_vBuffTextures[entry], screen, divisor, coverShown ? 1.0f : 0.0f);
}
