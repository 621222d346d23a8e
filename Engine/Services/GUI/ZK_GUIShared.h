// Helpers the GUI controls share (not part of the GUI's interface): the GUI
// folder, image loading with its message box, owned-resource deletion that
// survives the engine's shutdown, the image material, and quad corners.
#pragma once

#include <string>

namespace Zelkor {

class ZKEngineResource;
class ZKGUIElement;
class ZKMaterial;
class ZKTexture;

namespace GUIShared {

// The engine's start path, then the GUI manager's folder.
void GoGUIFolder();
// Null for an empty name; a file that cannot be loaded is reported in the
// message box "Cannot open texture" captioned with its name.
ZKTexture* LoadImage(const std::string& image);
// Deletes a resource the control owns, if the engine still lists it.
void DeleteOwned(ZKEngineResource* resource);
// Render method 2, white, no specular, the texture in stage 0, alpha 255.
ZKMaterial* MakeMaterial(const std::string& name, ZKTexture* texture);
// The current camera's near clip + 1 (or far clip); 0 (or 1) without a camera.
float QuadDepth(bool far);
// The element's rectangle less `offset`, rotated by its rotation about its
// centre: top left, top right, bottom right, bottom left.
void QuadCorners(const ZKGUIElement& element, float offset, float z, float corners[4][3]);

} // namespace GUIShared

} // namespace Zelkor
