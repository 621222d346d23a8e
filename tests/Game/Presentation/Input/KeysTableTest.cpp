// The keys table of README.md against the game's own key map: every key and
// chord a player has in a match (default settings: no developer or editor
// keys, a campaign) is pressed through the real input handler, and what it
// does must be the table's row for it, no more and no fewer rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Support/VeltaraProcess.h"
#include "Presentation/Input/BL_Input.h"

using Cmd = BLInputCommand;

namespace {

// What a key did, as the table's third column names it.
class KeyMapInput : public BLInput {
public:
    // Records the command's name instead of carrying it out, so Actions holds the names in the
    // order the handler issued them. The second argument is dropped: commands that differ only in
    // it read the same.
    void Command(Cmd command, int) override {
        // The click that goes with Escape is not an action of its own.
        if (command != Cmd::PlayClickSound)
            Actions.push_back(Name(command));
    }
    // Answers that no unit took the letter as an order, and records nothing, so a unit's hotkey
    // can't show up as an action of the key map.
    bool OrderUnitByHotkey(char) override { return false; }
    // The squad's number is dropped here and in the three squad overrides below, so digits that
    // differ only in the squad give the same text and fit the one "0-9" row.
    bool AssignQuickSquad(int) override {
        Actions.push_back("AssignQuickSquad");
        return true;
    }
    void AddToQuickSquad(int) override { Actions.push_back("AddToQuickSquad"); }
    void SelectQuickSquad(int) override { Actions.push_back("SelectQuickSquad"); }
    void FocusQuickSquad(int) override { Actions.push_back("FocusQuickSquad"); }
    void ScrollCamera(int) override { Actions.push_back("ScrollCamera"); }
    // From here on the answers fix one situation: a running campaign match with no menu, window,
    // movie or edit box in the way. The table is compared for this situation alone.
    int EditorMode() const override { return 0; }
    bool MoviePlaying() const override { return false; }
    bool CameraPathPlaying() const override { return false; }
    bool NetworkGame() const override { return false; }
    bool SkirmishGame() const override { return false; }
    bool MainMenu() const override { return false; }
    int InterfaceState() const override { return 0; }
    bool StatisticsWindowShown() const override { return false; }
    bool IngameMenuOpen() const override { return false; }
    bool ModalWindowOpen() const override { return false; }
    bool EditBoxFocused() const override { return false; }
    float GameTime() const override { return 0.0f; }

