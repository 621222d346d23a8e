# Sourced by the valgrind scripts: noav_preload DIR builds DIR/noav.so, a
# preload that refuses libav's libraries (so the level's intro movie does not
# play: libhwy, which libav loads, reads the time stamp counter with an
# instruction valgrind does not know).
noav_preload() {
    cat > "$1/noav.c" <<'END'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
void* dlopen(const char* name, int flags) {
    static void* (*real)(const char*, int);
    if (!real)
        real = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    return name && strstr(name, "libav") ? NULL : real(name, flags);
}
END
    cc -shared -fPIC -O2 -o "$1/noav.so" "$1/noav.c" -ldl
}
