// The drop-down console: the tilde key slides it over the screen; it shows the
// newest lines of the engine log, a command line with a red completion hint
// and a blinking caret, keeps 32 entered lines, and interprets a line as
// script code (after an apostrophe), a registered command with one argument,
// or an engine variable and its value. Keys come from the first keyboard of
// the input system, translated with the US layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zelkor {

class ZKTexture;
class ZKXFont;

// One registered command; the console owns its records.
struct ZKConsoleFunction {
    using Function = std::function<void(const std::string& argument)>;
    std::string Name;
    std::string Help;
    Function Call;
};

class ZKConsole {
public:
    static constexpr int HistorySize = 32;
    // Key codes of the control keys, as the key translation gives them.
    enum : int {
        KeyEscape = 1,
        KeyBackspace = 2,
        KeyEnter = 3,
        KeyTab = 15,
        KeyTilde = 126,
        KeyHome = 199,
        KeyUp = 200,
        KeyPageUp = 201,
        KeyLeft = 203,
        KeyRight = 205,
        KeyEnd = 207,
        KeyDown = 208,
        KeyPageDown = 209,
    };

    ZKConsole();
    ~ZKConsole();
    ZKConsole(const ZKConsole&) = delete;
    ZKConsole& operator=(const ZKConsole&) = delete;

    void SetPath(const std::string& path) { Path = path; }
    // Loads the font and both images from the console folder and hides the
    // console; a missing image is fatal.
    void Initialize(long rowHeight, float fontScale, const std::string& face,
                    const std::string& background, const std::string& commandLine);
    // Names are compared exactly: register them in lower case.
    void RegisterCommand(const std::string& name, const std::string& help,
                         ZKConsoleFunction::Function function);
    void InterpretCommand(const std::string& line);
    // Once a frame: slides, reads the keys, acts on them and draws while open.
    void Update(float ticks);
    void HideUp() { Leave(); }
    // Deletes the font and the images and frees every command record.
    void CloseConsole();
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    // The character (or control code) of a DirectInput key, 0 for none.
    static int TranslateKey(int key, bool shift);

    std::int32_t ViewLine = 0;
    std::int32_t Columns = 0;
    std::int32_t Rows = 0;
    std::int32_t Margin = 0;
    std::int32_t RowHeight = 0;
    float Slide = 0.0f;
    std::string CommandLine;
    std::vector<std::string> History;
    std::int32_t HistoryCount = 0;
    std::int32_t HistoryCursor = 0;
    std::int32_t Open = 0;
    std::int32_t SlideSpeed = 20;
    std::int32_t OpenOffset = 0;
    ZKXFont* Font = nullptr;
    float CharacterWidthFactor = 1.0f;
    ZKTexture* Background = nullptr;
    ZKTexture* CommandLineImage = nullptr;
    std::vector<ZKConsoleFunction*> Commands; // in registration order
    std::int32_t FollowLog = 1;
    std::string Completion;
    std::int32_t CaretOn = 1;
    float CaretTime = 0.0f;
    float CaretPeriod = 20.0f;
    std::string Path;
    std::int32_t RefCount = 0;

private:
    friend class ZKConsoleTestAccess;

    void Enter();
    void Leave();
    // Reads the devices until the key is up (at most 3000 reads).
    void NoKey(int key);
    // Makes the keyboard keep its key events; false when it did not yet.
    bool KeepKeyEvents();
    // Acts on the keyboard's kept key events, in order.
    void ReadKeyEvents();
    // Before the keyboard keeps its events: the character of the highest
    // pressed key, 0 for none.
    int PushedKey();
    void Act(int character);
    void AddToHistory(const std::string& line);
    void Print(long x, long y, const std::string& text);
    void PrintPossible(long x, long y, const std::string& typed, const std::string& hint);
    void FindPossibleCommand(const std::string& text);
    void SearchCommands(const std::string& text);
    void Render();
    void RegisterAllCommands();
    static void CMD_Help(const std::string& argument);
    static void CMD_RunScript(const std::string& argument);
    static void CMD_Menu(const std::string& argument);

    // A grave release counts only after its press was seen while open: the
    // press that opened the console must not close it on its release.
    bool GravePressed = false;
    // The Shift keys held at the last key event read (1 left, 2 right).
    std::uint8_t ShiftKeys = 0;
};

} // namespace Zelkor
