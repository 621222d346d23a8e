// The generated data tree under the build's game root, as the content checks
// read it: paths, a loaded XML document, and iteration over named children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"

namespace ContentTree {

inline std::string Root() {
    return std::string(ORVANE_BINARY_DIR) + "/";
}

inline std::string Media(const std::string& relative) {
    return Root() + "Media/" + relative;
}

inline std::unique_ptr<TXMLDoc> Load(const std::string& path) {
    return std::unique_ptr<TXMLDoc>(TXMLDoc::CreateFromFile(path));
}

// The children of that name, in file order.
inline std::vector<TXMLNode*> Children(TXMLNode* node, const std::string& name) {
    std::vector<TXMLNode*> found;
    if (!node)
        return found;
    for (TXMLNode* child = node->FindChild(name); child; child = node->FindNextChild(child, name))
        found.push_back(child);
    return found;
}

} // namespace ContentTree
