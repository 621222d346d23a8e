#include "App/Shell/BL_TestScript.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/Dialogs.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Menus/BL_PregameElements.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Window/WindowTest.h"

namespace BLTestScript {

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;
using Zelkor::ZKGUIWindow;

namespace {

struct Line {
    int Number = 0;
    std::string Name, Argument;
};

struct Script {
    std::vector<Line> Lines;
    std::size_t Next = 0;
    // The frames a step has been running: multi-frame steps count with it.
    int Frames = 0;
    // Where a press clicks, taken in the frame it found its element (-1
    // while it still looks).
    int PressX = 0, PressY = 0, PressFound = -1;
    // What the menus painted since a report or until step last looked.
    std::vector<BLPaintedText> Painted;
    std::map<std::string, Step> Steps;
    // The game clock's speed while a "steps" step holds it (speed < 0: not held).
    float HeldSpeed = -1.0f, HeldTarget = 0.0f, HeldRate = 0.0f;
    // "hold" keeps the clock held past "steps" until "release".
    bool Pinned = false;
    // When the step that waits for another program's file began to wait.
    std::chrono::steady_clock::time_point WaitingSince;
    // "pace": the shortest wall time of a frame (0: none), and when the
    // last frame's run began.
    int PaceMs = 0;
    std::chrono::steady_clock::time_point LastFrame;
};

// A wait for another program's file: a frame drawn meanwhile shows nothing
// new (the game stands still), and on a software renderer it costs as much
// processor time as the program writing the file needs, so each frame of the
// wait looks for the file every millisecond for a tenth of a second before
// the next is drawn. A game whose test is gone (killed at its time limit)
// quits instead of drawing on alone.
constexpr auto WaitSleep = std::chrono::milliseconds(100);
constexpr auto WaitLook = std::chrono::milliseconds(1);
constexpr auto WaitLimit = std::chrono::minutes(20);

// While the test reads a report and writes the next steps, the game stands
// still: what the report said (where a unit stands) still holds when the steps
// run, however long the test took. The cameras keep their own time.
void HoldClock(Script& script) {
    if (!g_pBLTimer || script.HeldSpeed >= 0.0f)
        return;
    script.HeldSpeed = g_pBLTimer->m_fSpeed;
    script.HeldTarget = g_pBLTimer->m_fTargetSpeed;
    script.HeldRate = g_pBLTimer->m_fSpeedRate;
    g_pBLTimer->m_fSpeed = g_pBLTimer->m_fTargetSpeed = 0.0f;
    g_pBLTimer->m_fSpeedRate = 0.0f;
    // No logic step either: the logic counts its steps, and a test that took
    // longer to answer must not have moved it on.
    g_pBLTimer->m_bHeld = true;
}
void ReleaseClock(Script& script) {
    if (script.HeldSpeed < 0.0f)
        return;
    if (g_pBLTimer) {
        g_pBLTimer->m_fSpeed = script.HeldSpeed;
        g_pBLTimer->m_fTargetSpeed = script.HeldTarget;
        g_pBLTimer->m_fSpeedRate = script.HeldRate;
        g_pBLTimer->m_bHeld = false;
    }
    script.HeldSpeed = -1.0f;
}

Script& State() {
    static Script script;
    return script;
}

Logger_t& Log() {
    return BL_Util::GetMainLog();
}

bool ReadInt(std::istringstream& in, int& value) {
    return static_cast<bool>(in >> value);
}

ZKGUIElement* FindShown(const std::string& name, int index) {
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (ZKGUIWindow* window : ZK.GUI.Desktop.Windows) {
        if (!window->Visible)
            continue;
        for (ZKGUIElement* element : window->Elements)
            if (element->Name == lower && PregameElements::IsShown(element) && index-- == 0)
                return element;
    }
    return nullptr;
}

// A click over three frames: the GUI and the game see the pointer arrive,
// the button go down and the button come up, each in its own frame. Button:
// 1 left, 3 right.
bool Click(int x, int y, int frame, int button = 1) {
    using namespace Platform::WindowTest;
    switch (frame) {
    case 0:
        InjectMouseMove(ZK.WindowHandle, x, y);
        return false;
    case 1:
        InjectMouseButton(ZK.WindowHandle, button, true, x, y);
        return false;
    default:
        InjectMouseButton(ZK.WindowHandle, button, false, x, y);
        return true;
    }
}

// The pointer arrives in one frame; the button goes down and up again before
// the next frame reads the devices.
bool TapClick(int x, int y, int frame, int button) {
    using namespace Platform::WindowTest;
    if (frame == 0) {
        InjectMouseMove(ZK.WindowHandle, x, y);
        return false;
    }
    InjectMouseButton(ZK.WindowHandle, button, true, x, y);
    InjectMouseButton(ZK.WindowHandle, button, false, x, y);
    return true;
}

// A left-button drag from (x0, y0) to (x1, y1): arrive, press, half way,
// the end, release, each in its own frame.
bool Drag(int x0, int y0, int x1, int y1, int frame) {
    using namespace Platform::WindowTest;
    switch (frame) {
    case 0:
        InjectMouseMove(ZK.WindowHandle, x0, y0);
        return false;
    case 1:
        InjectMouseButton(ZK.WindowHandle, 1, true, x0, y0);
        return false;
    case 2:
        InjectMouseMove(ZK.WindowHandle, (x0 + x1) / 2, (y0 + y1) / 2);
        return false;
    case 3:
        InjectMouseMove(ZK.WindowHandle, x1, y1);
        return false;
    default:
        InjectMouseButton(ZK.WindowHandle, 1, false, x1, y1);
        return true;
    }
}

// The painted texts are gathered only while a report or until step runs.
void RecordPainting(bool on) {
    State().Painted.clear();
    g_pPaintedTexts = on ? &State().Painted : nullptr;
}

// "NAME [K]": an element's name and which of that name (0 when not given).
bool ReadElement(std::istringstream& in, std::string& name, int& index) {
    if (!(in >> name))
        return false;
    if (!(in >> index))
        index = 0;
    return true;
}

// Written whole under another name first: a test that polls for the file
// never reads half of it.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string part = path + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        if (!(file << text) || !file.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    return !error;
}

int VirtualKey(const std::string& name) {
    static const std::map<std::string, int> keys = {
        {"return", 0x0D}, {"escape", 0x1B}, {"back", 0x08},  {"tab", 0x09}, {"space", 0x20},
        {"delete", 0x2E}, {"ctrl", 0x11},   {"shift", 0x10}, {"alt", 0x12}};
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12)
            return 0x70 + n - 1; // VK_F1 onwards
    }
    const auto found = keys.find(name);
    return found == keys.end() ? 0 : found->second;
}

