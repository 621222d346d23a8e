#include "ContentCampaignLevels.h"

#include "ContentTestLevels.h"

namespace VeltaraContent {

std::vector<std::filesystem::path> CopyCampaignLevelGround(const std::filesystem::path& media,
                                                           std::string& error) {
    return CopyLevel60Ground(media, CampaignLevels, error);
}

} // namespace VeltaraContent
