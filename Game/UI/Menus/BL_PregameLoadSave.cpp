// The profile, load and save screens: the six list buttons they share, the
// main menu's level buttons, the page frame with its OK and Cancel, the
// profile buttons, their clicks and their painters.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Graphics/ZK_Graphics.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameElements.h"
#include "UI/Menus/BL_PregameInterface.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

using PregameElements::IsChecked;
using PregameElements::IsHovered;

// A slot counts as empty without a game UI, without slot info, or when its title is exactly the
// word "empty". A false result therefore also proves that g_GameUI is set, which PaintLoadSave
// relies on when it asks for the slot's text.
bool SlotEmpty(int slot) {
    const BLSaveSlotInfo* info = g_GameUI ? g_GameUI->GetSaveSlotInfo(slot) : nullptr;
    return !info || std::string(info->m_szTitle) == "empty";
}

// No manager counts as zero profiles, so a range check against this count also covers the null
// case.
int ProfileCount(const SEUserProfileManager* profiles) {
    return profiles ? static_cast<int>(profiles->m_Profiles.size()) : 0;
}

// Steps from the front of the list to the index, so the cost grows with it. An index outside the
// list, the -1 of "nothing selected" included, gives an empty string instead of stepping past the
// end.
std::string ProfileName(const SEUserProfileManager* profiles, int index) {
    if (!profiles || index < 0 || index >= ProfileCount(profiles))
        return std::string();
    return *std::next(profiles->m_Profiles.begin(), index);
}

// Makes a hidden button that reports to OnPageButton, with user as the interface handed back to
// the handler. Position and size are final pixels: the caller has already applied the page scale.
// The result may be null, and the code using these buttons checks for that.
ZKGUICheckbox* PageButton(const char* name, int x, int y, int w, int h, void* user) {
    ZKGUICheckbox* box =
        ZK.GUI.CheckboxCreate(name, "Common/button_active.tga", "Common/button.tga",
                              "Common/button_active.tga", x, y, w, h, 10, 0);
    if (box) {
        box->SetOnClickNative(&BLPregameInterface::OnPageButton, user);
        box->SetSelectable(1);
        box->Visible = 0;
    }
    return box;
}

} // namespace

