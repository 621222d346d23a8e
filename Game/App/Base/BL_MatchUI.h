// The game interface as the simulation under it sees it: the texts of the UI
// templates, the HUD's messages, the cursors of the command modes, the
// minimap, the end-of-match statistics and the mission objectives. The game
// interface implements it.
#pragma once

#include <string>

class BLMiniMap;

namespace Zelkor {
class ZKXFont;
} // namespace Zelkor

class BLMatchUI {
public:
    // The text of the template the key names, or null for a miss; a required
    // miss is reported and gives an empty text.
    virtual const std::string* FindTemplateText(const std::string& key, bool required) const = 0;
    virtual bool HasHUD() const = 0;
    // Both only while there is a HUD.
    virtual void AddScreenMessage(const std::string& text, float seconds, unsigned color) = 0;
    virtual void ShowMissionMessage(const std::string& text, float seconds, unsigned textColor,
                                    unsigned backgroundColor, int portrait) = 0;
    virtual Zelkor::ZKXFont* GetFont(int height) = 0;
    virtual BLMiniMap* GetMiniMap() const = 0;
    virtual void ShowAttackCursor() = 0;
    virtual void ShowPatrolCursor() = 0;
    virtual void SetAttackCursor() = 0;
    virtual void ResetCursor() = 0;
    virtual void SetState(int state) = 0;
    virtual void ShowStatistics(bool victory, int side, int level) = 0;
    // Its index.
    virtual int AddObjective(const std::string& title, const std::string& description,
                             bool primary) = 0;

protected:
    BLMatchUI() = default;
    ~BLMatchUI() = default;
};

// Set while the game interface lives.
inline BLMatchUI* g_pMatchUI = nullptr;
