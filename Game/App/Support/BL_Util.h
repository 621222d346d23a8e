// The game's free functions of the shell: file and path operations (folders
// listed, made, moved and deleted; paths split), the game's logs, the engine
// time and the time-stamped engine log line, and a few small utilities.
#pragma once

#include <string>
#include <vector>

class Logger_t;

namespace BL_Util {

// ---- Files and paths ----------------------------------------------------------------
enum ListFlags : unsigned {
    LIST_RECURSIVE = 1,   // also every subfolder that is not hidden, depth first
    LIST_BARE_NAMES = 2,  // the entry's name only, not folder + name
    LIST_FOLDERS = 4,     // folders instead of files
    LIST_DOT_ENTRIES = 8, // with LIST_FOLDERS, also "." and ".."
};
// Appends the entries of folder matching pattern to result.
void ListDirectory(std::vector<std::string>& result, const std::string& folder,
                   const std::string& pattern, unsigned flags);
bool ReadTextFile(const std::string& path, std::string& text);
// Creates the folder (or, with isFile, the folder of the named file) with
// every missing parent; an existing one counts as success.
bool MakeDirectory(const std::string& path, bool isFile);
std::string StripTrailingBackslash(const std::string& path);
bool MovePath(const std::string& source, const std::string& destination);
// Deletes what the folder holds, then the folder; true when the folder went.
// Symbolic links are removed, never followed.
bool DeleteFolderTree(const std::string& folder);
std::string GetFileNamePart(const std::string& path);
std::string RemoveExtension(const std::string& path);
std::string GetExtension(const std::string& path);

// ---- Logs ---------------------------------------------------------------------------------
// The game's logs in the user's log folder, each made (and emptied) on its
// first use and kept until the program ends.
Logger_t& GetMainLog();
Logger_t& GetPathLog();
Logger_t& GetSoundLog();
// Closes the three logs; the next use makes them afresh (shutdown and tests).
void CloseGameLogs();

// ---- Time ---------------------------------------------------------------------------------
// The engine clock's last system tick reading in seconds.
float GetEngineTimeSeconds();
// "%8.4f    " with the game time, then the text, to the engine's log.
void LogMessage(const std::string& text);

// ---- Small utilities ---------------------------------------------------------------------
// A copy lowered character by character as the classic locale does (ASCII
// letters only; Windows-1251 letters are kept).
std::string ToLower(const std::string& text);
// The floating-point remainder of a by b.
float FMod(float a, float b);
// A small array record: its element count, its buffer (malloc'ed) and two sizes.
struct ArrayBuffer {
    int Count = 0;
    void* Buffer = nullptr;
    int Capacity = 0;
    int ElementSize = 0;
};
// Frees the buffer and zeroes the record.
void FreeArrayBuffer(ArrayBuffer& array);

} // namespace BL_Util
