// The model-thumbnail cache of the Objects page: one record per model with a
// stored picture, holding the model file's creation time as the two halves
// of a Windows file time, kept in "Media/ZKO/Thumbs/Thumbs.xml".
#pragma once

#include <cstdint>
#include <string>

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

} // namespace BLThumbnails
