/*
 * Opens a list of libraries with dlopen, looks names up across them in opening order, and closes
 * them in reverse, so a later library goes before those it may use.
 */
#include "System/SharedLibrariesInternal.h"

#include <dlfcn.h>

namespace Platform {

SharedLibraries::~SharedLibraries() {
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
        dlclose(*it);
}

bool SharedLibraries::Open(const std::vector<std::string>& names, int flags, std::string& error) {
    for (const std::string& name : names) {
        void* handle = dlopen(name.c_str(), flags);
        if (!handle) {
            const char* why = dlerror();
            error = name + " cannot be loaded" + (why ? std::string(": ") + why : std::string());
            return false;
        }
        // Stored at once, so libraries opened before a failing name stay held until the
        // destructor.
        handles_.push_back(handle);
    }
    return true;
}

void* SharedLibraries::Find(const char* name, const char* what, std::string& error) const {
    for (void* handle : handles_)
        if (void* address = dlsym(handle, name))
            return address;
    error = std::string(name) + " is in none of the " + what;
    return nullptr;
}

} // namespace Platform
