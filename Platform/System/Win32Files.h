// Folder listing, nested folder creation, moves and deletion under the Windows
// names the game calls, and the short path aliases that let the game reach its
// root and the user's folders with Windows-1251 text whatever their real names.
#pragma once

#include <string>
#include <string_view>

#include "System/Win32.h"

// ---- Errors and attributes ---------------------------------------------------
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_PATHNAME = 161;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

// ---- Listing -----------------------------------------------------------------
// Only the fields the callers read. Names are Windows-1251; dot-names are
// hidden; a symbolic link is reported as a reparse point, never as a folder, so
// that nothing walks through it.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    CHAR cFileName[MAX_PATH];
};
// The pattern's last component is matched without case ("*" and "*.*" take
// every name, "." and ".." included).
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// ---- Changes -------------------------------------------------------------------
// Creates a folder with every missing parent (mode 0700): ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS (a folder is there), ERROR_FILE_EXISTS (a file is
// there), or another error code.
int SHCreateDirectoryExA(HWND window, LPCSTR path, void* security);
// Renames a file or folder; fails when the destination exists unless
// MOVEFILE_REPLACE_EXISTING (files only). With MOVEFILE_WRITE_THROUGH the
// change is flushed to disk (the file and both folders) before returning.
BOOL MoveFileExA(LPCSTR source, LPCSTR destination, DWORD flags);
BOOL DeleteFileA(LPCSTR path);      // a file or a symbolic link, never a folder
BOOL RemoveDirectoryA(LPCSTR path); // an empty folder
DWORD GetFileAttributesA(LPCSTR path);
// FILE_ATTRIBUTE_NORMAL makes the file writable for its owner; READONLY
// takes the write permission away.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
DWORD GetLastError();
void SetLastError(DWORD error);

namespace Platform {

// ---- Path aliases ------------------------------------------------------------------
// An alias is a short name such as "<root>" standing for a real folder (its
// POSIX path, UTF-8). A path that starts with an alias followed by a separator
// (or nothing) reaches that folder; the rest of such a path is Windows-1251 and
// becomes UTF-8 on disk. Paths without an alias are used as given. Every path
// helper (ResolvePath, OpenFile, the functions above) expands them.
void SetPathAlias(std::string_view alias, std::string_view folder); // empty folder removes it
void ClearPathAliases();
// The POSIX form of a path's alias part with its text in UTF-8; a path without
// an alias is returned unchanged. aliased tells which case it was.
std::string ExpandPathAlias(std::string_view path, bool* aliased = nullptr);

} // namespace Platform
