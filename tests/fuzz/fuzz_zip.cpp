// Fuzz target: the zip loader (entry listing, sizes, member reads).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = FuzzSupport::WriteInput(data, size, ".zip");
    Zelkor::ZKFileSystem& fs = Zelkor::ZK.FileSystem;
    fs.OpenLibrary(path);
    int count = fs.GetNumFiles();
    for (int i = 0; i < count && i < 8; ++i) {
        std::string name;
        fs.GetFileName(i, name);
        Zelkor::ZKFile file;
        if (file.fopen(name.c_str()))
            file.fclose();
    }
    fs.CloseLibrary();
    return 0;
}
