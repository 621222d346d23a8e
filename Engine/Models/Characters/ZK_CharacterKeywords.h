// The reading rule every character keyword file shares: lines of at most 79
// characters from the file layer's line reader, the first word upper-cased
// and matched whole, and a line handled only when more of the file follows
// it (so a file ends with an extra line after its last keyword).
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"

namespace Zelkor::CharacterKeywords {

constexpr int LineSize = 80;

// Calls handle(keyword, line) for every handled line of an open file.
template <typename Handler> void ForEachLineOf(ZKFile& file, Handler handle) {
    char line[LineSize] = {};
    file.fgets(line, LineSize);
    while (file.ftell() < file.Size) {
        char keyword[LineSize] = {};
        if (std::sscanf(line, "%79s", keyword) == 1) {
            ZK.String.ToUpper(keyword, sizeof keyword);
            handle(std::string(keyword), static_cast<const char*>(line));
        }
        file.fgets(line, LineSize);
    }
}

// Calls handle(keyword, line) for every handled line; false when the file
// cannot be opened or is empty.
template <typename Handler> bool ForEachLine(const std::string& fileName, Handler handle) {
    ZKFile file;
    if (!file.fopen(fileName.c_str()))
        return false;
    if (file.Size <= 0) {
        file.fclose();
        return false;
    }
    ForEachLineOf(file, handle);
    file.fclose();
    return true;
}

// One engine-log line for a line that has nothing to act on.
inline void Ignored(const std::string& fileName, const char* line) {
    const std::string text = "Ignored line in " + fileName + ": " + line + "\n";
    ZK.Log.AddString(text.c_str());
}

} // namespace Zelkor::CharacterKeywords
