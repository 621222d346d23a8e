// Shared set-up of the fuzz targets: fatal errors are recorded instead of
// showing a box, and the input is offered to the file object through an
// in-memory archive loader, so readers that open by name read the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"

namespace FuzzSupport {

inline const std::uint8_t* g_data = nullptr;
inline std::size_t g_size = 0;

inline void IgnoreFatal(const char*, const char*) {}

inline std::int32_t MemorySize(const std::string&) {
    return static_cast<std::int32_t>(g_size);
}
inline void* MemoryLoad(const std::string&) {
    void* copy = Zelkor::ZK.malloc(g_size ? g_size : 1);
    if (copy && g_size)
        std::memcpy(copy, g_data, g_size);
    return copy;
}
inline void MemoryOpen(const std::string&) {}
inline void MemoryClose() {}
inline std::int32_t MemoryCount() {
    return 1;
}
inline void MemoryName(int, std::string& name) {
    name = "input";
}

// Makes every ZKFile::fopen read this input.
inline void OfferInput(const std::uint8_t* data, std::size_t size) {
    static bool registered = false;
    if (!registered) {
        Zelkor::ZK.RegisterErrorHandler(IgnoreFatal);
        Zelkor::ZK.FileSystem.RegisterLoadFunction(".MEM", MemoryOpen, MemorySize, MemoryLoad,
                                                   MemoryClose, MemoryCount, MemoryName);
        Zelkor::ZK.FileSystem.OpenLibrary("input.mem");
        registered = true;
    }
    g_data = data;
    g_size = size;
}

// For readers that open a real file (archives, EXR): the input written to a
// file of this process.
inline std::string WriteInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    Zelkor::ZK.RegisterErrorHandler(IgnoreFatal);
    std::string path = "/tmp/orvane-fuzz-" + std::to_string(getpid()) + extension;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// Opens an archive file through the file system, lists it and reads every
// member (and one index past the end).
inline void ReadArchive(const std::string& path) {
    Zelkor::ZKFileSystem& fs = Zelkor::ZK.FileSystem;
    fs.OpenLibrary(path);
    int count = fs.GetNumFiles();
    for (int i = 0; i <= count; ++i) {
        std::string name;
        fs.GetFileName(i, name);
        fs.GetFileSize(name);
        Zelkor::ZKFile file;
        if (file.fopen(name.c_str()))
            file.fclose();
    }
    fs.CloseLibrary();
}

} // namespace FuzzSupport
