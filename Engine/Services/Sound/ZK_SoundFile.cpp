// The RIFF/WAVE reader of sound files. Layout, all little-endian:
//   "RIFF" u32 size "WAVE", then chunks: 4-byte id, u32 size, payload, a pad
//   byte when the size is odd. "fmt ": u16 format tag, u16 channels,
//   u32 samples per second, u32 average bytes per second, u16 block alignment,
//   u16 bits per sample, then any extension. "data": the samples; it ends the
//   walk. Other chunks are skipped.
// No size is trusted: a chunk that does not fit what the RIFF size or the file
// has left ends the walk without a buffer, and so does a data chunk larger
// than the rest of the file.
#include "Services/Sound/ZK_SoundFile.h"

#include <algorithm>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"

namespace Zelkor {

namespace {

std::uint32_t ReadU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

} // namespace

ZKSoundFile::~ZKSoundFile() {
    Unload();
}

void ZKSoundFile::Unload() {
    if (Buffer) {
        Buffer->Release();
        Buffer = nullptr;
    }
}

namespace {

// Walks the file's chunks up to a PCM "data" chunk: true with the file at the
// samples, their format and their byte count (the pad byte included).
bool WalkToWaveData(ZKFile& file, WAVEFORMATEX& format, std::uint64_t& bytes) {
    auto left = [&file]() -> std::uint64_t {
        return file.Size > file.Position ? std::uint64_t(file.Size - file.Position) : 0;
    };
    unsigned char header[12];
    if (left() < 12 || file.fread(header, 1, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    std::uint64_t riffSize = ReadU32(header + 4);
    riffSize += riffSize & 1;
    std::uint64_t remaining = riffSize >= 4 ? riffSize - 4 : 0;
    bool haveFormat = false;

    while (remaining > 0) {
        unsigned char chunk[8];
        if (remaining < 8 || left() < 8 || file.fread(chunk, 1, 8) != 8)
            return false;
        std::uint64_t size = ReadU32(chunk + 4);
        size += size & 1; // the pad byte counts
        const bool fits = size + 8 <= remaining;

        if (std::memcmp(chunk, "data", 4) == 0) {
            // A size the file cannot hold is a broken or hostile file, not a
            // short sound; only the pad byte of an odd size may be missing.
            if (!haveFormat || format.wFormatTag != WAVE_FORMAT_PCM || ReadU32(chunk + 4) > left())
                return false;
            bytes = size;
            return true;
        }
        if (!fits || size > left())
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return false;
            const unsigned char* p = file.Data + file.Position;
            format = {};
            format.wFormatTag = ReadU16(p);
            format.nChannels = ReadU16(p + 2);
            format.nSamplesPerSec = ReadU32(p + 4);
            format.nAvgBytesPerSec = ReadU32(p + 8);
            format.nBlockAlign = ReadU16(p + 12);
            format.wBitsPerSample = ReadU16(p + 14);
            haveFormat = true;
        }
        file.fseek(static_cast<std::int32_t>(size), 1);
        remaining -= size + 8;
    }
    return false;
}

} // namespace

void ZKSoundFile::LoadWAV(const std::string& name) {
    IDirectSound* device = ZK.Media.DirectSound;
    if (!device || name.empty())
        return;
    Unload(); // a second load replaces the first
    ZKFile file;
    if (!file.fopen(name.c_str()))
        return;
    WAVEFORMATEX format = {};
    std::uint64_t bytes = 0;
    if (WalkToWaveData(file, format, bytes)) {
        Format = format;
        Description = {};
        Description.dwSize = sizeof(DSBUFFERDESC);
        Description.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
        Description.dwBufferBytes = static_cast<DWORD>(bytes);
        Description.lpwfxFormat = &Format;
        IDirectSoundBuffer* buffer = nullptr;
        if (SUCCEEDED(device->CreateSoundBuffer(&Description, &buffer, nullptr)) && buffer) {
            DSBCAPS caps = {};
            caps.dwSize = sizeof caps;
            buffer->GetCaps(&caps);
            void* part1 = nullptr;
            void* part2 = nullptr;
            DWORD bytes1 = 0, bytes2 = 0;
            HRESULT result =
                buffer->Lock(0, static_cast<DWORD>(bytes), &part1, &bytes1, &part2, &bytes2, 0);
            if (result == DSERR_BUFFERLOST) {
                buffer->Restore();
                result = buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
            }
            if (SUCCEEDED(result) && part1) {
                const std::uint64_t left =
                    file.Size > file.Position ? std::uint64_t(file.Size - file.Position) : 0;
                std::memcpy(part1, file.Data + file.Position,
                            std::min<std::uint64_t>(bytes1, left));
                result = buffer->Unlock(part1, bytes1, part2, bytes2);
            }
            if (FAILED(result) || !part1)
                buffer->Release();
            else
                Buffer = buffer;
        }
    }
    file.fclose();
}

float WaveSeconds(const std::string& name) {
    ZKFile file;
    if (name.empty() || !file.fopen(name.c_str()))
        return 0.0f;
    WAVEFORMATEX format = {};
    std::uint64_t bytes = 0;
    const bool found = WalkToWaveData(file, format, bytes);
    file.fclose();
    return found && format.nAvgBytesPerSec > 0 ? float(bytes) / float(format.nAvgBytesPerSec)
                                               : 0.0f;
}

} // namespace Zelkor
