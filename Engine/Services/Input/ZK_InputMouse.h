// The window-message mouse's press latch: a button pressed and released
// between two frames' device reads still reads as down for one frame. Kept
// beside ZKInputMouse (ZK_Input.h) and run by ZKInput::ReadDevices.
#pragma once

namespace Zelkor {

class ZKInputMouse;

// Once a frame, before the frame reads the buttons: what was pressed since
// the previous call becomes what reads as down (with the live state) until
// the next call.
void LatchMousePresses(const ZKInputMouse& mouse);
// Forgets the mouse's latched presses (its destructor calls it).
void ForgetMousePresses(const ZKInputMouse& mouse);

} // namespace Zelkor
