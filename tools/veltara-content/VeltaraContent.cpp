// veltara-content: makes the game's data tree under a game root from the
// repository's Media folder. The hand-written text files are copied in as
// Windows-1251 ("default.cfg" to the root, the rest below "Media"); the binary
// files are synthesised here with the engine's own writers. The tree is made
// afresh on every run and depends on nothing but its inputs.
//
//   veltara-content --source <repository>/Media --out <game root>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ContentEnvironment.h"
#include "ContentFrames.h"
#include "ContentImages.h"
#include "ContentHUD.h"
#include "ContentHUDControls.h"
#include "ContentHUDMarks.h"
#include "ContentPregame.h"
#include "ContentStatistics.h"
#include "ContentInterface.h"
#include "ContentMaps.h"
#include "ContentCharacterTextures.h"
#include "ContentMiniMap.h"
#include "ContentCharacters.h"
#include "ContentAbilities.h"
#include "ContentInfantry.h"
#include "ContentBuildingFrames.h"
#include "ContentCover.h"
#include "ContentVehicleFrames.h"
#include "ContentBaseFrames.h"
#include "ContentAirCost.h"
#include "ContentEffects.h"
#include "ContentModels.h"
#include "ContentScenery.h"
#include "ContentSpaceWarp.h"
#include "ContentSounds.h"
#include "ContentTestLevels.h"
#include "ContentCampaignLevels.h"
#include "ContentText.h"
#include "Rendering/Images/ZK_Image.h"

namespace fs = std::filesystem;

namespace {

// The one hand-written file that lives in the root rather than below "Media":
// the settings defaults that a user's first settings file is made from.
constexpr const char* RootFile = "default.cfg";

// Turns a source Media folder into a game data tree. main checks both folders, clears the earlier
// output and runs the steps one after another; a step mostly asks a VeltaraContent generator for
// paths and contents and passes them to WriteFile, WriteTGA, WriteJPEG or WriteAll. A single Run
// goes by reference through all the steps: they record failures in it and carry on, so one run can
// report several errors before main turns them into its exit code. Text is copied first, so a
// generated file with the same path replaces it, and the level ground comes last because it works
// from the tree already written.
struct Run {
    fs::path Source, Out;
    int Files = 0;
    std::uintmax_t Bytes = 0;
    bool Failed = false;

    // Prints the message at once and sets a flag that nothing resets. It doesn't stop the run: the
    // caller decides whether to skip the item or leave the step.
    void Fail(const std::string& what) {
        std::fprintf(stderr, "veltara-content: %s\n", what.c_str());
        Failed = true;
    }
    // Takes the size from the disk, not from the bytes in memory, so it must be called after the
    // file has been written and closed. A path written by two steps counts twice.
    void Count(const fs::path& file) {
        ++Files;
        std::error_code ignored;
        Bytes += fs::file_size(file, ignored);
    }
};

// Sets ok from the opening of the file, before any byte is read. An empty file therefore gives an
// empty string with ok true, and a file that can't be opened gives an empty string with ok false,
// so callers must test ok and not the text.
std::string ReadAll(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the missing parent folders first, so callers can name a target at any depth. Binary mode
// keeps the bytes as given, which both the converted text and the synthesised files need.
bool WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream buffers its output, so it is flushed before its state is tested; otherwise an
    // error in the last buffered bytes would come too late for the result.
    return static_cast<bool>(out.flush());
}

// Treats each regular file below the source as text to convert. A file that can't be read or
// converted is reported and skipped, and the others are still copied.
void CopyTextFiles(Run& run) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run.Source))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no specified order. Sorting makes the order of writing and of error
    // messages the same on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const fs::path relative = file.lexically_relative(run.Source);
        bool ok = false;
        const std::string text = ReadAll(file, ok);
        std::string converted, error;
        if (!ok) {
            run.Fail(file.string() + ": cannot be read");
            continue;
        }
        // On failure the converter's own message is reported behind the file's name, and no target
        // is written.
        if (!VeltaraContent::ToWindows1251(text, converted, error)) {
            run.Fail(file.string() + ": " + error);
            continue;
        }
        // The whole relative path is compared, so only a "default.cfg" directly in the source goes
        // to the root; one in a subfolder goes below "Media" with the rest.
        // "Units/template_units.xml", for example, becomes "Media/Units/template_units.xml" under
        // the output root.
        const fs::path target =
            relative == RootFile ? run.Out / relative : run.Out / "Media" / relative;
        if (!WriteAll(target, converted))
            run.Fail(target.string() + ": cannot be written");
        else
            run.Count(target);
    }
}

