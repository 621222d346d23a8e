// The zip loader (reading members through minizip, one open and close of the
// archive per call) and the small zip writer of the file system. Every file is
// opened through the platform's data-path helper via minizip's file functions.
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_FileSystem.h"
#include "System/Win32.h"

namespace Zelkor {

namespace {

// Deflate never expands beyond about 1032:1; an entry that claims more than
// that of its compressed size is lying, and its size must not drive a buffer.
constexpr std::uint64_t MaxDeflateRatio = 1032;

voidpf ZCALLBACK OpenThroughPlatform(voidpf, const char* name, int mode) {
    const char* how = nullptr;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        how = "rb";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        how = "r+b";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        how = "wb";
    return how && name ? Platform::OpenFile(name, how) : nullptr;
}

zlib_filefunc_def PlatformFileFunctions() {
    zlib_filefunc_def functions;
    fill_fopen_filefunc(&functions);
    functions.zopen_file = OpenThroughPlatform;
    return functions;
}

unzFile OpenZip(const char* path) {
    if (!path[0])
        return nullptr;
    zlib_filefunc_def functions = PlatformFileFunctions();
    return unzOpen2(path, &functions);
}

// Names compare without case, and a backslash matches a slash, so that data
// paths find members stored with either separator.
bool SameMemberName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        auto ca = static_cast<unsigned char>(*a == '\\' ? '/' : *a);
        auto cb = static_cast<unsigned char>(*b == '\\' ? '/' : *b);
        if (std::toupper(ca) != std::toupper(cb))
            return false;
        if (!ca)
            return true;
    }
}

// Makes LibraryDir + name the current entry; fills its information. An entry
// whose sizes are implausible is treated as absent.
bool LocateMember(unzFile zip, const std::string& name, unz_file_info& info) {
    std::string wanted = ZK.FileSystem.LibraryDir + name;
    char entry[512];
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        if (unzGetCurrentFileInfo(zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return false;
        if (!SameMemberName(entry, wanted.c_str()))
            continue;
        std::uint64_t limit =
            info.compression_method == 0
                ? info.compressed_size
                : static_cast<std::uint64_t>(info.compressed_size) * MaxDeflateRatio + 1024;
        return info.uncompressed_size <= limit && info.uncompressed_size <= 0x7FFFFFFFu;
    }
    return false;
}

std::uint32_t DosDateOf(const std::string& name) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(Platform::ResolvePath(name), error);
    if (error)
        return 0;
    auto systemTime = std::chrono::file_clock::to_sys(written);
    std::time_t seconds = std::chrono::system_clock::to_time_t(systemTime);
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year < 80)
        return 0;
    std::uint32_t date = ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    std::uint32_t time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
    return (date << 16) | time;
}

} // namespace

void ZKFileSystem::ZKZIP_Open(const std::string& name) {
    if (ZK.FileSystem.FileExists(name))
        ZK.String.Copy(ZK.FileSystem.ZipPath, sizeof ZK.FileSystem.ZipPath, name.c_str());
}

void ZKFileSystem::ZKZIP_Close() {
    ZK.FileSystem.ZipPath[0] = 0;
}

std::int32_t ZKFileSystem::ZKZIP_GetNumFiles() {
    unzFile zip = OpenZip(ZK.FileSystem.ZipPath);
    if (!zip)
        return 0;
    unz_global_info global;
    std::int32_t count = 0;
    if (unzGetGlobalInfo(zip, &global) == UNZ_OK)
        count = static_cast<std::int32_t>(global.number_entry);
    unzClose(zip);
    return count;
}

void ZKFileSystem::ZKZIP_GetFileName(int index, std::string& name) {
    unzFile zip = OpenZip(ZK.FileSystem.ZipPath);
    if (!zip)
        return;
    // An index past the last entry leaves the string alone rather than
    // reporting the last entry's name.
    int status = unzGoToFirstFile(zip);
    for (int i = 0; i < index && status == UNZ_OK; ++i)
        status = unzGoToNextFile(zip);
    char entry[128];
    unz_file_info info;
    if (index >= 0 && status == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) == UNZ_OK)
        name = entry;
    unzClose(zip);
}

std::int32_t ZKFileSystem::ZKZIP_GetFileSize(const std::string& name) {
    unzFile zip = OpenZip(ZK.FileSystem.ZipPath);
    if (!zip)
        return 0;
    unz_file_info info;
    std::int32_t size =
        LocateMember(zip, name, info) ? static_cast<std::int32_t>(info.uncompressed_size) : 0;
    unzClose(zip);
    return size;
}

void* ZKFileSystem::ZKZIP_LoadFile(const std::string& name) {
    std::int32_t size = ZKZIP_GetFileSize(name);
    if (size <= 0)
        return nullptr;
    unzFile zip = OpenZip(ZK.FileSystem.ZipPath);
    if (!zip)
        return nullptr;
    unz_file_info info;
    void* buffer = nullptr;
    if (LocateMember(zip, name, info) && info.uncompressed_size == static_cast<uLong>(size) &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        buffer = ZK.malloc(static_cast<std::size_t>(size));
        if (buffer && unzReadCurrentFile(zip, buffer, static_cast<unsigned>(size)) <= 0) {
            ZK.free(buffer);
            buffer = nullptr;
        }
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return buffer;
}

int ZKFileSystem::ZKZIP_CreateArchive(const std::string& name) {
    // A writer still open is finished first, so that its archive is complete.
    ZKZIP_CloseArchive();
    zlib_filefunc_def functions = PlatformFileFunctions();
    ZipWriter = zipOpen2(name.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    return ZipWriter ? 1 : 0;
}

void ZKFileSystem::ZKZIP_AddFile(const std::string& name) {
    if (!ZipWriter)
        return;
    zip_fileinfo entry{};
    entry.dosDate = DosDateOf(name);
    if (zipOpenNewFileInZip(static_cast<zipFile>(ZipWriter), name.c_str(), &entry, nullptr, 0,
                            nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return;
    FILE* file = Platform::OpenFile(name.c_str(), "rb");
    if (!file)
        return;
    constexpr std::size_t BlockSize = 16483;
    auto* block = static_cast<unsigned char*>(ZK.malloc(BlockSize));
    bool failed = block == nullptr;
    while (!failed) {
        std::size_t got = std::fread(block, 1, BlockSize, file);
        if (got > 0 && zipWriteInFileInZip(static_cast<zipFile>(ZipWriter), block,
                                           static_cast<unsigned>(got)) < 0)
            failed = true;
        if (got < BlockSize)
            break; // end of file, or a read error
    }
    if (block)
        ZK.free(block);
    std::fclose(file);
    if (!failed)
        zipCloseFileInZip(static_cast<zipFile>(ZipWriter));
}

void ZKFileSystem::ZKZIP_CloseArchive() {
    if (ZipWriter)
        zipClose(static_cast<zipFile>(ZipWriter), nullptr);
    ZipWriter = nullptr;
}

} // namespace Zelkor
