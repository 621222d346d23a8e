// The host's "shadows" scene: a box over a ground quad shadowed in turn by
// each of the engine's other shadow techniques (HostShadows.cpp).
#pragma once

namespace Zelkor {
class ZKViewport;
}

namespace HostShadows {

// `headless`: each frame shows the next technique, so that N frames with
// numbered screenshots give one picture of each; otherwise each stays for
// three seconds.
void SetUp(Zelkor::ZKViewport* viewport, const char* effectFile, bool headless);
// Draws the current technique into the open frame; the single shadow map
// closes and reopens the frame around its own caster pass.
void Draw(Zelkor::ZKViewport* viewport);

} // namespace HostShadows