// "ctrl+a", "shift+ctrl+1", "return": the keys in the order they go down
// (modifiers first, as written); empty when a name is unknown.
std::vector<int> Chord(const std::string& text) {
    std::vector<int> keys;
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t start = 0;
    while (start <= lower.size()) {
        const std::size_t end = std::min(lower.find('+', start), lower.size());
        const int key = VirtualKey(lower.substr(start, end - start));
        if (key == 0)
            return {};
        keys.push_back(key);
        start = end + 1;
    }
    return keys;
}

void PressChord(const std::vector<int>& keys, bool down) {
    if (down)
        for (int key : keys)
            Platform::WindowTest::InjectKey(ZK.WindowHandle, key, true);
    else
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            Platform::WindowTest::InjectKey(ZK.WindowHandle, *key, false);
}

// One step a line; '#' starts a comment; line numbers count every line.
std::vector<Line> ReadLines(std::istream& file) {
    std::vector<Line> lines;
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#')
            continue;
        Line line;
        line.Number = number;
        const std::size_t end = text.find_first_of(" \t", start);
        line.Name = text.substr(start, end == std::string::npos ? end : end - start);
        if (end != std::string::npos) {
            const std::size_t argument = text.find_first_not_of(" \t", end);
            if (argument != std::string::npos)
                line.Argument = text.substr(argument);
        }
        lines.push_back(line);
    }
    return lines;
}

