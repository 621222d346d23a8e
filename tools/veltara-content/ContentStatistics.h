// The end-of-match statistics screen's content: the two victory pictures
// ("GUI/Statistics/victory_rus.dds", "victory_chs.dds": a panel in the
// winning side's colours whose upper left 902 x 826 of 1024 units carry the
// result band, the two play-time wells, six counter rows and the button well),
// the exit button in its plain and lit form, and the three pieces of music of
// the end of a match. Every pixel and sample is a function of its position.
#pragma once

#include <vector>

#include "ContentInterface.h"

namespace VeltaraContent {

// The TGA pictures (written by the caller).
std::vector<InterfacePicture> StatisticsPictures();
// The DDS pictures and the music.
std::vector<InterfaceFile> StatisticsFiles();

} // namespace VeltaraContent
