// Finds GTK's entry points when the first dialog is made (GtkLibraryInternal.h).
// Compiles alone: the dialog files' redirection of GTK's names must not reach it.
#include "Dialogs/GtkLibraryInternal.h"

#include <dlfcn.h>

namespace Platform::Dialogs {

const GtkLibrary* g_gtk = nullptr;

std::vector<std::string> GtkLibrary::DefaultNames() {
    // The major version is the ABI; the file version has stayed 0.
    static_assert(GTK_MAJOR_VERSION == 3, "the dialogs are written for GTK 3");
    return {"libgtk-3.so.0"};
}

std::unique_ptr<GtkLibrary> GtkLibrary::Load(const std::vector<std::string>& names,
                                             std::string& error) {
    std::unique_ptr<GtkLibrary> library(new GtkLibrary);
    std::vector<void*> handles;
    auto close = [&] {
        for (auto it = handles.rbegin(); it != handles.rend(); ++it)
            dlclose(*it);
    };
    for (const std::string& name : names) {
        // Global, as when linked: GTK's own modules (input methods, themes)
        // may look for its symbols there.
        void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_GLOBAL);
        if (!handle) {
            const char* why = dlerror();
            error = name + " cannot be loaded" + (why ? std::string(": ") + why : std::string());
            close();
            return nullptr;
        }
        handles.push_back(handle);
    }
    // A handle's look-up covers the libraries it depends on (GDK, GLib).
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* address = dlsym(handle, name))
                return address;
        error = std::string(name) + " is in none of the dialog libraries";
        return nullptr;
    };
#define ORVANE_GTK_FIND(name)                                                                      \
    library->name = reinterpret_cast<decltype(library->name)>(find(#name));                        \
    if (!library->name) {                                                                          \
        close();                                                                                   \
        return nullptr;                                                                            \
    }
    ORVANE_GTK_ENTRY_POINTS(ORVANE_GTK_FIND)
#undef ORVANE_GTK_FIND
    return library;
}

bool OpenGtk(std::string& error) {
    static std::string failure;
    static const bool opened = [] {
        // Never freed: GTK stays loaded to the end of the process.
        g_gtk = GtkLibrary::Load(GtkLibrary::DefaultNames(), failure).release();
        return g_gtk != nullptr;
    }();
    if (!opened)
        error = failure;
    return opened;
}

} // namespace Platform::Dialogs
