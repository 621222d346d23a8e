// Finds GTK's entry points when the first dialog is made (GtkLibraryInternal.h).
// Compiles alone: the dialog files' redirection of GTK's names must not reach it.
#include "Dialogs/GtkLibraryInternal.h"
#include "System/SharedLibrariesInternal.h"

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
    // Global, as when linked: GTK's own modules (input methods, themes) may
    // look for its symbols there. A failed load closes what it opened.
    SharedLibraries libraries;
    if (!libraries.Open(names, RTLD_LAZY | RTLD_GLOBAL, error))
        return nullptr;
#define ORVANE_GTK_FIND(name)                                                                      \
    library->name = reinterpret_cast<decltype(library->name)>(                                     \
        libraries.Find(#name, "dialog libraries", error));                                         \
    if (!library->name)                                                                            \
        return nullptr;
    ORVANE_GTK_ENTRY_POINTS(ORVANE_GTK_FIND)
#undef ORVANE_GTK_FIND
    libraries.Keep();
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
