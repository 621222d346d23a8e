// The world editor through the program's own input, with the developer and
// cheat switches on.
// Keys: Ctrl+F2 enters world-edit mode and shows the dialog, Ctrl+E selects
// every entity of the scene, Delete deletes them, Ctrl+S saves the scene
// without them, Ctrl+F4 records camera paths from the free camera (Space
// takes a point, Ctrl+S saves the path), and Ctrl+F1 returns to the game with
// the strategic camera.
// A designer's round, every input through the X server as a player's hands
// give it (xdotool): the editor's tabs, check box and Save button clicked,
// the file dialogs answered by keys, the ground raised with the brush, a
// model placed, the other side's infantry made a group; the level saved into the
// user's levels folder is loaded again from the in-game menu and played for a
// minute, and the installed data tree is left as its manifest says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// What a shell command wrote to its standard output and error.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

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

// The program's X server taking input as from a player's keyboard and mouse
// (xdotool); every call is bounded in time.
class XInput {
public:
    explicit XInput(std::string display) : Display(std::move(display)) {}

    std::string Do(const std::string& words) const {
        return Output(Display + " /usr/bin/timeout 30 /usr/bin/xdotool " + words + " 2>&1");
    }
    // The first shown window with that title (a pattern), waiting for it; ""
    // when none came.
    std::string Window(const std::string& title) const {
        std::istringstream found(Do("search --sync --onlyvisible --name '^" + title + "$'"));
        std::string id;
        found >> id;
        return id.find_first_not_of("0123456789") == std::string::npos ? id : "";
    }
    bool Shown(const std::string& window) const {
        return Do("getwindowname " + window).find("BadWindow") == std::string::npos &&
               Do("search --onlyvisible --name '.*'").find(window) != std::string::npos;
    }
    // A chord held for a few of the program's frames, to the focused window.
    void Keys(const std::string& window, const std::string& chord) const {
        Do("windowfocus --sync " + window);
        Do("keydown " + chord);
        Pause(300);
        Do("keyup " + chord);
        Pause(300);
    }
    void ClickAt(int x, int y) const {
        Do("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
        Pause(200);
        Do("click 1");
        Pause(300);
    }
    // A point of a window's inside.
    void MoveIn(const std::string& window, int x, int y) const {
        Do("mousemove --sync --window " + window + " " + std::to_string(x) + " " +
           std::to_string(y));
        Pause(200);
    }
    static void Pause(int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    std::string Display;
};

struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Found() const { return Right > Left && Bottom > Top; }
};

// Where the report shows a control of the editor's dialog on the screen.
Rect Control(const Report& report, int id) {
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string head;
        int at = 0;
        Rect r;
        if (in >> head >> at >> r.Left >> r.Top >> r.Right >> r.Bottom && head == "control" &&
            at == id)
            return r;
    }
    return {};
}

// The ground height under the game's cursor, and whether there is ground.
bool GroundUnderCursor(const Report& report, float* x, float* y, float* z) {
    *x = report.GroundX, *y = report.GroundY, *z = report.GroundZ;
    return report.Ground;
}

// The installed files the manifest lists that no longer hold what it says.
std::string ChangedInstalledFiles() {
    const std::string manifest =
        std::string(ORVANE_TEST_DATA) + "/../tools/veltara-content/manifest.txt";
    if (!std::filesystem::exists(manifest))
        return {};
    const std::string command = "cd '" + std::string(ORVANE_BINARY_DIR) +
                                "' && awk '{ print $3 \"  \" $1 }' '" + manifest +
                                "' | sha256sum -c --quiet 2>&1";
    return Output(command);
}

// The dialog's controls the round clicks: the tab control, the dialog's
// Save button and the Terrain page's "Edit Height" box.
constexpr int TabControl = 1014, SaveButton = 1035, EditHeightBox = 1044;