// Builds the elements once and leaves each one hidden until a screen shows it. The list and
// profile buttons come from a template of g_GameUI; without it their array entries stay null,
// which is why later loops test each entry.
void BLPregameInterface::CreateLoadSave(float W, float H) {
    // Top left corner that centres a 563 by 500 frame. On a 1024 by 768 view this gives x = 512 -
    // 281 = 231 and y = 384 - 250 = 134; both frames and all offsets below start from it.
    const int x = static_cast<int>(W / 2.0f - 281.0f), y = static_cast<int>(H / 2.0f - 250.0f);
    m_pLoadSaveBackground =
        ZK.GUI.BitmapCreate("HUDLoadSaveBackground", "Pregame/MainMenu/LoadSaveBackground.tga", x,
                            y, 563, 500, 10, 0, 0, false);
    if (m_pLoadSaveBackground) {
        m_pLoadSaveBackground->SetSelectable(0);
        m_pLoadSaveBackground->Visible = 0;
        // The offsets below are written for a 484 by 430 layout, and this factor turns them into
        // pixels: 563 / 484 is about 1.163. If the bitmap could not be made, the factor stays at
        // 1.
        m_fListScaleX = static_cast<float>(m_pLoadSaveBackground->Width) / 484.0f;
        m_fListScaleY = static_cast<float>(m_pLoadSaveBackground->Height) / 430.0f;
    }
    const float sx = m_fListScaleX, sy = m_fListScaleY;
    for (int k = 0; k < NumSlots; ++k) {
        ZKGUICheckbox* button =
            g_GameUI ? g_GameUI->CreateTemplateButton("HUDBtnLoadSave") : nullptr;
        if (!button)
            continue;
        button->SetOnClickNative(&OnSlotButton, this);
        button->SetSelectable(1);
        button->Visible = 0;
        // Rows are 53 layout units apart. With the corner at 231, 134 and a scale of 1.163, row 0
        // lands at 355, 192 and row 1 at 355, 253. The thumbnails in PaintLoadSave are placed from
        // the same layout, so moving the rows means moving those too.
        button->SetPosition(static_cast<long>(x + 107.0f * sx),
                            static_cast<long>(y + 50.0f * sy + 53.0f * sy * k));
        button->SetWidth(static_cast<long>(button->Width * sx));
        button->SetHeight(static_cast<long>(button->Height * sy));
        m_apSlotButtons[k] = button;
    }

    // A second frame at the same place, for the pages that share OK and Cancel. Its scale is kept
    // apart from the list's because either bitmap can be missing on its own.
    m_pOptionsBackground = ZK.GUI.BitmapCreate("HUDOptionsBackground", "Objectives/Objectives.dds",
                                               x, y, 563, 500, 10, 0, 0, false);
    if (m_pOptionsBackground) {
        m_pOptionsBackground->SetSelectable(0);
        m_pOptionsBackground->Visible = 0;
        m_fPageScaleX = static_cast<float>(m_pOptionsBackground->Width) / 484.0f;
        m_fPageScaleY = static_cast<float>(m_pOptionsBackground->Height) / 430.0f;
    }
    const float px = m_fPageScaleX, py = m_fPageScaleY;
    // OK and Cancel exist once and serve several screens. What a click does is decided by the
    // handler currently set and by the UI state, not by the button.
    m_pBtnOptionsOk = PageButton(
        "HUDBtnOptionsOk", static_cast<int>(x + 314.0f * px), static_cast<int>(y + 381.0f * py),
        static_cast<int>(63.0f * px + 1.0f), static_cast<int>(27.0f * py), this);
    m_pBtnOptionsCancel = PageButton(
        "HUDBtnOptionsCancel", static_cast<int>(x + 397.0f * px), static_cast<int>(y + 381.0f * py),
        static_cast<int>(63.0f * px + 1.0f), static_cast<int>(27.0f * py + 1.0f), this);

    // Left edges in the order of the ProfileButton enum: New, Rename, Delete. With x = 231 they
    // come to 254, 400 and 570.
    const int profileX[3] = {static_cast<int>(x + 20.0f * px), static_cast<int>(x + 146.0f * px),
                             static_cast<int>(x + 292.0f * px)};
    for (int i = 0; i < 3; ++i) {
        ZKGUICheckbox* button =
            g_GameUI ? g_GameUI->CreateTemplateButton("HUDBtnLoadSave") : nullptr;
        if (!button)
            continue;
        button->SetOnClickNative(&OnProfileButton, this);
        button->SetSelectable(1);
        button->Visible = 0;
        // The row's offset of 375 and the width of 146 are plain pixels, while the left edges are
        // scaled. At x = 231 the first button ends at 400, just where the second begins.
        button->SetPosition(profileX[i], y + 375);
        button->SetWidth(146);
        m_apProfileButtons[i] = button;
    }
    TemplateText("HUDTxtProfileEmpty");
}

// Buttons are made on first need and kept in m_vLevelButtons, so a later call only adds those for
// newly reached levels and then places and shows them all. A button's index plus one is its level
// number, which OnSlotClick and PaintLoadSave depend on.
void BLPregameInterface::ShowLevelButtons() {
    const int count = Env().NumLevelsAccessible();
    // The first level alone is what Start begins: the list of levels to
    // play again opens once the player has reached a second one.
    if (count < 2)
        return;
    const float W = Env().ViewWidth(), H = Env().ViewHeight();
    for (int i = 0; i < count; ++i) {
        // Since i rises by one, the list is at most one button short here and a single push_back
        // keeps index and level in step. If a button can't be made the method stops, because
        // skipping it would shift the numbers of the later ones.
        if (static_cast<int>(m_vLevelButtons.size()) < i + 1) {
            ZKGUICheckbox* button =
                g_GameUI ? g_GameUI->CreateTemplateButton("HUDBtnCreditsBack") : nullptr;
            if (!button)
                return;
            button->SetOnClickNative(&OnSlotButton, this);
            button->SetSelectable(1);
            button->Visible = 0;
            button->FadeStep = FadeRate;
            m_vLevelButtons.push_back(button);
        }
        ZKGUICheckbox* button = m_vLevelButtons[i];
        // Beside the list, not apart from it at the screen's edge; on a
        // narrow screen the edge comes first.
        long x = static_cast<long>(W - button->Width - 10.0f);
        if (m_pLoadSaveBackground)
            x = std::min<long>(x, m_pLoadSaveBackground->x + m_pLoadSaveBackground->Width + 10);
        // The column starts 25 pixels per button above the middle of the view, which centres it
        // exactly for buttons 40 high with their gap of 10. Three levels on a view 768 high start
        // at 384 - 75 = 309.
        button->SetPosition(
            x, static_cast<long>(H / 2.0f - 25.0f * count + i * (button->Height + 10)));
        button->Show();
    }
}

