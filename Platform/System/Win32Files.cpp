// Folder listing, nested creation, moves and deletion on POSIX, under the names
// the game calls, plus the path aliases every path helper expands. Listings
// never follow symbolic links and hide dot-names, as Windows hides its hidden
// files; moves never replace a folder and can be flushed to disk.
#include "System/Win32Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each thread has its own value. Successful calls do not reset it, so it only means something
// right after a failure.
thread_local DWORD LastError = ERROR_SUCCESS;

std::mutex AliasLock;
// Built on first use, so a call made while other statics are still being constructed finds a
// working map. Callers hold AliasLock for as long as they use the reference.
std::map<std::string, std::string, std::less<>>& Aliases() {
    static std::map<std::string, std::string, std::less<>> aliases;
    return aliases;
}

BOOL Fail(DWORD error) {
    LastError = error;
    return FALSE;
}

// Any errno not listed becomes access denied, for example EXDEV from a rename across file systems.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// A whole listing, read and sorted before the first entry is handed out, so later changes in the
// folder do not disturb it. The find handle is a pointer to this object, and Next indexes the
// entry to return next.
struct FindState {
    std::vector<WIN32_FIND_DATAA> Entries;
    std::size_t Next = 0;
};

// A read-only descriptor is enough for fsync and is the only kind a folder can be opened with.
bool SyncPath(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// "a/b/" gives "a", "/x" gives "/", and a bare "x" gives ".".
std::string ParentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t cut = trimmed.rfind('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : trimmed.substr(0, cut);
}

// Callers strip the slash because lstat on "link/" would follow the link instead of describing it.
// The root "/" is kept.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// ---- Listing ---------------------------------------------------------------------

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        LastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    const std::string text(pattern);
    // The folder keeps its separator: "Data\*.sav" splits into "Data\" and "*.sav". Without a
    // separator the current folder is listed.
    const std::size_t cut = text.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? "." : text.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (name == "*.*")
        name = "*"; // Windows' "every name", also those without a dot
    // Called only for the flag; ResolvePath expands the alias again by itself.
    bool aliased = false;
    Platform::ExpandPathAlias(folder, &aliased);
    const std::string real = Platform::ResolvePath(folder);
    DIR* dir = opendir(real.empty() ? "." : real.c_str());
    if (!dir) {
        LastError = ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    while (const dirent* entry = readdir(dir)) {
        // Names below an alias are Windows-1251 for the game.
        const std::string shown =
            aliased ? Platform::Utf8ToCp1251(entry->d_name) : std::string(entry->d_name);
        // A name must fit MAX_PATH with its terminator, so 259 bytes is the longest listed.
        // FNM_PERIOD is not passed, so "*" also matches names starting with a dot, which are
        // marked hidden further down.
        if (shown.size() >= MAX_PATH ||
            fnmatch(name.c_str(), shown.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) != 0)
            continue;
        WIN32_FIND_DATAA found{};
        std::memcpy(found.cFileName, shown.c_str(), shown.size() + 1);
        struct stat info;
        const std::string full =
            (real.empty() || real.back() == '/' ? real : real + "/") + entry->d_name;
        // An entry deleted since readdir returned it is left out. lstat describes a link itself,
        // so a link to a folder is not reported as a folder.
        if (lstat(full.c_str(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode))
            found.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
        else if (S_ISDIR(info.st_mode))
            found.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        else
            found.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!(info.st_mode & S_IWUSR) && !S_ISLNK(info.st_mode))
            found.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
        if (shown[0] == '.' && shown != "." && shown != "..")
            found.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
        state->Entries.push_back(found);
    }
    closedir(dir);
    if (state->Entries.empty()) {
        LastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    // The order Windows file systems list in: by name, without case.
    std::sort(state->Entries.begin(), state->Entries.end(),
              [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
                  // Names that differ only in case compare equal here; the byte comparison gives
                  // them a fixed order, which std::sort alone would not.
                  const int order = strcasecmp(a.cFileName, b.cFileName);
                  return order != 0 ? order < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
              });
    *data = state->Entries[state->Next++];
    // Ownership passes to the caller, who gives it back through FindClose.
    return state.release();
}

// At the end of the listing this returns FALSE and leaves the caller's data as it was.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    if (!find || find == INVALID_HANDLE_VALUE || !data)
        return Fail(ERROR_FILE_NOT_FOUND);
    auto* state = static_cast<FindState*>(find);
    if (state->Next >= state->Entries.size())
        return Fail(ERROR_FILE_NOT_FOUND);
    *data = state->Entries[state->Next++];
    return TRUE;
}

// The handle must not be used afterwards. The failure value of FindFirstFileA is accepted and just
// yields FALSE.
BOOL FindClose(HANDLE find) {
    if (!find || find == INVALID_HANDLE_VALUE)
        return FALSE;
    delete static_cast<FindState*>(find);
    return TRUE;
}

// ---- Changes -----------------------------------------------------------------------

int SHCreateDirectoryExA(HWND /*window*/, LPCSTR path, void* /*security*/) {
    if (!path || !*path)
        return static_cast<int>(ERROR_BAD_PATHNAME);
    const std::string real = WithoutTrailingSlash(Platform::ResolveNewPath(path));
    struct stat info;
    if (stat(real.c_str(), &info) == 0)
        return static_cast<int>(S_ISDIR(info.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
    // Creates the parents from the top down: for "/a/b/c" this makes "/a" and "/a/b", and the
    // mkdir after the loop makes the last one. Starting at 1 skips the root slash. A parent that
    // already exists is fine; if it is a file, the next mkdir fails with ENOTDIR.
    for (std::size_t at = real.find('/', 1); at != std::string::npos; at = real.find('/', at + 1)) {
        const std::string part = real.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return static_cast<int>(ErrorFromErrno(errno));
    }
    // The stat above found nothing, so EEXIST means that someone else created the entry in
    // between.
    if (mkdir(real.c_str(), 0700) != 0)
        return static_cast<int>(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
    return static_cast<int>(ERROR_SUCCESS);
}

BOOL MoveFileExA(LPCSTR source, LPCSTR destination, DWORD flags) {
    if (!source || !destination)
        return Fail(ERROR_FILE_NOT_FOUND);
    const std::string from = WithoutTrailingSlash(Platform::ResolvePath(source));
    const std::string to = WithoutTrailingSlash(Platform::ResolveNewPath(destination));
    struct stat info;
    if (lstat(from.c_str(), &info) != 0)
        return Fail(ERROR_FILE_NOT_FOUND);
    struct stat target;
    if (lstat(to.c_str(), &target) == 0) {
        // POSIX rename would replace an empty folder or any file; Windows
        // replaces only files, and only when asked.
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(target.st_mode) ||
            S_ISDIR(info.st_mode))
            return Fail(ERROR_ALREADY_EXISTS);
    }
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return Fail(ErrorFromErrno(errno));
    // The moved entry is flushed first, then the folder that gained the name, then the one that
    // lost it. The results are ignored, since the move has already happened and a failed flush
    // does not undo it.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // Opening a link would follow it and flush its target instead.
        if (!S_ISLNK(info.st_mode))
            SyncPath(to);
        SyncPath(ParentOf(to));
        SyncPath(ParentOf(from));
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path)
        return Fail(ERROR_FILE_NOT_FOUND);
    const std::string real = Platform::ResolvePath(path);
    struct stat info;
    // lstat keeps links apart from their targets: a link, even one to a folder, is itself unlinked
    // and its target stays.
    if (lstat(real.c_str(), &info) != 0)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (S_ISDIR(info.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    return unlink(real.c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

BOOL RemoveDirectoryA(LPCSTR path) {
    if (!path)
        return Fail(ERROR_PATH_NOT_FOUND);
    const std::string real = WithoutTrailingSlash(Platform::ResolvePath(path));
    struct stat info;
    // A link to a folder is not a folder: it is never removed as one.
    if (lstat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    // rmdir takes only empty folders; one with entries fails and is left untouched.
    return rmdir(real.c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    // Without the trailing slash, a link is reported as a reparse point rather than as the folder
    // it leads to.
    const std::string real = WithoutTrailingSlash(Platform::ResolvePath(path));
    struct stat info;
    if (lstat(real.c_str(), &info) != 0) {
        LastError = ERROR_FILE_NOT_FOUND;
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISLNK(info.st_mode)   ? FILE_ATTRIBUTE_REPARSE_POINT
                       : S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                                               : FILE_ATTRIBUTE_NORMAL;
    if (!(info.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// Only the read-only bit has an effect; other attributes are ignored. Unlike GetFileAttributesA,
// stat and chmod follow links, so the target is what changes.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    if (!path)
        return Fail(ERROR_FILE_NOT_FOUND);
    const std::string real = Platform::ResolvePath(path);
    struct stat info;
    if (stat(real.c_str(), &info) != 0)
        return Fail(ERROR_FILE_NOT_FOUND);
    // Keeps the permission bits and drops the file type. Setting read-only turns 0644 into 0444;
    // clearing it adds back the owner's write bit only, giving 0644 again.
    mode_t mode = info.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(0222);
    else
        mode |= S_IWUSR;
    return chmod(real.c_str(), mode) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

DWORD GetLastError() {
    return LastError;
}

void SetLastError(DWORD error) {
    LastError = error;
}

namespace Platform {

// An empty folder removes the alias. The trailing slash is dropped because the rest of a path
// brings its own separator when expanded.
void SetPathAlias(std::string_view alias, std::string_view folder) {
    std::lock_guard<std::mutex> hold(AliasLock);
    if (folder.empty()) {
        Aliases().erase(std::string(alias));
        return;
    }
    Aliases()[std::string(alias)] = WithoutTrailingSlash(std::string(folder));
}

void ClearPathAliases() {
    std::lock_guard<std::mutex> hold(AliasLock);
    Aliases().clear();
}

// The alias must match byte for byte, case included, and end at a separator or at the end of the
// path: with "SAVE" standing for "/tmp/s", "SAVE\A.dat" becomes "/tmp/s/A.dat", while
// "SAVED\A.dat" is returned unchanged. The map is walked in byte order and the first match wins,
// so of "a" and "a/b" the shorter one is used.
std::string ExpandPathAlias(std::string_view path, bool* aliased) {
    if (aliased)
        *aliased = false;
    std::lock_guard<std::mutex> hold(AliasLock);
    for (const auto& [alias, folder] : Aliases()) {
        if (path.size() < alias.size() || path.substr(0, alias.size()) != alias)
            continue;
        const std::string_view rest = path.substr(alias.size());
        if (!rest.empty() && rest[0] != '\\' && rest[0] != '/')
            continue;
        if (aliased)
            *aliased = true;
        // Only the part below the alias is converted from Windows-1251; the folder is used as it
        // was registered.
        std::string tail = Cp1251ToUtf8(rest);
        std::replace(tail.begin(), tail.end(), '\\', '/');
        return folder + tail;
    }
    return std::string(path);
}

} // namespace Platform
