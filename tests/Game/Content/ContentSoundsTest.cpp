// The generated sounds: the manager indexes them under the keys the game asks
// for (every unit type's selection voice among them), the redirections share
// their targets, and every tone has its own pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "Foundation/Base/BL_UnitTypeNames.h"
#include "ContentTree.h"
#include "Game/Presentation/Sound/SoundWorld.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"

namespace {

// Pitch of a 16-bit mono PCM WAV from its zero crossings.
double Pitch(const std::vector<std::uint8_t>& wav) {
    // Fewer than 44 bytes cannot hold the header, so the pitch is 0; without this the unsigned
    // size() - 44 below would wrap round to a huge sample count.
    if (wav.size() < 44)
        return 0;
    // The rate is stored low byte first from byte 24; three of its four bytes are enough for rates
    // below 16777216. Bytes 0x22 0x56 0x00 give 22050.
    const int rate = wav[24] | (wav[25] << 8) | (wav[26] << 16);
    int crossings = 0;
    std::size_t samples = (wav.size() - 44) / 2;
    // The cast brings back the sign: bytes FF FF join to 65535, which becomes -1. Without it no
    // sample would be negative and no crossing counted.
    auto at = [&](std::size_t i) { return std::int16_t(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8)); };
    for (std::size_t i = 1; i < samples; ++i)
        crossings += (at(i - 1) < 0) != (at(i) < 0);
    // A wave crosses zero twice per cycle, so half the crossings over the length in seconds is the
    // pitch: 880 crossings in 22050 samples at a rate of 22050 give 440 Hz. A header with no
    // samples after it gives 0.
    return samples ? crossings / 2.0 / (double(samples) / rate) : 0;
}

TEST(ContentSoundsTest, EveryToneHasItsOwnPitch) {
    std::map<long, std::string> pitches;
    int files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ContentTree::Media("SoundFX"))) {
        if (entry.path().extension() != ".wav")
            continue;
        ++files;
        // Pitches are compared in steps of 10 Hz: 440 and 443 both round to 44 and count as the
        // same tone, while 452 gives 45 and is a different one.
        const long hz = std::lround(Pitch(TempFolder::Read(entry.path().string())) / 10.0);
        // emplace keeps the first file of a pitch, so on a clash the message can name both files.
        auto [it, fresh] = pitches.emplace(hz, entry.path().filename().string());
        EXPECT_TRUE(fresh) << entry.path() << " sounds like " << it->second;
    }
    // Without a minimum, an empty folder would pass with nothing compared.
    EXPECT_GT(files, 40);
}

// GoogleTest builds the fixture anew for each test, so each one sets the root folder and then
// loads the sounds itself, in that order.
class ContentSoundsLoadTest : public SoundWorld::SoundWorldTest {};

TEST_F(ContentSoundsLoadTest, TheManagerFindsWhatTheGameAsksFor) {
    g_GameSettings.RootDir = ContentTree::Root();
    manager->LoadSounds();
    const int t34 = BLAllUnits::GetTypeId("RussianT34");
    const int infantry = BLAllUnits::GetTypeId("ChineseInfantry");
    const struct {
        BLSoundKey key;
        const char* what;
    } wanted[] = {
        {BLSoundKey(t34, 17, 0, 3), "T34 fire"},
        {BLSoundKey(t34, 17, 0, 4), "T34 second fire (.ref)"},
        {BLSoundKey(infantry, 17, 0, 0), "infantry selected"},
        {BLSoundKey(infantry, 17, 0, 2), "infantry dying"},
        {BLSoundKey(54, 0, 1, 8), "ambient"},
        {BLSoundKey(54, 13, 1, 3), "interface click"},
        {BLSoundKey(54, 9, 1, 7), "air explosion"},
        {BLSoundKey(54, 10, 1, 7), "tank shell explosion"},
    };
    for (const auto& w : wanted)
        EXPECT_TRUE(manager->FindSoundGroup(w.key)) << w.what;
    BLSoundGroup* fire = manager->FindSoundGroup(BLSoundKey(t34, 17, 0, 3));
    BLSoundGroup* fire2 = manager->FindSoundGroup(BLSoundKey(t34, 17, 0, 4));
    ASSERT_TRUE(fire && fire2);
    // The same file reference under both keys shows that the redirection shares its target's file.
    EXPECT_EQ(fire->m_Entries[0].m_pFileRef, fire2->m_Entries[0].m_pFileRef);
    BLSoundKey named;
    for (const char* name : {"con_no_money.wav", "con_victory.wav", "con_Tree_01.wav"})
        EXPECT_TRUE(manager->FindNamedSound(name, named)) << name;
    // Each successful lookup above overwrites the key, so it now holds that of con_Tree_01.wav,
    // the last name in the list; a name added after it would change which group is counted here.
    BLSoundGroup* group = manager->FindSoundGroup(named);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->m_Entries.size(), 15u);
}

// Whatever unit the player selects answers with its voice (the key
// BLUnit::PlaySelectSound plays): no type is silent.
TEST_F(ContentSoundsLoadTest, EveryUnitTypeAnswersItsSelection) {
    g_GameSettings.RootDir = ContentTree::Root();
    manager->LoadSounds();
    for (int type = 0; type < BLUnitTypeCount; ++type)
        EXPECT_TRUE(manager->FindSoundGroup(BLSoundKey(type, 17, 0, 0)))
            << BLAllUnits::GetTypeName(type);
}

// Every sound the battlefield effects play has a file: a key without one
// plays nothing (and only logs where the player would have heard it).
TEST_F(ContentSoundsLoadTest, TheManagerFindsEverySoundTheEffectsPlay) {
    g_GameSettings.RootDir = ContentTree::Root();
    manager->LoadSounds();
    const struct {
        int kind, event;
        const char* what;
    } played[] = {
        {ESK_Air, ESE_Explosion, "air burst"},
        {ESK_AirBig, ESE_Explosion, "big air burst"},
        {ESK_AirStrike, ESE_Explosion, "air strike"},
        {ESK_Artillery, ESE_Explosion, "artillery explosion"},
        {ESK_TankShell, ESE_Explosion, "tank-shell explosion"},
        {ESK_Water, ESE_Explosion, "water explosion"},
        {ESK_ShellToIron, ESE_Explosion, "shell on armour"},
        {ESK_Bazuka, ESE_Fly, "rocket or shell in flight"},
        {ESK_StopTime, ESE_Born, "stop-time zone opens"},
        {ESK_StopTime, ESE_Cast, "stop-time zone hums"},
        {ESK_StopTime, ESE_Dying, "stop-time zone closes"},
        {BLTimeGhost::SoundKind, ESE_Born, "time ghost opens"},
        {BLTimeGhost::SoundKind, ESE_Cast, "time ghost lets a unit out"},
        {BLTimeGhost::SoundKind, ESE_Dying, "time ghost closes"},
        {BLTimeGhost::KamikazeSoundKind, 3, "kamikaze strike"},
        {BLTimeReturn::SoundKind, ESE_Born, "time return opens"},
    };
    // Expectations do not stop the loop, so one run lists each missing sound by its description.
    for (const auto& p : played)
        EXPECT_TRUE(manager->FindSoundGroup(
            BLSoundKey(BLEffects::EffectSoundClass, p.kind, true, p.event, 0)))
            << p.what;
}

} // namespace
