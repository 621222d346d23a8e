// Display enumeration: monitors, Direct3D adapters, the driver types of an
// adapter, the full-screen mode list and the texture-format table. Results go
// into the members of `ZK`; every step logs at level 1 while logging is on.
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Window/Window.h"

namespace Zelkor {

namespace {

// Display formats probed for modes and drivers, in this order.
constexpr D3DFORMAT DisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10,
                                        D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};

// Texture formats offered to the texture-format callback, in this order.
constexpr D3DFORMAT TextureCandidates[] = {
    D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4,
    D3DFMT_L8,     D3DFMT_A8,       D3DFMT_A4L4,     D3DFMT_A8L8,     D3DFMT_P8,
    D3DFMT_A8P8,   D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8, D3DFMT_V8U8,     D3DFMT_A8R8G8B8};

// Positions in DefaultTextureFormats, which hold an index into TextureFormats or -1. The order of
// the names is the layout of that table, so inserting one in the middle shifts the slots after it.
enum DefaultSlot {
    SlotP8,
    SlotRGB565,
    SlotRGB555,
    SlotRGBA4444,
    SlotRGBA8888,
    SlotA16B16G16R16,
    SlotL6V5U5,
    SlotX8L8V8U8,
    SlotV8U8
};

// Copies a text into a fixed field, cut and terminated.
void CopyText(char* dest, std::size_t size, const char* source) {
    // A null source is copied as an empty text. With a size of 4, "abcdef" becomes "abc" and the
    // terminator. The size must be at least 1, since size - 1 would wrap around for 0.
    if (!source)
        source = "";
    std::size_t length = std::strlen(source);
    if (length >= size)
        length = size - 1;
    std::memcpy(dest, source, length);
    dest[length] = '\0';
}

} // namespace

// `index` counts the system's devices and NumMonitors the records kept, so a skipped mirroring
// driver leaves no gap in Monitors.
void ZKEngine::EnumerateMonitors() {
    // Appends: records already there stay, and nothing is added once 32 exist.
    for (DWORD index = 0; NumMonitors < MaxMonitors; ++index) {
        DISPLAY_DEVICEA device{};
        // Windows requires the structure size to be filled in before the call; it tells the API
        // which version of the structure it gets.
        device.cb = sizeof device;
        if (!EnumDisplayDevicesA(nullptr, index, &device, 0))
            break;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        ZK_MONITORINFO& monitor = Monitors[NumMonitors];
        monitor = ZK_MONITORINFO{};
        CopyText(monitor.AdapterName, sizeof monitor.AdapterName, device.DeviceString);
        DISPLAY_DEVICEA screen{};
        screen.cb = sizeof screen;
        // With a device name, the same function lists the monitors on that device instead of the
        // devices; 0 asks for the first one. If there is none, the name stays empty.
        if (EnumDisplayDevicesA(device.DeviceName, 0, &screen, 0))
            CopyText(monitor.MonitorName, sizeof monitor.MonitorName, screen.DeviceString);
        monitor.Reserved = -1;
        // A device that is not part of the desktop is still recorded, but has no position, so its
        // rectangle and monitor handle stay at zero.
        if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
            DEVMODEA settings{};
            settings.dmSize = sizeof settings;
            if (EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &settings)) {
                const bool primary = device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE;
                // The primary device defines the origin of the desktop, so it sits at 0,0. A
                // second one at x 1920 and y 0 with 1280 by 1024 pixels gets the rectangle 1920,
                // 0, 3200, 1024.
                const LONG left = primary ? 0 : settings.dmPosition.x;
                const LONG top = primary ? 0 : settings.dmPosition.y;
                monitor.DesktopRect =
                    RECT{left, top, left + static_cast<LONG>(settings.dmPelsWidth),
                         top + static_cast<LONG>(settings.dmPelsHeight)};
                // Finds the handle by the rectangle just built, and gives null rather than a
                // nearby monitor if nothing lies there.
                monitor.Monitor = MonitorFromRect(&monitor.DesktopRect, MONITOR_DEFAULTTONULL);
            }
        }
        ++NumMonitors;
    }
}

