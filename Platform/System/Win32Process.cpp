// Named mutexes as flock'ed lock files, and process start with posix_spawn.
#include "System/Win32Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

// Turns a mutex name into a file path, opens it and tries the lock without waiting, so the outcome
// reaches the caller through the last error, not the handle. The open descriptor is the only state
// a handle carries, and closing it ends the lock. Starting a program is independent of this and
// yields only a process id, with null handles that CloseHandle refuses.
extern char** environ;

namespace {

// What a mutex handle points at.
struct MutexObject {
    int Descriptor = -1;
};

bool IsFolder(const std::string& path) {
    return !path.empty() && path[0] == '/' && access(path.c_str(), W_OK | X_OK) == 0;
}

// Splits a Windows command line into words; quotes group words and are dropped.
std::vector<std::string> SplitWords(const char* line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += *p;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

} // namespace

namespace Platform {

// Processes exclude each other only if they arrive at the same folder, so the order of these
// choices matters.
std::string MutexFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && IsFolder(runtime))
        return runtime;
    bool aliased = false;
    std::string data = ExpandPathAlias("<data>", &aliased);
    if (aliased && IsFolder(data))
        return data;
    const char* temp = std::getenv("TMPDIR");
    return temp && IsFolder(temp) ? temp : "/tmp";
}

} // namespace Platform

HANDLE CreateMutexA(void*, BOOL, LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_BAD_PATHNAME);
        return nullptr;
    }
    std::string path = Platform::MutexFolder();
    if (path.back() != '/')
        path += '/';
    path += name;
    path += ".lock";
    // O_CLOEXEC keeps a started program from inheriting the descriptor; an inherited copy would
    // hold the lock after CloseHandle.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int result;
    // LOCK_NB makes a held lock fail at once; only an interrupted call is repeated.
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    SetLastError(result == 0 ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return new MutexObject{fd};
}

BOOL CloseHandle(HANDLE handle) {
    auto* mutex = static_cast<MutexObject*>(handle);
    if (!mutex || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    close(mutex->Descriptor); // releases the lock when this process held it
    delete mutex;
    return TRUE;
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void*, void*, BOOL, DWORD, void*,
                    LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION* processInformation) {
    std::vector<std::string> words = SplitWords(commandLine ? commandLine : "");
    std::string program = applicationName ? applicationName : words.empty() ? "" : words[0];
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (words.empty())
        words.push_back(program);
    // These pointers reach into the strings of words, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (processInformation)
        *processInformation = {nullptr, nullptr, static_cast<DWORD>(child), 0};
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
