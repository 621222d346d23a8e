// The drop-down console: its font and images, the US-layout key translation
// over the first keyboard, the slide, the command line with history and
// completion, the drawing of the log and the line, and the interpreter with
// the built-in "help", "?", "run" and "menu" commands.
#include "Services/Console/ZK_Console.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Core/Base/ZK_Vars.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Core/Scene/ZK_LineList.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUIElement.h"
#include "Services/GUI/ZK_GUIShared.h"

namespace Zelkor {

namespace {

// Turns keyboard input into console actions and draws the result. Once per frame Update moves the
// slide, reads keys and passes each translated character to Act, which edits CommandLine, walks
// the history, scrolls the log or runs the line through InterpretCommand. Render then draws from
// that same state. ViewLine and FollowLog choose the log lines shown, and Completion carries the
// hint from FindPossibleCommand to Render. Initialize must run before the console is used, since
// it makes the font and images and works out Columns, which limits how much can be typed.
constexpr int KeyGrave = 41;
constexpr int KeyEscapeCode = 1;
constexpr int KeyLeftShift = 42;
constexpr int KeyRightShift = 54;
constexpr D3DCOLOR White = 0xFFFFFFFFu;
constexpr D3DCOLOR HintRed = 0xFFFF0000u;

// Printable keys of the US layout: DirectInput code, plain, shifted.
struct PrintableKey {
    int Code;
    char Plain;
    char Shifted;
};

// Codes 55, 74 and 78 are the numeric keypad's *, - and +, which give the same character with or
// without Shift. A key in neither table translates to 0 and types nothing.
constexpr PrintableKey PrintableKeys[] = {
    {2, '1', '!'},  {3, '2', '@'},   {4, '3', '#'},  {5, '4', '$'},  {6, '5', '%'},
    {7, '6', '^'},  {8, '7', '&'},   {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'},
    {12, '-', '_'}, {13, '=', '+'},  {16, 'q', 'Q'}, {17, 'w', 'W'}, {18, 'e', 'E'},
    {19, 'r', 'R'}, {20, 't', 'T'},  {21, 'y', 'Y'}, {22, 'u', 'U'}, {23, 'i', 'I'},
    {24, 'o', 'O'}, {25, 'p', 'P'},  {26, '[', '{'}, {27, ']', '}'}, {30, 'a', 'A'},
    {31, 's', 'S'}, {32, 'd', 'D'},  {33, 'f', 'F'}, {34, 'g', 'G'}, {35, 'h', 'H'},
    {36, 'j', 'J'}, {37, 'k', 'K'},  {38, 'l', 'L'}, {39, ';', ':'}, {40, '\'', '"'},
    {41, '~', '~'}, {43, '\\', '|'}, {44, 'z', 'Z'}, {45, 'x', 'X'}, {46, 'c', 'C'},
    {47, 'v', 'V'}, {48, 'b', 'B'},  {49, 'n', 'N'}, {50, 'm', 'M'}, {51, ',', '<'},
    {52, '.', '>'}, {53, '/', '?'},  {55, '*', '*'}, {57, ' ', ' '}, {74, '-', '-'},
    {78, '+', '+'},
};

// Control keys give codes of their own.
constexpr int ControlKeys[][2] = {
    {1, ZKConsole::KeyEscape},   {14, ZKConsole::KeyBackspace}, {28, ZKConsole::KeyEnter},
    {15, ZKConsole::KeyTab},     {199, ZKConsole::KeyHome},     {200, ZKConsole::KeyUp},
    {201, ZKConsole::KeyPageUp}, {203, ZKConsole::KeyLeft},     {205, ZKConsole::KeyRight},
    {207, ZKConsole::KeyEnd},    {208, ZKConsole::KeyDown},     {209, ZKConsole::KeyPageDown},
};

// One byte per DirectInput key code, nonzero while the key is down. Null when there is no
// keyboard, so callers test it before indexing.
const std::uint8_t* KeyboardState() {
    ZKInputDevice* keyboard = ZK.Input.FindFirstDevice(ZK_DEVICE_KEYBOARD);
    return keyboard ? static_cast<const std::uint8_t*>(keyboard->State) : nullptr;
}

// Tells how Shift is now, not how it was when a buffered key went down. ReadKeyEvents tracks the
// latter in ShiftKeys.
bool ShiftDown() {
    const std::uint8_t* state = KeyboardState();
    return state && (state[KeyLeftShift] || state[KeyRightShift]);
}

// Case matters, and an empty prefix matches everything. A text shorter than the prefix simply
// fails to match, because compare stops at its end.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string VariableValue(const ZKEngineVariable& variable) {
    // Without storage there is no value to read, so the getters are not called.
    if (!variable.Storage)
        return "";
    std::ostringstream text;
    switch (variable.GetType()) {
    case ZK_VAR_INTEGER:
        text << variable.GetInteger();
        break;
    case ZK_VAR_FLOAT:
        text << variable.GetFloat();
        break;
    default:
        text << variable.GetString();
        break;
    }
    return text.str();
}

} // namespace

// History gets all its slots at once, empty, so any index from 0 to HistorySize - 1 is valid
// before anything is typed.
ZKConsole::ZKConsole() : History(HistorySize) {
    RegisterAllCommands();
}

ZKConsole::~ZKConsole() {
    // The font and images are engine resources: the engine's shutdown frees them.
    for (ZKConsoleFunction* command : Commands)
        delete command;
    Commands.clear();
}

// Shift has no effect on control keys. The cast through unsigned char keeps the result from being
// negative. For example, code 3 gives '2', or '@' with Shift.
int ZKConsole::TranslateKey(int key, bool shift) {
    for (const PrintableKey& printable : PrintableKeys)
        if (printable.Code == key)
            return static_cast<unsigned char>(shift ? printable.Shifted : printable.Plain);
    for (const auto& control : ControlKeys)
        if (control[0] == key)
            return control[1];
    return 0;
}

void ZKConsole::Initialize(long rowHeight, float fontScale, const std::string& face,
                           const std::string& background, const std::string& commandLine) {
    // The step into Path starts from the start path, so it does not depend on the folder that was
    // current.
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(Path);
    // A second initialization replaces what the first one made.
    GUIShared::DeleteOwned(Font);
    GUIShared::DeleteOwned(Background);
    GUIShared::DeleteOwned(CommandLineImage);
    // Cleared before loading, because the early returns below can leave an image unloaded, and
    // Render tests each pointer.
    Font = nullptr;
    Background = CommandLineImage = nullptr;

    // The font is asked for 2 units smaller than the row, so a row height of 16 gives a font
    // height of 14.
    Font =
        ZK.CreateXFont(static_cast<int>(rowHeight) - 2, 0, 800, 1, FALSE, 1, 7, 0, 0, face.c_str());
    // Prepares the glyphs from '!' to 'z' in advance. Others are made when first drawn.
    if (Font)
        Font->PreloadGlyphs(33, 122);
    CharacterWidthFactor = fontScale;
    Open = 0;
    SlideSpeed = 20;
    OpenOffset = 0;
    RowHeight = static_cast<std::int32_t>(rowHeight);
    const float width = ZKGUIElement::ViewportWidth();
    const float height = ZKGUIElement::ViewportHeight();
    TEXTMETRICA metrics{};
    // Based on the widest character, scaled by fontScale: a width of 16 with a scale of 0.5 counts
    // as 8, so an 800 pixel viewport has 100 columns. Without a font or its metrics it is 0.
    const int charWidth =
        Font && Font->GetTextMetricsA(&metrics)
            ? static_cast<int>(static_cast<float>(metrics.tmMaxCharWidth) * CharacterWidthFactor)
            : 0;
    // Worked out once from the current viewport. If Columns ends up 0, Act accepts no typed
    // characters.
    Columns = charWidth > 0 ? static_cast<std::int32_t>(width) / charWidth : 0;
    Rows = RowHeight > 0 ? static_cast<std::int32_t>(height) / RowHeight : 0;

    ZK.SetTextureFormat(0);
    Background = ZK.LoadTexture(background.c_str(), 0);
    if (!Background) {
        ZK.FatalError("Cannot open background console image", "Console::Initialize");
        return;
    }
    CommandLineImage = ZK.LoadTexture(commandLine.c_str(), 0);
    if (!CommandLineImage) {
        ZK.FatalError("Cannot open command line background console image", "Console::Initialize");
        return;
    }
    // Starts one full screen above the view, so the lower edge, height plus Slide, is at 0.
    Slide = -height;
}

// The console owns the new entry until the destructor or CloseConsole deletes it. Names are not
// checked for duplicates: InterpretCommand runs the one registered first. They should be lower
// case, since a typed word is lowered before it is compared.
void ZKConsole::RegisterCommand(const std::string& name, const std::string& help,
                                ZKConsoleFunction::Function function) {
    Commands.push_back(new ZKConsoleFunction{name, help, std::move(function)});
}

void ZKConsole::CloseConsole() {
    GUIShared::DeleteOwned(Font);
    GUIShared::DeleteOwned(Background);
    GUIShared::DeleteOwned(CommandLineImage);
    Font = nullptr;
    Background = CommandLineImage = nullptr;
    for (ZKConsoleFunction* command : Commands)
        delete command;
    // This drops the built-in commands too. They are registered by the constructor, not by
    // Initialize.
    Commands.clear();
}

// ---- Keys and the slide -------------------------------------------------------------------

void ZKConsole::Update(float ticks) {
    CaretTime += ticks;
    // While following, the newest line stays at the bottom as the log grows. An empty log gives
    // -1, which Render skips.
    if (FollowLog)
        ViewLine = ZK.Log.NumLines - 1;
    const float target = Open ? -static_cast<float>(OpenOffset) : -ZKGUIElement::ViewportHeight();
    const float step = ticks * static_cast<float>(SlideSpeed);
    // Moves one step toward the target and stops exactly on it. With Slide at -600, a target of 0,
    // 2 ticks and a speed of 20, the step is 40 and Slide becomes -560. From -30 the same step
    // would reach 10, so it is cut to 0.
    Slide = Slide < target ? std::min(Slide + step, target) : std::max(Slide - step, target);

    // Open or closed, the keys are read in the order they went down: what is
    // typed right after the tilde, before the frame that sees it, is kept.
    if (KeepKeyEvents())
        ReadKeyEvents();
    else if (const int character = PushedKey())
        Act(character);
    // Drawn after the keys are handled, so a typed character shows in the same frame.
    if (Open)
        Render();
}

void ZKConsole::Act(int character) {
    // Handled before the Open test below, because this is the one key that must work while the
    // console is closed.
    if (character == KeyTilde) {
        if (Open)
            Leave();
        else
            Enter();
        return;
    }
    if (!Open)
        return;
    // This is -1 when the log is empty.
    const std::int32_t newest = ZK.Log.NumLines - 1;
    switch (character) {
    case KeyEscape:
        break;
    case KeyBackspace:
        // pop_back on an empty string is undefined, hence the test.
        if (!CommandLine.empty())
            CommandLine.pop_back();
        break;
    case KeyEnter:
        if (!CommandLine.empty()) {
            // A command may change CommandLine while it runs, so the interpreter gets its own
            // copy. The line enters the history before it runs.
            const std::string line = CommandLine;
            AddToHistory(line);
            // One past the newest entry, so the next Up brings back the line just entered.
            HistoryCursor = HistoryCount;
            InterpretCommand(line);
            CommandLine.clear();
        }
        break;
    case KeyTab:
        SearchCommands(CommandLine);
        break;
    case KeyHome:
        ViewLine = 0;
        FollowLog = 0;
        break;
    case KeyUp:
        // Up stops at the oldest entry. With no history, slot 0 is still an empty string, so the
        // line is just emptied.
        HistoryCursor = std::clamp(HistoryCursor - 1, 0, HistorySize - 1);
        CommandLine = History[static_cast<std::size_t>(HistoryCursor)];
        break;
    case KeyPageUp:
        ViewLine = std::max(ViewLine - 10, 0);
        // If the view did not leave the newest line, as with a log of one line, following stays
        // on.
        if (ViewLine != newest)
            FollowLog = 0;
        break;
    case KeyEnd:
        ViewLine = newest;
        FollowLog = 1;
        break;
    case KeyDown:
        // The cursor never leaves the entries (one past the newest empties the line).
        HistoryCursor = std::min(HistoryCursor + 1, HistoryCount);
        CommandLine = HistoryCursor < HistoryCount
                          ? History[static_cast<std::size_t>(HistoryCursor)]
                          : std::string();
        break;
    case KeyPageDown:
        ViewLine += 10;
        // Going past the end resumes following: with the newest line at 25, a view at 20 would
        // reach 30, so it is set to 25. From 15 it lands exactly on 25 and following stays as it
        // was.
        if (ViewLine > newest) {
            ViewLine = newest;
            FollowLog = 1;
        }
        break;
    default:
        // Leaves a column for the ">" prompt: with 100 columns the line takes at most 99
        // characters.
        if (static_cast<std::int32_t>(CommandLine.size()) < Columns - 1)
            CommandLine += static_cast<char>(character);
        break;
    }
}

void ZKConsole::Enter() {
    Open = 1;
    // Waits until the opening key is up. Otherwise PushedKey, which looks only at held keys, could
    // see it again and close the console.
    NoKey(KeyGrave);
    NoKey(KeyEscapeCode);
    ViewLine = ZK.Log.NumLines - 1;
    // The press that opened the console must not count toward closing it. Its release finds this
    // flag false and is ignored.
    GravePressed = false;
    KeepKeyEvents();
}

// The keyboard keeps 256 key events between reads. Set once: setting it again
// would empty the buffer of keys not read yet. False when it was not set
// before this call (nothing typed so far is in it).
bool ZKConsole::KeepKeyEvents() {
    // Runs each frame from Update, which takes the answer as its choice between ReadKeyEvents and
    // PushedKey.
    ZKInputDevice* keyboard = ZK.Input.FindFirstDevice(ZK_DEVICE_KEYBOARD);
    if (!keyboard || !keyboard->Device)
        return false;
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof property;
    property.diph.dwHeaderSize = sizeof property.diph;
    // With DIPH_DEVICE the property belongs to the whole device, and dwObj must be 0.
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    if (SUCCEEDED(keyboard->Device->GetProperty(DIPROP_BUFFERSIZE, &property.diph)) &&
        property.dwData == 256)
        return true;
    property.dwData = 256;
    // DirectInput refuses to change the buffer size while the device is acquired.
    keyboard->Device->Unacquire();
    if (SUCCEEDED(keyboard->Device->SetProperty(DIPROP_BUFFERSIZE, &property.diph)))
        keyboard->Device->Acquire();
    // Keys pressed before buffering began leave no event, so a Shift already held is taken from
    // the current state.
    ShiftKeys = ShiftDown() ? 1 : 0;
    return false;
}

void ZKConsole::Leave() {
    Open = 0;
    NoKey(KeyGrave);
    NoKey(KeyEscapeCode);
    // Closing jumps straight to the hidden position. Only opening slides.
    Slide = -ZKGUIElement::ViewportHeight();
    GravePressed = false;
}

// Each read polls the device, which takes the pending window-system events:
// the release arrives while waiting.
void ZKConsole::NoKey(int key) {
    // The limit keeps a key that never reads as released from holding the program here forever.
    for (int i = 0; i < 3000; ++i) {
        const std::uint8_t* state = KeyboardState();
        if (!state || !state[key])
            return;
        ZK.Input.ReadDevices();
    }
}

// Each key event in order: Shift counts as it was when the key went down, a
// key types when it goes down (so keys pressed together type in the order
// they were pressed), and the tilde opens on its press and closes on a
// release whose press was seen while open.
void ZKConsole::ReadKeyEvents() {
    ZKInputDevice* keyboard = ZK.Input.FindFirstDevice(ZK_DEVICE_KEYBOARD);
    if (!keyboard || !keyboard->Device)
        return;
    DIDEVICEOBJECTDATA events[80];
    // Holds the room in the array on the way in and the number of events returned on the way out.
    // Events beyond 80 stay in the buffer for the next read.
    DWORD count = 80;
    const HRESULT result =
        keyboard->Device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    if (FAILED(result))
        return;
    // Events were lost: the Shift keys are as they are now.
    if (result == DI_BUFFEROVERFLOW)
        ShiftKeys = ShiftDown() ? 1 : 0;
    for (DWORD i = 0; i < count && i < 80; ++i) {
        // For a keyboard in the standard DirectInput format, the offset is the key code itself.
        const int key = static_cast<int>(events[i].dwOfs & 0xFF);
        // DirectInput sets the high bit of the low byte for a press and clears it for a release.
        const bool press = (events[i].dwData & 0x80) != 0;
        if (key == KeyLeftShift || key == KeyRightShift) {
            // One bit per Shift key, so letting go of one while the other is held still counts:
            // with both down ShiftKeys is 3, and releasing the left leaves 2.
            const std::uint8_t bit = key == KeyLeftShift ? 1 : 2;
            ShiftKeys = static_cast<std::uint8_t>(press ? ShiftKeys | bit : ShiftKeys & ~bit);
            continue;
        }
        if (key == KeyGrave) {
            // Tilde press, release, press, release: the first press opens, its release does
            // nothing, the second press sets GravePressed and the second release closes.
            if (!Open) {
                if (press)
                    Act(KeyTilde);
            } else if (press) {
                GravePressed = true;
            } else if (GravePressed) {
                GravePressed = false;
                Act(KeyTilde);
            }
            continue;
        }
        // Other keys are dropped while the console is closed. Shift was handled above, so its
        // state is still right when the console opens within the same batch.
        if (!Open || !press)
            continue;
        if (const int character = TranslateKey(key, ShiftKeys != 0))
            Act(character);
    }
}

// Stands in for the event buffer when KeepKeyEvents returns false. It sees only which keys are
// down, so it gives at most one character per call, and the key with the highest code wins.
int ZKConsole::PushedKey() {
    const std::uint8_t* state = KeyboardState();
    if (!state)
        return 0;
    const bool shift = state[KeyLeftShift] || state[KeyRightShift];
    for (int key = 255; key >= 0; --key)
        if (state[key])
            return TranslateKey(key, shift);
    return 0;
}

void ZKConsole::AddToHistory(const std::string& line) {
    if (HistoryCount >= HistorySize) {
        // When full, the oldest entry is rotated into the last slot and overwritten below. The
        // count drops by one first, so it is also the index of that slot.
        std::rotate(History.begin(), History.begin() + 1, History.end());
        HistoryCount = HistorySize - 1;
    }
    // Cut to Columns - 2 characters, so 98 of 100 columns. The max keeps a small Columns from
    // turning into a huge unsigned length.
    History[static_cast<std::size_t>(HistoryCount)] =
        line.substr(0, static_cast<std::size_t>(std::max(Columns - 2, 0)));
    ++HistoryCount;
}

// ---- Drawing ------------------------------------------------------------------------------

namespace {

RECT Rect(long left, long top, long right, long bottom) {
    return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
            static_cast<LONG>(bottom)};
}

} // namespace

