// The console, in the form the program needs before it is drawn: the folder and
// the start-up values are kept, commands are registered and a typed line is
// interpreted (script line, registered command, engine variable). Drawing,
// sliding and key handling come with the drawn console.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Zelkor {

// One registered command; the console owns its records.
struct ZKConsoleFunction {
    using Function = std::function<void(const std::string& argument)>;
    std::string Name;
    std::string Help;
    Function Call;
};

class ZKConsole {
public:
    ZKConsole();
    ~ZKConsole();
    ZKConsole(const ZKConsole&) = delete;
    ZKConsole& operator=(const ZKConsole&) = delete;

    void SetPath(const std::string& path) { Path = path; }
    // Keeps the values; the font and the images are loaded by the drawn console.
    void Initialize(long rowHeight, float fontScale, const std::string& face,
                    const std::string& background, const std::string& commandLine);
    // Names are compared exactly: register them in lower case.
    void RegisterCommand(const std::string& name, const std::string& help,
                         ZKConsoleFunction::Function function);
    void InterpretCommand(const std::string& line);
    void HideUp() { Open = 0; }
    // Frees every command record (the built-in ones too).
    void CloseConsole();
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    int RowHeight = 0;
    float CharacterWidthFactor = 1.0f;
    int Open = 0;
    int SlideSpeed = 20;
    int OpenOffset = 0;
    std::string FontFace;
    std::string BackgroundImage;
    std::string CommandLineImage;
    std::vector<ZKConsoleFunction*> Commands; // in registration order
    std::string Path;
    int RefCount = 0;

private:
    void RegisterAllCommands();
    static void CMD_Help(const std::string& argument);
    static void CMD_RunScript(const std::string& argument);
    static void CMD_Menu(const std::string& argument);
};

} // namespace Zelkor
