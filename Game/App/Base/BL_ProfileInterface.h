// What the profiles and the save folders ask of the game interface: the save
// slots' list read again and a message on the HUD. The game interface
// implements it.
#pragma once

#include <string>

class BLProfileInterface {
public:
    // Reads the current profile's save slots again.
    virtual void ReadSaveSlotsInfo() = 0;
    // Shows the interface text of the template key as a HUD message.
    virtual void ShowTemplateMessage(const std::string& key, float seconds, unsigned color) = 0;

protected:
    BLProfileInterface() = default;
    ~BLProfileInterface() = default;
};

// Set while the game interface lives.
inline BLProfileInterface* g_pProfileInterface = nullptr;