void ZKConsole::Print(long x, long y, const std::string& text) {
    if (!Font)
        return;
    // One pixel of width is enough, because DT_NOCLIP lets the text run past the rectangle.
    RECT rect = Rect(x, y, x + 1, y + RowHeight);
    Font->DrawTextA(nullptr, text.c_str(), -1, &rect, DT_NOCLIP, White);
}

// Both texts start at the same point and the typed one is drawn last, so only the rest of the hint
// stays red: ">he" over ">help" leaves a red "lp".
void ZKConsole::PrintPossible(long x, long y, const std::string& typed, const std::string& hint) {
    if (!Font)
        return;
    RECT rect = Rect(x, y, x + 1, y + RowHeight);
    Font->DrawTextA(nullptr, hint.c_str(), -1, &rect, DT_NOCLIP, HintRed);
    rect = Rect(x, y, x + 1, y + RowHeight);
    Font->DrawTextA(nullptr, typed.c_str(), -1, &rect, DT_NOCLIP, White);
}

void ZKConsole::Render() {
    const float height = ZKGUIElement::ViewportHeight();
    const float width = ZKGUIElement::ViewportWidth();
    // The console's lower edge on screen: a height of 600 with Slide at -560 gives 40.
    const auto bottom = static_cast<long>(height + Slide);
    const auto right = static_cast<long>(width);
    ZK.Font.SetColor(255, 255, 255);
    // Top of the command line. With rows of 16 and the edge at 600 it is 582.
    const auto lineY =
        static_cast<long>(static_cast<float>(bottom) - static_cast<float>(RowHeight + 2));
    // Nothing of the images shows before the console has slid into view.
    if (Background && bottom > 0 && right > 0)
        ZK.Graphics.ResizeTexture(0, 0, right, bottom, Background);
    if (CommandLineImage && bottom > lineY && right > 0)
        ZK.Graphics.ResizeTexture(0, lineY, right, bottom, CommandLineImage);

    // RowHeight divides below, so it must not be 0.
    if (Font && RowHeight > 0) {
        // Rows go upward from the command line, with ViewLine lowest. With lineY at 582 and rows
        // of 16 there are 36, the first from 566 to 582. While lineY is still above the screen,
        // none are drawn.
        for (long i = 0; i < lineY / RowHeight; ++i) {
            const long index = ViewLine - i;
            if (index < 0 || index >= ZK.Log.NumLines)
                continue;
            RECT rect =
                Rect(Margin, lineY - RowHeight * (i + 1), Margin + 1, lineY - RowHeight * i);
            Font->DrawTextA(nullptr, ZK.Log.GetString(static_cast<int>(index)), -1, &rect,
                            DT_NOCLIP, White);
        }
    }
    std::string hint;
    // Looked up again each frame, so the hint follows the typing. Without a match it is just ">",
    // hidden under the typed prompt.
    if (!CommandLine.empty()) {
        FindPossibleCommand(CommandLine);
        hint = ">" + Completion;
    }
    const std::string typed = ">" + CommandLine;
    PrintPossible(Margin, lineY, typed, hint);

    // The caret shows during the first half of each CaretPeriod.
    if (Font && CaretOn && std::fmod(CaretTime, CaretPeriod) < CaretPeriod * 0.5f) {
        RECT measured{0, 0, 0, 0};
        Font->DrawTextA(nullptr, typed.c_str(), -1, &measured, DT_CALCRECT, White);
        long x = measured.right - measured.left;
        TEXTMETRICA metrics{};
        // The measured width leaves out a trailing space, so an average character width is added
        // to move the caret. The prompt means typed is never empty, so back() is valid.
        if (typed.back() == ' ' && Font->GetTextMetricsA(&metrics))
            x += metrics.tmAveCharWidth;
        ZKLineList caret(2, false);
        caret.SetColor(255, 255, 255);
        caret.SetVertex(0, x, lineY);
        caret.SetVertex(1, x, lineY + RowHeight);
        caret.Render();
    }
}

