// The model-thumbnail cache of the Objects page: one record per model with a
// stored picture, holding the model file's creation time as the two halves
// of a Windows file time, kept in "Media/ZKO/Thumbs/Thumbs.xml"; and the
// pictures themselves, drawn off screen and kept as 128 x 128 DDS files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

struct BLThumbEntry {
    char szObjectName[260];
    std::uint32_t dwCreationTimeLow;
    std::uint32_t dwCreationTimeHigh;
};

namespace BLThumbnails {

// "Media/ZKO/Thumbs/" under the game root: the pictures and the cache file.
std::string ThumbsFolder();

// The file's creation time in 100 ns steps since 1601 (its birth time, else
// its modification time where the file system keeps none); false when the
// file cannot be read.
bool FileCreationTime(const std::string& path, std::uint32_t* low, std::uint32_t* high);

// The picture file of a model name ("folder/file.x"): its folder and title,
// so that equal titles in two folders do not share one picture.
std::string PictureFileName(const std::string& modelName);

enum class Action {
    Clear,  // no picture for this model: the preview is emptied
    Show,   // the stored picture is up to date
    Render, // the picture is made (again) first
};
// What a selection does: nothing to show for no name or an engine model
// (".zko"), a picture for a model whose cached time matches and whose picture
// exists, else a new picture.
Action Decide(const std::string& modelName, bool cachedTimeMatches, bool pictureExists);

// The pictures' side in pixels.
constexpr int PictureSize = 128;

// The camera of a picture for a model's bounding sphere: from the front left
// and above (centre - 2r on x, + 0.7r on y, + r on z) at the centre, y up,
// with an orthographic box 1.2 radii to every side.
void PictureCamera(const D3DXVECTOR3& centre, float radius, D3DXMATRIX* view,
                   D3DXMATRIX* projection);

// Draws the .x model at modelPath into the "RTThumb" target and writes it
// as a DDS file; false when the model cannot be loaded or the picture not
// written. Needs the engine's device; makes the game's texture folder
// ("Media/Textures") the current folder.
bool RenderPicture(const std::string& modelPath, const std::string& picturePath);

// A picture file's pixels as 0xAARRGGBB, PictureSize squared, top row first;
// false when the file is missing, is no DDS of that size, or the engine has
// no device.
bool LoadPicture(const std::string& picturePath, std::vector<std::uint32_t>* argb);

} // namespace BLThumbnails
