// Stand-in: a UI template; no templates are loaded yet, so a template's text
// is its own name.
#pragma once

#include <string>

struct BLUITemplate {
    std::string m_sName;
    std::string Text;
};
