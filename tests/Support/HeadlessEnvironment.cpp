// Every test program runs headless, however it is started (CTest, test.sh or
// by hand): no display, no sound card, no shader cache under $HOME. Set before
// main, so before any test brings SDL, OpenAL or Mesa up; values the caller
// set explicitly are kept. GTK's accessibility bridge stays off: the dialog
// tests' private display has no accessibility bus, and the bridge keeps what
// it allocated while looking for one to the end of the process.
#include <cstdlib>

namespace {

const bool g_headless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    return true;
}();

} // namespace
