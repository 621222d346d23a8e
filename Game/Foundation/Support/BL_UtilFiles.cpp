// The game's folder and path operations over the platform's Windows-style file
// calls: listing with patterns and recursion, nested creation, moves that reach
// the disk, tree deletion that never leaves the tree, and path splitting.
#include <algorithm>
#include <cstdio>

#include "Foundation/Support/BL_Util.h"
#include "System/Win32.h"
#include "System/Win32Files.h"

namespace BL_Util {

namespace {

// Every listing path is built on this form, so callers can append a name or pattern directly:
// "a/b" becomes "a\b\", "a\" stays as it is, and an empty name means the current folder, ".\".
std::string NormalisedFolder(const std::string& folder) {
    std::string out = folder;
    std::replace(out.begin(), out.end(), '/', '\\');
    if (out.empty())
        return ".\\";
    if (out.back() != '\\')
        out += '\\';
    return out;
}

bool IsDotEntry(const char* name) {
    return std::string(name) == "." || std::string(name) == "..";
}

} // namespace

// Works in two passes: the first takes the entries of this folder that match the pattern, the
// second descends. Results are appended and the list is never cleared, which lets the recursion
// share one list. With LIST_BARE_NAMES the entries of subfolders lose their folder as well.
void ListDirectory(std::vector<std::string>& result, const std::string& folder,
                   const std::string& pattern, unsigned flags) {
    const std::string base = NormalisedFolder(folder);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((base + pattern).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            bool take;
            // A listing yields either folders or files, not both, so a caller that needs both must
            // call twice, as DeleteFolderTree does.
            if (flags & LIST_FOLDERS)
                take = isFolder && (!IsDotEntry(found.cFileName) || (flags & LIST_DOT_ENTRIES));
            else
                take = !isFolder;
            if (take)
                result.push_back((flags & LIST_BARE_NAMES) ? std::string(found.cFileName)
                                                           : base + found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    if (!(flags & LIST_RECURSIVE))
        return;
    // The search starts again with "*.*" because a pattern such as "*.dds" would seldom match the
    // subfolders that must still be entered. Hidden folders are not entered, and skipping the dot
    // entries keeps the recursion from looping on the same folder.
    find = FindFirstFileA((base + "*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // Links are not folders here, so recursion never leaves the tree.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !IsDotEntry(found.cFileName))
            ListDirectory(result, base + found.cFileName, pattern, flags);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

// If the file cannot be opened, the caller's text is left untouched.
bool ReadTextFile(const std::string& path, std::string& text) {
    FILE* file = Platform::OpenFile(path.c_str(), "rb");
    if (!file)
        return false;
    // The raw bytes are collected first, so a line-end pair split between two chunks is still
    // recognised below.
    std::string raw;
    char chunk[16384];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        raw.append(chunk, got);
    std::fclose(file);
    // Text mode: line-end pairs become line feeds; the text ends at a zero.
    text.clear();
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\0'; ++i) {
        // Only the carriage return directly before a line feed is dropped: "a\r\r\nb" becomes
        // "a\r\nb", and a lone one stays.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += raw[i];
    }
    return true;
}

// With isFile set, the last component is cut off first: "data\maps\a.bin" creates "data\maps", and
// a bare file name means the current folder. A folder that already exists counts as success.
bool MakeDirectory(const std::string& path, bool isFile) {
    std::string folder = path;
    if (isFile) {
        const std::size_t cut = path.rfind('\\');
        folder = cut == std::string::npos ? "." : path.substr(0, cut);
    }
    const int result = SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return result == static_cast<int>(ERROR_SUCCESS) ||
           result == static_cast<int>(ERROR_FILE_EXISTS) ||
           result == static_cast<int>(ERROR_ALREADY_EXISTS);
}

std::string StripTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\')
        return path.substr(0, path.size() - 1);
    return path;
}

// The replace flag is not passed, so a move onto an existing file fails instead of overwriting it.
bool MovePath(const std::string& source, const std::string& destination) {
    return MoveFileExA(StripTrailingBackslash(source).c_str(),
                       StripTrailingBackslash(destination).c_str(),
                       MOVEFILE_WRITE_THROUGH) != FALSE;
}

// Files go first because RemoveDirectoryA only removes empty folders. The results of the inner
// deletions are ignored; the final removal reports failure if anything is left inside.
bool DeleteFolderTree(const std::string& folder) {
    std::vector<std::string> files;
    ListDirectory(files, folder, "*.*", LIST_RECURSIVE);
    for (const std::string& file : files)
        DeleteFileA(file.c_str());
    std::vector<std::string> folders;
    ListDirectory(folders, folder, "*.*", LIST_RECURSIVE | LIST_FOLDERS);
    // A folder's path is always longer than its parent's, so sorting by falling length removes
    // children first: "t\a\b" goes before "t\a".
    std::stable_sort(
        folders.begin(), folders.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& inner : folders)
        RemoveDirectoryA(inner.c_str());
    return RemoveDirectoryA(StripTrailingBackslash(folder).c_str()) != FALSE;
}

// A path that ends in a separator gives an empty name.
std::string GetFileNamePart(const std::string& path) {
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    const std::size_t cut = slashed.rfind('\\');
    return cut == std::string::npos ? slashed : slashed.substr(cut + 1);
}

// Only the last extension goes, and the result comes back with backslashes: "maps/one.v2.dat"
// gives "maps\one.v2".
std::string RemoveExtension(const std::string& path) {
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    const std::size_t dot = slashed.rfind('.');
    return dot == std::string::npos ? slashed : slashed.substr(0, dot);
}

// The dot is not part of the result: "a.tar.gz" gives "gz", and a path without a dot gives an
// empty string.
std::string GetExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

} // namespace BL_Util
