// The compressed-music player on a DirectShow graph, and the players and mixer
// that this platform reports absent (DirectMusic, the CD) or maps onto the
// sound output (the mixer's wave line).
#include "Services/Sound/ZK_Media.h"

#include <vector>

#include "Core/Base/ZK_Interop.h"
#include "Core/Engine/ZK_Engine.h"
#include "Sound/SoundControl.h"
#include "System/Win32Files.h"

namespace Zelkor {

// ---- ZKMP3 -------------------------------------------------------------------------------------

HRESULT ZKMP3::Initialize() {
    if (Graph)
        Shutdown(); // a second Initialize replaces the graph instead of leaking it
    Volume = 1.0f;
    BasicAudio = nullptr;
    Graph = nullptr;
    Control = nullptr;
    Seeking = nullptr;
    PreviousSource = NewSource = nullptr;
    Looping = Playing = 0;
    FileName.clear();
    HRESULT result =
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                         IID_IGraphBuilder, reinterpret_cast<void**>(&Graph));
    if (FAILED(result)) {
        Graph = nullptr;
        return result;
    }
    if (FAILED(Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&Control))))
        Control = nullptr;
    if (FAILED(Graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&Seeking))))
        Seeking = nullptr;
    return result;
}

int ZKMP3::Play(const std::string& file, bool looping) {
    if (ZK.Settings.LogEnabled && file.empty())
        ZK.LogMessage(3, "PlayMP3 - filename is empty");
    // A missing file changes nothing: the music that plays goes on.
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 2;
    Playing = 0;
    Looping = looping ? 1 : 0;
    FileName = file;
    if (!Graph)
        return 1;

    std::wstring name = WideFromAnsi(file);
    IPin* output = nullptr;
    bool ok = SUCCEEDED(Graph->AddSourceFilter(name.c_str(), name.c_str(), &NewSource)) &&
              SUCCEEDED(NewSource->FindPin(L"Output", &output));
    if (ok) {
        if (Control)
            Control->Stop();
        // Every filter leaves the graph; all but the last file's source come back.
        IEnumFilters* list = nullptr;
        std::vector<IBaseFilter*> filters;
        if (SUCCEEDED(Graph->EnumFilters(&list))) {
            IBaseFilter* filter = nullptr;
            while (list->Next(1, &filter, nullptr) == S_OK)
                filters.push_back(filter);
            list->Release();
        }
        for (IBaseFilter* filter : filters)
            Graph->RemoveFilter(filter);
        for (IBaseFilter* filter : filters)
            if (filter != PreviousSource)
                Graph->AddFilter(filter, nullptr);
        for (IBaseFilter* filter : filters)
            filter->Release();
        ok = SUCCEEDED(Graph->Render(output));
    }
    if (output)
        output->Release();
    // The new source is now the one to leave out next time; its reference moves.
    ReleaseAndClear(PreviousSource);
    PreviousSource = NewSource;
    NewSource = nullptr;
    if (ok && Seeking) {
        LONGLONG start = 0;
        ok = SUCCEEDED(Seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                             AM_SEEKING_NoPositioning));
    }
    if (ok && Control)
        ok = SUCCEEDED(Control->Run());
    // A file that does not play is a failure, not a silent success.
    if (!ok)
        return 1;
    Playing = 1;
    ReleaseAndClear(BasicAudio);
    if (SUCCEEDED(Graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&BasicAudio))))
        ReleaseAndClear(PreviousSource);
    else
        BasicAudio = nullptr;
    return 0;
}

void ZKMP3::Update() {
    if (!Looping || !Seeking)
        return;
    LONGLONG current = 0, stop = 0;
    if (FAILED(Seeking->GetCurrentPosition(&current)) || FAILED(Seeking->GetStopPosition(&stop)))
        return;
    if (current == stop) {
        LONGLONG start = 0;
        Seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                              AM_SEEKING_NoPositioning);
    }
}

void ZKMP3::SetVolume(float volume) {
    Volume = volume;
    if (BasicAudio)
        BasicAudio->put_Volume(MusicVolumeTable[VolumeIndex(volume)]);
}

void ZKMP3::Stop() {
    Playing = 0;
    if (Control)
        Control->Stop();
}

void ZKMP3::Shutdown() {
    if (Control)
        Control->Stop();
    ReleaseAndClear(NewSource);
    ReleaseAndClear(PreviousSource);
    ReleaseAndClear(BasicAudio);
    ReleaseAndClear(Seeking);
    ReleaseAndClear(Control);
    ReleaseAndClear(Graph);
    Playing = 0;
}

// ---- ZKCDMusic ----------------------------------------------------------------------------------

void ZKCDMusic::Initialize() {
    CurrentTrack = 0;
    NumTracks = 0;
    Initialized = 0;
    DeviceID = -1; // no "cdaudio" device on this platform
    Volume = 1.0f;
    ZK.Media.Mixer.SetCDVolume(1.0f);
    Initialized = 1;
}

bool ZKCDMusic::Play(int) {
    Stop();
    return false; // no track of any type can be read
}

bool ZKCDMusic::Next() {
    if (CurrentTrack + 1 > NumTracks)
        return false;
    return Play(CurrentTrack + 1);
}

bool ZKCDMusic::Previous() {
    if (CurrentTrack < 2)
        return false;
    return Play(CurrentTrack - 1);
}

// ---- ZKAudioMixer -------------------------------------------------------------------------------

bool ZKAudioMixer::Initialize() {
    if (Initialized)
        return true;
    MixerID = 0;
    WaveLineFound = 1;
    CDLineFound = 0;
    return true;
}

float ZKAudioMixer::GetWaveVolume() {
    if (MixerID == -1 || !WaveLineFound)
        return -1.0f;
    return static_cast<float>(
               static_cast<int>(Platform::Sound::GetMasterGain() * 65535.0f + 0.5f)) /
           65535.0f;
}

int ZKAudioMixer::SetWaveVolume(float volume) {
    if (MixerID == -1 || !WaveLineFound)
        return 0;
    float value = volume * 65535.0f;
    if (!(value >= 0.0f && value <= 65535.0f))
        return 0;
    WaveValue = static_cast<std::uint32_t>(value);
    Platform::Sound::SetMasterGain(static_cast<float>(WaveValue) / 65535.0f);
    return 1;
}

} // namespace Zelkor
