// The host's console: where its images are, the lines of --exec with their
// log shown on the standard output, and the per-frame GUI and console update.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "System/Win32.h"

using namespace Zelkor;

// Declared where the host's main calls them.
namespace HostConsole {

void Start();
void Exec(const std::string& line);
void Frame(float ticks);

namespace {

std::vector<std::string>* g_lines = nullptr;
ZKGUIMouse g_mouse;

std::filesystem::path GameRoot() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::filesystem::path(std::string(path, static_cast<std::size_t>(length)))
        .parent_path()
        .parent_path();
}

} // namespace

// Loads the console's font and images from Media/Console of the game root
// (the parent of the program's folder); without them the console still
// interprets lines but draws only its text.
void Start() {
    // "run FILE" names files from the folder the host started in.
    if (!ZK.FileSystem.StartPath[0])
        ZK.FileSystem.InitPath(nullptr);
    const std::filesystem::path folder = GameRoot() / "Media" / "Console";
    ZK.Console.SetPath(folder.string());
    std::error_code error;
    if (!std::filesystem::exists(folder / "CBack.jpg", error) ||
        !std::filesystem::exists(folder / "CCommandLine.jpg", error)) {
        ZK.LogMessage(1, "%s has no console images: the console draws its text only",
                      folder.string().c_str());
        return;
    }
    ZK.Console.Initialize(20, 1.0f, "DejaVu Sans", "CBack.jpg", "CCommandLine.jpg");
    ZK.FileSystem.GoStartPath();
}

// Interprets the line as if typed into the console; the log lines it adds are
// written to the standard output.
void Exec(const std::string& line) {
    std::vector<std::string> lines;
    g_lines = &lines;
    const int debugOutput = ZK.Log.DebugOutput;
    ZK.Log.DebugOutput = 0;
    ZK.Log.SetCallback([](const std::string& text) { g_lines->push_back(text); });
    ZK.Script.InitializeCommonClasses();
    ZK.Console.InterpretCommand(line);
    ZK.Log.SetCallback(nullptr);
    ZK.Log.DebugOutput = debugOutput;
    g_lines = nullptr;
    for (std::string& text : lines) {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::printf("console: %s\n", Platform::Cp1251ToUtf8(text).c_str());
    }
    std::fflush(stdout);
}

// Once a frame inside the scene: the GUI mouse, the GUI (menus start here) and
// the console.
void Frame(float ticks) {
    g_mouse.Update();
    ZK.GUI.Render(ticks);
    ZK.Console.Update(ticks);
}

} // namespace HostConsole
