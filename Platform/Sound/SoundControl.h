// The control panel of the sound output for tests and the host: which OpenAL
// device the next output opens (the default one, a loopback device that renders
// into memory, or none, as on a machine without a sound card) and rendering the
// loopback mix. Nothing here is part of the DirectSound interface itself.
#pragma once

namespace Platform::Sound {

enum class OutputKind {
    Default,  // OpenAL's default device (ALSOFT_DRIVERS=null where there is no card)
    Loopback, // 44.1 kHz float stereo rendered only by RenderOutput
    None,     // no device: DirectSoundCreate fails, music and video play silent
};

// Applies to outputs opened afterwards; one opened output stays as it is.
void SetOutputKind(OutputKind kind);
OutputKind GetOutputKind();

// Renders the next frames of the open loopback output into interleaved
// left/right floats, first letting every stream (music, video sound) queue what
// it needs. False when no loopback output is open.
bool RenderOutput(float* stereo, int frames);

// The master gain of the output (0..1, linear), kept across outputs: the
// system mixer's wave-out volume on this platform.
void SetMasterGain(float gain);
float GetMasterGain();

// Whether an output is open now (a device, music or a movie holds it).
bool OutputOpen();

} // namespace Platform::Sound
