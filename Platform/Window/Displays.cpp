// Display enumeration over SDL displays: display devices and their monitors,
// display settings (the desktop mode and the mode list), monitor handles and
// screen metrics. Without SDL video one 1024x768 display is reported.
#include "Window/WindowInternal.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kFallbackWidth = 1024, kFallbackHeight = 768;

// Reports at least one display, so callers that loop over displays or ask for display 0 still get
// the fallback when video cannot start or SDL returns zero or an error.
int DisplayCount() {
    if (!Platform::EnsureVideo())
        return 1;
    int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 1;
}

// Starts from the fallback rectangle at the origin, which SDL overwrites once video is up.
// Positions are in desktop coordinates, so a second display to the right of a 1024-wide one begins
// at x = 1024.
SDL_Rect Bounds(int display) {
    SDL_Rect r{0, 0, kFallbackWidth, kFallbackHeight};
    if (Platform::EnsureVideo())
        SDL_GetDisplayBounds(display, &r);
    return r;
}

// "\\.\DISPLAY1" -> 0; null -> 0 (the primary display); anything else -> -1.
int DisplayOfName(LPCSTR name) {
    if (!name)
        return 0;
    int number = 0;
    char rest = 0;
    // The trailing %c makes sscanf return 2 when text follows the number, so
    // "\\.\DISPLAY1\Monitor0" is refused and only a bare display name gives exactly 1. Numbers in
    // names count from 1.
    if (std::sscanf(name, "\\\\.\\DISPLAY%d%c", &number, &rest) != 1 || number < 1 ||
        number > DisplayCount())
        return -1;
    return number - 1;
}

// Folds SDL's depths into the two reported here: RGB888 counts 24 bits and becomes 32, while
// RGB565 and anything smaller become 16.
int BitsOf(Uint32 format) {
    return SDL_BITSPERPIXEL(format) > 16 ? 32 : 16;
}

} // namespace

namespace Platform {

// Fills whichever outputs are not null even when it returns false, so a caller may use the sizes
// without checking; the result only tells whether they are real. A refresh rate of 0, SDL's
// "unspecified", becomes 60.
bool DesktopSize(int* width, int* height, int* refreshRate) {
    SDL_DisplayMode mode{};
    bool ok = EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (width)
        *width = ok ? mode.w : kFallbackWidth;
    if (height)
        *height = ok ? mode.h : kFallbackHeight;
    if (refreshRate)
        *refreshRate = ok && mode.refresh_rate ? mode.refresh_rate : 60;
    return ok;
}

// The handle is the display index plus one, not a pointer to anything, so display 0 does not turn
// into a null handle. GetMonitorInfoA subtracts the one again.
HMONITOR MonitorOfDisplay(int display) {
    if (display < 0 || display >= DisplayCount())
        return nullptr;
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(display + 1));
}

} // namespace Platform