// Passes the picture's pixels on in their own channel order, without the swap that WriteTGA makes.
void WriteJPEG(Run& run, const std::string& relative, const VeltaraContent::Picture& picture) {
    const fs::path target = run.Out / "Media" / relative;
    // The image writer opens the target by itself and doesn't go through WriteAll, so the folder
    // has to be made here.
    fs::create_directories(target.parent_path());
    Zelkor::ZKImage writer;
    if (!writer.SaveJPG(target.c_str(), 90, picture.Pixels.data(), picture.Width, picture.Height))
        run.Fail(target.string() + ": cannot be written");
    else
        run.Count(target);
}

void MakeImages(Run& run) {
    // The console cannot start without its two pictures.
    WriteJPEG(run, "Console/CBack.jpg", VeltaraContent::ConsoleBackground());
    WriteJPEG(run, "Console/CCommandLine.jpg", VeltaraContent::ConsoleCommandLine());
    // The GUI window's title bar and frame, and the title font.
    using VeltaraContent::WindowButton;
    WriteJPEG(run, "GUI/Common/WindowBackground.jpg", VeltaraContent::WindowBackground());
    WriteJPEG(run, "GUI/Common/WindowTitleBar.jpg", VeltaraContent::WindowTitleBar());
    WriteJPEG(run, "GUI/Common/WindowMinimize.jpg",
              VeltaraContent::WindowButtonPicture(WindowButton::Minimize));
    WriteJPEG(run, "GUI/Common/WindowMaximize.jpg",
              VeltaraContent::WindowButtonPicture(WindowButton::Maximize));
    WriteJPEG(run, "GUI/Common/WindowClose.jpg",
              VeltaraContent::WindowButtonPicture(WindowButton::Close));
    const std::vector<std::uint8_t> font = VeltaraContent::PrototypeFont();
    // An empty font means that it could not be made. The test stands before the write, so no empty
    // file is left behind in that case.
    if (font.empty() ||
        !WriteAll(run.Out / "Media/GUI/prototype.pft", std::string(font.begin(), font.end())))
        run.Fail("Media/GUI/prototype.pft: cannot be made");
    else
        run.Count(run.Out / "Media/GUI/prototype.pft");
}

// Expects four bytes a pixel in red, green, blue, alpha order. The reordering works on a copy,
// since the caller's picture is const.
void WriteTGA(Run& run, const std::string& relative, const VeltaraContent::Picture& picture) {
    const fs::path target = run.Out / "Media" / relative;
    fs::create_directories(target.parent_path());
    // A TGA file holds blue, green, red, alpha.
    std::vector<std::uint8_t> bgra(picture.Pixels);
    // Exchanges the first and third byte of each pixel and leaves green and alpha alone: 10, 20,
    // 30, 255 becomes 30, 20, 10, 255. Writing the bound as k + 3 < size, not as size - 3, keeps
    // it right for an empty picture, where the unsigned subtraction would wrap to a huge number.
    for (std::size_t k = 0; k + 3 < bgra.size(); k += 4)
        std::swap(bgra[k], bgra[k + 2]);
    Zelkor::ZKImage writer;
    if (!writer.SaveTGA(target.c_str(), false, bgra.data(), picture.Width, picture.Height))
        run.Fail(target.string() + ": cannot be written");
    else
        run.Count(target);
}

