// The unit models' texture and its damaged variant, painted from the pixel
// position alone so that every run writes the same bytes.
#include "ContentCharacterTextures.h"

#include <cstdint>

namespace VeltaraContent {

Picture UnitTexture(bool damaged) {
    Picture picture;
    picture.Width = picture.Height = 32;
    picture.Pixels.reserve(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Panels of 8 texels with darker seams.
            const bool seam = x % 8 == 0 || y % 8 == 0;
            int value = seam ? 150 : 230;
            if (damaged) {
                // Scorched: dark, with a bright diagonal crack every 16 texels.
                const bool crack = (x + y) % 16 == 0 || (x - y + 32) % 16 == 0;
                value = crack ? 255 : (seam ? 30 : 60);
            }
            const auto level = static_cast<std::uint8_t>(value);
            const auto red = static_cast<std::uint8_t>(damaged && value == 255 ? 255 : level);
            picture.Pixels.insert(
                picture.Pixels.end(),
                {red, level, static_cast<std::uint8_t>(damaged ? level / 2 : level), 255});
        }
    return picture;
}

} // namespace VeltaraContent