// With no device name the index walks the displays; with a display's name it walks that display's
// monitors, of which there is just one. Callers raise the index until FALSE comes back.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* out, DWORD) {
    if (!out)
        return FALSE;
    DISPLAY_DEVICEA d{};
    d.cb = sizeof d;
    if (!device) {
        if (index >= static_cast<DWORD>(DisplayCount()))
            return FALSE;
        std::snprintf(d.DeviceName, sizeof d.DeviceName, "\\\\.\\DISPLAY%u", index + 1);
        const char* name =
            Platform::EnsureVideo() ? SDL_GetDisplayName(static_cast<int>(index)) : nullptr;
        std::snprintf(d.DeviceString, sizeof d.DeviceString, "%s", name ? name : "Display adapter");
        d.StateFlags =
            DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    } else {
        int display = DisplayOfName(device);
        if (display < 0 || index != 0)
            return FALSE; // one monitor per display
        std::snprintf(d.DeviceName, sizeof d.DeviceName, "\\\\.\\DISPLAY%d\\Monitor0", display + 1);
        std::snprintf(d.DeviceString, sizeof d.DeviceString, "Generic monitor");
        d.StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    }
    *out = d;
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeIndex, DEVMODEA* out) {
    int display = DisplayOfName(deviceName);
    if (!out || display < 0)
        return FALSE;
    DEVMODEA m{};
    std::snprintf(reinterpret_cast<char*>(m.dmDeviceName), sizeof m.dmDeviceName,
                  "\\\\.\\DISPLAY%d", display + 1);
    m.dmSize = sizeof m;
    m.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    // These values stand when video is unavailable, or when SDL fails to fill the mode in.
    SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, kFallbackWidth, kFallbackHeight, 60, nullptr};
    bool video = Platform::EnsureVideo();
    // Both special indexes answer with the desktop mode, and only they carry a position. They must
    // be tested before the range check below, which would refuse them as huge numbers.
    if (modeIndex == ENUM_CURRENT_SETTINGS || modeIndex == ENUM_REGISTRY_SETTINGS) {
        if (video)
            SDL_GetDesktopDisplayMode(display, &mode);
        SDL_Rect bounds = Bounds(display);
        m.dmFields |= DM_POSITION;
        m.dmPosition = {bounds.x, bounds.y};
    } else {
        int count = video ? SDL_GetNumDisplayModes(display) : 1;
        // An index above 0x7FFFFFFF turns negative in the cast and would pass the first
        // comparison, hence the second. A negative count, SDL's error result, refuses every index.
        if (static_cast<int>(modeIndex) >= count || modeIndex > 0x7FFFFFFF)
            return FALSE;
        if (video)
            SDL_GetDisplayMode(display, static_cast<int>(modeIndex), &mode);
    }
    m.dmBitsPerPel = static_cast<DWORD>(BitsOf(mode.format));
    m.dmPelsWidth = static_cast<DWORD>(mode.w);
    m.dmPelsHeight = static_cast<DWORD>(mode.h);
    m.dmDisplayFrequency = mode.refresh_rate ? static_cast<DWORD>(mode.refresh_rate) : 60;
    *out = m;
    return TRUE;
}

// Picks the display sharing the largest area with the rectangle. With two 1024-wide displays side
// by side, a rectangle from x = 900 to 1100 covers 124 columns of the first and 76 of the second,
// so the first wins; on a tie the lower index stays.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect)
        return nullptr;
    long long best = 0;
    int found = -1;
    for (int i = 0; i < DisplayCount(); ++i) {
        SDL_Rect b = Bounds(i);
        long long w =
            std::min<long long>(rect->right, b.x + b.w) - std::max<long long>(rect->left, b.x);
        long long h =
            std::min<long long>(rect->bottom, b.y + b.h) - std::max<long long>(rect->top, b.y);
        if (w > 0 && h > 0 && w * h > best) {
            best = w * h;
            found = i;
        }
    }
    // Any flag other than MONITOR_DEFAULTTONULL falls back to the primary display, not to the
    // nearest one.
    if (found < 0 && flags != MONITOR_DEFAULTTONULL)
        found = 0;
    return found < 0 ? nullptr : Platform::MonitorOfDisplay(found);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // A one-pixel rectangle, because an empty one has no area and would overlap no display.
    RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT r;
    if (!GetWindowRect(window, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : Platform::MonitorOfDisplay(0);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    // A null handle becomes -1 here and is refused below.
    auto display = static_cast<int>(reinterpret_cast<std::uintptr_t>(monitor)) - 1;
    if (!info || display < 0 || display >= DisplayCount())
        return FALSE;
    // The work area starts as the full bounds and shrinks only if SDL reports the usable part,
    // without task bars and the like.
    SDL_Rect b = Bounds(display), usable = b;
    if (Platform::EnsureVideo())
        SDL_GetDisplayUsableBounds(display, &usable);
    info->rcMonitor = {b.x, b.y, b.x + b.w, b.y + b.h};
    info->rcWork = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    info->dwFlags = display == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return Bounds(0).w;
    case SM_CYSCREEN:
        return Bounds(0).h;
    case SM_CMONITORS:
        return DisplayCount();
    default:
        return 0;
    }
}