// NumAdapters keeps the full count, which may exceed MaxAdapters, while only the first MaxAdapters
// get a record. A loop over DisplayDevices has to apply the same limit.
void ZKEngine::EnumerateAdapters() {
    NumAdapters = Direct3D ? static_cast<int>(Direct3D->GetAdapterCount()) : 0;
    const int recorded = NumAdapters < MaxAdapters ? NumAdapters : MaxAdapters;
    for (int adapter = 0; adapter < recorded; ++adapter) {
        ZK_DISPLAYDEVICE& display = DisplayDevices[adapter];
        Direct3D->GetAdapterIdentifier(static_cast<UINT>(adapter), 0, &display.Identifier);
        Direct3D->GetAdapterDisplayMode(static_cast<UINT>(adapter), &display.DesktopMode);
    }
}

// Tells whether a HAL driver was found. Looking at slot 0 is enough because EnumerateDevices tries
// HAL first. The driver list is rebuilt as a side effect.
int ZKEngine::EnumerateDrivers(int adapter) {
    EnumerateDevices(adapter);
    return NumDrivers > 0 && Drivers[0].DeviceType == D3DDEVTYPE_HAL;
}

// Rebuilds the driver list from slot 0, with HAL before REF. The Caps field of a slot is left
// alone, which DetectD3D relies on, since it reads the caps before calling this.
void ZKEngine::EnumerateDevices(int adapter) {
    NumDrivers = 0;
    if (!Direct3D)
        return;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        // Counts modes that can be used full screen with the same display and back-buffer format.
        // Only zero or not zero matters: a type with no usable mode gets no slot.
        int usable = 0;
        for (D3DFORMAT format : DisplayFormats) {
            const UINT modes = Direct3D->GetAdapterModeCount(static_cast<UINT>(adapter), format);
            for (UINT mode = 0; mode < modes; ++mode) {
                if (SUCCEEDED(Direct3D->CheckDeviceType(static_cast<UINT>(adapter), type, format,
                                                        format, FALSE)))
                    ++usable;
            }
        }
        if (usable == 0 || NumDrivers >= MaxDrivers)
            continue;
        ZK_D3DDRIVER& driver = Drivers[NumDrivers];
        driver.DeviceType = type;
        CopyText(driver.About, sizeof driver.About, " ");
        CopyText(driver.Name, sizeof driver.Name, type == D3DDEVTYPE_HAL ? "HAL" : "REF");
        driver.IsHardware = 1;
        driver.Reserved = 1;
        driver.UsesZBuffer = 1;
        if (Settings.LogEnabled) {
            LogMessage(1, "D3D Device OK %i", NumDrivers);
            LogMessage(1, "  Device Name: %s", driver.Name);
            LogMessage(1, "  Device About:%s", driver.About);
            LogMessage(1, "  Device Is Hardware: %i", driver.IsHardware);
            LogMessage(1, "  Device uses Zbuffer: %i", driver.UsesZBuffer);
        }
        ++NumDrivers;
    }
}

// Counts all bits of a pixel, including alpha and unused ones, so X1R5G5B5 gives 16. A format not
// listed gives 0, and that includes D3DFMT_A2B10G10R10, although modes are probed for it.
int ZKEngine::GetModeBitDepth(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
        return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        return 8;
    default:
        return 0;
    }
}

// Appends the current monitor's modes to the list, so the caller empties it first for a fresh one,
// as DetectD3D does, and sorts it afterwards.
void ZKEngine::EnumerateDisplayModes() {
    if (!Direct3D)
        return;
    const auto adapter = static_cast<UINT>(CurrentMonitor);
    // Duplicates are searched only from here on, so modes that were already in the list do not
    // hide new ones.
    const int firstOfEnumeration = CountModes();
    for (D3DFORMAT format : DisplayFormats) {
        const UINT count = Direct3D->GetAdapterModeCount(adapter, format);
        for (UINT index = 0; index < count; ++index) {
            D3DDISPLAYMODE mode{};
            if (FAILED(Direct3D->EnumAdapterModes(adapter, format, index, &mode)))
                continue;
            // 640x400 is the smallest mode kept; 320x200, for example, is dropped.
            if (mode.Width < 640 || mode.Height < 400)
                continue;
            // Modes differing only in refresh rate are listed once.
            bool seen = false;
            // Counted again for each mode, because AddVideoMode moves the end of the list. With
            // 1024x768 at 60 and 75 Hz, the second finds the first and is skipped; the same size
            // in another format gets its own entry.
            const int end = CountModes();
            for (int i = firstOfEnumeration; i < end && !seen; ++i)
                seen = Modes[i].Width == static_cast<int>(mode.Width) &&
                       Modes[i].Height == static_cast<int>(mode.Height) &&
                       Modes[i].Format == static_cast<int>(format);
            if (!seen)
                AddVideoMode(static_cast<int>(index), static_cast<int>(mode.Width),
                             static_cast<int>(mode.Height), GetModeBitDepth(format), format);
        }
    }
}

