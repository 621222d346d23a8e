// Engine variable registry and the settings file reader and writer.
#include "Core/Base/ZK_Vars.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "System/Win32Files.h"

namespace Zelkor {

namespace {

std::string Lowered(const char* name) {
    std::string result(name);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Values read from the file or the console are stored only when they parse,
// and text values never exceed the 255 characters their buffer holds.
void StoreValue(ZKEngineVariable& variable, const char* valueText) {
    switch (variable.Type) {
    case ZK_VAR_INTEGER: {
        int value;
        if (std::sscanf(valueText, "%i", &value) == 1)
            variable.SetInteger(value);
        break;
    }
    case ZK_VAR_FLOAT: {
        float value;
        if (std::sscanf(valueText, "%f", &value) == 1)
            variable.SetFloat(value);
        break;
    }
    case ZK_VAR_STRING: {
        char word[ZKEngineVariable::StringSize];
        if (std::sscanf(valueText, "%255s", word) == 1)
            variable.SetString(word);
        break;
    }
    default:
        break;
    }
}

} // namespace

void ZKEngineVariable::SetString(const char* text) {
    strcpy_s(static_cast<char*>(Storage), StringSize, text ? text : "");
}

ZKVars::~ZKVars() {
    for (ZKEngineVariable* variable : Variables)
        delete variable;
}

void ZKVars::Register(const char* name, int type, void* storage, const char* description) {
    if (!name || !*name)
        return;
    const std::string lower = Lowered(name);
    if (Find(lower.c_str()))
        return;
    auto* variable = new ZKEngineVariable;
    variable->Name = lower;
    variable->Type = static_cast<ZKVariableType>(type);
    variable->Description = description ? description : "";
    if (type >= ZK_VAR_INTEGER && type <= ZK_VAR_STRING)
        variable->Storage = storage;
    Variables.push_back(variable);
}

void ZKVars::UnRegister(const char* name) {
    if (!name || !*name || Variables.empty())
        return;
    const std::string lower = Lowered(name);
    for (auto it = Variables.begin(); it != Variables.end(); ++it) {
        if ((*it)->Name == lower) {
            delete *it;
            Variables.erase(it);
            return;
        }
    }
}

ZKEngineVariable* ZKVars::Find(const char* name) const {
    if (!name || !*name)
        return nullptr;
    for (ZKEngineVariable* variable : Variables)
        if (variable->Name == name)
            return variable;
    return nullptr;
}

void ZKVars::Set(const char* name, const char* text) {
    ZKEngineVariable* variable = Find(name);
    if (!variable || !variable->Storage || !text)
        return;
    StoreValue(*variable, text);
}

void ZKVars::Load(const char* fileName) {
    FILE* file = fileName ? Platform::OpenFile(fileName, "r") : nullptr;
    if (!file)
        file = Platform::OpenFile("default.cfg", "r");
    if (!file) {
        char folder[256] = {};
        GetCurrentDirectoryA(sizeof folder, folder);
        ZK.FatalError("Cannot find default.cfg", folder);
        return; // nothing to read when the error returns
    }
    char line[256];
    while (std::fgets(line, 255, file)) {
        // Settings written on Windows end their lines with a carriage return.
        line[std::strcspn(line, "\r\n")] = '\0';
        char name[256];
        if (std::sscanf(line, "%255s", name) != 1)
            continue;
        // Names are registered in lower case; a line written by hand in
        // another case still names its variable.
        ZKEngineVariable* variable = Find(Lowered(name).c_str());
        if (!variable || !variable->Storage)
            continue;
        // "name = value": white space must separate the name from "=".
        const char* rest = line + std::strspn(line, " \t");
        rest += std::strlen(name);
        if (!std::isspace(static_cast<unsigned char>(*rest)))
            continue;
        rest += std::strspn(rest, " \t");
        if (*rest != '=')
            continue;
        StoreValue(*variable, rest + 1);
    }
    std::fclose(file);
    Loaded = 1;
}

void ZKVars::Save(const char* fileName) {
    if (Variables.empty() || !fileName)
        return;
    // Written beside the file and then put in its place: a process killed
    // while writing leaves the old settings whole.
    const std::string temporary = std::string(fileName) + ".tmp";
    FILE* file = Platform::OpenFile(temporary.c_str(), "w");
    if (!file)
        return;
    // Lines end in CR LF as the format has them on every system; Load takes
    // LF alone too.
    for (ZKEngineVariable* variable : Variables) {
        if (!variable->Storage)
            continue;
        switch (variable->Type) {
        case ZK_VAR_INTEGER:
            std::fprintf(file, "%s = %i\r\n", variable->Name.c_str(), variable->GetInteger());
            break;
        case ZK_VAR_FLOAT: {
            // The default notation of the standard streams: 6 significant digits,
            // no trailing zeros (1 -> "1", 0.25 -> "0.25").
            std::ostringstream value;
            value << variable->GetFloat();
            std::fprintf(file, "%s = %s\r\n", variable->Name.c_str(), value.str().c_str());
            break;
        }
        case ZK_VAR_STRING:
            std::fprintf(file, "%s = %s\r\n", variable->Name.c_str(),
                         static_cast<const char*>(variable->Storage));
            break;
        default:
            break;
        }
    }
    if (std::fclose(file) != 0 || !MoveFileExA(temporary.c_str(), fileName,
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        DeleteFileA(temporary.c_str());
}

} // namespace Zelkor
