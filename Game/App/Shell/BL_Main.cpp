// The program Veltara: main with the one application object, which hands the
// program path and the arguments to WinMain as Windows would.
#include <cstdlib>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_TestScript.h"
#include "App/Shell/BL_WinMain.h"
#include "Direct3D/D3D9Control.h"
#include "Net/BL_NetQuickStart.h"
#include "App/Shell/BL_NetTestSteps.h"
#include "System/Win32Files.h"
#include "UI/Frame/BL_GameUI.h"

#include <unistd.h>

namespace {

int RunGame(int argc, char** argv, bool& relaunch) {
    // The application lives here, so that it shuts the engine down before
    // the libraries' own statics (the input devices' list) are destroyed.
    BLGameApplication g_App;
    std::vector<std::string>& arguments = ProcessArguments();
    std::string program = argc > 0 ? argv[0] : "Veltara";
    const std::size_t slash = program.find_last_of('/');
    arguments.push_back(Platform::ProgramFolder() +
                        (slash == std::string::npos ? program : program.substr(slash + 1)));
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    ProcessCommandLine() = MakeCommandLine(arguments);

    // Tests: ask for "quit" after this many frames.
    if (const char* frames = std::getenv("VELTARA_QUIT_AFTER_FRAMES"))
        g_App.m_lQuitAfterFrames = std::strtol(frames, nullptr, 10);
    // Tests: a network match without menus (host:PORT:LEVEL or join:ADDRESS:PORT).
    if (const char* net = std::getenv("VELTARA_NET"))
        BLNetQuickStart::Set(net);
    // Tests: the game port of the menus' host, join and search.
    if (const char* port = std::getenv("VELTARA_NET_PORT"))
        BLNetQuickStart::SetMenuPort(port);
    // Tests: steps the running game carries out (see BL_TestScript.h).
    if (const char* script = std::getenv("VELTARA_SCRIPT")) {
        BLNetTestSteps::Register();
        BLTestScript::Load(script);
    }
    // A demonstration: the intro scroll over the main menu.
    if (const char* demo = std::getenv("VELTARA_DEMO"); demo && std::string(demo) == "scroll")
        BLGameUI::s_bIntroScrollDemo = true;
    // Without a display the window lives in SDL's offscreen video driver.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::OpenGL);
    ZKApplication::CatchStopSignals();
    const int result = WinMain(nullptr, nullptr, ProcessCommandLine().data(), 10);
    relaunch = g_App.m_bRelaunch;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    bool relaunch = false;
    const int result = RunGame(argc, argv, relaunch);
    // A profile switch that changed the display: the program starts anew.
    if (relaunch)
        execv("/proc/self/exe", argv);
    return result;
}
