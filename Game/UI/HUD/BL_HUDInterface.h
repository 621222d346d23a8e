// Stand-in: the HUD; keeps the screen messages it was given.
#pragma once

#include <string>
#include <vector>

class BLHUDInterface {
public:
    struct ScreenMessage {
        std::string Text;
        float Seconds;
        unsigned Color; // ARGB
    };

    void Initialize() {}
    void LoadUnitIcons() {}
    void AddScreenMessage(const std::string& text, float seconds, unsigned color) {
        m_Messages.push_back({text, seconds, color});
    }

    std::vector<ScreenMessage> m_Messages;
};
