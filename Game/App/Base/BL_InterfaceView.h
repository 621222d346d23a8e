// The game interface as the world sees it: whether the game stands paused and
// the minimap it shows. The interface implements it and sets the pointer
// while it lives.
#pragma once

class BLMiniMap;

class BLInterfaceView {
public:
    virtual bool IsGamePaused() const = 0;
    // Null while no minimap is shown.
    virtual BLMiniMap* ShownMiniMap() const = 0;

protected:
    BLInterfaceView() = default;
    ~BLInterfaceView() = default;
};

// Set while the interface lives.
inline BLInterfaceView* g_pInterfaceView = nullptr;
