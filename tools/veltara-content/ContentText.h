// The hand-written text files of the data tree: kept as UTF-8 in the
// repository, written into the game's tree as Windows-1251 (the code page of
// the game's strings); pure ASCII passes through unchanged.
#pragma once

#include <string>

namespace VeltaraContent {

// Converts the UTF-8 text of a file to Windows-1251. Fails with a message for
// bytes that are not UTF-8 and for characters Windows-1251 cannot hold, so that
// nothing reaches the tree silently changed.
bool ToWindows1251(const std::string& utf8, std::string& out, std::string& error);

} // namespace VeltaraContent