// Stops at the end marker or at MaxModes - 1, as the last slot is reserved for the marker.
int ZKEngine::CountModes() const {
    int count = 0;
    while (count < MaxModes - 1 && Modes[count].Index != -1)
        ++count;
    return count;
}

// Overwrites the end marker with the new mode and puts a new marker behind it. When the list is
// full the mode is dropped without an error, though the log line is still written.
void ZKEngine::AddVideoMode(int index, int width, int height, int bits, D3DFORMAT format) {
    int marker = -1;
    // The search ends one slot early, so marker + 1 is still inside the array.
    for (int i = 0; i < MaxModes - 1; ++i) {
        if (Modes[i].Index == -1) {
            marker = i;
            break;
        }
    }
    if (marker >= 0) {
        Modes[marker] = ZK_MODE_DESCRIPTION{index, width, height, bits, static_cast<int>(format)};
        Modes[marker + 1].Index = -1;
    }
    if (Settings.LogEnabled)
        LogMessage(1, "Add Mode Width: %i  Height %i  Bits: %i  Format: %i", width, height, bits,
                   static_cast<int>(format));
}

// Selection sort by pixel count, smallest first: 800x600 (480000) comes before 1024x768 (786432).
// Depth and format play no part in the order. Entries change places, so a position in Modes taken
// before the sort is no longer valid after it.
void ZKEngine::SortModes() {
    // The count leaves out the end marker, so it stays behind the last mode.
    const int count = CountModes();
    for (int position = 0; position < count - 1; ++position) {
        int smallest = position;
        for (int i = position + 1; i < count; ++i) {
            if (Modes[i].Width * Modes[i].Height < Modes[smallest].Width * Modes[smallest].Height)
                smallest = i;
        }
        if (smallest != position) {
            const ZK_MODE_DESCRIPTION swap = Modes[position];
            Modes[position] = Modes[smallest];
            Modes[smallest] = swap;
        }
    }
}

// Works in two passes: the callback fills TextureFormats with what the device supports, then the
// loop notes where the default formats ended up. SetMode calls it once the output format is known.
void ZKEngine::D3D_EnumTextureFormats() {
    NumTextureFormats = 0;
    for (D3DFORMAT format : TextureCandidates)
        D3D_EnumTextureFormatsCallback(format);
    // -1 means the format is not available, since 0 is a valid index.
    for (int& slot : DefaultTextureFormats)
        slot = -1;
    const bool log = Settings.LogEnabled != 0;
    if (log)
        LogMessage(1, "Finding the default texture formats");
    for (int i = 0; i < NumTextureFormats; ++i) {
        if (log)
            LogMessage(1, "Looking at %i", i);
        const ZK_D3DTEXTUREFORMAT& entry = TextureFormats[i];
        // Palettized entries have no colour bits to compare.
        if (entry.Palettized)
            continue;
        // The bump formats are recognised by their format code because their colour bits are all
        // zero.
        if (entry.Format == D3DFMT_L6V5U5)
            DefaultTextureFormats[SlotL6V5U5] = i;
        if (entry.Format == D3DFMT_V8U8)
            DefaultTextureFormats[SlotV8U8] = i;
        if (entry.RedBits == 8 && entry.GreenBits == 8 && entry.BlueBits == 8 &&
            entry.AlphaBits == 8) {
            DefaultTextureFormats[SlotRGBA8888] = i;
            if (log)
                LogMessage(1, "Found RGBA8888 at %i", i);
        }
        if (entry.RedBits == 5 && entry.GreenBits == 6 && entry.BlueBits == 5) {
            DefaultTextureFormats[SlotRGB565] = i;
            if (log)
                LogMessage(1, "Found RGB565 at %i", i);
        }
        // Alpha is not compared, so D3DFMT_A1R5G5B5 with its one alpha bit fills this slot.
        if (entry.RedBits == 5 && entry.GreenBits == 5 && entry.BlueBits == 5) {
            DefaultTextureFormats[SlotRGB555] = i;
            if (log)
                LogMessage(1, "Found RGB555 at %i", i);
        }
        if (entry.RedBits == 4 && entry.GreenBits == 4 && entry.BlueBits == 4) {
            DefaultTextureFormats[SlotRGBA4444] = i;
            if (log)
                LogMessage(1, "Found RGBA4444 at %i", i);
        }
    }
    // Without a 5-6-5 format, the 5-5-5 one takes its place. If neither exists, the slot stays -1.
    if (DefaultTextureFormats[SlotRGB565] == -1)
        DefaultTextureFormats[SlotRGB565] = DefaultTextureFormats[SlotRGB555];
}