// While the profile screen is up, clicks on the shared OK and Cancel go to OnProfileClick. This
// points them back at OnPageButton and has to run before that screen is left, or OK on another
// page would act on profiles.
void BLPregameInterface::RestorePageButtons() {
    for (ZKGUICheckbox* button : {m_pBtnOptionsOk, m_pBtnOptionsCancel})
        if (button)
            button->SetOnClickNative(&OnPageButton, this);
}

// Empty when nothing is selected, since -1 fails the range check in ProfileName.
std::string BLPregameInterface::GetSelectedProfileName() const {
    return ProfileName(Env().Profiles(), m_nSelectedSlot);
}

// ---- Clicks ----

void BLPregameInterface::OnSlotButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self)
        return;
    self->Env().PlayClick();
    self->OnSlotClick(static_cast<ZKGUIElement*>(element));
}

// Serves two sets of buttons: a level button requests its level and ends there, while a list
// button changes the selection. The list is shared by the load, save and profile screens, so the
// UI state decides what a row click means. An element in neither set is ignored.
void BLPregameInterface::OnSlotClick(ZKGUIElement* element) {
    for (std::size_t i = 0; i < m_vLevelButtons.size(); ++i)
        if (m_vLevelButtons[i] == element) {
            // The name follows from the position: index 0 gives "level01", index 9 gives
            // "level10".
            char name[32];
            std::snprintf(name, sizeof name, "level%02d", static_cast<int>(i) + 1);
            Env().RequestLoadLevel(name);
            return;
        }
    int k = -1;
    for (int i = 0; i < NumSlots; ++i)
        if (m_apSlotButtons[i] && m_apSlotButtons[i] == element)
            k = i;
    if (k < 0)
        return;
    // The rows are checkboxes that act as a single choice, so the old selection and every tick are
    // cleared before the new row is marked.
    m_nSelectedSlot = -1;
    for (ZKGUICheckbox* button : m_apSlotButtons)
        if (button)
            button->Ticked = 0;
    // This index refers to the profile list, whatever the screen. With two profiles, row 1 selects
    // 1, and row 4 leaves -1.
    if (k < ProfileCount(Env().Profiles()))
        m_nSelectedSlot = k;
    // Only a filled slot can be loaded: an empty row stays unticked and switches OK off, and a
    // filled one switches it on again.
    if (State() == BL_UI_LOAD) {
        const bool empty = SlotEmpty(k);
        if (!empty)
            m_apSlotButtons[k]->Ticked = 1;
        if (m_pBtnOptionsOk)
            m_pBtnOptionsOk->SetSelectable(empty ? 0 : 1);
    } else {
        // Saving may fill an empty slot or replace a used one, so here the row is ticked whatever
        // it holds. Profile rows take this path as well.
        m_apSlotButtons[k]->Ticked = 1;
    }
}

// Offers the click to the load and save, options and network handlers in turn, and the first to
// return true ends it. What is left is the options menu and a Cancel that none of them claimed.
void BLPregameInterface::OnPageButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self)
        return;
    self->Env().PlayClick();
    auto* button = static_cast<ZKGUIElement*>(element);
    if (self->OnLoadSavePageButton(button) || self->OnOptionsPageButton(button) ||
        self->OnNetworkPageButton(button))
        return;
    // The options menu: its pages come with their screens; Back returns.
    const auto& menu = self->m_apOptionsMenuButtons;
    // A button that was never made is null in the menu array and would equal a null element; the
    // second test keeps such a pair from matching.
    if (button == menu[BtnVideo] && button)
        self->SetScreen(BL_UI_OPTIONS_VIDEO);
    else if (button == menu[BtnSound] && button)
        self->SetScreen(BL_UI_OPTIONS_SOUND);
    else if (button == menu[BtnGameplay] && button)
        self->SetScreen(BL_UI_OPTIONS_GAME);
    else if (button == menu[BtnOptionsBack] && button)
        self->SetScreen(BL_UI_NONE);
    else if (button == self->m_pBtnOptionsCancel && button) {
        // Read before SetScreen, which replaces the state. The range test needs the video, sound
        // and game states to stay consecutive in BLUIState. From the main menu a page goes back to
        // the options menu; during a level it closes to no screen.
        const int state = self->State();
        const bool page = state >= BL_UI_OPTIONS_VIDEO && state <= BL_UI_OPTIONS_GAME;
        self->SetScreen(page && self->Env().InMainMenu() ? BL_UI_OPTIONS : BL_UI_NONE);
    }
}