// ---- Commands -----------------------------------------------------------------------------

void ZKConsole::InterpretCommand(const std::string& text) {
    const std::string line = text.substr(0, 255);
    // After a leading apostrophe the rest goes to the script engine as typed, without lowering or
    // splitting.
    if (!line.empty() && line[0] == '\'') {
        ZK.Script.DoCommand(line.substr(1));
        return;
    }
    // The first whitespace-delimited word, lower-cased; the argument follows the
    // first space of the line (exactly one space skipped).
    std::size_t begin = 0;
    while (begin < line.size() && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    std::string word = line.substr(begin, end - begin);
    // A blank line names nothing.
    if (word.empty())
        return;
    // Only the word is lowered and the argument keeps its case: "Menu Main" looks up "menu" and
    // passes "Main".
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t space = line.find(' ');
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);

    bool matched = false;
    for (ZKConsoleFunction* command : Commands) {
        if (command->Name == word) {
            // The command may register or free commands: copy before calling.
            ZKConsoleFunction::Function call = command->Call;
            if (call)
                call(argument);
            matched = true;
            // The loop must end here, since the call may have changed Commands and made the
            // iterator invalid.
            break;
        }
    }
    // Searched even after a command matched, so a name shared by both runs the command and also
    // sets the variable.
    for (ZKEngineVariable* variable : ZK.Vars.Variables) {
        if (variable && !variable->Name.empty() && variable->Name == word) {
            ZK.Vars.Set(word.c_str(), argument.c_str());
            matched = true;
        }
    }
    if (!matched)
        ZK.Log.AddString(("Unknown command '" + word + "'").c_str());
}

