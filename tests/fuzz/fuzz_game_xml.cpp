// Fuzz target: the game's XML model reading a file, then walking and printing
// what it read (every element's attributes and children, and a save).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "Foundation/Data/TXMLDoc.h"

namespace {

// The input goes through a real file, as the game's files do; it is removed
// when the process ends.
struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/fuzz-game-xml-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        Path = pattern;
    }
    ~Scratch() { unlink(Path.c_str()); }
    std::string Path;
};

const std::string& ScratchFile() {
    static const Scratch scratch;
    return scratch.Path;
}

void Walk(TXMLNode* node, int depth) {
    if (!node || depth > TXMLDoc::MaxDepth + 1)
        return;
    node->GetAttributeFloat("x", 0.0f);
    node->GetMatrix();
    for (TXMLNode* child = node->FindNextChild(nullptr, "a"); child;
         child = node->FindNextChild(child, "a"))
        Walk(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(ScratchFile()));
    if (!doc)
        return 0;
    Walk(doc->GetRoot(""), 1);
    doc->Save(ScratchFile());
    return 0;
}
