// Stand-in: the game interface; draws nothing yet. It owns the UI templates
// (BL_GameUITemplates.cpp), the six save-slot records of "info.sav"
// (BL_GameUISaveSlots.cpp), its HUD and its minimap.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "App/Base/BL_Singleton.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "World/Overlay/BL_MiniMap.h"

namespace Zelkor {
class ZKGUICheckbox;
}

// One save-slot record as "info.sav" holds it (392 bytes, see the reader).
struct BLSaveSlotInfo {
    static constexpr std::size_t Bytes = 392;
    char m_szTitle[128] = {};
    char m_szName[256] = {};
    std::uint8_t m_bSkirmish = 0;

    // Writes the record's 392 bytes; reads them back (false for a short buffer).
    void WriteTo(std::uint8_t* bytes) const;
    bool ReadFrom(const std::uint8_t* bytes, std::size_t size);
};

class BLGameUI : public BLSingleton {
public:
    static constexpr int NumSaveSlots = 6;

    BLGameUI();
    ~BLGameUI() override { Detach(s_pInstance, this); }
    virtual bool IsPaused() const { return false; }
    virtual int GetState() const { return 0; }
    virtual void FreeLoadingScreen() {}
    virtual void DrawLoadingScreen(int /*percent*/, bool /*flag*/) {}
    virtual void SetState(int /*state*/) {}
    virtual void PreRender(float /*realTimeStep*/) {}
    virtual void Draw(float /*realTimeStep*/) {}

    // ---- UI templates ----
    // Fills the table from "Media\GUI\UITemplates.xml" once per instance.
    void LoadUITemplates();
    // The same from any file, aligned to the screen size given.
    void LoadUITemplatesFrom(const std::string& path, float screenWidth, float screenHeight);
    // The first template whose hash is the key's. A required miss is reported
    // through the fatal-error call and then gives a shared empty template, so
    // callers that rely on the text never see null; otherwise a miss is null.
    const BLUITemplate* FindUITemplate(const std::string& key, bool required = true) const;
    const BLUITemplate* FindUITemplateByHash(std::uint32_t hash) const;
    const BLUITemplate* GetUITemplate(int index) const;
    int GetUITemplateCount() const { return static_cast<int>(m_aTemplates.size()); }
    // A checkbox in the GUI's current window built from the template, its user
    // pointer the template; null without the template or a current window.
    Zelkor::ZKGUICheckbox* CreateTemplateButton(const std::string& key) const;
    // What a required miss returns: a record with empty texts and zeros.
    static const BLUITemplate& EmptyTemplate();

    // ---- Save slots ----
    // "info.sav" of the current profile's save folder.
    static std::string SaveSlotsPath();
    void ReadSaveSlotsInfo();
    // Reads the records from the file's bytes; what the bytes do not cover
    // reads as empty texts.
    void ReadSaveSlotsFrom(const std::uint8_t* bytes, std::size_t size);
    // Fills record index (0 to 5; others change nothing) and writes the file.
    void WriteSaveSlotInfo(const std::string& name, int index);
    // The record of a slot 0 to 5, or null.
    const BLSaveSlotInfo* GetSaveSlotInfo(int index) const;
    // The record's name, else its title; empty for an index out of range.
    std::string GetSaveSlotText(int index) const;
    std::string GetDefaultSaveName() const;
    // The display name of a skirmish map, or the level name itself.
    std::string GetSkirmishMapText(const std::string& levelName) const;
    // The local time the records and default names use; tests replace it.
    static inline std::tm (*s_pLocalTime)() = nullptr;
    static std::tm LocalTime();

    BLMiniMap* m_pMiniMap = nullptr;
    std::unique_ptr<BLHUDInterface> m_pHUD;
    std::array<BLSaveSlotInfo, NumSaveSlots> m_aSaveSlots;

    static inline BLGameUI* s_pInstance = nullptr;

private:
    std::unique_ptr<BLMiniMap> m_pOwnMiniMap;
    std::vector<BLUITemplate> m_aTemplates;
    bool m_bTemplatesLoaded = false;
};

inline BLGameUI*& g_pBLGameUI = BLGameUI::s_pInstance;
inline BLGameUI*& g_GameUI = BLGameUI::s_pInstance;
