// Libraries the platform opens on first use instead of linking (the movies'
// libav, the dialogs' GTK): opened together, their entry points looked up
// across all of them.
#pragma once

#include <string>
#include <vector>

namespace Platform {

class SharedLibraries {
public:
    SharedLibraries() = default;
    // Closes the libraries still held, the last opened first.
    ~SharedLibraries();
    SharedLibraries(const SharedLibraries&) = delete;
    SharedLibraries& operator=(const SharedLibraries&) = delete;

    // Opens each named library with the dlopen flags; false, with `error`
    // naming the library and why, when one cannot be opened.
    bool Open(const std::vector<std::string>& names, int flags, std::string& error);
    // The entry point from the first library that has it (a library's look-up
    // covers its own dependencies); null, with `error` saying it is in none of
    // the `what`, when none has it.
    void* Find(const char* name, const char* what, std::string& error) const;
    // Leaves the libraries loaded for the rest of the process.
    void Keep() { handles_.clear(); }

private:
    std::vector<void*> handles_;
};

} // namespace Platform
