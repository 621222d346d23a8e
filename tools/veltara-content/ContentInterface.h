// The game interface's generated content: the seven mouse cursors (one static
// .cur, six animated .ani of four frames), the loading screen's pictures (the
// levels' start screens in 4:3 and wide form, the progress bar with its ramp in
// alpha, its frame and the two start-button states) and the picture strips of
// the intro and final scrolls. Every pixel is a function of its position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ContentImages.h"

namespace VeltaraContent {

struct InterfaceFile {
    std::string Path; // below Media
    std::vector<std::uint8_t> Bytes;
};
struct InterfacePicture {
    std::string Path; // below Media, a ".tga" written by the caller
    Picture Image;
};

// The cursor files of "GUI/Cursors", the start screens and scroll frames (DDS).
std::vector<InterfaceFile> InterfaceFiles();
// The loading screen's TGA pictures of "Textures/Interface".
std::vector<InterfacePicture> InterfacePictures();

// Cursor id 1 to 7 (frame 0 to 3) as a 32 x 32 picture with alpha.
Picture CursorPicture(int id, int frame);
// A .cur file of one 32-bit picture with its hot spot; an .ani file of
// several such pictures shown `jiffies` sixtieths of a second each.
std::vector<std::uint8_t> CurFileOf(const Picture& picture, int hotX, int hotY);
std::vector<std::uint8_t> AniFileOf(const std::vector<Picture>& frames, int hotX, int hotY,
                                    int jiffies);

// "LoadingBar.tga": alpha 255 at the left edge falling to 1 at the right, so
// that an alpha reference of 256 - 2.55 p shows the left p percent.
Picture LoadingBar();
constexpr int ScrollFrames = 5;

} // namespace VeltaraContent