// Commands are tried before variables, and the first match in list order wins. With no match
// Completion is cleared, so an old hint does not linger.
void ZKConsole::FindPossibleCommand(const std::string& text) {
    for (const ZKConsoleFunction* command : Commands)
        if (StartsWith(command->Name, text)) {
            Completion = command->Name;
            return;
        }
    for (const ZKEngineVariable* variable : ZK.Vars.Variables)
        if (variable && !variable->Name.empty() && StartsWith(variable->Name, text)) {
            Completion = variable->Name;
            return;
        }
    Completion.clear();
}

// Logs every command and variable that begins with the text, then completes CommandLine to the
// first match plus a space, ready for an argument. A variable is used only when no command
// matched. With empty text everything is listed.
void ZKConsole::SearchCommands(const std::string& text) {
    ZK.Log.AddString("  ");
    bool commandFound = false;
    // Copied: the log lines must not see the command line change under them.
    const std::string prefix = text;
    for (const ZKConsoleFunction* command : Commands) {
        if (!StartsWith(command->Name, prefix))
            continue;
        ZK.Log.AddString(("    " + command->Name + command->Help + "\n").c_str());
        // Tab passes CommandLine itself by reference, so this assignment changes text. The
        // comparisons use prefix for that reason.
        if (!commandFound)
            CommandLine = command->Name + " ";
        commandFound = true;
    }
    bool variableFound = false;
    for (const ZKEngineVariable* variable : ZK.Vars.Variables) {
        if (!variable || variable->Name.empty() || !StartsWith(variable->Name, prefix))
            continue;
        ZK.Log.AddString(
            ("    " + variable->Name + " = " + VariableValue(*variable) + "\n").c_str());
        ZK.Log.AddString(("      " + variable->Description + "\n").c_str());
        ZK.Log.AddString(" ");
        if (!commandFound && !variableFound)
            CommandLine = variable->Name + " ";
        variableFound = true;
    }
}

