// Maps the system's data paths (backslashes, any case) onto the POSIX file
// system: each component that does not exist as written is matched without
// case against its folder's entries. Every file open goes through OpenFile.
// Paths may start with an alias (Win32Files.h) standing for a real folder.
#include "System/Win32.h"
#include "System/Win32Files.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string WithSlashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The entry of folder whose name equals name without case; when several do,
// the first in byte order, so the answer does not depend on directory order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0)
            found = entry->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

// Resolves a slash path component by component; false when some component
// has no match at all.
bool Resolve(const std::string& path, std::string& out) {
    if (path.empty() || Exists(path)) {
        out = path;
        return !path.empty();
    }
    std::string current = path[0] == '/' ? "/" : "";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string candidate = Join(current, component);
        if (!Exists(candidate)) {
            std::string match;
            if (component == "." || component == ".." || !FindNoCase(current, component, match))
                return false;
            candidate = Join(current, match);
        }
        current = candidate;
    }
    if (path.back() == '/' && current.back() != '/')
        current += '/';
    out = current;
    return true;
}

} // namespace

namespace Platform {

std::string ResolvePath(std::string_view path) {
    const std::string slashed = WithSlashes(ExpandPathAlias(path));
    std::string resolved;
    return Resolve(slashed, resolved) ? resolved : slashed;
}

std::string ResolveNewPath(std::string_view path) {
    std::string slashed = WithSlashes(ExpandPathAlias(path));
    std::string resolved;
    if (Resolve(slashed, resolved))
        return resolved;
    // A folder to create may be written with a trailing separator.
    while (slashed.size() > 1 && slashed.back() == '/')
        slashed.pop_back();
    const std::size_t cut = slashed.rfind('/');
    if (cut == std::string::npos)
        return slashed;
    const std::string name = slashed.substr(cut + 1);
    const std::string folder = cut == 0 ? "/" : ResolvePath(slashed.substr(0, cut));
    return Join(folder, name);
}

FILE* OpenFile(const char* path, const char* mode) {
    if (!path || !mode)
        return nullptr;
    const bool creates = std::strpbrk(mode, "wa") != nullptr;
    const std::string resolved = creates ? ResolveNewPath(path) : ResolvePath(path);
    return std::fopen(resolved.c_str(), mode);
}

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return "./";
    const std::string program(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t cut = program.rfind('/');
    return cut == std::string::npos ? "./" : program.substr(0, cut + 1);
}

} // namespace Platform
