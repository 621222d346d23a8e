#include "Services/Script/ZK_ScriptSafety.h"

#include <filesystem>
#include <map>

#include "Core/Engine/ZK_Engine.h"
#include "Services/Script/ZK_ScriptBind.h"

namespace Zelkor {

void ScriptBind::RaiseException(const char* description) {
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext())
        context->SetException(description);
}

namespace ScriptSafety {

namespace fs = std::filesystem;

namespace {

// Separators of either kind, "." and ".." folded away.
fs::path Normal(const std::string& text) {
    std::string path = text;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return fs::path(path).lexically_normal();
}

bool Inside(const fs::path& path, const char* folder) {
    if (!folder || !*folder)
        return false;
    const fs::path root = Normal(folder);
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

void Refuse(const char* what, const std::string& detail) {
    ZK.Log.AddString((std::string(what) + ": refused " + detail).c_str());
}

struct Kept {
    std::size_t Size;
};

// The buffers stay while the process runs (no script can free them) and are
// freed with the list as it ends, when no script runs any more.
struct KeptList {
    std::map<unsigned char*, Kept> Buffers;
    KeptList() = default;
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;
    ~KeptList() {
        for (const auto& [pixels, kept] : Buffers)
            ZK.free(pixels);
    }
};

std::map<unsigned char*, Kept>& KeptBuffers() {
    static KeptList list;
    return list.Buffers;
}

} // namespace

bool WritablePath(const std::string& path, const char* what) {
    const fs::path given = Normal(path);
    // "C:..." is a drive on the system the scripts were written for.
    const bool drive = path.size() > 1 && path[1] == ':';
    if (path.empty() || given.is_absolute() || drive || path[0] == '\\' || path[0] == '/') {
        Refuse(what, "path '" + path + "'");
        return false;
    }
    char current[260] = {};
    GetCurrentDirectoryA(sizeof current, current);
    const fs::path resolved = (Normal(current) / given).lexically_normal();
    bool inside =
        Inside(resolved, ZK.FileSystem.StartPath) || Inside(resolved, ZK.FileSystem.UserPath);
    // Before the folders are known, a path may not climb out of the current one.
    if (!*ZK.FileSystem.StartPath && !*ZK.FileSystem.UserPath)
        inside = !given.empty() && *given.begin() != "..";
    if (!inside)
        Refuse(what, "path '" + path + "'");
    return inside;
}

bool FitsBuffer(const void* data, std::size_t valueSize, long long count, std::size_t itemSize,
                const char* what) {
    std::size_t available = valueSize;
    auto& buffers = KeptBuffers();
    const auto* byte = static_cast<const unsigned char*>(data);
    auto found = buffers.upper_bound(const_cast<unsigned char*>(byte));
    if (found != buffers.begin()) {
        --found;
        if (byte >= found->first && byte < found->first + found->second.Size)
            available = found->second.Size - std::size_t(byte - found->first);
    }
    const bool fits =
        data && count >= 0 && static_cast<unsigned long long>(count) * itemSize <= available;
    if (!fits)
        Refuse(what, "count " + std::to_string(count));
    return fits;
}

unsigned char* KeepPixels(unsigned char* pixels, int width, int height) {
    if (!pixels)
        return nullptr;
    KeptBuffers()[pixels] = {std::size_t(width) * std::size_t(height) * 4};
    return pixels;
}

} // namespace ScriptSafety

} // namespace Zelkor
