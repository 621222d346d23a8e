// The engine's file system: start and user folders, directory helpers, the
// registry of archive loaders chosen by extension, the engine's own library
// archives (".LIB" and kin, with scrambled member names), the zip loader and
// writer (ZK_Zip.cpp), and the chunk writers of the engine's file formats.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Zelkor {

// The open zip archive and its member index (ZK_Zip.cpp), built once per open.
struct ZKZipReader;
struct ZKZipReaderClose {
    void operator()(ZKZipReader* reader) const;
};

// One archive loader, chosen by the archive's extension.
struct ZK_LOADER {
    char Extension[5] = {}; // up to 4 characters and the terminator, upper-case
    std::int32_t (*GetFileSize)(const std::string& name) = nullptr;
    void* (*LoadFile)(const std::string& name) = nullptr; // ZKEngine::malloc buffer
    void (*Open)(const std::string& archive) = nullptr;
    void (*Close)() = nullptr;
    std::int32_t (*GetNumFiles)() = nullptr;
    void (*GetFileName)(int index, std::string& name) = nullptr;
};

// One member of the open library archive; the list starts with a header node
// whose name is empty.
struct ZK_ARCHIVE_NODE {
    char Name[120]; // upper-case
    std::int32_t Offset;
    std::int32_t Size;
    std::uint16_t Tag; // never set
    ZK_ARCHIVE_NODE* Next;
};

// The 21-byte header of a library archive (see ZK_LibraryFormat.h).
struct ZK_LIBRARYHEADER {
    std::uint8_t Version = 0; // 4: long-name records
    std::uint8_t Unused = 0;
    std::uint32_t Seed = 0;
    std::uint8_t Password[15] = {};
};

class ZKFileSystem {
public:
    static constexpr int MaxLoaders = 64;

    ZKFileSystem();
    ~ZKFileSystem();
    ZKFileSystem(const ZKFileSystem&) = delete;
    ZKFileSystem& operator=(const ZKFileSystem&) = delete;

    // Folders.
    void InitPath(const char* programPath);
    void SetUserPath();
    void GoStartPath();
    void GoUserPath();
    void ChangeDir(const std::string& path);
    void MakeDir(const std::string& path);
    bool FileExists(const std::string& name);
    void CopyFileA(const std::string& source, const std::string& destination);
    char* GetCurrentWorkingDir(char* buffer, int capacity);

    // Archives.
    void RegisterLoadFunction(const char* extension, void (*open)(const std::string&),
                              std::int32_t (*getFileSize)(const std::string&),
                              void* (*loadFile)(const std::string&), void (*close)(),
                              std::int32_t (*getNumFiles)(),
                              void (*getFileName)(int, std::string&));
    void OpenLibrary(const std::string& name);
    void CloseLibrary();
    std::int32_t GetFileSize(const std::string& name);
    std::int32_t GetNumFiles();
    void GetFileName(int index, std::string& name);
    void ChangeLibraryDir(const std::string& directory) { LibraryDir = directory; }

    // The library archive's member list.
    int BuildFastLookup();
    void FreeFastLookup(ZK_ARCHIVE_NODE* node);
    void FindFile(const std::string& name);
    void ReadHeader();

    // Chunk writers, all into FileHandle (opened "wb" and closed by the caller).
    void Write_byte(std::uint8_t value);
    void Write_word(std::int16_t value);
    void Write_dword(std::int32_t value);
    void Write_float(float value);
    void Write_string(const char* text);
    int StringLength(const char* text);
    void WriteChunk(std::uint16_t id, std::int32_t payloadLength);

    // The zip writer (nothing in the engine calls it).
    int ZKZIP_CreateArchive(const std::string& name);
    void ZKZIP_AddFile(const std::string& name);
    void ZKZIP_CloseArchive();

    // The built-in loaders; they work on the engine's file system (ZK.FileSystem).
    static void ZKLIB_Open(const std::string& name);
    static std::int32_t ZKLIB_GetFileSize(const std::string& name);
    static void* ZKLIB_LoadFile(const std::string& name);
    static void ZKLIB_Close();
    static std::int32_t ZKLIB_GetNumFiles();
    static void ZKLIB_GetFileName(int index, std::string& name);

    static void ZKZIP_Open(const std::string& name);
    static std::int32_t ZKZIP_GetFileSize(const std::string& name);
    static void* ZKZIP_LoadFile(const std::string& name);
    static void ZKZIP_Close();
    static std::int32_t ZKZIP_GetNumFiles();
    static void ZKZIP_GetFileName(int index, std::string& name);

    ZK_ARCHIVE_NODE* FileList = nullptr;
    FILE* FileHandle = nullptr;
    std::uint16_t FileFound = 0;
    std::int32_t FoundSize = 0;
    std::int32_t FoundOffset = 0;
    std::string LibraryFileName;
    std::string LibraryDir;
    std::uint32_t StartDrive = 0;
    char StartPath[260] = {};
    std::uint32_t UserDrive = 0;
    char UserPath[256] = {};
    std::int32_t NumLoaders = 0;
    ZK_LOADER Loaders[MaxLoaders];
    std::int32_t CurrentLoader = 0;
    std::uint32_t LibraryOpen = 0;
    std::string OpenLibraryName;
    std::int32_t RandState = 0;
    std::uint32_t RandSeed = 0;
    char PasswordBuffer[16] = {};
    char LibraryPassword[16] = {};
    std::uint16_t FoundTag = 0;
    ZK_LIBRARYHEADER Header;

private:
    char ZipPath[256] = {};    // the open zip archive, empty when none
    void* ZipWriter = nullptr; // the zip archive being written (minizip's handle)
    // The open zip archive's handle and member index, from ZKZIP_Open to
    // ZKZIP_Close; null when the path names no readable zip.
    std::unique_ptr<ZKZipReader, ZKZipReaderClose> ZipReader;

    void build_file_list();
    void add_file_to_list(const char* name, std::int32_t offset, std::int32_t size);
    int librand();
    bool passwordexists(const char* password);
    bool checkpassword(const char* password);
    void setpassword(const char* password);
    bool ReadHeaderBytes();
};

} // namespace Zelkor