// In the load and save states this returns true even when it does nothing, so that no later
// handler acts on the same click. In any other state it returns false and touches nothing.
bool BLPregameInterface::OnLoadSavePageButton(ZKGUIElement* button) {
    const int state = State();
    if (state != BL_UI_LOAD && state != BL_UI_SAVE)
        return false;
    if (button && button == m_pBtnOptionsCancel) {
        SetScreen(BL_UI_NONE);
        return true;
    }
    if (!button || button != m_pBtnOptionsOk)
        return true;
    // The ticks are the selection here, as m_nSelectedSlot only holds profile indexes. When
    // loading, a tick on an empty slot is passed over; with no usable tick OK does nothing.
    int k = -1;
    for (int i = 0; i < NumSlots && k < 0; ++i)
        if (m_apSlotButtons[i] && m_apSlotButtons[i]->Ticked &&
            (state == BL_UI_SAVE || !SlotEmpty(i)))
            k = i;
    if (k < 0)
        return true;
    if (state == BL_UI_LOAD) {
        Env().LoadGameFromSlot(k);
        return true;
    }
    // The name is asked for on a screen of its own, so the chosen slot is stored in m_nSaveSlot.
    // The switch comes first because SetScreen takes down what is showing; the prompt and the
    // default text are put in afterwards.
    SetScreen(BL_UI_SAVE_NAME);
    m_nSaveSlot = k;
    if (g_GameUI)
        g_GameUI->ShowInputBox(TemplateText("HUDTxtSaveDialogChooseName"));
    if (m_pEditBox) {
        m_pEditBox->Text = g_GameUI ? g_GameUI->GetDefaultSaveName() : std::string();
        m_pEditBox->Limit = SaveNameLimit;
        // The default name is assigned directly and not typed, so it is cut to the limit by hand:
        // 47 characters become 40.
        if (static_cast<int>(m_pEditBox->Text.size()) > SaveNameLimit)
            m_pEditBox->Text.resize(SaveNameLimit);
    }
    return true;
}

// Handler of New, Rename and Delete and, while the profile screen is up, of the shared OK and
// Cancel.
void BLPregameInterface::OnProfileButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (self)
        self->OnProfileClick(static_cast<ZKGUIElement*>(element));
}

// OK switches to the selected profile and applies only the graphics settings that differ; New and
// Rename open their name screens. The early return on a null button also keeps a click from
// matching a button that was never made.
void BLPregameInterface::OnProfileClick(ZKGUIElement* button) {
    SEUserProfileManager* profiles = Env().Profiles();
    const int count = ProfileCount(profiles);
    const bool chosen = m_nSelectedSlot >= 0 && m_nSelectedSlot < count;
    if (!button)
        return;
    if (button == m_pBtnOptionsCancel) {
        RestorePageButtons();
        SetScreen(BL_UI_NONE);
    } else if (button == m_pBtnOptionsOk) {
        if (!chosen || !profiles)
            return;
        const std::string name = ProfileName(profiles, m_nSelectedSlot);
        // A name the manager refuses leaves the screen open and the current profile in place.
        if (!profiles->IsValidProfileName(name, false))
            return;
        // s refers to the live settings, which selecting a profile can change, so the old values
        // must be copied first. Afterwards s holds the new ones and before the old ones.
        const BLGameSettings& s = g_GameSettings;
        const int before[8] = {s.r_ScreenWidth,           s.r_ScreenHeight,
                               s.r_UseWindowed,           s.r_TerrainTextureQuality,
                               s.r_ObjectsTextureQuality, s.r_ShadowQuality,
                               s.r_ShadersQuality,        s.r_DepthRendering};
        profiles->SelectProfile(name, true);
        RestorePageButtons();
        // The screen closes before the settings are applied, because applying them may set the
        // restart state tested further down, and closing afterwards would overwrite it.
        SetScreen(BL_UI_NONE);
        // Each kind of change has its own bit. A new resolution together with a new shadow quality
        // gives 1 + 32 = 33; an unchanged setup gives 0 and is still passed on.
        int flags = 0;
        if (s.r_ScreenWidth != before[0] || s.r_ScreenHeight != before[1])
            flags |= 1;
        if (s.r_UseWindowed != before[2])
            flags |= 2;
        if (s.r_TerrainTextureQuality != before[3])
            flags |= 4;
        if (s.r_ObjectsTextureQuality != before[4])
            flags |= 8;
        // The checks follow the order of the bits, not of the array: depth rendering is entry 7,
        // shadows 5 and shaders 6. Adding a setting means keeping both lists matched.
        if (s.r_DepthRendering != before[7])
            flags |= 16;
        if (s.r_ShadowQuality != before[5])
            flags |= 32;
        if (s.r_ShadersQuality != before[6])
            flags |= 128;
        Env().ApplySettings(flags);
        // Replaces the plain restart state with the profile's own, so that the box's buttons can
        // tell the two cases apart. The state is set directly because SetScreen would first take
        // down the box just shown.
        if (State() == BL_UI_RESTART_REQUIRED && g_GameUI) {
            g_GameUI->ShowMessageBox(TemplateText("HUDTxtMsgBoxRestart"), 4);
            g_GameUI->SetState(BL_UI_RESTART_REQUIRED_PROFILE);
        }
    } else if (button == m_apProfileButtons[BtnNewProfile]) {
        SetScreen(BL_UI_NEW_PROFILE);
    } else if (button == m_apProfileButtons[BtnRenameProfile]) {
        if (m_nSelectedSlot >= 0)
            SetScreen(BL_UI_RENAME_PROFILE);
    } else if (button == m_apProfileButtons[BtnDeleteProfile]) {
        // The last remaining profile can't be deleted: at least two must exist.
        if (chosen && count >= 2 && profiles)
            profiles->DeleteProfile(ProfileName(profiles, m_nSelectedSlot));
    }
}