void ZKConsole::RegisterAllCommands() {
    // The help text starts with its own separator because SearchCommands joins it directly to the
    // name.
    RegisterCommand("help", " : Displays Help", CMD_Help);
    RegisterCommand("?", " : Displays Help", CMD_Help);
    RegisterCommand("run", " : Runs a script", CMD_RunScript);
    RegisterCommand("menu", " : Loads a menu", CMD_Menu);
}

void ZKConsole::CMD_Help(const std::string&) {
    for (const char* line :
         {"  ", "Command List:", "--------------------------------------------", "  ",
          "Variable List:", "--------------------------------------------"})
        ZK.Log.AddString(line);
    // Each line is formatted here first. snprintf cuts longer values to 511 characters.
    char text[512];
    for (ZKEngineVariable* variable : ZK.Vars.Variables) {
        // Variables without storage have no value to print and are left out.
        if (!variable || variable->Name.empty() || !variable->Storage)
            continue;
        switch (variable->GetType()) {
        case ZK_VAR_INTEGER:
            std::snprintf(text, sizeof text, "    %s = %i", variable->Name.c_str(),
                          variable->GetInteger());
            break;
        case ZK_VAR_FLOAT:
            std::snprintf(text, sizeof text, "    %s = %f", variable->Name.c_str(),
                          variable->GetFloat());
            break;
        default:
            std::snprintf(text, sizeof text, "    %s = %s", variable->Name.c_str(),
                          variable->GetString().c_str());
            break;
        }
        ZK.Log.AddString(text);
        std::snprintf(text, sizeof text, "      %s", variable->Description.c_str());
        ZK.Log.AddString(text);
        ZK.Log.AddString(" ");
    }
}

