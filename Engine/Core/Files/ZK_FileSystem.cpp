// The file system object: folders, the loader registry, the library archive
// reader with its member list, and the chunk writers. The zip loader and writer
// are in ZK_Zip.cpp; the format's constants and writer in ZK_LibraryFormat.h.
#include "Core/Files/ZK_FileSystem.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_ByteOrder.h"
#include "Core/Files/ZK_LibraryFormat.h"
#include "System/Win32.h"

namespace Zelkor {

namespace {

// Linux has no drive letters: every path lives on one drive, reported as C:.
constexpr std::uint32_t CurrentDrive = 3;

// Member names are kept in upper case, so a search name passes through here to match regardless of
// case. The cast to unsigned char matters because toupper is undefined for negative char values.
std::string UpperCase(const std::string& text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Measures by seeking to the end and then returns to the position it found, so a caller can go on
// reading from there. Gives -1 on failure.
long FileLength(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return length;
}

} // namespace

// The first four extensions share one set of callbacks. ".LIB" is registered first and so takes
// slot 0, the loader OpenLibrary falls back on for an extension it does not know; keep it first.
ZKFileSystem::ZKFileSystem() {
    RegisterLoadFunction(".LIB", ZKLIB_Open, ZKLIB_GetFileSize, ZKLIB_LoadFile, ZKLIB_Close,
                         ZKLIB_GetNumFiles, ZKLIB_GetFileName);
    RegisterLoadFunction(".CHR", ZKLIB_Open, ZKLIB_GetFileSize, ZKLIB_LoadFile, ZKLIB_Close,
                         ZKLIB_GetNumFiles, ZKLIB_GetFileName);
    RegisterLoadFunction(".LSL", ZKLIB_Open, ZKLIB_GetFileSize, ZKLIB_LoadFile, ZKLIB_Close,
                         ZKLIB_GetNumFiles, ZKLIB_GetFileName);
    RegisterLoadFunction(".PBS", ZKLIB_Open, ZKLIB_GetFileSize, ZKLIB_LoadFile, ZKLIB_Close,
                         ZKLIB_GetNumFiles, ZKLIB_GetFileName);
    RegisterLoadFunction(".ZIP", ZKZIP_Open, ZKZIP_GetFileSize, ZKZIP_LoadFile, ZKZIP_Close,
                         ZKZIP_GetNumFiles, ZKZIP_GetFileName);
}

ZKFileSystem::~ZKFileSystem() {
    // The member list is freed too, so that an archive left open leaks nothing.
    FreeFastLookup(FileList);
    FileList = nullptr;
}

// ---- Folders ------------------------------------------------------------------

void ZKFileSystem::InitPath(const char* programPath) {
    char drive[8] = {}, dir[260] = {}, name[260] = {}, ext[260] = {};
    ZK.String.SplitPath(programPath ? programPath : "", drive, sizeof drive, dir, sizeof dir, name,
                        sizeof name, ext, sizeof ext);
    // Drives are numbered from A = 1, so 'c' becomes 'C' and gives 67 - 65 + 1 = 3.
    StartDrive = drive[0] ? static_cast<std::uint32_t>(
                                std::toupper(static_cast<unsigned char>(drive[0])) - 'A' + 1)
                          : CurrentDrive;
    // A program path without a folder part means the current folder.
    if (!dir[0])
        GetCurrentDirectoryA(sizeof dir, dir);
    // Drops one trailing separator; a path of one or two characters, such as a lone root, keeps
    // its own.
    std::size_t length = std::strlen(dir);
    if (length > 2 && (dir[length - 1] == '\\' || dir[length - 1] == '/'))
        dir[length - 1] = 0;
    ZK.String.Copy(StartPath, sizeof StartPath, dir);
    // Captures whatever folder is current now, so a ChangeDir made before this call would change
    // the user folder.
    SetUserPath();
    if (ZK.Settings.LogEnabled) {
        ZK.LogMessage(1, "Start Path = %s", StartPath);
        ZK.LogMessage(1, "User Path = %s", UserPath);
    }
}

void ZKFileSystem::SetUserPath() {
    UserDrive = CurrentDrive;
    const DWORD length = GetCurrentDirectoryA(sizeof UserPath, UserPath);
    if (length == 0 || length >= sizeof UserPath)
        UserPath[0] = 0; // a folder deeper than the field holds is not kept cut
}

void ZKFileSystem::GoStartPath() {
    ChangeDir(StartPath);
    if (ZK.Settings.LogEnabled) {
        char current[260] = {};
        GetCurrentDirectoryA(sizeof current, current);
        ZK.LogMessage(1, "Start Switched path = %s", current);
    }
}

void ZKFileSystem::GoUserPath() {
    ChangeDir(UserPath);
    if (ZK.Settings.LogEnabled) {
        char current[260] = {};
        GetCurrentDirectoryA(sizeof current, current);
        ZK.LogMessage(1, "User Switched path = %s", current);
    }
}

void ZKFileSystem::ChangeDir(const std::string& path) {
    SetCurrentDirectoryA(path.c_str());
}

void ZKFileSystem::MakeDir(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

bool ZKFileSystem::FileExists(const std::string& name) {
    // A folder opens for reading here, unlike on Windows, but is no file.
    std::error_code error;
    if (std::filesystem::is_directory(Platform::ResolvePath(name), error))
        return false;
    FILE* file = Platform::OpenFile(name.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Copies through one buffer that holds the whole source. The destination is opened for writing,
// and so emptied, before anything is read: source and destination must differ. An empty source
// gives an empty destination, and failures are not reported.
void ZKFileSystem::CopyFileA(const std::string& source, const std::string& destination) {
    FILE* in = Platform::OpenFile(source.c_str(), "rb");
    if (!in)
        return;
    FILE* out = Platform::OpenFile(destination.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return;
    }
    long length = FileLength(in);
    if (length > 0) {
        void* buffer = ZK.malloc(static_cast<std::size_t>(length));
        if (buffer) {
            std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(length), in);
            // Writes the count that was read, not the length measured, so a short read adds no
            // unfilled bytes.
            std::fwrite(buffer, 1, got, out);
            ZK.free(buffer);
        }
    }
    std::fclose(in);
    std::fclose(out);
}

char* ZKFileSystem::GetCurrentWorkingDir(char* buffer, int capacity) {
    if (!buffer || capacity <= 0)
        return nullptr;
    // While an archive is open there is no folder to report: the buffer becomes an empty string
    // and the result is null.
    if (LibraryOpen) {
        buffer[0] = 0;
        return nullptr;
    }
    // Too small a buffer is answered with the size needed: null, as getcwd.
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(capacity), buffer);
    if (length == 0 || length >= static_cast<DWORD>(capacity))
        return nullptr;
    return buffer;
}

// ---- Loader registry ----------------------------------------------------------

void ZKFileSystem::RegisterLoadFunction(const char* extension, void (*open)(const std::string&),
                                        std::int32_t (*getFileSize)(const std::string&),
                                        void* (*loadFile)(const std::string&), void (*close)(),
                                        std::int32_t (*getNumFiles)(),
                                        void (*getFileName)(int, std::string&)) {
    // An extension that does not fit its 4 characters could never match: refused.
    if (!extension || std::strlen(extension) > 4)
        return;
    // The slot is filled before the count moves, and the count stops at 63, so this index stays
    // inside the 64 entries.
    ZK_LOADER& loader = Loaders[NumLoaders];
    ZK.String.Copy(loader.Extension, sizeof loader.Extension, extension);
    ZK.String.ToUpper(loader.Extension, sizeof loader.Extension);
    loader.Open = open;
    loader.GetFileSize = getFileSize;
    loader.LoadFile = loadFile;
    loader.Close = close;
    loader.GetNumFiles = getNumFiles;
    loader.GetFileName = getFileName;
    if (NumLoaders < MaxLoaders - 1)
        ++NumLoaders;
}

// Picks the loader by the upper-cased extension, then lets it open the archive. The search does
// not stop at a match, so the latest registration of an extension wins and can replace a built-in
// loader. From here on ZKFile::fopen reads through the chosen loader instead of the disk, whatever
// its Open callback achieved.
void ZKFileSystem::OpenLibrary(const std::string& name) {
    char drive[8] = {}, dir[260] = {}, file[260] = {}, ext[260] = {};
    ZK.String.SplitPath(name.c_str(), drive, sizeof drive, dir, sizeof dir, file, sizeof file, ext,
                        sizeof ext);
    ZK.String.ToUpper(ext, sizeof ext);
    int chosen = 0;
    for (int i = 0; i < NumLoaders; ++i)
        if (std::strcmp(Loaders[i].Extension, ext) == 0)
            chosen = i;
    CurrentLoader = chosen;
    OpenLibraryName = name;
    if (Loaders[chosen].Open)
        Loaders[chosen].Open(name);
    LibraryOpen = 1;
}

// CurrentLoader is left as it was, so the callback belongs to the loader that opened the archive.
void ZKFileSystem::CloseLibrary() {
    LibraryOpen = 0;
    if (Loaders[CurrentLoader].Close)
        Loaders[CurrentLoader].Close();
}

// Forwards to the loader last chosen, as do the two methods below; a callback registered as null
// counts as 0 or leaves the name untouched.
std::int32_t ZKFileSystem::GetFileSize(const std::string& name) {
    const ZK_LOADER& loader = Loaders[CurrentLoader];
    return loader.GetFileSize ? loader.GetFileSize(name) : 0;
}

std::int32_t ZKFileSystem::GetNumFiles() {
    const ZK_LOADER& loader = Loaders[CurrentLoader];
    return loader.GetNumFiles ? loader.GetNumFiles() : 0;
}

void ZKFileSystem::GetFileName(int index, std::string& name) {
    const ZK_LOADER& loader = Loaders[CurrentLoader];
    if (loader.GetFileName)
        loader.GetFileName(index, name);
}

// ---- Library archives -----------------------------------------------------------

int ZKFileSystem::BuildFastLookup() {
    if (LibraryFileName.empty())
        return 0;
    FileHandle = Platform::OpenFile(LibraryFileName.c_str(), "rb");
    if (!FileHandle) {
        ZK.FatalError("Cannot find library file: ", LibraryFileName.c_str());
        // Whatever the report answered, there is nothing to read.
        return 0;
    }
    // The header has to come first: its version decides the record layout and its seed unscrambles
    // the names in the list.
    ReadHeader();
    build_file_list();
    // The list keeps offsets and sizes only, so the archive need not stay open; ZKLIB_LoadFile
    // opens it again for each member.
    std::fclose(FileHandle);
    FileHandle = nullptr;
    return 1;
}

// Frees this node and all that follow it, reading Next before the node is gone. The caller's
// pointer is not cleared, so FileList must be reset or replaced afterwards.
void ZKFileSystem::FreeFastLookup(ZK_ARCHIVE_NODE* node) {
    while (node) {
        ZK_ARCHIVE_NODE* next = node->Next;
        ZK.free(node);
        node = next;
    }
}

// The buffer starts as zeros, so a missing stream or an empty file gives zero fields and a false
// result. The seed sits at byte 2 and the password at byte 6, and 6 + 15 makes the 21 bytes. Both
// scrambler fields are reset from the seed as well.
bool ZKFileSystem::ReadHeaderBytes() {
    std::uint8_t bytes[ZK_LIBRARYHEADER_SIZE] = {};
    bool whole = FileHandle && std::fread(bytes, 1, sizeof bytes, FileHandle) == sizeof bytes;
    Header.Version = bytes[0];
    Header.Unused = bytes[1];
    Header.Seed = ByteOrder::Get32(bytes + 2);
    std::memcpy(Header.Password, bytes + 6, sizeof Header.Password);
    RandSeed = Header.Seed;
    RandState = static_cast<std::int32_t>(Header.Seed);
    std::memcpy(LibraryPassword, Header.Password, 15);
    LibraryPassword[15] = 0;
    return whole;
}

void ZKFileSystem::ReadHeader() {
    ReadHeaderBytes();
}

// Advances the shared RandState, so each call must match exactly one scrambled byte. The offset
// can be negative, as the state keeps its sign: it lies in -250..250.
int ZKFileSystem::librand() {
    return ZKLibraryRandStep(RandState);
}

// Rebuilds the list by hopping from record to record, without reading member data. The first node
// is a placeholder, so members begin at FileList->Next and appending the first one is no special
// case. A bad or cut record ends the walk and keeps the members found so far.
void ZKFileSystem::build_file_list() {
    FreeFastLookup(FileList);
    FileList = static_cast<ZK_ARCHIVE_NODE*>(ZK.malloc(sizeof(ZK_ARCHIVE_NODE)));
    if (!FileList)
        return;
    ZK_ARCHIVE_NODE* tail = FileList; // kept so that appending costs nothing

    const bool longNames = Header.Version == ZK_LIBRARY_VERSION_LFN;
    const int recordSize = longNames ? ZK_FILERECORD_LFN_SIZE : ZK_FILERECORD_SIZE;
    const int nameMax = longNames ? ZK_FILERECORD_LFN_NAME : ZK_FILERECORD_NAME;
    // Offset of the next record. In a short-name archive the first record is at 21 and its data at
    // 21 + 19 = 40; with 100 data bytes the next record is at 140.
    std::int64_t readOffset = ZK_LIBRARYHEADER_SIZE;
    std::uint8_t record[ZK_FILERECORD_LFN_SIZE];

    for (;;) {
        // Each name is scrambled from the seed afresh. Without this reset the second name would be
        // decoded with offsets that continue from the first.
        RandState = static_cast<std::int32_t>(RandSeed);
        if (readOffset > INT_MAX || std::fseek(FileHandle, static_cast<long>(readOffset), SEEK_SET))
            break;
        // The normal way out: after the last member no full record is left to read.
        if (std::fread(record, 1, recordSize, FileHandle) != static_cast<std::size_t>(recordSize))
            break;
        std::int64_t dataOffset = readOffset + recordSize;
        // The size fills the last four bytes of both layouts, at byte 15 of a short record and
        // byte 122 of a long one.
        std::uint32_t size = ByteOrder::Get32(record + recordSize - 4);
        int nameLength = record[0];
        // A record whose name does not fit its field or whose data would reach
        // past 2 GB cannot be a member: the list ends there.
        if (nameLength < 1 || nameLength > nameMax || size > INT_MAX || dataOffset + size > INT_MAX)
            break;
        readOffset = dataOffset + size;

        auto* node = static_cast<ZK_ARCHIVE_NODE*>(ZK.malloc(sizeof(ZK_ARCHIVE_NODE)));
        if (!node)
            break;
        for (int i = 0; i < nameLength; ++i) {
            int offset = librand();
            // The cast undoes the wrap of the stored byte: 'A' (65) with offset 200 was stored as
            // 265 - 256 = 9, and 9 - 200 = -191 becomes 65 again.
            auto plain = static_cast<unsigned char>(record[1 + i] - offset);
            node->Name[i] = static_cast<char>(std::toupper(plain));
        }
        // The longest accepted name, 119 characters, leaves exactly one place for the terminator
        // in the 120-byte field.
        node->Name[nameLength] = 0;
        node->Offset = static_cast<std::int32_t>(dataOffset);
        node->Size = static_cast<std::int32_t>(size);
        FoundSize = node->Size;
        FoundOffset = node->Offset;
        tail->Next = node;
        tail = node;
    }
}

// Needs the placeholder node that build_file_list creates and does nothing without it. The walk to
// the tail makes each call cost more as the list grows.
void ZKFileSystem::add_file_to_list(const char* name, std::int32_t offset, std::int32_t size) {
    if (!FileList)
        return;
    ZK_ARCHIVE_NODE* tail = FileList;
    while (tail->Next)
        tail = tail->Next;
    auto* node = static_cast<ZK_ARCHIVE_NODE*>(ZK.malloc(sizeof(ZK_ARCHIVE_NODE)));
    if (!node)
        return;
    ZK.String.Copy(node->Name, sizeof node->Name, name);
    node->Offset = offset;
    node->Size = size;
    tail->Next = node;
}

// Answers through the Found fields, which are valid only when FileFound is 1. Among members with
// equal names the first in the archive wins. An empty name clears FileFound but leaves the other
// fields as they were.
void ZKFileSystem::FindFile(const std::string& name) {
    FileFound = 0;
    if (name.empty())
        return;
    std::string wanted = UpperCase(name);
    FoundSize = 0;
    FoundOffset = 0;
    FoundTag = 0;
    for (ZK_ARCHIVE_NODE* node = FileList ? FileList->Next : nullptr; node; node = node->Next) {
        if (wanted == node->Name) {
            FileFound = 1;
            FoundSize = node->Size;
            FoundOffset = node->Offset;
            FoundTag = node->Tag;
            return;
        }
    }
}

// A password made only of spaces counts as none; at most 15 characters are looked at.
bool ZKFileSystem::passwordexists(const char* password) {
    for (int i = 0; password && i < 15 && password[i]; ++i)
        if (password[i] != ' ')
            return true;
    return false;
}

bool ZKFileSystem::checkpassword(const char* password) {
    // A local state, so this check does not disturb RandState.
    std::int32_t state = static_cast<std::int32_t>(RandSeed);
    char stored[16] = {};
    for (int i = 0; i < 15; ++i)
        stored[i] = static_cast<char>(LibraryPassword[i] - ZKLibraryRandStep(state));
    return password && std::strncmp(stored, password, 15) == 0;
}

void ZKFileSystem::setpassword(const char* password) {
    ZK.String.NCopy(PasswordBuffer, sizeof PasswordBuffer, password ? password : "", 15);
}

// Static because the registry holds plain function pointers, hence the use of ZK.FileSystem.
// LibraryFileName must be set before BuildFastLookup, which opens the archive by that name. The
// old list is freed and its pointer cleared first, so a failed open leaves no members of the
// previous archive.
void ZKFileSystem::ZKLIB_Open(const std::string& name) {
    ZKFileSystem& fs = ZK.FileSystem;
    fs.LibraryFileName.clear();
    if (name.empty())
        return;
    fs.LibraryFileName = name;
    fs.FreeFastLookup(fs.FileList);
    fs.FileList = nullptr;
    fs.BuildFastLookup();
}

// Opens the archive anew, looks the member up in the list built by ZKLIB_Open, and returns its
// bytes in a ZK.malloc buffer. The caller owns that buffer; ZKFile keeps it as Data and frees it
// in fclose. An unknown name gives null without an error report.
void* ZKFileSystem::ZKLIB_LoadFile(const std::string& name) {
    ZKFileSystem& fs = ZK.FileSystem;
    if (fs.LibraryFileName.empty())
        return nullptr;
    fs.FileHandle = Platform::OpenFile(fs.LibraryFileName.c_str(), "rb");
    if (!fs.FileHandle) {
        ZK.FatalError("Cannot find library file:", fs.LibraryFileName.c_str());
        return nullptr;
    }
    FILE* file = fs.FileHandle;
    fs.ReadHeader();
    fs.FindFile(name);
    void* buffer = nullptr;
    if (fs.FileFound) {
        // A member whose data the archive does not hold is refused rather
        // than handed over as a buffer the header sized.
        long length = FileLength(file);
        // The sum is made in 64 bits so it cannot overflow. A member at offset 40 with 100 bytes
        // needs an archive of at least 140; at 139 it is refused.
        if (length < 0 || static_cast<std::int64_t>(fs.FoundOffset) + fs.FoundSize > length) {
            ZK.FatalError("Read Failed (lib2buf)", name.c_str());
        } else {
            std::size_t size = static_cast<std::size_t>(fs.FoundSize);
            // An empty member still gets a one-byte buffer, so it is not taken for a missing one,
            // which returns null.
            buffer = ZK.malloc(size > 0 ? size : 1);
            if (buffer && size > 0 &&
                (std::fseek(file, fs.FoundOffset, SEEK_SET) != 0 ||
                 std::fread(buffer, 1, size, file) != size))
                ZK.FatalError("Read Failed (lib2buf)", name.c_str());
        }
    }
    std::fclose(file);
    fs.FileHandle = nullptr;
    return buffer;
}

// Searches as FindFile does, first match winning, but leaves the Found fields alone. A missing
// member and an empty one both give 0, so presence has to be judged by ZKLIB_LoadFile.
std::int32_t ZKFileSystem::ZKLIB_GetFileSize(const std::string& name) {
    ZKFileSystem& fs = ZK.FileSystem;
    std::string wanted = UpperCase(name);
    for (ZK_ARCHIVE_NODE* node = fs.FileList ? fs.FileList->Next : nullptr; node; node = node->Next)
        if (wanted == node->Name)
            return node->Size;
    return 0;
}

// Clearing the archive name is what makes later ZKLIB_LoadFile calls return null.
void ZKFileSystem::ZKLIB_Close() {
    ZKFileSystem& fs = ZK.FileSystem;
    fs.FreeFastLookup(fs.FileList);
    fs.FileList = nullptr;
    fs.LibraryFileName.clear();
}

// Counts from the node after the placeholder, so an archive without members gives 0.
std::int32_t ZKFileSystem::ZKLIB_GetNumFiles() {
    ZKFileSystem& fs = ZK.FileSystem;
    std::int32_t count = 0;
    for (ZK_ARCHIVE_NODE* node = fs.FileList ? fs.FileList->Next : nullptr; node; node = node->Next)
        ++count;
    return count;
}

// Indexes run from 0 in archive order, up to ZKLIB_GetNumFiles() - 1; outside that range the name
// comes back empty.
void ZKFileSystem::ZKLIB_GetFileName(int index, std::string& name) {
    ZKFileSystem& fs = ZK.FileSystem;
    name.clear();
    int i = 0;
    for (ZK_ARCHIVE_NODE* node = fs.FileList ? fs.FileList->Next : nullptr; node;
         node = node->Next, ++i)
        if (i == index) {
            name = node->Name;
            return;
        }
}

// ---- Chunk writers ------------------------------------------------------------------
// Every scalar is written little-endian, byte by byte; a missing stream writes nothing.

void ZKFileSystem::Write_byte(std::uint8_t value) {
    if (FileHandle)
        std::fputc(value, FileHandle);
}

// Low byte first: 0x1234 is written as 34 12, the order ZKFile::Read_word expects.
void ZKFileSystem::Write_word(std::int16_t value) {
    auto v = static_cast<std::uint16_t>(value);
    Write_byte(static_cast<std::uint8_t>(v));
    Write_byte(static_cast<std::uint8_t>(v >> 8));
}

// Shifts of 0, 8, 16 and 24 send 0x12345678 out as 78 56 34 12. The unsigned copy keeps the sign
// bit out of the shifts.
void ZKFileSystem::Write_dword(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        Write_byte(static_cast<std::uint8_t>(v >> shift));
}

// Writes the bit pattern, not a converted number: 1.0 is 0x3F800000 and goes out as 00 00 80 3F.
void ZKFileSystem::Write_float(float value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Write_dword(bits);
}

// Null text is written as an empty string, a lone terminator, so ZKFile::Read_string still finds
// its end.
void ZKFileSystem::Write_string(const char* text) {
    if (text && FileHandle)
        std::fwrite(text, 1, std::strlen(text), FileHandle);
    Write_byte(0);
}

// The bytes Write_string produces, terminator included: "abc" gives 4, null gives 1. Use it to add
// up a payload length before WriteChunk.
int ZKFileSystem::StringLength(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) + 1 : 1;
}

// Takes the payload without this header but stores the total: 20 becomes 26, from which BeginChunk
// works out the chunk's end. The length goes out before the payload, so it must be known in
// advance, and each nested chunk adds its own 6 header bytes to it.
void ZKFileSystem::WriteChunk(std::uint16_t id, std::int32_t payloadLength) {
    Write_word(static_cast<std::int16_t>(id));
    Write_dword(payloadLength + 6);
}

} // namespace Zelkor
