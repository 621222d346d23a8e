// Stand-in: the game interface; draws nothing yet. It keeps the six save-slot
// records of "info.sav" (BL_GameUISaveSlots.cpp), its HUD and its minimap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "App/Base/BL_Singleton.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "World/Overlay/BL_MiniMap.h"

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
    virtual void LoadUITemplates() {}
    virtual void SetState(int /*state*/) {}
    virtual void PreRender(float /*realTimeStep*/) {}
    virtual void Draw(float /*realTimeStep*/) {}
    // The template of a name; without loaded templates its text is the name.
    const BLUITemplate* FindUITemplate(const std::string& name);

    // "info.sav" of the current profile's save folder.
    static std::string SaveSlotsPath();
    void ReadSaveSlotsInfo();
    // Fills record index (0 to 5; others change nothing) and writes the file.
    void WriteSaveSlotInfo(const std::string& name, int index);
    // The record of a slot 0 to 5, or null.
    const BLSaveSlotInfo* GetSaveSlotInfo(int index) const;

    BLMiniMap* m_pMiniMap = nullptr;
    std::unique_ptr<BLHUDInterface> m_pHUD;
    std::array<BLSaveSlotInfo, NumSaveSlots> m_aSaveSlots;

    static inline BLGameUI* s_pInstance = nullptr;

private:
    std::unique_ptr<BLMiniMap> m_pOwnMiniMap;
    BLUITemplate m_Template;
};

inline BLGameUI*& g_pBLGameUI = BLGameUI::s_pInstance;
