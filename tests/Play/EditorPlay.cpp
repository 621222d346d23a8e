// The world editor through the program's own keyboard, with the developer
// and cheat switches on: Ctrl+F2 enters world-edit mode and shows the
// dialog, Ctrl+E selects every entity of the scene, Delete deletes them,
// Ctrl+S saves the scene without them, Ctrl+F4 records camera paths from the
// free camera (Space takes a point, Ctrl+S saves the path), and Ctrl+F1
// returns to the game with the strategic camera.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Editor, KeysSwitchModesAndEditAndSaveTheScene) {
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    PlayedGame game(folder.Path, "level88", "editor-keys.txt", {}, PlayedGame::Picture::Cheap,
                    {"VELTARA_EDITOR_KEYS=1", "VELTARA_DEBUG_KEYS=1"});
    ASSERT_TRUE(game.Started);
    const int entities =
        Count(ReadWholeFile(std::string(ORVANE_BINARY_DIR) + "/Media/Levels/level88/Scene.xml"),
              "<Entity");
    ASSERT_GT(entities, 0);
    struct Look {
        const char* file;
        std::string editor, camera;
    };
    const Look looks[] = {
        {"look0.txt", "0 0 0", "other"},
        {"look1.txt", "1 1 0", "other"},
        {"look2.txt", "1 1 " + std::to_string(entities), "other"},
        {"look3.txt", "1 1 0", "other"},
        {"look4.txt", "1 1 0", "other"},
        {"look5.txt", "3 1 0", "free"}, // the dialog stays as it was
        {"look6.txt", "0 0 0", "other"},
    };
    for (const Look& look : looks) {
        const Report r = game.Wait(look.file);
        ASSERT_FALSE(r.Text.empty()) << look.file << "\n" << game.Logs();
        // Mode, dialog shown and selection count; the first selected
        // entity's position follows them.
        std::istringstream editor(Value(r, "editor"));
        std::string mode, shown, count;
        editor >> mode >> shown >> count;
        EXPECT_EQ(mode + " " + shown + " " + count, look.editor) << look.file;
        EXPECT_EQ(Value(r, "camera"), look.camera) << look.file;
    }
    const std::string saved = ReadWholeFile(folder.Path + "/Edited.xml");
    EXPECT_NE(saved.find("<Scene"), std::string::npos) << game.Logs();
    EXPECT_EQ(Count(saved, "<Entity"), 0) << saved.substr(0, 2000);
    const std::string path = ReadWholeFile(folder.Path + "/Path.xml");
    EXPECT_EQ(Count(path, "<PathPoint"), 3) << path;
    EXPECT_EQ(Count(path, "<Speed x=\"1\""), 3) << path;
}

} // namespace
