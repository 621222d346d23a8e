// Fuzz target: the file object's reads and a chunk walk as the engine's chunk
// readers do it (lengths below the header size end the walk).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    Zelkor::ZKFile file;
    if (!file.fopen("input"))
        return 0;
    char line[64];
    file.fgets(line, sizeof line);
    file.Read_string();
    file.Read_word();
    file.Read_float();
    file.fseek(static_cast<std::int32_t>(file.Read_dword()), file.fgetc() % 4);
    file.fseek(0, 0);
    while (!file.eof()) {
        Zelkor::ZK_CHUNKHEADER chunk;
        file.BeginChunk(chunk);
        if (chunk.Length < Zelkor::ZK_CHUNKHEADER_SIZE)
            break;
        file.Read_string();
        file.EndChunk(chunk);
    }
    file.fclose();
    return 0;
}
