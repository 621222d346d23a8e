// The console's command registry and line interpreter.
#include "Services/Console/ZK_Console.h"

#include <cctype>
#include <cstdio>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

ZKConsole::ZKConsole() {
    RegisterAllCommands();
}

ZKConsole::~ZKConsole() {
    CloseConsole();
}

void ZKConsole::Initialize(long rowHeight, float fontScale, const std::string& face,
                           const std::string& background, const std::string& commandLine) {
    CharacterWidthFactor = fontScale;
    Open = 0;
    SlideSpeed = 20;
    OpenOffset = 0;
    RowHeight = static_cast<int>(rowHeight);
    FontFace = face;
    BackgroundImage = background;
    CommandLineImage = commandLine;
}

void ZKConsole::RegisterCommand(const std::string& name, const std::string& help,
                                ZKConsoleFunction::Function function) {
    Commands.push_back(new ZKConsoleFunction{name, help, std::move(function)});
}

void ZKConsole::CloseConsole() {
    for (ZKConsoleFunction* command : Commands)
        delete command;
    Commands.clear();
}

void ZKConsole::InterpretCommand(const std::string& text) {
    const std::string line = text.substr(0, 255);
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
            break;
        }
    }
    for (ZKEngineVariable* variable : ZK.Vars.Variables) {
        if (variable && !variable->Name.empty() && variable->Name == word) {
            ZK.Vars.Set(word.c_str(), argument.c_str());
            matched = true;
        }
    }
    if (!matched)
        ZK.Log.AddString(("Unknown command '" + word + "'").c_str());
}

void ZKConsole::RegisterAllCommands() {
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
    char text[512];
    for (ZKEngineVariable* variable : ZK.Vars.Variables) {
        if (!variable || variable->Name.empty())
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

// The file is named relative to the script folder below the start path. The
// GUI manager's last script and menu names are kept by the GUI manager once
// it exists.
void ZKConsole::CMD_RunScript(const std::string& argument) {
    ZK.Log.AddString(("Running Script: " + argument).c_str());
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(ZK.Script.Path);
    ZK.Script.Run(argument.c_str());
}

void ZKConsole::CMD_Menu(const std::string& argument) {
    char text[512];
    std::snprintf(text, sizeof text, "Loading menu: %s\n", argument.c_str());
    ZK.Log.AddString(text);
}

} // namespace Zelkor
