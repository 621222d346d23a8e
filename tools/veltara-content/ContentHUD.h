// The in-game HUD's pictures under "GUI": the panel atlas "HUD/MainPanel/main.dds"
// laid out to the HUD's texture rectangles, every button in its plain and
// "_active" form, the cooldown mask (a clockwise sweep in alpha, so that an
// alpha reference hides the part of the cooldown that has passed), the unit
// and upgrade portraits with their "_sel" forms, the buff icons and the
// objectives page. Every pixel is a function of its position and the name.
#pragma once

#include <vector>

#include "ContentInterface.h"

namespace VeltaraContent {

// The TGA pictures (written by the caller) and the DDS files.
std::vector<InterfacePicture> HUDPictures();
std::vector<InterfaceFile> HUDFiles();

// The cooldown mask: grey, alpha 1 at twelve o'clock rising clockwise to 255.
Picture CooldownMask();

} // namespace VeltaraContent
