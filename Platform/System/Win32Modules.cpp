// LoadLibraryA / GetProcAddress over the platform layer's own built-in system
// libraries: each library registers its entry points by module name at start-up.
#include "System/Win32.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>

namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct ModuleTable {
    std::mutex lock;
    // module name -> (entry name -> function); the map nodes are stable, so a
    // module's handle is the address of its entry map.
    std::map<std::string, std::map<std::string, FARPROC>, NoCase> modules;
    std::set<std::string, NoCase> unavailable;
};

ModuleTable& Table() {
    static ModuleTable table;
    return table;
}

} // namespace

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name)
        return nullptr;
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.unavailable.count(name))
        return nullptr;
    auto it = t.modules.find(name);
    if (it == t.modules.end())
        return nullptr;
    return reinterpret_cast<HMODULE>(&it->second);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name)
        return nullptr;
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto& [moduleName, exports] : t.modules) {
        if (reinterpret_cast<HMODULE>(&exports) != module)
            continue;
        auto it = exports.find(name);
        return it == exports.end() ? nullptr : it->second;
    }
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    return module ? TRUE : FALSE;
}

namespace Platform {

void RegisterModuleExport(const char* module, const char* name, FARPROC function) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.modules[module][name] = function;
}

void SetModuleAvailable(const char* module, bool available) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (available)
        t.unavailable.erase(module);
    else
        t.unavailable.insert(module);
}

} // namespace Platform
