/*
 * Turns a folder of wave files into groups of interchangeable sounds and plays them by key, by
 * name or through proxies, and also runs the music and its fades. LoadSounds needs InitSoundEngine
 * first; it parses each file name into a key, collects entries into groups and finally sorts them,
 * because FindSoundGroup searches by binary search. Playing then goes from key to group, to a
 * weighted random entry, to an engine sound. Update and UpdateMusic are meant to run repeatedly:
 * they compare the game settings with the manager's own copies and apply whatever changed.
 */
#include "Presentation/Sound/BL_SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_SoundCue.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_UnitTypeNames.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Services/Sound/ZK_Media.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "System/Win32.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;
using Zelkor::ZKSound;

namespace {

// One word of a file name and the number it stands for in a key. LookUp returns -1 for an unknown
// word, so values must not be negative.
struct Word {
    const char* text;
    int value;
};

// In the order they are tried.
constexpr Word EventWords[] = {
    {"selected", 0},   {"born", 1},  {"dying", 2},     {"fire", 3},  {"fire2", 4},
    {"cast", 5},       {"fly", 6},   {"explosion", 7}, {"move", 9},  {"asphaltmove", 10},
    {"watermove", 11}, {"empty", 8}, {"idle", 12},     {"work", 13}, {"repare", 14},
};
// The values are key numbers, not positions: "water" is tenth but has 12. Other code relies on
// some of them: SetAmbientWeights picks kind 0 and PlaySound3D lets only kind 13 through in the
// main menu.
constexpr Word EffectWords[] = {
    {"ambient", 0},    {"bazuka", 1},    {"timeghost", 2},  {"stoptime", 3},
    {"timereturn", 4}, {"artillery", 6}, {"airstrike", 7},  {"airbig", 8},
    {"air", 9},        {"water", 12},    {"tankshell", 10}, {"shelltoiron", 11},
    {"building", 14},  {"button", 13},   {"stasis", 15},    {"kamikadze", 16},
};

template <std::size_t N> int LookUp(const Word (&table)[N], const std::string& word) {
    const std::string lower = BL_Util::ToLower(word);
    for (const Word& w : table)
        if (lower == w.text)
            return w.value;
    return -1;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return BL_Util::ToLower(a) == BL_Util::ToLower(b);
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

// ---- Keys ------------------------------------------------------------------------------------

long long BLSoundKey::Order() const {
    // Packs class, kind and event into one number for sorting: class 2, kind 0, event 3 gives 54 *
    // (54 * 2 + 0) + 3 = 5835. Different keys could share a number if kind or event spanned more
    // than 54 values. The effect flag and the variant are left out.
    return 54LL * (54LL * m_iObjectClass + m_iEffectKind) + m_iEvent;
}

// Decides which keys share a group. Named effects all fall into one group whatever their event;
// other effects need the same event and kind, units the same event and class. The variant never
// counts, as it picks an entry inside the group.
bool BLSoundKey::Matches(const BLSoundKey& other) const {
    if (m_bEffect && other.m_bEffect && m_iEffectKind == NamedEffect &&
        other.m_iEffectKind == NamedEffect)
        return true;
    if (m_iEvent != other.m_iEvent || m_bEffect != other.m_bEffect)
        return false;
    return m_bEffect ? m_iEffectKind == other.m_iEffectKind
                     : m_iObjectClass == other.m_iObjectClass;
}

std::string BLSoundKey::Describe() const {
    char text[128];
    std::snprintf(text, sizeof text, "unit: %dis_object: %dobject: %dtype: %d", m_iObjectClass,
                  int(m_bEffect), m_iEffectKind, m_iEvent);
    return text;
}

// Reads a name from its end: in "air_explosion_1.wav" the part after the last underscore is
// ignored, "explosion" is event 7 and "air" is effect kind 9, unless a unit type has that name.
// Whatever stands before the event is the object, so it may contain underscores itself. When false
// is returned the key may already be partly filled and must not be used.
bool ParseSoundFileName(const std::string& name, BLSoundKey& key) {
    if (name.size() >= 4 && EqualNoCase(name.substr(0, 4), "con_")) {
        // FindNamedSound builds this same key. The two must stay equal, since the binary search
        // goes by Order, which does count the event.
        key = BLSoundKey(BLSoundKey::NoUnitType, BLSoundKey::NamedEffect, 1, 8);
        return true;
    }
    const std::size_t last = name.rfind('_');
    // An underscore at the very start leaves no room for an event before it, and last - 1 below
    // would wrap around.
    if (last == std::string::npos || last == 0)
        return false;
    const std::size_t before = name.rfind('_', last - 1);
    if (before == std::string::npos || before == 0)
        return false;
    const int event = LookUp(EventWords, name.substr(before + 1, last - before - 1));
    if (event < 0)
        return false;
    const std::string object = name.substr(0, before);
    key = BLSoundKey();
    key.m_iEvent = event;
    // Unit types are tried before effect words, so a name that is both counts as a unit. For an
    // effect the class stays NoUnitType, which look-ups by Order depend on.
    key.m_iObjectClass = BLUnitTypeIdOf(object);
    if (key.m_iObjectClass != BLSoundKey::NoUnitType) {
        key.m_bEffect = 0;
        key.m_iEffectKind = BLSoundKey::NoEffect;
        return true;
    }
    const int kind = LookUp(EffectWords, object);
    if (kind < 0) {
        BL_Util::GetSoundLog().Warning(
            "Unrecognized sound fx object: %s object class not determined", name.c_str());
        return false;
    }
    key.m_bEffect = 1;
    key.m_iEffectKind = kind;
    return true;
}

// ---- Life --------------------------------------------------------------------------------------

BLSoundManager::BLSoundManager() {
    // These copies are what Update and UpdateMusic compare with the settings to notice a change.
    m_iSoundEnabled = g_GameSettings.s_SoundEnable;
    m_fSoundVolume = g_GameSettings.s_SoundVolume;
    m_iMusicEnabled = g_GameSettings.s_MusicEnable;
    m_fMusicVolume = g_GameSettings.s_MusicVolume;
    Attach(s_pInstance, this);
}

BLSoundManager::~BLSoundManager() {
    // Has to happen here and not in the base destructor: removing a line calls FadeMusicTo on the
    // derived manager, which must still exist.
    StopAll();
    // Proxies outlive the manager in their owners: they stop asking it.
    for (SESoundProxyInt* proxy : m_Active)
        proxy->m_pManager = nullptr;
    for (SESoundProxyInt* proxy : m_Done)
        proxy->m_pManager = nullptr;
    for (BLSoundGroup* group : m_Groups) {
        for (BLSoundEntry& entry : group->m_Entries) {
            BLSoundFileRef* ref = entry.m_pFileRef;
            // A wave entry and the .ref entries that point to it share one BLSoundFileRef, so the
            // file goes only with the last of them.
            if (ref && --ref->m_iRefCount < 1) {
                if (ref->m_pFile)
                    ZK.DeleteResource(ref->m_pFile);
                delete ref;
            }
        }
        delete group;
    }
    Detach(s_pInstance, this);
}

void BLSoundManager::InitSoundEngine() {
    // If the engine is switched off or fails to start, m_bSoundOn is cleared, and loading, playing
    // and updating all return early from then on.
    if (g_GameSettings.s_SoundEngineOn) {
        ZK.Media.SoundEngine.Use3D = 1;
        if (ZK.Media.SoundEngine.Initialize() == 1) {
            m_bEAXPresent = ZK.Media.SoundEngine.TestEAXPresent() ? 1 : 0;
            m_bEngineReady = 1;
            return;
        }
    }
    m_bSoundOn = 0;
}

void BLSoundManager::InitListener(const D3DXVECTOR3& position, const D3DXVECTOR3& front,
                                  const D3DXVECTOR3& top) {
    if (!m_bSoundOn)
        return;
    auto& engine = ZK.Media.SoundEngine;
    engine.SetListenerPosition(position);
    engine.SetListenerDopplerFactor(0.0f);
    engine.SetListenerDistanceFactor(1.0f);
    engine.SetListenerOrientation(front, top);
}

// ---- Loading -------------------------------------------------------------------------------

void BLSoundManager::LoadSounds() {
    if (!m_bSoundOn)
        return;
    const std::string root = g_GameSettings.MakeRootPath("Media/SoundFX/");
    std::vector<std::string> files;
    BL_Util::ListDirectory(files, root, "*.wav", BL_Util::LIST_RECURSIVE);
    m_Groups.reserve(files.size() / 2);
    for (const std::string& path : files) {
        const std::size_t slash = path.find_last_of("/\\");
        const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // The wave is loaded by its bare name from the current folder. The result of LoadWAV is
        // not needed here, because CreateSound asks for the resource by that same name and deals
        // with failures.
        ZK.FileSystem.ChangeDir(folder);
        ZK.Media.SoundEngine.LoadWAV(name);
        CreateSound(name);
    }
    // References come after all waves, since AddReference looks for its target among the entries
    // made so far.
    std::vector<std::string> refs;
    BL_Util::ListDirectory(refs, root, "*.ref", BL_Util::LIST_RECURSIVE);
    for (const std::string& path : refs) {
        std::string text;
        if (!BL_Util::ReadTextFile(path, text))
            continue;
        // Only the first line counts, cut at 4094 characters; without a line break find gives npos
        // and the limit applies. A carriage return left over from a Windows line ending would
        // spoil the name comparison.
        std::string line = text.substr(0, std::min(text.find('\n'), std::size_t(4094)));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        AddReference(line, BL_Util::GetFileNamePart(path));
    }
    SortGroups();
}

void BLSoundManager::SortGroups() {
    // Must run after the last AddEntry and before the first FindSoundGroup. Being stable, it keeps
    // groups with equal Order in the order they were created.
    std::stable_sort(m_Groups.begin(), m_Groups.end(),
                     [](const BLSoundGroup* a, const BLSoundGroup* b) {
                         return a->m_Key.Order() < b->m_Key.Order();
                     });
}

// Searches linearly because the groups are still unsorted while loading. A new group goes to the
// end, which breaks the sort order until SortGroups runs. In the group of named effects the
// position of an entry is its variant number.
void BLSoundManager::AddEntry(const BLSoundKey& key, BLSoundEntry entry) {
    for (BLSoundGroup* group : m_Groups)
        if (group->m_Key.Matches(key)) {
            group->m_Entries.push_back(std::move(entry));
            return;
        }
    auto* group = new BLSoundGroup;
    group->m_Key = key;
    group->m_Entries.push_back(std::move(entry));
    m_Groups.push_back(group);
}

// Takes over a file that LoadWAV has loaded: on success the entry's file reference owns it with a
// count of 1, and on a bad buffer or an unusable name it is deleted at once.
void BLSoundManager::CreateSound(const std::string& name) {
    if (!m_bSoundOn)
        return;
    auto* file = static_cast<Zelkor::ZKSoundFile*>(
        ZK.FindResource(name.c_str(), Zelkor::ZK_RESOURCE_SOUNDFILE));
    // A missing or broken file costs only its own sound.
    if (!file) {
        BL_Util::GetSoundLog().Error("Wav %s not found", name.c_str());
        return;
    }
    if (!file->Buffer) {
        BL_Util::GetSoundLog().Error("Wav %s is bad", name.c_str());
        ZK.DeleteResource(file);
        return;
    }
    BLSoundKey key;
    if (!ParseSoundFileName(name, key)) {
        ZK.DeleteResource(file);
        BL_Util::GetSoundLog().Warning("BLGameApplication::CreateSound incorrect sound name %s",
                                       name.c_str());
        return;
    }
    BLSoundEntry entry;
    entry.m_strFileName = name;
    entry.m_pFileRef = new BLSoundFileRef{file, 1};
    AddEntry(key, std::move(entry));
}

// Lets one loaded file serve a second key: the new entry has its own name and weight but shares
// the target's file. The target may itself be a reference that was added earlier.
void BLSoundManager::AddReference(const std::string& target, const std::string& refName) {
    BLSoundEntry* found = FindSoundFile(target.c_str());
    if (!found) {
        BL_Util::GetSoundLog().Error("BLSoundManager::AddReference Impossible to add reference "
                                     "(file %s) references to %s destination file not found!",
                                     refName.c_str(), target.c_str());
        return;
    }
    BLSoundKey key;
    if (!ParseSoundFileName(refName, key)) {
        BL_Util::GetSoundLog().Warning(
            "BLGameApplication::AddReference incorrect sound reference name name %s",
            refName.c_str());
        return;
    }
    BLSoundEntry entry;
    entry.m_strFileName = refName;
    // The shared reference is copied out of the found entry before AddEntry can grow a group, and
    // the count rises only once the name has parsed, so a failed reference leaves it unchanged.
    entry.m_pFileRef = found->m_pFileRef;
    ++entry.m_pFileRef->m_iRefCount;
    AddEntry(key, std::move(entry));
}

// ---- Look-up and choice ------------------------------------------------------------------

BLSoundGroup* BLSoundManager::FindSoundGroup(const BLSoundKey& key) {
    // lower_bound stops at the first group whose Order is not below the key's, which may just be a
    // neighbour, so Matches has to confirm it. Order also counts the field that Matches ignores: a
    // unit key must carry NoEffect and an effect key NoUnitType, or the group is missed.
    const long long order = key.Order();
    auto it = std::lower_bound(
        m_Groups.begin(), m_Groups.end(), order,
        [](const BLSoundGroup* group, long long value) { return group->m_Key.Order() < value; });
    if (it != m_Groups.end() && (*it)->m_Key.Matches(key))
        return *it;
    return nullptr;
}

// Compares names without regard to case and returns the first hit. The entry still belongs to its
// group.
BLSoundEntry* BLSoundManager::FindSoundFile(const char* name) {
    if (!name)
        return nullptr;
    for (BLSoundGroup* group : m_Groups)
        for (BLSoundEntry& entry : group->m_Entries)
            if (EqualNoCase(entry.m_strFileName, name))
                return &entry;
    return nullptr;
}

void BLSoundManager::SetAmbientWeights(float weight) {
    for (BLSoundGroup* group : m_Groups)
        if (group->m_Key.m_bEffect && group->m_Key.m_iEffectKind == 0)
            for (BLSoundEntry& entry : group->m_Entries)
                entry.m_fWeight = weight;
}

// A named effect takes the entry its variant points to; all others are drawn by weight. With
// weights 1, 2 and 1 the total is 4; a draw of r = 2 passes the first sum, 1, and stops at the
// second, 3, so index 1 is chosen.
BLSoundEntry* BLSoundManager::ChooseSoundEntry(BLSoundGroup* group, const BLSoundKey& key) {
    if (!group)
        return nullptr;
    if (key.m_bEffect && key.m_iEffectKind == BLSoundKey::NamedEffect) {
        if (key.m_iVariant < 0 || std::size_t(key.m_iVariant) >= group->m_Entries.size())
            return nullptr;
        return &group->m_Entries[std::size_t(key.m_iVariant)];
    }
    if (group->m_Entries.empty()) {
        BL_Util::GetSoundLog().Error("wave not found");
        ZK.FatalError("wave not found", "Error");
        return nullptr;
    }
    float total = 0.0f;
    for (const BLSoundEntry& entry : group->m_Entries)
        total += entry.m_fWeight;
    // The remainder is at most 32766, so the fraction stays below 1. The loop below never tests
    // the last entry, which is therefore the fallback if rounding leaves the sum short.
    const float r = float(Random() % 32767) / 32767.0f * total;
    std::size_t index = 0, last = group->m_Entries.size() - 1;
    float sum = 0.0f;
    for (; index < last; ++index) {
        sum += group->m_Entries[index].m_fWeight;
        if (sum >= r)
            break;
    }
    // A draw of 0 stops at the first entry even if its weight is 0, so entries without weight are
    // stepped over. If all weights are 0, the last entry is returned.
    while (index < last && group->m_Entries[index].m_fWeight == 0.0f)
        ++index;
    return &group->m_Entries[index];
}

// ---- Playing -----------------------------------------------------------------------------

bool BLSoundManager::IsAudible(const D3DXVECTOR3& position) {
    Zelkor::ZKCamera* camera = ListenerCamera();
    if (!camera)
        return false;
    // A point in view is audible at any distance. Outside the view it must lie within 10000 units
    // of the camera; the comparison uses squares, hence 1e8.
    if (camera->Frustum.ContainsPoint(position) != Zelkor::ZKFrustum::Outside)
        return true;
    const D3DXVECTOR3 d = position - camera->Position;
    return d.x * d.x + d.y * d.y + d.z * d.z <= 1e8f;
}

// Returns a placed sound that has not been started; the caller has to play it. The reference count
// is not raised, so the file must stay loaded for as long as the sound uses it.
ZKSound* BLSoundManager::Create3DSound(BLSoundFileRef* file, const D3DXVECTOR3& position,
                                       float minDistance, float maxDistance, float volume,
                                       bool loop) {
    if (!ZK.Media.SoundEngine.FindFreeChannel() || !file || !file->m_pFile)
        return nullptr;
    ZKSound* sound = ZK.Media.SoundEngine.Initialize3DSound(file->m_pFile, loop);
    if (!sound)
        return nullptr;
    sound->SetPosition(position);
    sound->SetDistance(minDistance, maxDistance);
    sound->SetVolume(volume);
    return sound;
}

ZKSound* BLSoundManager::CreateSound(const BLSoundKey& key, const D3DXVECTOR3& position,
                                     float minDistance, float maxDistance, float volume) {
    // Only a missing group or entry is logged. A null from Create3DSound, for instance when no
    // channel is free, passes without a message.
    BLSoundEntry* entry = ChooseSoundEntry(FindSoundGroup(key), key);
    if (!entry) {
        BL_Util::GetSoundLog().Warning("BLSoundManager::CreateSound sound of class %s can't be "
                                       "created",
                                       key.Describe().c_str());
        return nullptr;
    }
    return Create3DSound(entry->m_pFileRef, position, minDistance, maxDistance, volume, false);
}

ZKSound* BLSoundManager::PlaySound3D(const D3DXVECTOR3& position, const BLSoundKey& key,
                                     float factor) {
    // Sounds at unrevealed points are dropped, so that they give nothing away about hidden places.
    if (!m_bSoundOn || !PointRevealed(position) || !IsAudible(position) || SkippingCameraPath())
        return nullptr;
    // In the main menu only effect kind 13, "button" in EffectWords, may sound.
    if (MainMenuLoaded() && !(key.m_bEffect && key.m_iEffectKind == 13))
        return nullptr;
    if (!m_iSoundEnabled || !ZK.Media.SoundEngine.FindFreeChannel())
        return nullptr;
    // While the manager is inactive the factor is 0: the sound is still created and played, but
    // silently.
    ZKSound* sound = CreateSound(key, position, MinDistance, MaxDistance,
                                 float(m_bActive) * m_fSoundVolume * factor);
    if (sound)
        sound->Play(false);
    return sound;
}

// Has no place in the world, so the checks for revealed ground, distance, main menu and skipped
// camera paths do not apply.
ZKSound* BLSoundManager::PlaySound2D(const BLSoundKey& key, float factor) {
    if (!m_bSoundOn || !m_iSoundEnabled || !ZK.Media.SoundEngine.FindFreeChannel())
        return nullptr;
    BLSoundEntry* entry = ChooseSoundEntry(FindSoundGroup(key), key);
    if (!entry || !entry->m_pFileRef || !entry->m_pFileRef->m_pFile)
        return nullptr;
    ZKSound* sound = ZK.Media.SoundEngine.Initialize2DSound(entry->m_pFileRef->m_pFile, false);
    if (!sound)
        return nullptr;
    sound->SetVolume(float(m_bActive) * m_fSoundVolume * factor);
    sound->Play(false);
    return sound;
}

// Finds a named effect whatever extension is given: "con_hello" and "con_hello.mp3" both become
// "con_hello.", then "con_hello.wav" is tried before "con_hello.ref". The index found becomes the
// variant, which ChooseSoundEntry uses directly. The key is overwritten even when the result is
// false.
bool BLSoundManager::FindNamedSound(const char* name, BLSoundKey& key) {
    key = BLSoundKey(BLSoundKey::NoUnitType, BLSoundKey::NamedEffect, 1, 8);
    BLSoundGroup* group = FindSoundGroup(key);
    if (!group || !name)
        return false;
    std::string base = name;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot + 1);
    else
        base += '.';
    for (const char* extension : {"wav", "ref"}) {
        const std::string candidate = base + extension;
        for (std::size_t i = 0; i < group->m_Entries.size(); ++i)
            if (EqualNoCase(group->m_Entries[i].m_strFileName, candidate)) {
                key.m_iVariant = int(i);
                return true;
            }
    }
    return false;
}

ZKSound* BLSoundManager::PlayCue(const BLSoundCue& cue) {
    if (cue.Name.empty()) {
        BLSoundKey key(cue.ObjectClass, cue.EffectKind, static_cast<std::uint8_t>(cue.Effect),
                       cue.Event, cue.Variant);
        // A negative fallback means there is none. It replaces the event only if no group exists
        // for the first choice.
        if (cue.FallbackEvent >= 0 && !FindSoundGroup(key))
            key.m_iEvent = cue.FallbackEvent;
        return cue.Flat ? PlaySound2D(key, cue.Factor) : PlaySound3D(cue.At, key, cue.Factor);
    }
    if (cue.Flat)
        return PlaySoundByName(cue.Name.c_str());
    BLSoundKey key;
    return FindNamedSound(cue.Name.c_str(), key) ? PlaySound3D(cue.At, key, cue.Factor) : nullptr;
}

ZKSound* BLSoundManager::PlaySoundByName(const char* name) {
    BLSoundKey key;
    if (!FindNamedSound(name, key))
        return nullptr;
    return PlaySound2D(key, 1.0f);
}

SESoundProxy* BLSoundManager::CreateSoundProxy(const D3DXVECTOR3& position, const BLSoundKey& key,
                                               float volume) {
    auto* proxy = new SESoundProxyInt(this, key, volume);
    proxy->SetPosition(position);
    return proxy;
}

// The file reference stays the property of its group; its count is not raised for the caller.
BLSoundFileRef* BLSoundManager::ChooseProxyFile(const BLSoundKey& key) {
    BLSoundEntry* entry = ChooseSoundEntry(FindSoundGroup(key), key);
    return entry ? entry->m_pFileRef : nullptr;
}

ZKSound* BLSoundManager::CreateProxySound(BLSoundFileRef* file, const D3DXVECTOR3& position,
                                          float volume) {
    // Proxy sounds loop, unlike the one-time sounds of PlaySound3D.
    return Create3DSound(file, position, MinDistance, MaxDistance, volume, true);
}

int BLSoundManager::ChannelCount() const {
    return int(ZK.Media.SoundEngine.Channels.size());
}

bool BLSoundManager::HasFreeChannel() const {
    return ZK.Media.SoundEngine.FindFreeChannel() != nullptr;
}

// ---- Music -------------------------------------------------------------------------------

float BLSoundManager::PlayerVolume() const {
    // Four independent factors: a fade level of 0.3, a track volume of 1, an active manager and a
    // music setting of 0.5 give 0.15.
    return m_fFadeLevel * m_fTrackVolume * float(m_bActive) * m_fMusicVolume;
}

// Each fade takes the full duration, even one that replaces a half-finished fade. It advances only
// while FadeDown or FadeUp is set, which is up to the caller.
void BLSoundManager::StartFade(float from, float to) {
    m_fFadeStart = from;
    m_fFadeTarget = to;
    m_fFadeTimeLeft = m_fFadeDuration;
}

void BLSoundManager::PlayMusic(const char* file, float volume, bool fade) {
    if (!m_bSoundOn || !g_GameSettings.s_MusicEnable || !file)
        return;
    const std::string path = g_GameSettings.MakeRootPath(file);
    auto& player = ZK.Media.MP3;
    // Without a fade the track starts at once. If a fade is already running, its level is kept, so
    // music lowered for a voice line does not jump back to full.
    if (!fade) {
        m_fTrackVolume = volume;
        if (!(m_nFadeFlags & (FadeDown | FadeUp)))
            m_fFadeLevel = 1.0f;
        player.Play(path, true);
        player.SetVolume(PlayerVolume());
    } else if (player.IsPlaying()) {
        // The old track keeps playing while it fades out, and UpdateMusic switches when the fade
        // ends. The new volume waits in m_fPendingVolume because m_fTrackVolume still scales the
        // old track.
        m_nFadeFlags = FadeDown | FadeSwitch | FadeLoop;
        m_strPendingTrack = path;
        m_fPendingVolume = volume;
        StartFade(m_fFadeLevel, 0.0f);
    } else {
        m_nFadeFlags = FadeUp;
        player.Play(path, true);
        player.SetVolume(0.0f);
        m_fTrackVolume = volume;
        m_fFadeLevel = 0.0f;
        StartFade(0.0f, 1.0f);
    }
}

// Moves the music from its present level, for example down to 0.3 under a voice line and back to
// 1. A downward fade keeps its flags even if the new target is higher, so a pending track switch
// is not lost; the direction itself comes from the start and target values.
void BLSoundManager::FadeMusicTo(float level) {
    if (level == m_fFadeLevel)
        return;
    if (!(m_nFadeFlags & (FadeDown | FadeUp)))
        m_nFadeFlags = m_fFadeLevel < level ? FadeUp : FadeDown;
    else if ((m_nFadeFlags & FadeUp) && m_fFadeLevel > level)
        m_nFadeFlags = FadeDown;
    StartFade(m_fFadeLevel, level);
}

void BLSoundManager::UpdateMusic() {
    if (!m_bSoundOn)
        return;
    auto& player = ZK.Media.MP3;
    if (m_nFadeFlags & (FadeDown | FadeUp)) {
        m_fFadeTimeLeft = std::max(0.0f, m_fFadeTimeLeft - FrameSeconds());
        // With a duration of 2 seconds and 0.5 left, p is 0.75, so a fade from 1 to 0.3 stands at
        // 0.475. The duration must not be 0.
        const float p = (m_fFadeDuration - m_fFadeTimeLeft) / m_fFadeDuration;
        m_fFadeLevel = m_fFadeStart + (m_fFadeTarget - m_fFadeStart) * p;
        player.SetVolume(PlayerVolume());
        // The last hundredth counts as done. A pending switch starts the new track silently here
        // and turns the fade upwards; otherwise clearing the flags ends it.
        if (std::fabs(p - 1.0f) < 0.01f) {
            if ((m_nFadeFlags & FadeDown) && (m_nFadeFlags & FadeSwitch)) {
                player.Play(m_strPendingTrack, (m_nFadeFlags & FadeLoop) != 0);
                player.SetVolume(0.0f);
                m_fTrackVolume = m_fPendingVolume;
                m_nFadeFlags = FadeUp;
                StartFade(m_fFadeLevel, 1.0f);
            } else {
                m_nFadeFlags = 0;
            }
        }
    }
    float& setting = g_GameSettings.s_MusicVolume;
    // While inactive, m_fMusicVolume becomes 0 but the setting keeps its value. A setting of 0.7
    // therefore differs from 0 as soon as the manager is active again, and the volume comes back
    // without further code.
    if (setting != float(m_bActive) * m_fMusicVolume) {
        const float clamped = Clamp01(setting);
        setting = clamped;
        m_fMusicVolume = clamped * float(m_bActive);
        player.SetVolume(float(m_bActive) * m_fMusicVolume * m_fTrackVolume * m_fFadeLevel);
    }
    // Switching music off sets the volume to 0 and does not stop the track.
    if (g_GameSettings.s_MusicEnable != m_iMusicEnabled) {
        m_iMusicEnabled = g_GameSettings.s_MusicEnable;
        player.SetVolume(m_iMusicEnabled ? float(m_bActive) * m_fMusicVolume * m_fTrackVolume
                                         : 0.0f);
    }
    player.Update();
}

// ---- Every frame -------------------------------------------------------------------------

void BLSoundManager::ReapplyVolumes() {
    // With sound disabled, running voice lines are set to volume 0 instead of being stopped.
    SetLineVolumes(m_iSoundEnabled ? float(m_bActive) * m_fSoundVolume : 0.0f);
    UpdateVolumes();
}

void BLSoundManager::FreeEngineSounds() {
    // Proxies and voice lines must let go of their sounds first; after the engine has freed its
    // list, StopAll would call Stop on deleted sounds.
    ReleaseAllProxies();
    StopAll();
    ZK.Media.SoundEngine.Free3DSoundList();
}

void BLSoundManager::Update() {
    if (!m_bSoundOn)
        return;
    float& setting = g_GameSettings.s_SoundVolume;
    // Same scheme as for the music volume: an inactive manager stores 0, so the setting is applied
    // again once it becomes active.
    if (setting != float(m_bActive) * m_fSoundVolume) {
        const float clamped = Clamp01(setting);
        setting = clamped;
        m_fSoundVolume = clamped * float(m_bActive);
        ReapplyVolumes();
    }
    if (g_GameSettings.s_SoundEnable != m_iSoundEnabled) {
        m_iSoundEnabled = g_GameSettings.s_SoundEnable;
        ReapplyVolumes();
        // Only switching sound on replays the units' events; switching it off needs just the
        // volumes.
        if (m_iSoundEnabled)
            ReplayUnitEvents();
    }
    if (m_iSoundEnabled) {
        // Lines go first: RemoveFinishedLines detaches the file and clears Alive before the
        // engine's update gets to the sound. With sound disabled nothing is removed, but IsPlaying
        // stays right because it asks Holds.
        RemoveFinishedLines();
        SESoundProxyManager::Update();
        ZK.Media.SoundEngine.Update();
    }
}

// ---- The world, as the manager sees it ---------------------------------------------------

bool BLSoundManager::MainMenuLoaded() const {
    return g_GameSettings.IsMainMenu != 0;
}

bool BLSoundManager::GamePaused() const {
    return g_pMatchUI && g_pMatchUI->IsGamePaused();
}

bool BLSoundManager::SkippingCameraPath() const {
    return g_pGameState && g_pGameState->SkippingCameraPath();
}

bool BLSoundManager::PointRevealed(const D3DXVECTOR3& position) const {
    // In the main menu, in the editor or without a terrain there is nothing to hide, so every
    // point counts as revealed.
    if (MainMenuLoaded() || (g_pGameState && g_pGameState->Editing()) || !g_pBLTerrain)
        return true;
    return g_pBLTerrain->IsPointRevealed(position, true);
}

Zelkor::ZKCamera* BLSoundManager::ListenerCamera() const {
    // May be null when there is no scene or camera; IsAudible then treats every position as
    // inaudible.
    return g_pWorldScene && g_pWorldScene->Camera() ? g_pWorldScene->Camera()->GetEngineCamera()
                                                    : nullptr;
}

int BLSoundManager::Random() {
    // Draws from the manager's own state, so choosing a sound does not advance any other random
    // sequence.
    return Platform::WinRand(m_nRandomState);
}

float BLSoundManager::FrameSeconds() const {
    // Without a timer this is 0, and music fades stand still.
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

void BLSoundManager::ReplayUnitEvents() {
    if (g_pUnitRoster)
        g_pUnitRoster->ReplayUnitNetEvents();
}