// Adds one format to the table if the device can use it as a texture with the current output
// format. Unsupported formats and a full table are passed over silently, so an index in the table
// is not a position in the candidate list.
void ZKEngine::D3D_EnumTextureFormatsCallback(D3DFORMAT format) {
    if (!Direct3D || NumTextureFormats >= MaxTextureFormats)
        return;
    const D3DDEVTYPE type = GetDriverType(PrimaryDevice);
    if (FAILED(Direct3D->CheckDeviceFormat(static_cast<UINT>(CurrentMonitor), type,
                                           static_cast<D3DFORMAT>(OutputDevice.Format), 0,
                                           D3DRTYPE_TEXTURE, format)))
        return;
    ZK_D3DTEXTUREFORMAT& entry = TextureFormats[NumTextureFormats];
    entry = ZK_D3DTEXTUREFORMAT{};
    entry.Format = static_cast<int>(format);
    // Both formats have 8-bit palette indices; the alpha of D3DFMT_A8P8 is stored beside the index
    // and is not recorded.
    if (format == D3DFMT_P8 || format == D3DFMT_A8P8) {
        entry.Palettized = 1;
        entry.IndexBits = 8;
    } else {
        struct Bits {
            D3DFORMAT format;
            int red, green, blue, alpha;
        };
        // Formats missing here, such as D3DFMT_L8, keep zero in all colour fields and so never
        // match a default format by its bits.
        static constexpr Bits Table[] = {
            {D3DFMT_A8R8G8B8, 8, 8, 8, 8}, {D3DFMT_R5G6B5, 5, 6, 5, 0},
            {D3DFMT_A1R5G5B5, 5, 5, 5, 1}, {D3DFMT_A4R4G4B4, 4, 4, 4, 4},
            {D3DFMT_R3G3B2, 3, 3, 2, 0},   {D3DFMT_A8R3G3B2, 3, 3, 2, 8}};
        for (const Bits& bits : Table) {
            if (bits.format == format) {
                entry.RedBits = bits.red;
                entry.GreenBits = bits.green;
                entry.BlueBits = bits.blue;
                entry.AlphaBits = bits.alpha;
            }
        }
    }
    if (Settings.LogEnabled) {
        LogMessage(1, "EnumTextureFormat %i", NumTextureFormats);
        LogMessage(1, "Palette: %i", entry.Palettized);
        LogMessage(1, "Index BPP: %i", entry.IndexBits);
        LogMessage(1, "Red BPP: %i", entry.RedBits);
        LogMessage(1, "Green BPP: %i", entry.GreenBits);
        LogMessage(1, "Blue BPP: %i", entry.BlueBits);
    }
    // Counted only now, so the log above shows the index of this entry, and a format that failed
    // the check leaves its slot free for the next.
    ++NumTextureFormats;
}

} // namespace Zelkor
