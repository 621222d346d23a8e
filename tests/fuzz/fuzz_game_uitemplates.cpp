// Fuzz target: the UI templates file read into the game interface's table,
// every record looked up again by its key, its hash and its index.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "UI/Frame/BL_GameUI.h"

namespace {

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/fuzz-game-uitemplates-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        Path = pattern;
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
    }
    ~Scratch() { unlink(Path.c_str()); }
    std::string Path;
};

const std::string& ScratchFile() {
    static const Scratch scratch;
    return scratch.Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    BLGameUI ui;
    ui.LoadUITemplatesFrom(ScratchFile(), 1024.0f, 768.0f);
    for (int i = -1; i <= ui.GetUITemplateCount(); ++i) {
        const BLUITemplate* record = ui.GetUITemplate(i);
        if ((i < 0 || i == ui.GetUITemplateCount()) != (record == nullptr))
            std::abort();
        if (!record)
            continue;
        // The first record of a key is found by it; a later duplicate finds an earlier one.
        const BLUITemplate* found = ui.FindUITemplate(record->Name, false);
        if (!found || found > record || found->NameHash != record->NameHash ||
            ui.FindUITemplateByHash(record->NameHash) != found)
            std::abort();
        if (record->Text.find('^') != std::string::npos)
            std::abort();
    }
    return 0;
}
