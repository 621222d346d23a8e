#include "ContentCampaignLevels.h"
#include "ContentTestLevels.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace VeltaraContent {

namespace {

constexpr int N = CampaignGroundCells;

std::uint32_t Grey(int value) {
    const std::uint32_t v = std::uint32_t(std::clamp(value, 0, 255));
    return v << 24 | v << 16 | v << 8 | v;
}

Texels Square(int side, std::uint32_t fill) {
    Texels picture;
    picture.Width = picture.Height = side;
    picture.Pixels.assign(std::size_t(side) * side, fill);
    return picture;
}

// Height bytes at cell (x, z): low hills between 40 and 70 (480 to 840 world
// units at a height scale of 12), rising a little towards the edges.
int HeightAt(int x, int z) {
    const double hills = 8 * std::sin(x * 0.11) * std::sin(z * 0.09) +
                         5 * std::sin((x + 2 * z) * 0.05) + 3 * std::cos((2 * x - z) * 0.07);
    const double edge = std::min({x, z, N - 1 - x, N - 1 - z});
    const double rim = edge < 8 ? (8 - edge) * 1.5 : 0.0;
    return int(std::lround(52 + hills + rim));
}

bool Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

Texels CampaignHeights() {
    Texels heights = Square(N, 0);
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x)
            heights.Pixels[std::size_t(z) * N + std::size_t(x)] = Grey(HeightAt(x, z));
    return heights;
}

std::vector<EnvironmentFile> CampaignGroundFiles(const std::string& level) {
    const std::string folder = "Levels/" + level + "/";
    std::vector<EnvironmentFile> files;
    const Texels heights = CampaignHeights();
    files.push_back({folder + "height.tga", TGAFile(heights)});
    // The layer mask at half the cells: rock (red) on the hill tops, worn
    // dirt (blue) in the hollows; alpha 255 is open to the sun.
    Texels mask = Square(N / 2, 0);
    for (int z = 0; z < N / 2; ++z)
        for (int x = 0; x < N / 2; ++x) {
            const int h = HeightAt(2 * x, 2 * z);
            const int rock = std::clamp((h - 60) * 25, 0, 255);
            const int dirt = std::clamp((46 - h) * 25, 0, 255);
            mask.Pixels[std::size_t(z) * (N / 2) + std::size_t(x)] =
                0xFF000000u | std::uint32_t(rock) << 16 | std::uint32_t(dirt);
        }
    files.push_back({folder + "LayerMask.dds", DDSFile(mask)});
    files.push_back({folder + "ShadowMapMask.dds", DDSFile(Square(4, 0xFFFFFFFFu))});
    // Open ground everywhere; wide units keep off the outer ring. The maps
    // are symmetric, so their transposed layout needs no care.
    const int W = CampaignWalkCells(level);
    files.push_back({folder + "Passb.tga", TGAFile(Square(W, 0x00FFFFFFu))});
    Texels wide = Square(W, 0x00FFFFFFu);
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < W; ++j)
            if (i == 0 || j == 0 || i == W - 1 || j == W - 1)
                wide.Pixels[std::size_t(i) * W + std::size_t(j)] = 0;
    files.push_back({folder + "Passb_1.tga", TGAFile(wide)});
    files.push_back({folder + "Passb_entities.tga", TGAFile(Square(W, 0x00FFFFFFu))});
    files.push_back({folder + "Obstacles.tga", TGAFile(Square(W, 0))});
    return files;
}

std::vector<fs::path> MakeCampaignLevelGround(const fs::path& media, std::string& error) {
    std::vector<fs::path> written;
    for (const std::string& level : CampaignLevels) {
        std::error_code failure;
        fs::create_directories(media / "Levels" / level, failure);
        for (const EnvironmentFile& file : CampaignGroundFiles(level)) {
            const fs::path target = media / file.Path;
            if (failure || !Write(target, file.Bytes)) {
                error = target.string() + ": cannot be written";
                return written;
            }
            written.push_back(target);
        }
        if (!CopyLoadingScreens(media, level, written, error))
            return written;
    }
    return written;
}

} // namespace VeltaraContent
