// Pixel recipes of the generated pictures; integer arithmetic only, so no
// floating-point rounding can differ between machines.
#include "ContentImages.h"

namespace VeltaraContent {

namespace {

Picture Blank(int width, int height) {
    Picture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.assign(static_cast<std::size_t>(width) * height * 4, 255);
    return picture;
}

void Put(Picture& picture, int x, int y, int red, int green, int blue) {
    std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 4];
    p[0] = static_cast<std::uint8_t>(red);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(blue);
}

} // namespace

Picture ConsoleBackground() {
    Picture picture = Blank(256, 256);
    for (int y = 0; y < picture.Height; ++y) {
        const int shade = 12 + y * 20 / picture.Height; // 12 at the top, 31 at the bottom
        const int line = (y % 4 == 0) ? 4 : 0;
        for (int x = 0; x < picture.Width; ++x)
            Put(picture, x, y, shade + line, shade + 2 + line, shade + 10 + line);
    }
    return picture;
}

Picture ConsoleCommandLine() {
    Picture picture = Blank(256, 32);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            if (y < 2)
                Put(picture, x, y, 90, 100, 120);
            else
                Put(picture, x, y, 30, 34, 46);
        }
    return picture;
}

} // namespace VeltaraContent
