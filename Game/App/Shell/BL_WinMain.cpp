// The program's entry (see BL_WinMain.h).
#include "App/Shell/BL_WinMain.h"

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "System/Win32Process.h"
#include "Window/Window.h"

std::vector<std::string>& ProcessArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

std::string MakeCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i)
            line += ' ';
        // The path is quoted even without blanks, since CreateProcessA in WinMain gets no separate
        // program name and has to find it at the start of this line. The arguments game.exe, map
        // one and -x become "game.exe" "map one" -x.
        const bool quote = i == 0 || arguments[i].find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + arguments[i] + "\"" : arguments[i];
    }
    return line;
}

void ApplyProgramArguments(const std::vector<std::string>& arguments) {
    BLGameSettings& settings = g_GameSettings;
    // With one argument or none both iterators are the end, which clears the list and never steps
    // past the end of an empty vector.
    settings.Arguments.assign(arguments.size() > 1 ? arguments.begin() + 1 : arguments.end(),
                              arguments.end());
    const bool console = !settings.Arguments.empty() && settings.Arguments[0] == "-console";
    if (console && g_pGameApp)
        g_pGameApp->m_bConsoleEnabled = true;
    settings.LevelName =
        settings.Arguments.empty() || console ? std::string("mainmenu") : settings.Arguments[0];
    if (settings.LevelName == "mainmenu")
        settings.IsMainMenu = 1;
    // Comes last because the folder is worked out from the level name chosen above.
    settings.LevelDir = settings.LevelFolder(settings.LevelName);
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::vector<std::string>& arguments = ProcessArguments();
    if (arguments.empty() || !g_pGameApp)
        return 0;
    g_GameSettings.SetRootFromProgramPath(arguments[0]);
    g_GameSettings.SetUserFolders();
    ApplyProgramArguments(arguments);

    BLGameApplication& app = *g_pGameApp;
    // A failed Create ends the program with 0, the same code as a missing program path or
    // application.
    if (app.Create(instance) < 0)
        return 0;
    const int result = app.Run();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));

    if (app.m_bRestartRequested) {
        // Only the program path is passed on, so the restarted program gets no level argument and
        // opens "mainmenu".
        std::string line = MakeCommandLine({arguments[0]});
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process);
    }
    return result;
}
