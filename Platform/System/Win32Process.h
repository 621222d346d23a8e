// Named mutexes and process creation under the Windows names the game calls. A
// named mutex is an advisory lock (flock) on a lock file, so it dies with its
// process, also when the process is killed; a new process is started with
// posix_spawn and never waited for.
#pragma once

#include "System/Win32.h"
#include "System/Win32Files.h"

// Creates or opens the named mutex: the lock file "<name>.lock" in
// $XDG_RUNTIME_DIR, else in the folder of the "<data>" path alias, else in the
// system's temporary folder. When another process holds it, the handle is still
// returned and GetLastError() says ERROR_ALREADY_EXISTS (the caller closes it);
// null when the lock file cannot be opened. Only initialOwner = TRUE is kept:
// the lock is taken at creation.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
// Closes a handle made by CreateMutexA (the lock goes with it).
BOOL CloseHandle(HANDLE handle);

struct STARTUPINFOA {
    DWORD cb;
};
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
// Starts the program named by applicationName, or by the first word of the
// command line when applicationName is null, with the command line's words
// as its arguments (quotes group words). The process is not waited for; its
// handles are null.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation);

namespace Platform {
// The folder where named mutexes keep their lock files (see CreateMutexA).
std::string MutexFolder();
} // namespace Platform