// The built-in steps. Returns -1 for a step it does not know or cannot
// read, else 1 when done and 0 to be asked again.
int RunBuiltIn(const Line& line, int frame) {
    std::istringstream in(line.Argument);
    const std::string& name = line.Name;
    if (name == "wait") {
        int frames = 0;
        if (!ReadInt(in, frames) || frames < 0)
            return -1;
        return frame >= frames ? 1 : 0;
    }
    if (name == "waitfile")
        return line.Argument.empty() ? -1 : std::filesystem::exists(line.Argument) ? 1 : 0;
    if (name == "touch") {
        if (line.Argument.empty())
            return -1;
        std::ofstream file(line.Argument, std::ios::app);
        return file ? 1 : -1;
    }
    if (name == "move" || name == "click" || name == "rclick" || name == "tapclick" ||
        name == "taprclick") {
        int x = 0, y = 0;
        if (!ReadInt(in, x) || !ReadInt(in, y))
            return -1;
        if (name == "move") {
            Platform::WindowTest::InjectMouseMove(ZK.WindowHandle, x, y);
            return 1;
        }
        if (name == "tapclick" || name == "taprclick")
            return TapClick(x, y, frame, name == "tapclick" ? 1 : 3) ? 1 : 0;
        return Click(x, y, frame, name == "click" ? 1 : 3) ? 1 : 0;
    }
    if (name == "drag") {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!ReadInt(in, x0) || !ReadInt(in, y0) || !ReadInt(in, x1) || !ReadInt(in, y1))
            return -1;
        return Drag(x0, y0, x1, y1, frame) ? 1 : 0;
    }
    if (name == "press") {
        std::string element;
        int index = 0;
        if (!ReadElement(in, element, index))
            return -1;
        Script& script = State();
        if (script.PressFound < 0) {
            const ZKGUIElement* found = FindShown(element, index);
            if (!found)
                return 0;
            script.PressX = found->x + found->Width / 2;
            script.PressY = found->y + found->Height / 2;
            script.PressFound = frame;
            Log().Message("Script: pressing %s at %d, %d", element.c_str(), script.PressX,
                          script.PressY);
            return 0;
        }
        // The frame that found the element only found it: the click's follow.
        if (!Click(script.PressX, script.PressY, frame - script.PressFound - 1))
            return 0;
        script.PressFound = -1;
        return 1;
    }
    if (name == "untick") {
        std::string element;
        int index = 0;
        if (!ReadElement(in, element, index))
            return -1;
        ZKGUIElement* found = FindShown(element, index);
        if (!found)
            return 0;
        auto* box = dynamic_cast<ZKGUICheckbox*>(found);
        if (!box)
            return -1;
        box->Ticked = 0;
        return 1;
    }
    if (name == "report" || name == "until" || name == "if") {
        if (line.Argument.empty())
            return -1;
        // The first frame starts gathering what the menus paint; the
        // report follows a whole frame later.
        if (frame == 0) {
            RecordPainting(true);
            return 0;
        }
        const std::string report = Report(State().Painted);
        if (name == "until" && !ReportHoldsLine(report, line.Argument)) {
            State().Painted.clear();
            return 0;
        }
        RecordPainting(false);
        if (name == "report" && !WriteWhole(line.Argument, report))
            return -1;
        // "if": the next step runs only when the report holds the line.
        if (name == "if" && !ReportHoldsLine(report, line.Argument) &&
            State().Next + 1 < State().Lines.size())
            ++State().Next;
        return 1;
    }
    if (name == "text") {
        Platform::WindowTest::InjectText(ZK.WindowHandle, line.Argument.c_str());
        return 1;
    }
    if (name == "key" || name == "tap") {
        const std::vector<int> keys = Chord(line.Argument);
        if (keys.empty())
            return -1;
        if (name == "tap") { // down and up before the next frame reads the keyboard
            PressChord(keys, true);
            PressChord(keys, false);
            return 1;
        }
        PressChord(keys, frame == 0);
        return frame == 0 ? 0 : 1;
    }
    if (name == "steps") {
        if (line.Argument.empty())
            return -1;
        std::ifstream file(line.Argument);
        Script& script = State();
        if (!file) {
            HoldClock(script);
            return 0; // not written yet
        }
        if (!script.Pinned)
            ReleaseClock(script);
        std::vector<Line> steps = ReadLines(file);
        Log().Message("Script: %zu steps from \"%s\"", steps.size(), line.Argument.c_str());
        // They run next, in this step's place (Run moves past it).
        script.Lines.insert(script.Lines.begin() + std::ptrdiff_t(script.Next) + 1, steps.begin(),
                            steps.end());
        return 1;
    }
    if (name == "frameticks") {
        int ticks = 0;
        if (!ReadInt(in, ticks) || ticks < 0 || ticks > 60)
            return -1;
        // Every frame the same game time, whatever the machine's frame rate.
        if (g_pBLTimer)
            g_pBLTimer->m_fForcedFrameTicks = static_cast<float>(ticks);
        return 1;
    }
    if (name == "logicsteps") {
        int steps = 0;
        if (!ReadInt(in, steps) || steps < 1 || steps > 100)
            return -1;
        if (g_pBLTimer)
            g_pBLTimer->m_iStepsPerFrame = steps;
        return 1;
    }
    if (name == "pace") {
        int ms = 0;
        if (!ReadInt(in, ms) || ms < 0 || ms > 1000)
            return -1;
        State().PaceMs = ms;
        State().LastFrame = std::chrono::steady_clock::now();
        return 1;
    }
    if (name == "hold") {
        HoldClock(State());
        State().Pinned = true;
        return 1;
    }
    if (name == "release") {
        State().Pinned = false;
        ReleaseClock(State());
        return 1;
    }
    if (name == "digest")
        return !line.Argument.empty() && WriteWhole(line.Argument, MatchDigest()) ? 1 : -1;
    if (name == "nudge") {
        int id = 0;
        float dx = 0.0f, dz = 0.0f;
        if (!ReadInt(in, id) || !(in >> dx >> dz) || !g_pGameApp)
            return -1;
        for (BLUnit* unit : g_pGameApp->m_Units)
            if (unit && unit->m_nLoadId == id) {
                // Straight to the body: SetPosition would tell the peer.
                unit->m_vPosition += D3DXVECTOR3(dx, 0.0f, dz);
                BLUnitGrid::Instance().Refile(unit);
                Log().Message("Script: nudged unit %d by %g, %g", id, static_cast<double>(dx),
                              static_cast<double>(dz));
                return 1;
            }
        return -1;
    }
    if (name == "answerfile") {
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = line.Argument;
        PushDialogAnswer(answer);
        return 1;
    }
    if (name == "log") {
        Log().Message("Script: %s", line.Argument.c_str());
        return 1;
    }
    if (name == "shot") {
        ZK.DumpScreenshot(line.Argument.c_str());
        return 1;
    }
    if (name == "quit") {
        ZK.Console.InterpretCommand("quit");
        return 1;
    }
    if (name == "console") {
        if (line.Argument.empty())
            return -1;
        ZK.Console.InterpretCommand(line.Argument);
        return 1;
    }
    return -1;
}

} // namespace