    // Gives the enumerator's own spelling, which is the text the table's third column must hold. A
    // command not listed here comes out as "command " and its number, so a newly bound key still
    // shows in the failure text.
    static std::string Name(Cmd command) {
#define KEY_ACTION(name)                                                                           \
    { Cmd::name, #name }
        static const std::map<Cmd, std::string> names = {
            KEY_ACTION(OnKeyBackspace),
            KEY_ACTION(Input_Key_LayMines),
            KEY_ACTION(Input_Key_Repair),
            KEY_ACTION(OnKeyMoveTogether),
            KEY_ACTION(Input_Key_Stasis),
            KEY_ACTION(Input_Key_Unload),
            KEY_ACTION(OnKeySpecialMode),
            KEY_ACTION(Input_Key_P),
            KEY_ACTION(Input_Key_Attack),
            KEY_ACTION(OnKeyStop),
            KEY_ACTION(Input_Key_D),
            KEY_ACTION(Input_Key_G),
            KEY_ACTION(OnKeyHold),
            KEY_ACTION(Input_Key_Z),
            KEY_ACTION(Input_Key_TimeReturn),
            KEY_ACTION(Input_Key_SelectCommandCenter),
            KEY_ACTION(Input_Key_N),
            KEY_ACTION(OnKeyMove),
            KEY_ACTION(SelectPrevCheckPoint),
            KEY_ACTION(SelectNextCheckPoint),
            KEY_ACTION(UseLastCheckPoint),
            KEY_ACTION(TogglePause),
            KEY_ACTION(QuickSave),
            KEY_ACTION(QuickLoad),
            KEY_ACTION(OnKeyDelete),
            KEY_ACTION(SelectAllOwnUnits),
            KEY_ACTION(OpenIngameMenu),
            KEY_ACTION(UseCheckPoint),
            KEY_ACTION(ShowIngameMainMenu),
        };
#undef KEY_ACTION
        const auto found = names.find(command);
        return found != names.end() ? found->second
                                    : "command " + std::to_string(static_cast<int>(command));
    }

    // Collects over one press and hold. KeyMap empties it before each key, or the actions of
    // earlier keys would be joined into the next chord's text.
    std::vector<std::string> Actions;
};

// A key's name as the table writes it; the digits are one row ("0-9").
std::string KeyName(int code) {
    static const std::map<int, std::string> names = {
        {BLKey::Escape, "Escape"},
        {12, "-"},
        {13, "="},
        {BLKey::Backspace, "Backspace"},
        {BLKey::Tab, "Tab"},
        {BLKey::Enter, "Enter"},
        {51, ","},
        {52, "."},
        {53, "/"},
        {BLKey::Space, "Space"},
        {87, "F11"},
        {88, "F12"},
        {BLKey::Pause, "Pause"},
        {BLKey::Home, "Home"},
        {BLKey::Up, "Up"},
        {BLKey::Left, "Left"},
        {BLKey::Right, "Right"},
        {BLKey::Down, "Down"},
        {BLKey::Insert, "Insert"},
        {BLKey::Delete, "Delete"},
    };
    if (code >= BLKey::Digit1 && code <= BLKey::Digit0)
        return "0-9";
    // The first ten function keys have consecutive codes, so the offset gives the number:
    // BLKey::F1 + 4 becomes "F5". F11 and F12 lie outside that run and are named in the list
    // above.
    if (code >= BLKey::F1 && code < BLKey::F1 + 10)
        return "F" + std::to_string(code - BLKey::F1 + 1);
    if (const auto found = names.find(code); found != names.end())
        return found->second;
    // Letters are not listed: the game's own character for the code is used, raised to upper case,
    // so 'd' becomes "D".
    const char c = BLInput::KeyCharacter(code);
    if (c >= 'a' && c <= 'z')
        return std::string(1, char(c - 'a' + 'A'));
    // A code without a name still gets a distinct one, so if it does something the test reports it
    // as lacking in the table.
    return "key " + std::to_string(code);
}

bool IsModifier(int code) {
    return code == BLKey::LeftCtrl || code == BLKey::RightCtrl || code == BLKey::LeftAlt ||
           code == BLKey::RightAlt || code == BLKey::LeftShift || code == BLKey::RightShift;
}

std::string Joined(const std::vector<std::string>& actions) {
    std::string text;
    for (const std::string& action : actions)
        text += (text.empty() ? "" : ", ") + action;
    return text;
}

// Every chord the key map answers, with what it does: pressed, and the
// arrows held (they scroll while held).
std::map<std::string, std::string> KeyMap() {
    std::map<std::string, std::string> map;
    KeyMapInput input;
    struct Modifier {
        const char* Prefix;
        bool Ctrl, Shift, Alt;
    };
    // Four passes, each with at most one modifier. Combinations such as Ctrl+Shift are not
    // pressed, so a table row for one would be reported as doing nothing.
    for (const Modifier& modifier :
         {Modifier{"", false, false, false}, Modifier{"Ctrl+", true, false, false},
          Modifier{"Shift+", false, true, false}, Modifier{"Alt+", false, false, true}})
        for (int code = 1; code < 256; ++code) {
            if (IsModifier(code))
                continue;
            // The flags stand in for held modifier keys. They are set again for each key, so it
            // starts from this pass's modifier whatever the previous press left behind.
            input.m_bCtrl = modifier.Ctrl;
            input.m_bShift = modifier.Shift;
            input.m_bAlt = modifier.Alt;
            input.Actions.clear();
            input.HandleKey(code);
            input.OnKeyHeld(code);
            // A silent chord gets no entry, which is how the test tells "does nothing" from a
            // wrong action. Codes that share a name, like the digits, share one entry.
            if (!input.Actions.empty())
                map[modifier.Prefix + KeyName(code)] = Joined(input.Actions);
        }
    return map;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" `");
    const std::size_t last = text.find_last_not_of(" `");
    // Text made only of spaces and backquotes has no first character to keep, and substr would
    // throw on npos, so it becomes empty.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The table's rows: keys (one chord, or several with " or "), what they do,
// and the action's name.
std::map<std::string, std::string> ReadmeTable(const std::string& readme) {
    std::map<std::string, std::string> rows;
    const std::size_t begin = readme.find("<!-- keys -->");
    const std::size_t end = readme.find("<!-- /keys -->");
    // Without both markers the result is empty, which the test turns into a message of its own.
    if (begin == std::string::npos || end == std::string::npos)
        return rows;
    std::istringstream lines(readme.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos)
            continue;
        std::vector<std::string> cells;
        std::size_t at = 1;
        // Starts after the leading bar and ends each cell at the next one, so a row needs its
        // closing bar: "| X | stops | `OnKeyStop` |" gives the cells X, stops and OnKeyStop.
        for (std::size_t next; (next = line.find('|', at)) != std::string::npos; at = next + 1)
            cells.push_back(Trimmed(line.substr(at, next - at)));
        if (cells.size() != 3 || cells[0] == "Keys")
            continue;
        std::string keys = cells[0];
        // Splits off one chord at a time; 4 is the length of " or ". "A or B or C" stores A and B
        // here and leaves C for the line after the loop, all with the same action.
        for (std::size_t split; (split = keys.find(" or ")) != std::string::npos;) {
            rows[Trimmed(keys.substr(0, split))] = cells[2];
            keys = keys.substr(split + 4);
        }
        rows[Trimmed(keys)] = cells[2];
    }
    return rows;
}

TEST(KeysTableTest, TheReadmeTableIsTheGamesKeyMap) {
    g_GameSettings.DebugKeysEnabled = 0;
    g_GameSettings.EditorKeysEnabled = 0;
    const std::map<std::string, std::string> map = KeyMap();
    ASSERT_FALSE(map.empty());
    const std::map<std::string, std::string> table =
        ReadmeTable(ReadWholeFile(std::string(ORVANE_TEST_DATA) + "/../README.md"));
    ASSERT_FALSE(table.empty()) << "README.md has no keys table between <!-- keys --> and "
                                   "<!-- /keys -->";
    // The union of both sides, so a chord that only one of them knows is visited too.
    std::set<std::string> chords;
    for (const auto& [chord, action] : map)
        chords.insert(chord);
    for (const auto& [chord, action] : table)
        chords.insert(chord);
    for (const std::string& chord : chords) {
        const auto inMap = map.find(chord);
        const auto inTable = table.find(chord);
        // Each chord came from at least one side, so when the map lacks it the table's entry
        // exists and can be read.
        if (inMap == map.end())
            ADD_FAILURE() << "the table names " << chord << " (" << inTable->second
                          << "), which does nothing in a match";
        else if (inTable == table.end())
            ADD_FAILURE() << "the table lacks " << chord << ": | " << chord << " | ... | `"
                          << inMap->second << "` |";
        else
            EXPECT_EQ(inTable->second, inMap->second) << chord;
    }
}

} // namespace