// The path-finding images of the levels that have a scene.
void MakeLevelMaps(Run& run) {
    for (const char* level : {"mainmenu", "level60"}) {
        // The layout is asked for with the same argument in both passes and doesn't depend on the
        // level's name.
        const VeltaraContent::LevelMaps maps = VeltaraContent::WalkableLayout(256);
        const std::string folder = std::string("Levels/") + level + "/";
        // The levels differ only in the folder; the four file names are the same in each.
        WriteTGA(run, folder + "Passb.tga", maps.Ground);
        WriteTGA(run, folder + "Passb_1.tga", maps.Wide);
        WriteTGA(run, folder + "Passb_entities.tga", maps.Entities);
        WriteTGA(run, folder + "Obstacles.tga", maps.Obstacles);
    }
}

// One model per character of the unit templates, in "Media/CHR".
void MakeUnitModels(Run& run) {
    const fs::path file = run.Source / "Units/template_units.xml";
    if (!fs::exists(file))
        return; // no unit types, no models
    bool ok = false;
    // The templates are read from the source and not from the copy in the output, which
    // CopyTextFiles has already converted to Windows-1251.
    const std::string templates = ReadAll(file, ok);
    if (!ok) {
        run.Fail("Units/template_units.xml: cannot be read");
        return;
    }
    // These lists are made once, before the loop, and each is a subset of names picked by a mark
    // in the template text. The loop only looks names up in them.
    const std::vector<std::string> buildings =
        VeltaraContent::CharacterNamesWith(templates, "<Building>");
    const std::vector<std::string> vehicles = VeltaraContent::VehicleCharacterNames(templates);
    const std::vector<std::string> flyers =
        VeltaraContent::CharacterNamesWith(templates, "<FlyingHeightConst");
    // A bunker looks a building, though it has no building's damage points.
    const std::vector<std::string> bunkers =
        VeltaraContent::CharacterNamesWith(templates, "<Bunker>");
    for (const std::string& name : VeltaraContent::CharacterNames(templates)) {
        const fs::path target = run.Out / "Media/CHR" / (name + ".x");
        // The four tests are independent, so a name may set several flags or none; UnitModelText
        // receives them all and has to settle the combination.
        const bool building =
            std::find(buildings.begin(), buildings.end(), name) != buildings.end();
        const bool vehicle = std::find(vehicles.begin(), vehicles.end(), name) != vehicles.end();
        const bool flyer = std::find(flyers.begin(), flyers.end(), name) != flyers.end();
        const bool bunker = std::find(bunkers.begin(), bunkers.end(), name) != bunkers.end();
        if (!WriteAll(target,
                      VeltaraContent::UnitModelText(name, building, vehicle, flyer, bunker)))
            run.Fail(target.string() + ": cannot be written");
        else
            run.Count(target);
    }
}

// The ground and sky: models, pictures, and the levels' terrain files.
void MakeEnvironment(Run& run) {
    // The paths are relative to "Media", and the level names passed in are the same two that
    // MakeLevelMaps uses. A level added to one list needs a look at the other.
    for (const VeltaraContent::EnvironmentFile& file :
         VeltaraContent::EnvironmentFiles({"mainmenu", "level60"})) {
        const fs::path target = run.Out / "Media" / file.Path;
        if (!WriteAll(target, file.Bytes))
            run.Fail(target.string() + ": cannot be written");
        else
            run.Count(target);
    }
}

// The levels' scenery models, in "Media/ZKO".
void MakeScenery(Run& run) {
    for (const VeltaraContent::EnvironmentFile& file : VeltaraContent::SceneryFiles()) {
        const fs::path target = run.Out / "Media" / file.Path;
        // A model without bytes is a failure here, and the order of the tests keeps an empty file
        // from being written. MakeEnvironment has no such test.
        if (file.Bytes.empty() || !WriteAll(target, file.Bytes))
            run.Fail(target.string() + ": cannot be written");
        else
            run.Count(target);
    }
}

