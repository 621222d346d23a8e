// The file object: whole-file loading from the open archive or the disk, and
// bounded stdio-style reads from memory. No read ever moves outside the data.
#include "Core/Files/ZK_File.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_ByteOrder.h"
#include "System/Win32.h"

namespace Zelkor {

// Loads a file whole into memory in fopen and serves every later read from that buffer. When an
// archive is open the bytes come from the current loader, otherwise from the disk; the readers
// behave the same either way. They move only through SetPosition, which clamps to 0..Size and
// keeps Current in step with Position. Scalars go through ReadLow, and chunk headers are built on
// the scalar reads. fopen must come first, and fclose must release the buffer before the object is
// reused or dropped.
char ZKFile::StringBuffer[256];

// With a library open only the loader is asked: a missing member fails and the disk is not tried.
// Data is overwritten without being freed, so close an earlier file first.
bool ZKFile::fopen(const char* fileName) {
    ZKFileSystem& fileSystem = ZK.FileSystem;
    if (fileSystem.LibraryOpen) {
        const ZK_LOADER& loader = fileSystem.Loaders[fileSystem.CurrentLoader];
        std::string name = fileName ? fileName : "";
        void* buffer = loader.LoadFile ? loader.LoadFile(name) : nullptr;
        if (!buffer)
            return false;
        std::int32_t size = loader.GetFileSize ? loader.GetFileSize(name) : 0;
        Data = static_cast<unsigned char*>(buffer);
        Size = size > 0 ? size : 0;
        Position = 0;
        Current = Data;
        return true;
    }

    if (!fileName)
        return false;
    FILE* file = Platform::OpenFile(fileName, "rb");
    if (!file)
        return false;
    // Stays -1 if the seek to the end fails, so that case meets the same rejection as a bad
    // length.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    // Sizes and offsets are 32-bit throughout the engine's formats.
    if (length < 0 || length > INT_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    // An empty file still gets one byte, so it opens with a valid Data and a Size of 0.
    auto* data = static_cast<unsigned char*>(ZK.malloc(length > 0 ? length : 1));
    if (!data) {
        std::fclose(file);
        return false;
    }
    // Size follows the bytes really read, so a short read never exposes unfilled memory.
    std::size_t got = length > 0 ? std::fread(data, 1, length, file) : 0;
    std::fclose(file);
    Data = data;
    Size = static_cast<std::int32_t>(got);
    Position = 0;
    Current = Data;
    return true;
}

void ZKFile::fclose() {
    if (Data)
        ZK.free(Data);
    Data = nullptr;
    Current = nullptr;
    Position = 0;
    Size = 0;
}

void ZKFile::SetPosition(std::int64_t position) {
    // A seek before the start would make every later read go out of bounds.
    if (position < 0)
        position = 0;
    if (position > Size)
        position = Size;
    Position = static_cast<std::int32_t>(position);
    Current = Data ? Data + Position : nullptr;
}

// Returns bytes, not items, and may end inside an item: 3 items of 4 bytes with 10 left copies 10
// and returns 10. The 64-bit product cannot overflow.
int ZKFile::fread(void* dest, int itemSize, int itemCount) {
    std::int64_t wanted = static_cast<std::int64_t>(itemSize) * itemCount;
    std::int64_t left = static_cast<std::int64_t>(Size) - Position;
    std::int64_t count = wanted < left ? wanted : left;
    if (count <= 0 || !Data)
        return 0;
    std::memcpy(dest, Data + Position, static_cast<std::size_t>(count));
    SetPosition(Position + count);
    return static_cast<int>(count);
}

// The end also reads as 0, so only eof() tells it from a stored zero byte.
unsigned char ZKFile::fgetc() {
    if (!Data || Position >= Size)
        return 0;
    unsigned char value = Data[Position];
    SetPosition(Position + 1);
    return value;
}

// Origins 0, 1 and 2 count from the start, the position and the end; others leave the position
// alone. With Size 100, offset -10 from the end gives 90, and +10 is clamped to 100.
void ZKFile::fseek(std::int32_t offset, std::int32_t origin) {
    std::int64_t position = Position;
    switch (origin) {
    case 0:
        position = offset;
        break;
    case 1:
        position = static_cast<std::int64_t>(Position) + offset;
        break;
    case 2:
        position = static_cast<std::int64_t>(Size) + offset;
        break;
    default:
        break;
    }
    SetPosition(position);
}

// Reads up to a newline, which is consumed but not stored; carriage returns are dropped. A zero
// byte stops it too, which is how the end of the data ends the loop. A line that fills the buffer
// leaves its remainder for the next call.
void ZKFile::fgets(char* buffer, int capacity) {
    if (!buffer || capacity <= 0)
        return;
    int stored = 0;
    while (stored < capacity - 1) {
        unsigned char c = fgetc();
        if (c == '\n')
            break;
        if (c == '\r')
            continue;
        if (c == 0)
            break;
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = 0;
}

// Width is 2 or 4. A 4-byte read with only 34 12 left yields 0x1234 and advances by 2.
void ZKFile::ReadLow(void* value, int width) {
    // Fewer bytes than the width at the end: they fill the low-order end.
    unsigned char bytes[4] = {};
    int left = Size - Position;
    int count = left > width ? width : (left > 0 ? left : 0);
    if (count > 0)
        std::memcpy(bytes, Data + Position, count);
    SetPosition(static_cast<std::int64_t>(Position) + count);
    std::uint32_t word = ByteOrder::Get32(bytes);
    if (width == 2) {
        auto half = static_cast<std::uint16_t>(word);
        std::memcpy(value, &half, 2);
    } else {
        std::memcpy(value, &word, 4);
    }
}

std::int16_t ZKFile::Read_word() {
    std::int16_t value;
    ReadLow(&value, 2);
    return value;
}

std::int32_t ZKFile::Read_dword() {
    std::int32_t value;
    ReadLow(&value, 4);
    return value;
}

float ZKFile::Read_float() {
    float value;
    ReadLow(&value, 4);
    return value;
}

char* ZKFile::Read_string() {
    // At most 255 characters are kept; the rest of a longer stored string is
    // skipped so that the next read starts after its terminator.
    int stored = 0;
    for (;;) {
        if (Position >= Size) {
            StringBuffer[stored] = 0;
            break;
        }
        char c = static_cast<char>(fgetc());
        if (stored < 255)
            StringBuffer[stored++] = c;
        if (c == 0)
            break;
    }
    // Needed when 255 characters were kept: the terminator was then read but not stored, and goes
    // into the last slot here.
    StringBuffer[stored < 256 ? stored : 255] = 0;
    return StringBuffer;
}

// Start is taken before the reads move Position. Start 100 with Length 26 gives End 126, so 20
// payload bytes follow the header.
void ZKFile::BeginChunk(ZK_CHUNKHEADER& chunk) {
    chunk.Start = Position;
    chunk.ID = static_cast<std::uint16_t>(Read_word());
    chunk.Length = Read_dword();
    chunk.End =
        static_cast<std::int32_t>(static_cast<std::int64_t>(chunk.Start) + chunk.Length > INT_MAX
                                      ? INT_MAX
                                      : static_cast<std::int64_t>(chunk.Start) + chunk.Length);
}

// Jumps to the chunk's end however much of it was read, which lets a caller skip unknown or partly
// read chunks.
void ZKFile::EndChunk(const ZK_CHUNKHEADER& chunk) {
    SetPosition(chunk.End < Size ? chunk.End : Size);
}

} // namespace Zelkor
