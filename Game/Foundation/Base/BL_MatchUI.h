// The game interface as the floors under it see it: the texts of the UI
// templates, the HUD's messages, the cursors of the command modes, the
// minimap, the end-of-match statistics, the mission objectives' marks, the
// HUD's history of mission messages, the save slots, the pause, and the HUD's side panels and
// unit-type icons that the selection must not reach through. The game interface implements it and
// sets the pointer while it lives.
#pragma once

#include <string>
#include <vector>

class BLMiniMap;
class TXMLNode;
class BLUnit;
class SEUnitTypeIcon;

namespace Zelkor {
class ZKGUIElement;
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
    // A mission's hint: the interface chooses its text's colour (another one
    // while a camera path plays).
    virtual void ShowHintMessage(const std::string& text, float seconds, unsigned backgroundColor,
                                 int portrait) {
        ShowMissionMessage(text, seconds, HintText, backgroundColor, portrait);
    }
    static constexpr unsigned HintText = 0xFF000000u;
    virtual Zelkor::ZKXFont* GetFont(int height) = 0;
    // Null while no minimap is shown.
    virtual BLMiniMap* GetMiniMap() const = 0;
    virtual void ShowAttackCursor() = 0;
    virtual void ShowPatrolCursor() = 0;
    virtual void SetAttackCursor() = 0;
    virtual void ResetCursor() = 0;
    virtual void SetState(int state) = 0;
    virtual void ShowStatistics(bool victory, int side, int level) = 0;
    // A saved game's part of an objective (Simulation/Match/BL_Objectives.h):
    // the slots of its minimap marks are written under its node; restoring,
    // the objective is shown at once, silently, with the marks read back.
    virtual void SaveObjectiveMarks(int, TXMLNode*) const {}
    virtual void RestoreObjective(int, TXMLNode*) {}
    // The HUD's history of mission messages, oldest first, as a saved game
    // keeps it; a restored line joins it without being shown. Empty and
    // ignored without a HUD.
    struct MissionLine {
        std::string Text;
        int Portrait = -1;
        unsigned TextColor = 0;
    };
    virtual std::vector<MissionLine> MissionMessageHistory() const { return {}; }
    virtual void AppendMissionMessage(const std::string&, int, unsigned) {}
    // Reads the current profile's save slots again.
    virtual void ReadSaveSlotsInfo() = 0;
    // Shows the interface text of the template key as a HUD message.
    virtual void ShowTemplateMessage(const std::string& key, float seconds, unsigned color) = 0;
    virtual bool IsGamePaused() const = 0;
    // Whether a screen point lies on the HUD's left or right panel.
    virtual bool IsOverSidePanels(float x, float y) const = 0;
    // The HUD's unit-type icons; null without a HUD.
    virtual SEUnitTypeIcon* HUDUnitTypeIcons() const = 0;
    // Whether the element under the mouse lets the view's clicks through to
    // the units beneath it: an objective's arrow over the point it marks.
    virtual bool LetsClicksThrough(const Zelkor::ZKGUIElement*) const { return false; }
    // A unit that dies or is deleted leaves the interface's lists.
    virtual void OnUnitRemoved(const BLUnit*) {}

protected:
    BLMatchUI() = default;
    ~BLMatchUI() = default;
};

// Set while the game interface lives.
inline BLMatchUI* g_pMatchUI = nullptr;