// ---- Painting ----

void BLPregameInterface::PaintLoadSave() {
    // Draws the text and thumbnails over the elements for both the load and the save screen; the
    // state picks the title and whether level captions appear.
    const float sx = m_fListScaleX, sy = m_fListScaleY;
    const int state = State();
    if (state == BL_UI_LOAD && Env().InMainMenu()) {
        const std::string& level = TemplateText("HUDTxtLevel");
        for (std::size_t i = 0; i < m_vLevelButtons.size(); ++i) {
            const ZKGUICheckbox* button = m_vLevelButtons[i];
            // Level buttons stay in the list after they are hidden, so being in it doesn't mean
            // being on screen.
            if (!button->Visible)
                continue;
            char text[160];
            std::snprintf(text, sizeof text, "%s %d", level.c_str(), static_cast<int>(i) + 1);
            const int rect[4] = {button->x, button->y, button->x + button->Width,
                                 button->y + button->Height};
            Env().DrawText(m_pEditFont, text, rect, DT_CENTER | DT_VCENTER | DT_NOCLIP,
                           IsHovered(button) ? Highlight : Normal, Shadow, 2);
        }
    }
    // The first row supplies the left edge and width for all six, and without it no row is drawn.
    const ZKGUICheckbox* first = m_apSlotButtons[0];
    for (int k = 0; k < NumSlots && first; ++k) {
        const ZKGUICheckbox* button = m_apSlotButtons[k];
        if (!button)
            continue;
        const int rect[4] = {first->x, button->y, first->x + first->Width,
                             button->y + button->Height};
        // g_GameUI needs no test here, since SlotEmpty returns true when it is missing.
        const std::string text =
            SlotEmpty(k) ? TemplateText("HUDTxtEmpty") : g_GameUI->GetSaveSlotText(k);
        const std::uint32_t colour = EntryColour(button);
        Env().DrawText(m_pEditFont, text, rect, DT_VCENTER | DT_WORDBREAK | DT_NOCLIP, colour, 0,
                       0);
        const BLSaveSlotInfo* info = g_GameUI ? g_GameUI->GetSaveSlotInfo(k) : nullptr;
        if (info && info->m_pThumbnail && m_pLoadSaveBackground && ZK.Device) {
            // Centre and half size of the thumbnail. With the frame at 231, 134 and a scale of
            // 1.163, row 0 spans 262 to 336 across and 192 to 229 down, just left of the row's
            // text at 355.
            const float cx = m_pLoadSaveBackground->x + 59.0f * sx;
            const float cy = m_pLoadSaveBackground->y + 66.0f * sy + 53.5f * sy * k;
            const float hw = 32.0f * sx, hh = 16.0f * sy;
            ZK.Graphics.ResizeTexture(static_cast<long>(cx - hw), static_cast<long>(cy - hh),
                                      static_cast<long>(cx + hw), static_cast<long>(cy + hh),
                                      info->m_pThumbnail);
        }
    }
    if (m_pOptionsBackground) {
        const ZKGUIElement* frame = m_pOptionsBackground;
        const int rect[4] = {frame->x, frame->y + static_cast<int>(19.0f * sy),
                             frame->x + frame->Width, frame->y + frame->Height};
        Env().DrawText(
            m_pEditFont,
            TemplateText(state == BL_UI_LOAD ? "HUDTxtLoadGameTitle" : "HUDTxtSaveGameTitle"), rect,
            DT_CENTER | DT_WORDBREAK | DT_NOCLIP, White, 0, 0);
    }
    // The rectangle begins 5 pixels left of the button, which moves the centred caption about half
    // of that to the left.
    auto caption = [&](const ZKGUICheckbox* button, const char* key, std::uint32_t colour) {
        if (!button)
            return;
        const int rect[4] = {button->x - 5, button->y, button->x + button->Width,
                             button->y + button->Height};
        Env().DrawText(m_pEditFont, TemplateText(key), rect, DT_CENTER | DT_VCENTER | DT_NOCLIP,
                       colour, 0, 0);
    };
    // Disabled is tested before hover, so an OK that can't be pressed stays grey under the mouse.
    caption(m_pBtnOptionsOk, "HUDTxtOk",
            m_pBtnOptionsOk && !m_pBtnOptionsOk->Selectable ? Disabled
            : IsHovered(m_pBtnOptionsOk)                    ? Checked
                                                            : Normal);
    caption(m_pBtnOptionsCancel, "HUDTxtCancel", IsHovered(m_pBtnOptionsCancel) ? Checked : Normal);
}

