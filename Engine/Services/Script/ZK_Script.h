// The script host: owns the one AngelScript engine of the process for the
// life of the engine object, loads script files into its default module,
// builds it, runs its functions by name and single lines of code, and sends
// every compiler message and run-time report to the engine log. The console
// ("run", apostrophe lines), the GUI (click scripts, menus) and the game reach
// scripts through it.
#pragma once

#include <string>

namespace AngelScript {
class asIScriptEngine;
class asIScriptContext;
} // namespace AngelScript

namespace Zelkor {

class ZKScript {
public:
    // The interface version the engine was written against; the installed
    // library accepts only its own series, so its ANGELSCRIPT_VERSION is what
    // the default constructor passes.
    static constexpr int InterfaceVersion = 20500;
    // Longest function name or exception text carried into a report line.
    static constexpr int ReportTextSize = 256;

    ZKScript();
    // Creates the script engine for that library version; a refusal is the
    // fatal "Failed to create script engine".
    explicit ZKScript(int libraryVersion);
    ~ZKScript();
    ZKScript(const ZKScript&) = delete;
    ZKScript& operator=(const ZKScript&) = delete;

    void SetExtension(const std::string& extension) { DefaultExtension = extension; }
    void SetPath(const std::string& path) { Path = path; }
    // Adds the file as a section of the default module: 0, or a negative code.
    int Load(const char* fileName);
    // Builds the default module: 0 or -1.
    int Compile();
    // Runs the named function of the default module once: 0 or -1. A run that
    // ends suspended, aborted or in a script exception is reported in the log
    // and still answers 0.
    int Execute(const std::string& function);
    // Load, Compile, then Execute "main".
    int Run(const char* fileName);
    // Compiles and runs the text as one statement block in the default module.
    void DoCommand(const std::string& code);
    // Whether the default module holds exactly one function of that name.
    bool FunctionExists(const char* function);
    // The math functions and value types, then the engine interface. Once per
    // engine: a second call does nothing.
    void InitializeCommonClasses();
    // Logs how a context's run ended: nothing when it finished, else the
    // suspended, aborted or exception report (ZKScriptFunction uses it too).
    static void ReportExecutionState(AngelScript::asIScriptContext* context);

    AngelScript::asIScriptEngine* Engine = nullptr; // owned; null only after a refused creation
    std::string DefaultExtension;                   // ".TXT"; the game sets ".cfg"
    std::string Path;                               // the folder of script files

private:
    bool CommonClassesRegistered = false;
};

} // namespace Zelkor