// The space warp's model, in "Media/ZKO/SpaceWarpFX".
void MakeSpaceWarp(Run& run) {
    const fs::path target = run.Out / "Media/ZKO/SpaceWarpFX/SpaceWarpFX.zko";
    const std::string bytes = VeltaraContent::SpaceWarpModelBytes();
    // Empty bytes stand for a model that could not be made and are reported in the same way as a
    // failed write.
    if (bytes.empty() || !WriteAll(target, bytes))
        run.Fail(target.string() + ": cannot be written");
    else
        run.Count(target);
}

// The generated characters, in "Media/CHR".
void MakeCharacters(Run& run) {
    const auto archives = VeltaraContent::CharacterArchives();
    // An empty list is reported because the loop below would otherwise do nothing and the run
    // would pass without any archives.
    if (archives.empty())
        run.Fail("Media/CHR: the character archives could not be made");
    for (const auto& [name, bytes] : archives) {
        // The name must already carry its extension: nothing is added to it, unlike the ".x" of
        // the unit models that share this folder.
        const fs::path target = run.Out / "Media/CHR" / name;
        if (!WriteAll(target, std::string(bytes.begin(), bytes.end())))
            run.Fail(target.string() + ": cannot be written");
        else
            run.Count(target);
    }
}

// The common way out for generated bytes: it puts the path below "Media", writes, and records the
// outcome in the Run. The bytes are copied into a string only because WriteAll takes one.
void WriteFile(Run& run, const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    const fs::path target = run.Out / "Media" / relative;
    if (!WriteAll(target, std::string(bytes.begin(), bytes.end())))
        run.Fail(target.string() + ": cannot be written");
    else
        run.Count(target);
}

// The unit models' textures, one a side, and their damaged variants.
void MakeUnitTextures(Run& run) {
    using namespace VeltaraContent;
    WriteFile(run, std::string("Textures/") + UnitTextureName, DDSFileOf(UnitTexture(false)));
    WriteFile(run, std::string("Textures/") + UnitDamagedTextureName, DDSFileOf(UnitTexture(true)));
    for (const char* side : {"rus_", "chi_", "neu_"}) {
        const std::string name = SideTextureName(side);
        WriteFile(run, "Textures/" + name, DDSFileOf(SideTexture(SideColourOf(side))));
        // Drops the last four characters and adds "_d.dds", so "side.dds" would become
        // "side_d.dds". This holds only while SideTextureName returns names that end in a dot and
        // three letters.
        WriteFile(run, "Textures/" + name.substr(0, name.size() - 4) + "_d.dds",
                  DDSFileOf(SideTexture(SideColourOf(side), true)));
    }
}

// The splash, the tank-shell frames and level60's intro movie.
void MakeFrameContent(Run& run) {
    using namespace VeltaraContent;
    WriteFile(run, "Textures/Interface/SplashScreenLoading.dds", DDSFileOf(Splash(false)));
    WriteFile(run, "Textures/Interface/SplashScreenLoading_wide.dds", DDSFileOf(Splash(true)));
    // Frames are numbered from 1 and padded to two digits, so frame 7 is "TShell_07.dds". The path
    // is then 51 characters long, which fits the buffer with its closing zero.
    for (int n = 1; n <= TankShellFrames; ++n) {
        char name[96];
        std::snprintf(name, sizeof name, "Textures/Particles/ExplosionTankShell/TShell_%02d.dds",
                      n);
        WriteFile(run, name, DDSFileOf(TankShellFrame(n)));
    }
    const fs::path movie = run.Out / "Media/Video/level60_intro.avi";
    // The movie writer gets a plain path and not bytes to hand over, so its folder is made
    // beforehand and the finished file is counted from the disk.
    fs::create_directories(movie.parent_path());
    if (!WriteIntroMovie(movie.string()))
        run.Fail(movie.string() + ": cannot be made");
    else
        run.Count(movie);
}