// Besides drawing, this sets which buttons can be pressed, from the current selection and profile
// count. The click code therefore doesn't have to update them after a selection or a deletion.
void BLPregameInterface::PaintProfiles() {
    const SEUserProfileManager* profiles = Env().Profiles();
    const int count = ProfileCount(profiles);
    const SEUserProfile* current = profiles ? profiles->GetCurrentProfile() : nullptr;
    const ZKGUICheckbox* first = m_apSlotButtons[0];
    // Five of the six shared rows are used, as many as there may be profiles.
    for (int k = 0; k < MaxProfiles && first; ++k) {
        const ZKGUICheckbox* button = m_apSlotButtons[k];
        if (!button)
            continue;
        // Profile rows have no thumbnail, so the text area reaches 74 layout units further left,
        // about 86 pixels at a scale of 1.163, and the name is centred over the wider space.
        const int rect[4] = {first->x - static_cast<int>(74.0f * m_fListScaleX), button->y + 7,
                             first->x + first->Width, button->y + button->Height};
        const std::string text =
            k < count ? ProfileName(profiles, k) : TemplateText("HUDTxtProfileEmpty");
        // The profile in play stands out in the colour of the main menu's
        // line that names it, unless the mouse or the selection colours it.
        const bool inPlay = k < count && current && current->m_sName == text;
        const std::uint32_t colour =
            inPlay && !IsHovered(button) && !IsChecked(button) ? Highlight : EntryColour(button);
        Env().DrawText(m_pEditFont, text, rect, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP,
                       colour, 0, 0);
    }
    PaintTemplateCaption("HUDTxtProfileNew", 0, m_apProfileButtons[BtnNewProfile]);
    PaintTemplateCaption("HUDTxtProfileDelete", 0, m_apProfileButtons[BtnDeleteProfile]);
    PaintTemplateCaption("HUDTxtProfileRename", 0, m_apProfileButtons[BtnRenameProfile]);
    PaintTemplateCaption("HUDTxtOk", 0, m_pBtnOptionsOk);
    PaintTemplateCaption("HUDTxtCancel", 0, m_pBtnOptionsCancel);
    // OK and Rename need a selection, Delete also needs a second profile, and New needs a free
    // place. With five profiles and row 2 selected, New is off and the other three are on; with
    // one profile selected, only Delete is off.
    const bool chosen = m_nSelectedSlot != -1;
    if (m_apProfileButtons[BtnRenameProfile])
        m_apProfileButtons[BtnRenameProfile]->SetSelectable(chosen ? 1 : 0);
    if (m_pBtnOptionsOk)
        m_pBtnOptionsOk->SetSelectable(chosen ? 1 : 0);
    if (m_apProfileButtons[BtnDeleteProfile])
        m_apProfileButtons[BtnDeleteProfile]->SetSelectable(chosen && count >= 2 ? 1 : 0);
    if (m_apProfileButtons[BtnNewProfile])
        m_apProfileButtons[BtnNewProfile]->SetSelectable(count < MaxProfiles ? 1 : 0);
}