namespace {

// A script file below the script folder: neither an absolute path nor one
// with a ".." step may leave it (a drive letter counts as absolute).
bool IsScriptFileName(const std::string& name) {
    // A colon is refused anywhere in the name, not only after a drive letter.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        // Each step between slashes is compared whole, so "menus/../x" is refused at its second
        // step while "a..b" passes.
        if (name.compare(begin, end - begin, "..") == 0)
            return false;
        // Moves past the separator. After the last step this is size + 1, which ends the loop.
        begin = end + 1;
    }
    return true;
}

} // namespace

// The file is named relative to the script folder below the start path; a
// failed run clears the GUI manager's menu names, so a broken menu is not
// started again.
void ZKConsole::CMD_RunScript(const std::string& argument) {
    ZK.Log.AddString(("Running Script: " + argument).c_str());
    if (!IsScriptFileName(argument)) {
        ZK.Log.AddString(("run: refused path '" + argument + "'").c_str());
        // A refused name clears the menu names just as a failed run does.
        ZK.GUI.CurrentMenu.clear();
        ZK.GUI.RequestedMenu.clear();
        return;
    }
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(ZK.Script.Path);
    // Recorded before the run, so it is set while the script executes and stays set even if the
    // run fails.
    ZK.GUI.LastScript = argument;
    // A negative result means the run failed.
    if (ZK.Script.Run(argument.c_str()) < 0) {
        ZK.GUI.CurrentMenu.clear();
        ZK.GUI.RequestedMenu.clear();
    }
}

void ZKConsole::CMD_Menu(const std::string& argument) {
    char text[512];
    // Only the logged message can be cut by the buffer. LoadMenuA gets the whole name.
    std::snprintf(text, sizeof text, "Loading menu: %s\n", argument.c_str());
    ZK.Log.AddString(text);
    ZK.GUI.LoadMenuA(argument);
}

} // namespace Zelkor
