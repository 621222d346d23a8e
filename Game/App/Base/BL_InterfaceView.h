// The game interface as the world sees it: whether the game stands paused,
// the minimap it shows, and the HUD's side panels and unit-type icons that
// the selection must not reach through. The interface implements it and sets
// the pointer while it lives.
#pragma once

class BLMiniMap;
class SEUnitTypeIcon;

class BLInterfaceView {
public:
    virtual bool IsGamePaused() const = 0;
    // Null while no minimap is shown.
    virtual BLMiniMap* ShownMiniMap() const = 0;
    // Whether a screen point lies on the HUD's left or right panel.
    virtual bool IsOverSidePanels(float x, float y) const = 0;
    // The HUD's unit-type icons; null without a HUD.
    virtual SEUnitTypeIcon* HUDUnitTypeIcons() const = 0;

protected:
    BLInterfaceView() = default;
    ~BLInterfaceView() = default;
};

// Set while the interface lives.
inline BLInterfaceView* g_pInterfaceView = nullptr;