TEST(Editor, ADesignersRoundIsSavedLoadedFromTheMenuAndPlayed) {
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    if (access("/usr/bin/xdotool", X_OK) != 0) {
        if (OnCi())
            FAIL() << "xdotool is missing";
        GTEST_SKIP() << "xdotool is missing";
    }
    TempFolder folder;
    PlayedGame game(folder.Path, "level88", "editor-round.txt", {}, PlayedGame::Picture::Cheap,
                    {"VELTARA_EDITOR_KEYS=1", "VELTARA_DEBUG_KEYS=1"});
    ASSERT_TRUE(game.Started);
    const Report loaded = game.Wait("look0.txt");
    ASSERT_FALSE(loaded.Text.empty()) << game.Logs();
    const int entities = std::atoi(Value(loaded, "entities").c_str());
    ASSERT_GT(entities, 0) << loaded.Text;
    const XInput x(game.XDisplay());
    ASSERT_FALSE(x.Display.empty());
    const std::string view = x.Window("Veltara");
    ASSERT_FALSE(view.empty()) << x.Do("search --name '.*'");
    // The game's window on the screen: its inside's points are the report's.
    int left = 0, top = 0;
    {
        std::istringstream place(x.Do("getwindowgeometry --shell " + view));
        for (std::string line; std::getline(place, line);) {
            if (line.rfind("X=", 0) == 0)
                left = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0)
                top = std::atoi(line.c_str() + 2);
        }
    }
    // Leaving the game's window for the dialog lets the camera drift at the
    // window's edge: the pointer comes back to the middle, and the next look
    // is taken afresh.
    auto in = [&](int px, int py) {
        x.Do("mousemove --sync " + std::to_string(left + px) + " " + std::to_string(top + py));
        XInput::Pause(200);
    };
    int step = 0;
    auto look = [&]() {
        ++step;
        WriteWhole(game.Dir + "/go" + std::to_string(step), "");
        const Report report = game.Wait("look" + std::to_string(step) + ".txt");
        EXPECT_FALSE(report.Text.empty()) << "look " << step << "\n" << game.Logs();
        return report;
    };
    // Another page of the dialog, by clicks on the tab row's arrows (the row
    // scrolls: it is wider than the dialog): steps to the right, or to the
    // left when negative.
    auto page = [&](const Report& report, int steps) {
        const Rect tabs = Control(report, TabControl);
        ASSERT_TRUE(tabs.Found()) << report.Text;
        for (int k = 0; k < std::abs(steps); ++k)
            x.ClickAt(steps > 0 ? tabs.Right - 8 : tabs.Left + 8, tabs.Top + 10);
        in(400, 300);
    };
    // The view taken to a point by a click on the minimap; home is where it
    // looked at first (set once the editor is on).
    auto lookAt = [&](float wx, float wz) {
        x.Do("windowfocus --sync " + view);
        const std::string at = OnMap("at", loaded, wx, wz);
        int mx = 0, my = 0;
        std::istringstream(at.substr(3)) >> mx >> my;
        in(mx, my);
        x.Do("click 1");
        XInput::Pause(3000);
        in(400, 300);
    };
    float homeX = 0, homeZ = 0;
    auto home = [&]() { lookAt(homeX, homeZ); };
    // A file dialog answered by a key: Return takes the offered name in the
    // offered folder (the user's copy of the level), Escape cancels.
    auto answer = [&](const std::string& title, const std::string& key) {
        const std::string dialog = x.Window(title);
        ASSERT_FALSE(dialog.empty()) << title;
        XInput::Pause(500);
        x.Do("windowfocus --sync " + dialog);
        x.Do("key " + key);
        XInput::Pause(1000);
        // Without a window manager the game's window takes the keyboard back
        // only when given it, as a desktop gives it to a clicked window.
        x.Do("windowfocus --sync " + view);
    };

    // World-edit mode: the dialog shows on its Map page.
    in(400, 300);
    x.Keys(view, "ctrl+F2");
    const Report editing = look();
    EXPECT_EQ(Value(editing, "editor").substr(0, 3), "1 1") << editing.Text;
    homeX = editing.GroundX, homeZ = editing.GroundZ;

    // The Terrain page: "Edit Height" ticked, then one stroke of the brush
    // held on a point of the ground.
    page(editing, 1);
    home();
    const Report terrain = look();
    const Rect box = Control(terrain, EditHeightBox);
    ASSERT_TRUE(box.Found()) << terrain.Text;
    x.ClickAt((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    home();
    const int brushX = 250, brushY = 200;
    in(brushX, brushY);
    const Report before = look();
    float bx = 0, by = 0, bz = 0;
    ASSERT_TRUE(GroundUnderCursor(before, &bx, &by, &bz)) << before.Text;
    x.Do("mousedown 1");
    XInput::Pause(2000);
    x.Do("mouseup 1");
    XInput::Pause(300);
    const Report raised = look();
    float rx = 0, ry = 0, rz = 0;
    ASSERT_TRUE(GroundUnderCursor(raised, &rx, &ry, &rz)) << raised.Text;
    EXPECT_GT(ry, by + 50.0f) << "before " << by << ", after " << ry;

    // The Objects page.
    page(raised, 1);
    home();
    const Report objects = look();
    // The other side's infantry, looked at through the minimap, framed and
    // made a group of their own. (The player's own would not do: taken out
    // of their group, they leave the group whose death the level's mission
    // watches, and the match ends as soon as the game runs again.)
    float ex = 0, ez = 0;
    int count = 0;
    for (const Unit& unit : objects.Units)
        if (unit.Player == 1 && unit.Type == "ChineseInfantry")
            ex += unit.X, ez += unit.Z, ++count;
    ASSERT_GT(count, 0) << objects.Text;
    lookAt(ex / float(count), ez / float(count));
    const Report enemy = look();
    std::vector<const Unit*> framed;
    for (const Unit& unit : enemy.Units)
        if (unit.Player == 1 && unit.Type == "ChineseInfantry" && unit.OnScreen() &&
            InPlayArea(float(unit.Sx), float(unit.Sy)) && unit.Sx < 600)
            framed.push_back(&unit);
    ASSERT_FALSE(framed.empty()) << enemy.Text;
    int x0 = Width, y0 = Height, x1 = 0, y1 = 0;
    for (const Unit* unit : framed) {
        x0 = std::min(x0, unit->Sx - 25), y0 = std::min(y0, unit->Sy - 40);
        x1 = std::max(x1, unit->Sx + 25), y1 = std::max(y1, unit->Sy + 20);
    }
    // Framed twice, the second time with Shift, which adds to the selection
    // and takes nothing out of it.
    for (const char* held : {"", "shift"}) {
        if (*held)
            x.Do(std::string("keydown ") + held);
        in(x0, y0);
        x.Do("mousedown 1");
        XInput::Pause(800);
        in((x0 + x1) / 2, (y0 + y1) / 2);
        XInput::Pause(500);
        in(x1, y1);
        XInput::Pause(800);
        x.Do("mouseup 1");
        XInput::Pause(800);
        if (*held)
            x.Do(std::string("keyup ") + held);
    }
    x.Keys(view, "alt+g");
    const Report grouped = look();
    EXPECT_FALSE(grouped.Selected.empty()) << grouped.Text;
    for (int id : grouped.Selected)
        EXPECT_TRUE(std::any_of(framed.begin(), framed.end(),
                                [id](const Unit* unit) { return unit->Id == id; }))
            << id << " was not framed";

    // A model opened through its file dialog (the path typed) and placed.
    x.Keys(view, "ctrl+l");
    {
        const std::string dialog = x.Window("Open Model File...");
        ASSERT_FALSE(dialog.empty());
        XInput::Pause(500);
        x.Do("windowfocus --sync " + dialog);
        x.Do("type --delay 20 '" + std::string(ORVANE_BINARY_DIR) +
             "/Media/ZKO/obj.house/house01.zko'");
        XInput::Pause(300);
        x.Do("key Return");
        XInput::Pause(1000);
        x.Do("windowfocus --sync " + view);
    }
    home();
    in(300, 250);
    x.Do("click 1");
    XInput::Pause(300);
    const Report placed = look();
    EXPECT_EQ(std::atoi(Value(placed, "entities").c_str()), entities + 1) << placed.Text;

    // Saved into the user's copy of the level: the units and the mission
    // (its groups) by keys, then the scene by the dialog's Save button, whose
    // second question (the units again) is cancelled.
    x.Keys(view, "ctrl+y");
    answer("Save units file as...", "Return");
    x.Keys(view, "ctrl+q");
    answer("Save Mission file as...", "Return");
    const Rect save = Control(placed, SaveButton);
    ASSERT_TRUE(save.Found()) << placed.Text;
    x.ClickAt((save.Left + save.Right) / 2, (save.Top + save.Bottom) / 2);
    answer("Save scene file as...", "Return");
    answer("Save units file as...", "Escape");
    in(400, 300);
    const Report saved = look();
    const std::string level = folder.Path + "/data/veltara/Levels/level88";
    const std::string scene = ReadWholeFile(level + "/scene.xml");
    EXPECT_NE(scene.find("obj.house/house01.zko"), std::string::npos) << scene.substr(0, 2000);
    EXPECT_EQ(Count(scene, "<Entity"), entities + 1);
    EXPECT_NE(ReadWholeFile(level + "/Mission.xml").find("EditorGroup"), std::string::npos)
        << ReadWholeFile(level + "/Mission.xml");

    // Back to the game; the script restarts the level from the in-game menu,
    // which loads the user's copy. The view goes to the raised ground by the
    // minimap.
    x.Keys(view, "ctrl+F1");
    WriteWhole(game.Dir + "/go" + std::to_string(++step), "");
    game.Wait("loaded"); // an empty file
    ASSERT_TRUE(std::filesystem::exists(game.Dir + "/loaded")) << game.Logs();
    home();
    in(brushX, brushY);
    const Report again = look();
    EXPECT_EQ(Value(again, "level"), "level88");
    EXPECT_EQ(std::atoi(Value(again, "entities").c_str()), entities + 1) << again.Text;
    float ax = 0, ay = 0, az = 0;
    ASSERT_TRUE(GroundUnderCursor(again, &ax, &ay, &az)) << again.Text;
    EXPECT_GT(ay, by + (ry - by) / 2)
        << "the raised ground came back from the saved level: at " << ax << " " << az
        << " (the stroke at " << bx << " " << bz << ", from " << by << " to " << ry << ")";

    const Report played = game.Wait("look" + std::to_string(step + 1) + ".txt");
    ASSERT_FALSE(played.Text.empty()) << game.Logs();
    EXPECT_GE(GameSeconds(played) - GameSeconds(again), 59.0f) << played.Text;
    EXPECT_EQ(Value(played, "level"), "level88");

    const std::string changed = ChangedInstalledFiles();
    EXPECT_TRUE(changed.empty()) << changed;
}

} // namespace
