// Stand-in: the HUD; keeps the screen messages and mission text lines it was
// given (the mission messages are also the message history), the mission
// countdown and counter drawn last, the name of the marked command button, the checked command
// buttons, the state of its menu button, the hovered unit and the count of infantry in cover. Its
// frame operations do nothing.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Services/GUI/ZK_GUIElement.h"

class BLHUDInterface {
public:
    struct ScreenMessage {
        std::string Text;
        float Seconds;
        unsigned Color; // ARGB
    };

    void Initialize() {}
    void LoadUnitIcons() {}
    void Update(float /*frameTime*/) {}
    void Render(float /*frameTime*/) {}
    void AddScreenMessage(const std::string& text, float seconds, unsigned color) {
        m_Messages.push_back({text, seconds, color});
    }

    // A mission's text line with its portrait number, kept as given.
    struct MissionMessage {
        std::string Text;
        float Seconds;
        unsigned TextColor, BackgroundColor; // ARGB
        int Portrait;
        bool Shown = true; // false: put into the history without showing it
    };
    void ShowMissionMessage(const std::string& text, float seconds, unsigned textColor,
                            unsigned backgroundColor, int portrait) {
        m_MissionMessages.push_back({text, seconds, textColor, backgroundColor, portrait});
    }
    // The message history is m_MissionMessages, oldest first; a restored
    // saved message joins it unseen.
    void AppendMissionMessage(const std::string& text, int portrait, unsigned textColor) {
        m_MissionMessages.push_back({text, 0.0f, textColor, 0u, portrait, false});
    }
    // A mission's countdown and counter for this frame: the values drawn last
    // and how many times each was drawn.
    void DrawMissionTimer(float seconds) {
        m_fMissionTimerSeconds = seconds;
        ++m_iMissionTimerDraws;
    }
    void DrawMissionCounter(int limit, int value, const std::string& labelKey, bool asTime) {
        m_MissionCounter = {limit, value, labelKey, asTime};
        ++m_iMissionCounterDraws;
    }
    struct MissionCounter {
        int Limit = -1, Value = 0;
        std::string LabelKey;
        bool AsTime = false;
    };
    float m_fMissionTimerSeconds = 0.0f;
    int m_iMissionTimerDraws = 0;
    MissionCounter m_MissionCounter;
    int m_iMissionCounterDraws = 0;

    // Marks the command button of that name (empty: none).
    void SetActiveCommandButton(const std::string& name) { m_sActiveCommandButton = name; }
    void SetCommandButtonChecked(const std::string& name, bool checked) {
        if (checked)
            m_CheckedCommandButtons.insert(name);
        else
            m_CheckedCommandButtons.erase(name);
    }
    // Strictly inside the element's rectangle: a point on the border is not.
    static bool IsPointInElement(const Zelkor::ZKGUIElement* element, float x, float y) {
        return element && x > static_cast<float>(element->x) &&
               x < static_cast<float>(element->x + element->Width) &&
               y > static_cast<float>(element->y) &&
               y < static_cast<float>(element->y + element->Height);
    }

    std::vector<ScreenMessage> m_Messages;
    std::vector<MissionMessage> m_MissionMessages;
    std::string m_sActiveCommandButton;
    std::set<std::string> m_CheckedCommandButtons;
    const void* m_pHoveredUnit = nullptr; // the unit under the mouse
    int m_iCoveredInfantry = 0;           // infantry slowed by cover
    bool m_bMenuChecked = false;          // the in-game menu is open and keeps its own pause
};
