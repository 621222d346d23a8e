// The pre-game interface's pictures under "GUI" (at a quarter of their shown
// size or less; the GUI stretches them): the main menu's title panel, the
// load and save list, the two message boxes, the difficulty panel, the page
// buttons in their plain and lit form (in the menu's folder and in the one a
// match looks in) and the empty (clear) picture of text buttons; and the
// intro scroll's music. Every pixel and sample is a function of its position.
#pragma once

#include <vector>

#include "ContentInterface.h"

namespace VeltaraContent {

std::vector<InterfacePicture> PregamePictures();
std::vector<InterfaceFile> PregameFiles();

} // namespace VeltaraContent