// The interface's cursors, loading pictures and scroll strips.
void MakeInterfaceContent(Run& run) {
    // Two kinds of content alternate below: ready bytes go through WriteFile unchanged, while
    // pictures go through WriteTGA, which reorders their channels. If two lists ever held the same
    // path, the later one would win.
    for (const VeltaraContent::InterfaceFile& file : VeltaraContent::InterfaceFiles())
        WriteFile(run, file.Path, file.Bytes);
    for (const VeltaraContent::InterfacePicture& picture : VeltaraContent::InterfacePictures())
        WriteTGA(run, picture.Path, picture.Image);
    for (const VeltaraContent::InterfaceFile& file : VeltaraContent::HUDFiles())
        WriteFile(run, file.Path, file.Bytes);
    for (const VeltaraContent::InterfacePicture& picture : VeltaraContent::HUDPictures())
        WriteTGA(run, picture.Path, picture.Image);
    for (const VeltaraContent::InterfaceFile& file : VeltaraContent::HUDMarkFiles())
        WriteFile(run, file.Path, file.Bytes);
    // Every mission message speaks: a cue per message key of the templates.
    if (const fs::path templates = run.Source / "GUI/UITemplates.xml"; fs::exists(templates)) {
        // A source without this template file is no failure; the voice cues are then left out.
        bool ok = false;
        const std::string text = ReadAll(templates, ok);
        if (!ok)
            run.Fail("GUI/UITemplates.xml: cannot be read");
        for (const VeltaraContent::InterfaceFile& file : VeltaraContent::VoiceCueFiles(text))
            WriteFile(run, file.Path, file.Bytes);
    }
    for (const VeltaraContent::InterfacePicture& picture : VeltaraContent::PregamePictures())
        WriteTGA(run, picture.Path, picture.Image);
    for (const VeltaraContent::InterfaceFile& file : VeltaraContent::PregameFiles())
        WriteFile(run, file.Path, file.Bytes);
    for (const VeltaraContent::InterfacePicture& picture : VeltaraContent::HUDControlPictures())
        WriteTGA(run, picture.Path, picture.Image);
    for (const VeltaraContent::InterfacePicture& picture : VeltaraContent::StatisticsPictures())
        WriteTGA(run, picture.Path, picture.Image);
    for (const VeltaraContent::InterfaceFile& file : VeltaraContent::StatisticsFiles())
        WriteFile(run, file.Path, file.Bytes);
}

// Effect, unit and named sounds, the briefing music and voice lines, the music.
void MakeSounds(Run& run) {
    for (const VeltaraContent::SoundFile& file : VeltaraContent::SoundFiles())
        WriteFile(run, file.Path, file.Bytes);
    std::vector<std::string> music;
    // The music writer puts its files on the disk itself and lists their paths in the vector. They
    // are counted as they stand, without "Media" in front, so the list must hold paths that can be
    // opened directly. Files listed before a failure are still counted.
    if (!VeltaraContent::WriteMusic((run.Out / "Media").string(), music))
        run.Fail("music: libav has no MP3 encoder");
    for (const std::string& path : music)
        run.Count(path);
}

// The minimap's mask and marker pictures.
void MakeMiniMap(Run& run) {
    for (const VeltaraContent::EnvironmentFile& file : VeltaraContent::MiniMapFiles())
        WriteFile(run, file.Path, std::vector<std::uint8_t>(file.Bytes.begin(), file.Bytes.end()));
}

// The shots' and impacts' descriptors, textures, decals and meshes.
void MakeEffects(Run& run) {
    // The three lists share one output tree and are written in this order, so for an equal path
    // the last list would decide.
    for (const VeltaraContent::EffectFile& file : VeltaraContent::EffectFiles())
        WriteFile(run, file.Path, file.Bytes);
    for (const VeltaraContent::EffectFile& file : VeltaraContent::BaseEffectFiles())
        WriteFile(run, file.Path, file.Bytes);
    for (const VeltaraContent::EffectFile& file : VeltaraContent::AirCostEffectFiles())
        WriteFile(run, file.Path, file.Bytes);
}

