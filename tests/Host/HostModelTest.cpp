// The host showing a model given on its command line: the test's static .x
// model (its effect and textures beside it, found through the model's folder)
// shows its texture's colour in the last frame; a file that cannot be loaded
// ends the host with status 1.
#include "Direct3D/GL/GLContext.h"
#include "Engine/Models/Formats/XModelFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include "Support/RequireOpenGL.h"

namespace HostModelTestFile {

namespace {

constexpr int kWidth = 96, kHeight = 72;

// The last frame's screenshot (BGR rows, bottom first) of the host showing `model`.
std::vector<unsigned char> ShowModel(const std::filesystem::path& folder, const std::string& model,
                                     int* exitCode) {
    const std::string command = "cd '" + folder.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY " ORVANE_BINARY_DIR
                                "/bin/orvane-host --frames 2 --width " +
                                std::to_string(kWidth) + " --height " + std::to_string(kHeight) +
                                " --screenshot --model '" + model + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HostModelTest, ShowsAnXModelGivenOnTheCommandLine) {
    REQUIRE_OPENGL();
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-model-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "models" / "fx");
    std::filesystem::create_directories(folder / "models" / "textures");
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / "models" / name, std::ios::binary) << bytes;
    };
    // A box with a lid above it, framed by the camera from its bounds.
    std::vector<XWriter::Node> model = XModel::StaticModel();
    write("box.x", XWriter::Write(model, XWriter::Form::Text));
    write("fx/static.fx", XModel::kStaticEffect);
    write("textures/wall.bmp", XModel::Bitmap(0xE04020));
    write("textures/roof.bmp", XModel::Bitmap(0x2040E0));

    int exitCode = -1;
    const std::vector<unsigned char> shown =
        ShowModel(folder, (folder / "models" / "box.x").string(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(shown.size(), 54u + kWidth * 3u * kHeight);
    auto pixel = [](const std::vector<unsigned char>& bytes, int x, int y) {
        const std::size_t at = 54 + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3;
        return std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 1]) << 8 | bytes[at];
    };
    int wall = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wall += pixel(shown, x, y) == 0xE04020u;
    EXPECT_GT(wall, kWidth * kHeight / 20);
    EXPECT_EQ(pixel(shown, 0, kHeight - 1), 0x203060u); // the cleared viewport in a corner

    std::filesystem::remove(folder / "screenshot0001.bmp");
    // A model that cannot be loaded ends the host with status 1, as the other model views do.
    ShowModel(folder, (folder / "models" / "none.x").string(), &exitCode);
    EXPECT_EQ(exitCode, 1);
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace HostModelTestFile