bool ReportHoldsLine(const std::string& report, const std::string& line) {
    std::istringstream lines(report);
    std::string each;
    while (std::getline(lines, each))
        if (each == line)
            return true;
    return false;
}

void Load(const std::string& path) {
    Reset();
    Script& script = State();
    std::ifstream file(path);
    if (!file) {
        Log().Error("Script \"%s\" could not be read", path.c_str());
        return;
    }
    script.Lines = ReadLines(file);
    Log().Message("Script \"%s\": %zu steps", path.c_str(), script.Lines.size());
}

void Add(const std::string& name, Step step) {
    State().Steps[name] = std::move(step);
}

bool Active() {
    const Script& script = State();
    return script.Next < script.Lines.size();
}

void Reset() {
    Script& script = State();
    RecordPainting(false);
    ReleaseClock(script);
    script.Lines.clear();
    script.Next = 0;
    script.Frames = 0;
    script.PressFound = -1;
    script.PaceMs = 0;
}

void Run() {
    Script& script = State();
    if (!Active() || !ZK.WindowHandle)
        return;
    // A paced script's program draws no faster than its pace: a test that
    // mostly waits (for a file, for the other program) spends no processor
    // time drawing frames nobody looks at.
    if (script.PaceMs > 0) {
        const auto due = script.LastFrame + std::chrono::milliseconds(script.PaceMs);
        if (std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_until(due);
        script.LastFrame = std::chrono::steady_clock::now();
    }
    const Line line = script.Lines[script.Next]; // a "steps" step adds lines
    int result;
    const auto added = script.Steps.find(line.Name);
    if (added != script.Steps.end())
        result = added->second(line.Argument, script.Frames) ? 1 : 0;
    else
        result = RunBuiltIn(line, script.Frames);
    if (result < 0) {
        Log().Error("Script line %d: \"%s %s\" cannot be run; the script ends", line.Number,
                    line.Name.c_str(), line.Argument.c_str());
        RecordPainting(false);
        script.Next = script.Lines.size();
        return;
    }
    if (result == 0) {
        if (line.Name == "steps" || line.Name == "waitfile") {
            const auto now = std::chrono::steady_clock::now();
            if (script.Frames == 0)
                script.WaitingSince = now;
            if (now - script.WaitingSince > WaitLimit) {
                Log().Error(
                    "Script line %d: nothing at \"%s\" after %d minutes; the game quits",
                    line.Number, line.Argument.c_str(),
                    static_cast<int>(
                        std::chrono::duration_cast<std::chrono::minutes>(WaitLimit).count()));
                ReleaseClock(script);
                script.Next = script.Lines.size();
                ZK.Console.InterpretCommand("quit");
                return;
            }
            const auto until = std::chrono::steady_clock::now() + WaitSleep;
            std::error_code error;
            while (!std::filesystem::exists(line.Argument, error) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(WaitLook);
        }
        ++script.Frames;
        return;
    }
    script.Frames = 0;
    ++script.Next;
}

} // namespace BLTestScript
