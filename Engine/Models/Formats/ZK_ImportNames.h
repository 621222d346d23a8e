// Names read from imported model files, made fit to name engine resources.
#pragma once

#include <cctype>
#include <string>

namespace Zelkor::ImportNames {

// Without leading blanks and double quotes, and without trailing characters
// that are unprintable, white space or double quotes.
inline std::string Trimmed(const char* name) {
    std::string s = name ? name : "";
    std::size_t first = 0;
    while (first < s.size() && (s[first] == ' ' || s[first] == '"'))
        ++first;
    s.erase(0, first);
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        if (std::isprint(c) && !std::isspace(c) && c != '"')
            break;
        s.pop_back();
    }
    return s;
}

// Trimmed, then an identifier: "N" before a leading digit, every character
// that is not a letter or digit made '_'.
inline std::string Identifier(const char* name) {
    std::string s = Trimmed(name);
    if (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0])))
        s.insert(0, "N");
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return s;
}

} // namespace Zelkor::ImportNames
