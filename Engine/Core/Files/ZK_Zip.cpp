// The zip loader and the small zip writer of the file system. Opening a zip
// reads its central directory once into a member index and keeps the archive
// open until it is closed, so reading every member costs one pass; sizes the
// archive claims are checked against its real length and the bytes inflated.
// Every file is opened through the platform's data-path helper.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_FileSystem.h"
#include "System/Win32.h"

namespace Zelkor {

struct ZKZipReader {
    struct Member {
        std::string Name; // as stored, any length the format allows
        unz64_file_pos Position;
        std::uint64_t CompressedSize, UncompressedSize;
        int Method;
    };
    unzFile Zip = nullptr;
    std::uint64_t ArchiveBytes = 0;
    std::vector<Member> Members; // in central-directory order
    // Each member's name without case and with slashes; the first of equal
    // names wins, as a search from the first entry would find it.
    std::unordered_map<std::string, std::size_t> ByName;

    ~ZKZipReader() {
        if (Zip)
            unzClose(Zip);
    }
};

void ZKZipReaderClose::operator()(ZKZipReader* reader) const {
    delete reader;
}

namespace {

// Deflate never expands beyond about 1032:1; an entry that claims more than
// that of its compressed size is lying, and its size must not drive a buffer.
constexpr std::uint64_t MaxDeflateRatio = 1032;
// The format stores a name's length in 16 bits.
constexpr std::size_t MaxNameLength = 0xFFFF;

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

// Names compare without case, and a backslash matches a slash, so that data
// paths find members stored with either separator.
std::string NameKey(const std::string& name) {
    std::string key(name);
    for (char& c : key)
        c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::uint64_t ArchiveLength(const char* path) {
    FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return 0;
    long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::fclose(file);
    return length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

// Opens the archive and walks its central directory once. Each entry takes at
// least its fixed header from the file, so the walk is as long as the file,
// whatever count the archive claims.
std::unique_ptr<ZKZipReader, ZKZipReaderClose> OpenReader(const char* path) {
    if (!path[0])
        return nullptr;
    std::unique_ptr<ZKZipReader, ZKZipReaderClose> reader(new ZKZipReader);
    zlib_filefunc_def functions = PlatformFileFunctions();
    reader->Zip = unzOpen2(path, &functions);
    if (!reader->Zip)
        return nullptr;
    reader->ArchiveBytes = ArchiveLength(path);
    std::vector<char> name(MaxNameLength + 1);
    for (int status = unzGoToFirstFile(reader->Zip); status == UNZ_OK;
         status = unzGoToNextFile(reader->Zip)) {
        unz_file_info64 info;
        ZKZipReader::Member member{};
        if (unzGetCurrentFileInfo64(reader->Zip, &info, name.data(), name.size(), nullptr, 0,
                                    nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(reader->Zip, &member.Position) != UNZ_OK)
            break;
        member.Name.assign(name.data(), std::min<std::size_t>(info.size_filename, MaxNameLength));
        member.CompressedSize = info.compressed_size;
        member.UncompressedSize = info.uncompressed_size;
        member.Method = static_cast<int>(info.compression_method);
        reader->ByName.emplace(NameKey(member.Name), reader->Members.size());
        reader->Members.push_back(std::move(member));
    }
    return reader;
}

// The member LibraryDir + name, or null. A member whose sizes cannot be true
// (more compressed bytes than the archive has, more inflated bytes than
// deflate can make of them, or more than a buffer may hold) is treated as
// absent, and so is a name longer than any member's can be.
const ZKZipReader::Member* FindMember(const ZKZipReader* reader, const std::string& name) {
    if (!reader)
        return nullptr;
    std::string wanted = ZK.FileSystem.LibraryDir + name;
    if (wanted.size() > MaxNameLength)
        return nullptr;
    auto found = reader->ByName.find(NameKey(wanted));
    if (found == reader->ByName.end())
        return nullptr;
    const ZKZipReader::Member& member = reader->Members[found->second];
    std::uint64_t limit =
        member.Method == 0 ? member.CompressedSize : member.CompressedSize * MaxDeflateRatio + 1024;
    if (member.CompressedSize > reader->ArchiveBytes || member.UncompressedSize > limit ||
        member.UncompressedSize > 0x7FFFFFFFu)
        return nullptr;
    return &member;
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
    ZKFileSystem& fs = ZK.FileSystem;
    if (!fs.FileExists(name))
        return;
    ZK.String.Copy(fs.ZipPath, sizeof fs.ZipPath, name.c_str());
    fs.ZipReader = OpenReader(fs.ZipPath);
}

void ZKFileSystem::ZKZIP_Close() {
    ZK.FileSystem.ZipPath[0] = 0;
    ZK.FileSystem.ZipReader.reset();
}

std::int32_t ZKFileSystem::ZKZIP_GetNumFiles() {
    // The entries really present: a count the directory claims beyond them
    // would list names that cannot be had.
    const ZKZipReader* reader = ZK.FileSystem.ZipReader.get();
    return reader ? static_cast<std::int32_t>(
                        std::min<std::size_t>(reader->Members.size(), 0x7FFFFFFF))
                  : 0;
}

void ZKFileSystem::ZKZIP_GetFileName(int index, std::string& name) {
    // An index past the last entry leaves the string alone rather than
    // reporting the last entry's name.
    const ZKZipReader* reader = ZK.FileSystem.ZipReader.get();
    if (reader && index >= 0 && static_cast<std::size_t>(index) < reader->Members.size())
        name = reader->Members[index].Name;
}

std::int32_t ZKFileSystem::ZKZIP_GetFileSize(const std::string& name) {
    const ZKZipReader::Member* member = FindMember(ZK.FileSystem.ZipReader.get(), name);
    return member ? static_cast<std::int32_t>(member->UncompressedSize) : 0;
}

void* ZKFileSystem::ZKZIP_LoadFile(const std::string& name) {
    ZKZipReader* reader = ZK.FileSystem.ZipReader.get();
    const ZKZipReader::Member* member = FindMember(reader, name);
    if (!member || member->UncompressedSize == 0)
        return nullptr;
    unz64_file_pos position = member->Position;
    if (unzGoToFilePos64(reader->Zip, &position) != UNZ_OK ||
        unzOpenCurrentFile(reader->Zip) != UNZ_OK)
        return nullptr;
    // The compressed data must lie inside the archive before anything is
    // allocated for it.
    const std::uint64_t start = unzGetCurrentFileZStreamPos64(reader->Zip);
    const auto size = static_cast<std::size_t>(member->UncompressedSize);
    void* buffer = nullptr;
    if (start + member->CompressedSize <= reader->ArchiveBytes)
        buffer = ZK.malloc(size);
    std::size_t got = 0;
    while (buffer && got < size) {
        int read =
            unzReadCurrentFile(reader->Zip, static_cast<char*>(buffer) + got,
                               static_cast<unsigned>(std::min<std::size_t>(size - got, 1u << 30)));
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    // A member whose data ends before its size, or whose check sum is wrong,
    // is refused rather than handed over with zeros or wrong bytes.
    if (unzCloseCurrentFile(reader->Zip) != UNZ_OK || got != size) {
        if (buffer)
            ZK.free(buffer);
        return nullptr;
    }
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
