// The game interface's table of UI templates: loading, lookups by key, hash and
// index, and buttons made from a template.
#include <cstdio>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"

using Zelkor::ZK;

// Fills one table of template records from an XML file and answers lookups with pointers into that
// table, not copies. A key is hashed and the table scanned in order, so lookups find nothing until
// loading has run. Messages and buttons both start from the key lookup.
void BLGameUI::LoadUITemplates() {
    const float width = g_pAppShell ? static_cast<float>(g_pAppShell->ScreenWidth()) : 1024.0f;
    const float height = g_pAppShell ? static_cast<float>(g_pAppShell->ScreenHeight()) : 768.0f;
    LoadUITemplatesFrom(g_GameSettings.MakeRootPath("Media\\GUI\\UITemplates.xml"), width, height);
}

void BLGameUI::LoadUITemplatesFrom(const std::string& path, float screenWidth, float screenHeight) {
    // Records are handed out by address for the life of this instance: the
    // table is filled once and never touched again.
    if (m_bTemplatesLoaded)
        return;
    // Set before the read, whose outcome is not looked at: a later call returns early even if this
    // one added no records.
    m_bTemplatesLoaded = true;
    BLReadUITemplates(path, screenWidth, screenHeight, m_aTemplates);
}

const BLUITemplate& BLGameUI::EmptyTemplate() {
    static const BLUITemplate empty;
    return empty;
}

// Only hashes are compared, never the key's text, so of two records with equal hashes the earlier
// one is returned.
const BLUITemplate* BLGameUI::FindUITemplate(const std::string& key, bool required) const {
    if (const BLUITemplate* found = FindUITemplateByHash(BLUITemplateHash(key)))
        return found;
    if (!required)
        return nullptr;
    char text[512];
    std::snprintf(text, sizeof text, "UI template '%s' not found !", key.c_str());
    ZK.FatalError(text, "Error");
    // If FatalError returns, a required lookup still yields a non-null record.
    return &EmptyTemplate();
}

const BLUITemplate* BLGameUI::FindUITemplateByHash(std::uint32_t hash) const {
    for (const BLUITemplate& record : m_aTemplates)
        if (record.NameHash == hash)
            return &record;
    return nullptr;
}

void BLGameUI::ShowTemplateMessage(const std::string& key, float seconds, unsigned color) {
    if (const BLUITemplate* found = FindUITemplate(key))
        m_pHUD->AddScreenMessage(found->Text, seconds, color);
}

const BLUITemplate* BLGameUI::GetUITemplate(int index) const {
    if (index < 0 || index >= GetUITemplateCount())
        return nullptr;
    return &m_aTemplates[static_cast<std::size_t>(index)];
}

Zelkor::ZKGUICheckbox* BLGameUI::CreateTemplateButton(const std::string& key) const {
    const BLUITemplate* record = FindUITemplate(key, true);
    // The shared empty record is recognised by its address, so a missing template gives no button.
    if (!record || record == &EmptyTemplate())
        return nullptr;
    Zelkor::ZKGUICheckbox* button = ZK.GUI.CheckboxCreate(
        key, record->CheckTexture, record->UncheckTexture, record->MouseOverTexture, record->PosX,
        record->PosY, record->Width, record->Height, 10, 0);
    // The button keeps the record's address, so the table must not be refilled or resized while it
    // lives.
    if (button)
        button->UserPointer = const_cast<BLUITemplate*>(record);
    return button;
}
