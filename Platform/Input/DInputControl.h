// What tests and tools control of the DirectInput stand-in: the key-code table,
// a fake force-feedback device (every game controller opened while it is on
// reports force feedback and records the commands it gets), and the effect-file
// reader and writer behind EnumEffectsInFile / WriteEffectToFile.
#pragma once

#include "Input/DInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::DInput {

// The DirectInput key code of an SDL scancode; 0 when the key has none.
int KeyOfScancode(int sdlScancode);

// Whether the system keyboard and mouse count as attached (on by default);
// off, as on a machine without them, enumeration of attached devices skips them.
void SetSystemDevicesAttached(bool attached);

// While on, game controllers opened by CreateDevice get a recording haptic
// device instead of SDL's (which pads without motors do not have).
void SetFakeHaptic(bool on);
// The fake device's record: "create <type>", "start <id> <iterations>",
// "stop <id>", "stopall", "destroy <id>", in call order.
std::vector<std::string> FakeHapticLog();
void ClearFakeHapticLog();

// Virtual game controllers for tests (SDL virtual joysticks with a
// game-controller layout: six axes in SDL's controller-axis order, fifteen
// buttons). Attach returns an id for the others, or -1.
int AttachVirtualPad(std::uint16_t vendor, std::uint16_t product, const char* name);
void SetVirtualPadAxis(int pad, int axis, std::int16_t value);
void SetVirtualPadButton(int pad, int button, bool down);
void DetachVirtualPad(int pad);

// One effect of an effect file, as stored.
struct StoredEffect {
    GUID Type{};
    std::string Name;
    DWORD Flags = 0, Duration = 0, SamplePeriod = 0, Gain = 0, TriggerButton = DIEB_NOTRIGGER,
          TriggerRepeatInterval = 0, StartDelay = 0;
    std::vector<DWORD> Axes;
    std::vector<LONG> Directions;
    bool HasEnvelope = false;
    DIENVELOPE Envelope{};
    std::vector<std::uint8_t> TypeSpecific;
};

// Reads an effect file from memory; false (and nothing in effects) when any
// size, count or value does not hold.
bool ReadEffectFile(const std::uint8_t* data, std::size_t size, std::vector<StoredEffect>* effects);
std::vector<std::uint8_t> WriteEffectFile(const std::vector<StoredEffect>& effects);

// The size the type-specific block of an effect type must have (conditions:
// per axis, so 0 means "a multiple of one condition"); -1 for types we do not store.
int TypeSpecificSize(const GUID& type);

} // namespace Platform::DInput
