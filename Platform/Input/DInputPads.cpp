// Virtual game controllers for tests: SDL virtual joysticks laid out as game
// controllers, kept open so their axes and buttons can be set.
#include "Input/DInputControl.h"

#include <SDL.h>

#include <map>

namespace {

// Creates SDL virtual joysticks and keeps each one open in a map keyed by SDL's instance id, which
// is also the handle the caller gets. Setting an axis or button looks the id up, writes to the
// open joystick and updates SDL so that the new value can be read; an unknown id is ignored. Each
// successful attach holds one reference on the game-controller subsystem until its detach.
std::map<int, SDL_Joystick*>& Pads() {
    static std::map<int, SDL_Joystick*> pads;
    return pads;
}

} // namespace

namespace Platform::DInput {

int AttachVirtualPad(std::uint16_t vendor, std::uint16_t product, const char* name) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return -1;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = 15;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return -1;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return -1;
    }
    // The instance id stays with the device for its whole life, while a device index can shift
    // when another joystick comes or goes.
    const int id = SDL_JoystickInstanceID(joystick);
    Pads()[id] = joystick;
    // Triggers rest at their low end; sticks in the middle.
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
        SDL_JoystickSetVirtualAxis(joystick, axis, 0);
    SDL_JoystickUpdate();
    return id;
}

void SetVirtualPadAxis(int pad, int axis, std::int16_t value) {
    auto it = Pads().find(pad);
    if (it == Pads().end())
        return;
    SDL_JoystickSetVirtualAxis(it->second, axis, value);
    SDL_JoystickUpdate();
}

void SetVirtualPadButton(int pad, int button, bool down) {
    auto it = Pads().find(pad);
    if (it == Pads().end())
        return;
    SDL_JoystickSetVirtualButton(it->second, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
}

void DetachVirtualPad(int pad) {
    auto it = Pads().find(pad);
    if (it == Pads().end())
        return;
    SDL_JoystickClose(it->second);
    Pads().erase(it);
    // Detaching takes a device index, so the current one is searched for by instance id. The id
    // was passed by value and outlives the erased entry.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    SDL_JoystickUpdate();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace Platform::DInput
