// Every picture of the generated tree decodes through the engine's own image
// readers, and the console's two pictures are the small dark images it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Game/Content/ContentTree.h"

namespace {

using Zelkor::ZK;
namespace fs = std::filesystem;

struct Decoded {
    int Width = 0, Height = 0;
    long Brightness = -1; // mean of red + green + blue, 0..765
};

// Decodes with the reader the engine uses for the extension; Width 0 when it
// fails or no reader is known.
Decoded Decode(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Decoded result;
    unsigned char* pixels = nullptr;
    if (extension == ".dds") {
        // DDS pictures go to the device as they are: their header is what is read.
        D3DXIMAGE_INFO info{};
        if (SUCCEEDED(D3DXGetImageInfoFromFileA(path.c_str(), &info)))
            result.Width = int(info.Width), result.Height = int(info.Height);
        return result;
    }
    if (extension == ".jpg")
        pixels = ZK.Image.LoadJPG(path.c_str(), &result.Width, &result.Height);
    else if (extension == ".tga")
        pixels = ZK.Image.LoadTGA(path.c_str(), &result.Width, &result.Height);
    else if (extension == ".bmp")
        pixels = ZK.Image.LoadBMP32bit(path.c_str(), &result.Width, &result.Height);
    else if (extension == ".dds") {
        // Textures go straight to the device: the file's description is read.
        D3DXIMAGE_INFO info{};
        if (SUCCEEDED(D3DXGetImageInfoFromFileA(path.c_str(), &info)) &&
            info.ImageFileFormat == D3DXIFF_DDS) {
            result.Width = static_cast<int>(info.Width);
            result.Height = static_cast<int>(info.Height);
        }
        return result;
    }
    if (!pixels)
        return {};
    long sum = 0;
    const long count = static_cast<long>(result.Width) * result.Height;
    for (long i = 0; i < count; ++i)
        sum += pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2];
    result.Brightness = count ? sum / count : 0;
    ZK.free(pixels);
    return result;
}

TEST(ContentImagesTest, EveryGeneratedImageDecodes) {
    int images = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ContentTree::Media(""))) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Effect files, scripts, the title font library (an archive), the
        // models, the character archives, movies and their subtitles, sounds
        // and music, cursors and the font rules are not images.
        if (extension == ".xml" || extension == ".cfg" || extension == ".fx" ||
            extension == ".cur" || extension == ".ani" || extension == ".conf" ||
            extension == ".txt" || extension == ".pft" || extension == ".x" ||
            extension == ".zko" || extension == ".chr" || extension == ".avi" ||
            extension == ".sbt" || extension == ".wav" || extension == ".ref" ||
            extension == ".mp3" || !entry.is_regular_file())
            continue;
        ++images;
        const Decoded decoded = Decode(entry.path());
        EXPECT_GT(decoded.Width, 0) << entry.path() << " has no reader or does not decode";
        EXPECT_GT(decoded.Height, 0) << entry.path();
    }
    EXPECT_GE(images, 2);
}

TEST(ContentImagesTest, ConsolePicturesAreSmallAndDark) {
    const Decoded back = Decode(ContentTree::Media("Console/CBack.jpg"));
    const Decoded line = Decode(ContentTree::Media("Console/CCommandLine.jpg"));
    EXPECT_EQ(back.Width, 256);
    EXPECT_EQ(back.Height, 256);
    EXPECT_EQ(line.Width, 256);
    EXPECT_EQ(line.Height, 32);
    // Dark enough for white console text on top.
    EXPECT_GE(back.Brightness, 0);
    EXPECT_LT(back.Brightness, 3 * 48);
    EXPECT_GE(line.Brightness, 0);
    EXPECT_LT(line.Brightness, 3 * 48);
}

} // namespace
