// The image readers' shared helpers: the engine's little-endian field access
// and guards that close a ZKFile or a stdio stream on every return.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Core/Files/ZK_ByteOrder.h"
#include "Core/Files/ZK_File.h"

namespace Zelkor::ImageBytes {

using ByteOrder::Get16;
using ByteOrder::Get32;
using ByteOrder::Put16;
using ByteOrder::Put32;

struct FileCloser {
    ZKFile& File;
    ~FileCloser() { File.fclose(); }
};

struct StreamCloser {
    FILE* Stream;
    ~StreamCloser() {
        if (Stream)
            std::fclose(Stream);
    }
};

} // namespace Zelkor::ImageBytes
