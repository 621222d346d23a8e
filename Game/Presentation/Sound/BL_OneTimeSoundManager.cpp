/*
 * Plays voice lines over lowered music and tracks how long each one holds up the story.
 * RunOneTimeSound starts a sound, gives it an end notifier and appends a line to m_OneTimeSounds;
 * where it cannot get a sound, HoldSilently appends a line that has only a time. Holds decides
 * whether a line still counts, both for IsPlaying and for RemoveFinishedLines, which frees the
 * line with its file and raises the music again. The stop methods work by making Holds false.
 */
#include "Presentation/Sound/BL_OneTimeSoundManager.h"

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/Sound/ZK_Media.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;
using Zelkor::ZKSound;

namespace {

// The downcast is valid only because each such object is the base part of a BLSoundManager; a
// standalone one would make it undefined.
BLSoundManager& Manager(BLOneTimeSoundManager* self) {
    return *static_cast<BLSoundManager*>(self);
}

void LineEnded(BLOneTimeSound* line) {
    line->OnSoundEnd();
}

namespace BLOneTimeSoundManagerFile {

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

} // namespace BLOneTimeSoundManagerFile

// Whether the line still holds the story (a blocking line) or its place.
bool Holds(const BLOneTimeSound& line) {
    // A set time outranks the end of the sound: a 4 second line started at game time 100 holds
    // until 104, even if its sound ended at 102. At exactly 104 it no longer holds.
    if (line.m_fHoldUntil >= 0.0f)
        return BLOneTimeSoundManagerFile::GameTime() < line.m_fHoldUntil;
    return !line.m_bFinished;
}

bool FileExists(const std::string& path) {
    std::string text;
    return BL_Util::ReadTextFile(path, text);
}

} // namespace

// m_pFile is kept, because RemoveFinishedLines still has to free it once the hold has run out.
void BLOneTimeSound::OnSoundEnd() {
    m_bFinished = 1;
    if (m_pSound)
        m_pSound->SoundFile = nullptr; // the line frees the file
    m_pSound = nullptr;
}

// The notifier keeps a bare pointer to the line, so it must not outlive it: RemoveFinishedLines
// deletes the notifier before the line.
void BLOneTimeSoundManager::AttachEndNotifier(ZKSound* sound, BLOneTimeSound* line) {
    if (!sound)
        return;
    delete sound->EndNotifier;
    sound->EndNotifier = new Zelkor::ZKSoundEndNotifier<BLOneTimeSound>(LineEnded, line);
}

void BLOneTimeSoundManager::HoldSilently(const char* name) {
    const float length = Zelkor::WaveSeconds(name);
    // Without a timer GameTime stays at 0 and the hold would never run out; an unknown length
    // gives nothing to wait for. Neither adds a line.
    if (!g_pBLTimer || !(length > 0.0f))
        return;
    auto* line = new BLOneTimeSound;
    line->m_nFlags = FlagBlocking;
    line->m_bFinished = 1; // no sound to end: only the game time holds it
    line->m_fHoldUntil = BLOneTimeSoundManagerFile::GameTime() + length;
    m_OneTimeSounds.push_back(line);
}

ZKSound* BLOneTimeSoundManager::RunOneTimeSound(const char* name) {
    BLSoundManager& manager = Manager(this);
    // While a camera path is being skipped the line is dropped altogether, without even a silent
    // hold.
    if (manager.SkippingCameraPath() || !name)
        return nullptr;
    if (m_strMusicFolder.empty())
        m_strMusicFolder = g_GameSettings.MakeRootPath("Media\\Music\\");
    // LoadWAV and HoldSilently both get the bare file name, so the music folder must be current
    // before either runs.
    ZK.FileSystem.ChangeDir(m_strMusicFolder);
    // Without sound the line still holds the story for as long as it would
    // have played: whether a player hears it must not change the match.
    if (!m_bSoundOn || !g_GameSettings.s_SoundEnable) {
        HoldSilently(name);
        return nullptr;
    }
    Zelkor::ZKSoundFile* file = ZK.Media.SoundEngine.LoadWAV(name);
    if (!file || !file->Buffer) {
        if (file)
            ZK.DeleteResource(file);
        BL_Util::GetSoundLog().Warning(
            "BLOneTimeSoundManager::RunOneTimeSound sound %s can't be loaded !",
            (m_strMusicFolder + name).c_str());
        HoldSilently(name);
        return nullptr;
    }
    ZKSound* sound = ZK.Media.SoundEngine.Initialize2DSound(file, false);
    if (!sound) {
        ZK.DeleteResource(file);
        HoldSilently(name);
        return nullptr;
    }
    manager.FadeMusicTo(0.3f);
    auto* line = new BLOneTimeSound;
    line->m_pSound = sound;
    line->m_pFile = file;
    line->m_nFlags = FlagBlocking;
    // If the timer or the length is missing, m_fHoldUntil stays negative and the line holds until
    // its notifier reports the end.
    if (const float length = sound->GetLength(); g_pBLTimer && length > 0.0f)
        line->m_fHoldUntil = BLOneTimeSoundManagerFile::GameTime() + length;
    // Attached before Play, so that the end of even a very short sound finds its line.
    AttachEndNotifier(sound, line);
    sound->SetVolume(g_GameSettings.s_SoundVolume);
    sound->Play(false);
    m_OneTimeSounds.push_back(line);
    return sound;
}

