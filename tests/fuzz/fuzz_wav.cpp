// Fuzz target: the RIFF/WAVE reader of sound files, on a loopback sound output.
#include "FuzzSupport.h"

#include "Services/Sound/ZK_SoundFile.h"
#include "Sound/SoundControl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    // A static initializer runs once per process, so later inputs reuse the engine; the output
    // kind is set before Initialize.
    static bool initialized = [] {
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Loopback);
        return Zelkor::ZK.Media.SoundEngine.Initialize() == 1;
    }();
    // After a failed start every input returns here.
    if (!initialized)
        return 0;
    Zelkor::ZKSoundFile* file = Zelkor::ZK.Media.SoundEngine.LoadWAV("input");
    if (file) {
        if (Zelkor::ZKSound* sound = Zelkor::ZK.Media.SoundEngine.Initialize2DSound(file, false))
            sound->GetLength();
        // The sound list goes first, since the sound was made from the file.
        Zelkor::ZK.Media.SoundEngine.Free3DSoundList();
        Zelkor::ZK.DeleteResource(file);
    }
    return 0;
}