// The abilities' meshes, textures and the portal's ground glow.
void MakeAbilities(Run& run) {
    for (const VeltaraContent::AbilityFile& file : VeltaraContent::AbilityFiles())
        WriteFile(run, file.Path, file.Bytes);
}

// The infantry's blood stains.
void MakeInfantry(Run& run) {
    for (const VeltaraContent::InfantryFile& file : VeltaraContent::InfantryFiles())
        WriteFile(run, file.Path, file.Bytes);
}

// The neutral covers' models.
void MakeCover(Run& run) {
    for (const VeltaraContent::CoverFile& file : VeltaraContent::CoverFiles())
        WriteFile(run, file.Path, file.Bytes);
}

// Last: the test levels share level60's ground and loading screens; the
// campaign levels get their own smaller ground and level60's screens.
void MakeTestLevelGround(Run& run) {
    std::string error;
    // The call in the loop's head runs once and to its end before the first pass, so the error
    // text is final by the time it is tested below.
    for (const fs::path& file : VeltaraContent::CopyTestLevelGround(run.Out / "Media", error))
        run.Count(file);
    // The campaign levels are made only if the copy succeeded. Both calls report through the same
    // string, and an empty string means success.
    if (error.empty())
        for (const fs::path& file :
             VeltaraContent::MakeCampaignLevelGround(run.Out / "Media", error))
            run.Count(file);
    if (!error.empty())
        run.Fail(error);
}

// Returns 2, which tells a wrong command line apart from the 1 of a failed run.
int Usage() {
    std::fprintf(stderr, "usage: veltara-content --source <Media folder> --out <game root>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Run run;
    // Options are read in pairs of name and value, in either order; a repeated option overwrites
    // the earlier value. The bound keeps argv[i + 1] within the arguments.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--source")
            run.Source = argv[i + 1];
        else if (option == "--out")
            run.Out = argv[i + 1];
        else
            return Usage();
    }
    // The loop passes over a last argument without a partner, so it is caught here. A full command
    // line has argc 5; "--source X --out" has argc 4, and an even count always means an unpaired
    // argument.
    if (argc % 2 == 0 || run.Source.empty() || run.Out.empty())
        return Usage();
    // This must come before the removal below, so that a mistyped source leaves the existing tree
    // as it was.
    if (!fs::is_directory(run.Source)) {
        std::fprintf(stderr, "veltara-content: %s is not a folder\n", run.Source.c_str());
        return 1;
    }
    // Only what this tool makes is replaced: the root's other contents (the
    // programs, a build tree) stay.
    std::error_code error;
    // On a first run there is nothing to remove, which these calls don't treat as an error.
    fs::remove_all(run.Out / "Media", error);
    fs::remove(run.Out / RootFile, error);
    fs::create_directories(run.Out / "Media", error);
    if (error) {
        std::fprintf(stderr, "veltara-content: %s: %s\n", run.Out.c_str(), error.message().c_str());
        return 1;
    }

    // The copy stands first because the later steps overwrite files of the same path, and the test
    // level ground stands last because it needs the ground written by MakeEnvironment.
    CopyTextFiles(run);
    MakeImages(run);
    MakeUnitModels(run);
    MakeUnitTextures(run);
    MakeCharacters(run);
    MakeLevelMaps(run);
    MakeEnvironment(run);
    MakeScenery(run);
    MakeCover(run);
    MakeFrameContent(run);
    MakeInterfaceContent(run);
    MakeSounds(run);
    MakeMiniMap(run);
    MakeEffects(run);
    MakeAbilities(run);
    MakeSpaceWarp(run);
    MakeInfantry(run);
    MakeTestLevelGround(run);
    // Checked only after all the steps. The files that could be made stay on the disk, but the
    // exit code tells a build script that the tree is incomplete.
    if (run.Failed)
        return 1;
    std::printf("veltara-content: %d files, %ju bytes in %s\n", run.Files, run.Bytes,
                run.Out.c_str());
    return 0;
}