void BLOneTimeSoundManager::PlayBriefing(const char* mission) {
    if (!m_bSoundOn || !g_GameSettings.s_SoundEnable || !mission)
        return;
    Manager(this).PlayMusic("Media\\Music\\music_briefing.wav", 1.0f, false);
    // Mission "m01" gives "m01_briefing.wav"; StopBriefing recognises the line by the same
    // "_briefing" part.
    const std::string name = std::string(mission) + "_briefing.wav";
    const std::string path = g_GameSettings.MakeRootPath("Media\\Music\\" + name);
    if (FileExists(path))
        RunOneTimeSound(name.c_str());
    else
        BL_Util::GetSoundLog().Warning("mission briefing file <<%s>> not exists", path.c_str());
}

void BLOneTimeSoundManager::RemoveFinishedLines() {
    for (auto it = m_OneTimeSounds.begin(); it != m_OneTimeSounds.end();) {
        BLOneTimeSound* line = *it;
        if (Holds(*line)) {
            ++it;
            continue;
        }
        // Erasing yields the next element, so the loop moves on without an increment; the line
        // itself is still valid until the delete below.
        it = m_OneTimeSounds.erase(it);
        if (line->m_nFlags & FlagBlocking)
            Manager(this).FadeMusicTo(1.0f);
        if (line->m_pSound) {
            // Finished without the sound ending (stopped before it had a
            // channel): the engine deletes it; it must not play the freed file.
            line->m_pSound->Alive = 0;
            line->m_pSound->SoundFile = nullptr;
            // A sound stopped before it had a channel still holds the notifier.
            delete line->m_pSound->EndNotifier;
            line->m_pSound->EndNotifier = nullptr;
        }
        if (line->m_pFile)
            ZK.DeleteResource(line->m_pFile);
        delete line;
    }
}

void BLOneTimeSoundManager::StopAll() {
    // Both conditions of Holds have to go: the sound is marked finished here and the time is
    // cleared in the next loop. Only then does RemoveFinishedLines take out every line.
    for (BLOneTimeSound* line : m_OneTimeSounds)
        if (!line->m_bFinished && line->m_pSound) {
            line->m_pSound->Stop();
            line->m_bFinished = 1; // also when the sound never got a channel
        }
    for (BLOneTimeSound* line : m_OneTimeSounds)
        line->m_fHoldUntil = -1.0f; // stopped: it holds nothing any more
    RemoveFinishedLines();
}

void BLOneTimeSoundManager::StopBriefing() {
    // The lines are only released here, not freed; they stay in the list until RemoveFinishedLines
    // next runs.
    for (BLOneTimeSound* line : m_OneTimeSounds) {
        if (!line->m_pFile || line->m_pFile->Name.find("_briefing") == std::string::npos)
            continue;
        if (!line->m_bFinished && line->m_pSound) {
            line->m_pSound->Stop();
            line->m_bFinished = 1;
        }
        line->m_fHoldUntil = -1.0f; // also when its sound has ended already
    }
}

void BLOneTimeSoundManager::Pause(bool silence) {
    // Only the sound is paused. The hold is measured in game time and is not moved.
    for (BLOneTimeSound* line : m_OneTimeSounds)
        if (!line->m_bFinished && line->m_pSound) {
            if (silence)
                line->m_pSound->Silence();
            else
                line->m_pSound->Play(false);
        }
}

bool BLOneTimeSoundManager::IsPlaying() const {
    // Asks Holds instead of testing for an empty list, since a line whose time is up may still be
    // waiting for removal.
    for (const BLOneTimeSound* line : m_OneTimeSounds)
        if ((line->m_nFlags & FlagBlocking) && Holds(*line))
            return true;
    return false;
}

void BLOneTimeSoundManager::SetLineVolumes(float volume) {
    for (BLOneTimeSound* line : m_OneTimeSounds)
        if (!line->m_bFinished && line->m_pSound)
            line->m_pSound->SetVolume(volume);
}
