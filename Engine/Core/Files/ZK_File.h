// The file object every engine loader reads through: the whole file (from the
// open archive, or from the disk) is held in memory and read stdio-style, with
// the little-endian scalars, strings and chunk headers of the engine's formats.
// The matching chunk writers live on ZKFileSystem.
#pragma once

#include <cstdint>

namespace Zelkor {

// A chunk: 16-bit id, then a 32-bit length counting the 6-byte header, the
// payload and any nested chunks.
struct ZK_CHUNKHEADER {
    std::int32_t Start = 0;  // offset of the header's first byte
    std::int32_t End = 0;    // Start + Length
    std::int32_t Length = 0; // as stored
    std::uint16_t ID = 0;
};

constexpr int ZK_CHUNKHEADER_SIZE = 6;

class ZKFile {
public:
    ZKFile() = default;
    // Does not free Data: fclose does.
    ~ZKFile() = default;

    bool fopen(const char* fileName);
    void fclose();
    int fread(void* dest, int itemSize, int itemCount);
    unsigned char fgetc();
    std::int32_t ftell() const { return Position; }
    void fseek(std::int32_t offset, std::int32_t origin);
    void fgets(char* buffer, int capacity);
    bool eof() const { return Position == Size; }

    std::int16_t Read_word();
    std::int32_t Read_dword();
    float Read_float();
    // The returned buffer is shared by every file object and overwritten by the
    // next call.
    char* Read_string();

    void BeginChunk(ZK_CHUNKHEADER& chunk);
    void EndChunk(const ZK_CHUNKHEADER& chunk);

    unsigned char* Current = nullptr;
    unsigned char* Data = nullptr;
    std::int32_t Position = 0;
    std::int32_t Size = 0;
    std::int32_t Reserved = 0;

private:
    void ReadLow(void* value, int width);
    void SetPosition(std::int64_t position);

    static char StringBuffer[256];
};

} // namespace Zelkor
