// The sound manager: keys from file names, groups and .ref entries, weighted
// choice, named sounds, what can be heard, voice lines ducking the music and
// letting go of the sounds the engine frees, and the settings followed every
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "SoundWorld.h"
#include "Units/Model/BL_AllUnits.h"

namespace SoundManagerTestFile {

using namespace SoundWorld;

TEST(SoundFileNameTest, NamesGiveTheirKeysOrNone) {
    const int t34 = BLAllUnits::GetTypeId("RussianT34");
    ASSERT_LT(t34, 54);
    const struct {
        const char* name;
        bool parses;
        int objectClass, kind, effect, event;
    } cases[] = {
        {"RussianT34_fire_2.wav", true, t34, 17, 0, 3},
        {"russiant34_SELECTED_1.wav", true, t34, 17, 0, 0},
        {"air_explosion_1.wav", true, 54, 9, 1, 7},
        {"airbig_explosion_1.wav", true, 54, 8, 1, 7},
        {"ambient_empty_3.wav", true, 54, 0, 1, 8},
        {"con_no_money.wav", true, 54, 5, 1, 8},
        {"CON_x.ref", true, 54, 5, 1, 8},
        {"explosion_air_1.wav", false, 0, 0, 0, 0},
        {"fire_1.wav", false, 0, 0, 0, 0},
        {"_fire_1.wav", false, 0, 0, 0, 0},
        {"nothing.wav", false, 0, 0, 0, 0},
        {"gizmo_fire_1.wav", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        BLSoundKey key;
        EXPECT_EQ(ParseSoundFileName(c.name, key), c.parses) << c.name;
        if (!c.parses)
            continue;
        EXPECT_EQ(key.m_iObjectClass, c.objectClass) << c.name;
        EXPECT_EQ(key.m_iEffectKind, c.kind) << c.name;
        EXPECT_EQ(key.m_bEffect, c.effect) << c.name;
        EXPECT_EQ(key.m_iEvent, c.event) << c.name;
    }
}

TEST(SoundKeyTest, NamedSoundsShareOneGroupAndDescribeHasNoSeparators) {
    EXPECT_TRUE(BLSoundKey(54, 5, 1, 8, 3).Matches(BLSoundKey(54, 5, 1, 2, 0)));
    EXPECT_FALSE(BLSoundKey(54, 9, 1, 7).Matches(BLSoundKey(54, 8, 1, 7)));
    EXPECT_TRUE(BLSoundKey(3, 17, 0, 3).Matches(BLSoundKey(3, 9, 0, 3)));
    EXPECT_FALSE(BLSoundKey(3, 17, 0, 3).Matches(BLSoundKey(4, 17, 0, 3)));
    EXPECT_EQ(BLSoundKey(54, 9, 1, 7).Describe(), "unit: 54is_object: 1object: 9type: 7");
}

class SoundManagerTest : public SoundWorldTest {};

TEST_F(SoundManagerTest, WeightedChoiceSkipsZeroWeightsAndAllZeroGivesTheLast) {
    AddSound("water_move_1.wav");
    AddSound("water_move_2.wav");
    AddSound("water_move_3.wav");
    manager->SortGroups();
    BLSoundKey key(54, 12, 1, 9);
    BLSoundGroup* group = manager->FindSoundGroup(key);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->m_Entries.size(), 3u);
    const struct {
        float weights[3];
        int random;
        const char* chosen;
    } cases[] = {
        {{1, 1, 1}, 0, "water_move_1.wav"},     {{1, 1, 1}, 16000, "water_move_2.wav"},
        {{1, 1, 1}, 32766, "water_move_3.wav"}, {{0, 1, 1}, 0, "water_move_2.wav"},
        {{1, 0, 1}, 16383, "water_move_1.wav"}, {{1, 0, 1}, 16390, "water_move_3.wav"},
        {{0, 0, 0}, 12345, "water_move_3.wav"}, {{0, 0, 0}, 0, "water_move_3.wav"},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i)
            group->m_Entries[std::size_t(i)].m_fWeight = c.weights[i];
        manager->randoms = {c.random};
        BLSoundEntry* entry = manager->ChooseSoundEntry(group, key);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->m_strFileName, c.chosen) << c.random;
    }
}

// Whether a sound starts hangs on a free channel, which the sound card frees
// in its own time: the manager's draws come from a sequence of its own, so
// the game's sequence (its units' choices) is the same however many sounds
// were played or skipped.
TEST_F(SoundManagerTest, ItsDrawsLeaveTheGamesRandomSequenceAlone) {
    Platform::WinSRand(7);
    std::vector<int> game;
    for (int i = 0; i < 3; ++i)
        game.push_back(Platform::WinRand());
    Platform::WinSRand(7);
    std::vector<int> between;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Platform::WinRand(), game[std::size_t(i)]) << i;
        for (int draw = 0; draw <= i; ++draw)
            between.push_back(manager->BLSoundManager::Random());
    }
    Platform::WinSRand(1);
    // Its own draws keep the runtime's range and vary.
    EXPECT_TRUE(std::all_of(between.begin(), between.end(),
                            [](int v) { return v >= 0 && v <= Platform::WIN_RAND_MAX; }));
    EXPECT_NE(*std::min_element(between.begin(), between.end()),
              *std::max_element(between.begin(), between.end()));
}

TEST_F(SoundManagerTest, NamedSoundsAreFoundWithAnyExtension) {
    AddSound("con_hello.wav", 300);
    AddSound("con_no_money.wav", 500);
    manager->SortGroups();
    for (const char* name :
         {"con_no_money.wav", "CON_NO_MONEY.ref", "con_no_money.mp3", "con_no_money"}) {
        BLSoundKey key;
        ASSERT_TRUE(manager->FindNamedSound(name, key)) << name;
        EXPECT_EQ(key.m_iVariant, 1) << name;
        EXPECT_EQ(key.m_iEffectKind, 5);
    }
    BLSoundKey key;
    EXPECT_FALSE(manager->FindNamedSound("con_missing.wav", key));
    Zelkor::ZKSound* sound = manager->PlaySoundByName("con_no_money.ogg");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->SoundFile, manager->FindSoundFile("con_no_money.wav")->m_pFileRef->m_pFile);
}

TEST_F(SoundManagerTest, UnparsableAndMissingFilesAreSkipped) {
    AddSound("explosion_air_1.wav");
    manager->CreateSound("never_loaded_1.wav"); // no such resource: logged, skipped
    Load("building_dying_1.wav", SoundTest::Riff({SoundTest::Fmt(1, 1, 22050, 16)}));
    manager->CreateSound("building_dying_1.wav"); // no samples: logged, skipped
    EXPECT_TRUE(manager->m_Groups.empty());
}

TEST_F(SoundManagerTest, RefFilesShareTheTargetUnderASecondKey) {
    const std::string root = folder.Path + "/";
    g_GameSettings.RootDir = root;
    const auto tone = SoundTest::Riff(
        {SoundTest::Fmt(1, 1, 22050, 16), SoundTest::Chunk("data", SoundTest::Tone(0.1))});
    TempFolder::Write(root + "Media/SoundFX/a/water_move_1.wav", tone);
    TempFolder::Write(root + "Media/SoundFX/b/stasis_born_1.ref",
                      std::string("water_move_1.wav\r\n"));
    TempFolder::Write(root + "Media/SoundFX/b/stasis_dying_1.ref", std::string("missing.wav\n"));
    TempFolder::Write(root + "Media/SoundFX/b/stasis_fly_1.ref", std::string(""));
    manager->LoadSounds();
    BLSoundGroup* moves = manager->FindSoundGroup(BLSoundKey(54, 12, 1, 9));
    BLSoundGroup* born = manager->FindSoundGroup(BLSoundKey(54, 15, 1, 1));
    ASSERT_TRUE(moves && born);
    EXPECT_EQ(born->m_Entries[0].m_pFileRef, moves->m_Entries[0].m_pFileRef);
    EXPECT_EQ(moves->m_Entries[0].m_pFileRef->m_iRefCount, 2);
    EXPECT_FALSE(manager->FindSoundGroup(BLSoundKey(54, 15, 1, 2)));
    EXPECT_FALSE(manager->FindSoundGroup(BLSoundKey(54, 15, 1, 6)));
    for (std::size_t i = 1; i < manager->m_Groups.size(); ++i)
        EXPECT_LT(manager->m_Groups[i - 1]->m_Key.Order(), manager->m_Groups[i]->m_Key.Order());
}

// Camera at the origin looking along +z.
struct LookingCamera {
    LookingCamera() {
        D3DXMATRIX view, projection;
        D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.33f, 10.0f, 50000.0f);
        camera.Position = eye;
        camera.CalculatePlanes(1, &view, &projection);
    }
    Zelkor::ZKCamera camera;
};

TEST_F(SoundManagerTest, PositionalSoundsNeedHearingFogAndTheRightLevel) {
    LookingCamera look;
    manager->camera = &look.camera;
    AddSound("air_explosion_1.wav");
    AddSound("button_selected_1.wav");
    manager->SortGroups();
    const BLSoundKey explosion(54, 9, 1, 7), button(54, 13, 1, 0);
    const struct {
        D3DXVECTOR3 at;
        bool mainMenu, fogged;
        BLSoundKey key;
        bool plays;
    } cases[] = {
        {{0, 0, 30000}, false, false, explosion, true},   // in view, far
        {{0, 0, -9999}, false, false, explosion, true},   // behind, near enough
        {{0, 0, -10001}, false, false, explosion, false}, // behind, too far
        {{-100, 0, 500}, false, true, explosion, false},  // under the fog
        {{100, 0, 500}, false, true, explosion, true},
        {{0, 0, 500}, true, false, explosion, false}, // main menu: buttons only
        {{0, 0, 500}, true, false, button, true},
    };
    for (const auto& c : cases) {
        manager->mainMenu = c.mainMenu;
        manager->fogged = c.fogged;
        Zelkor::ZKSound* sound = manager->PlaySound3D(c.at, c.key, 1.0f);
        EXPECT_EQ(sound != nullptr, c.plays) << c.at.x << " " << c.at.z;
        if (sound)
            sound->Stop();
    }
}

// The match's cues reach the manager after the logic step: by key, by a file's
// name at a point, or by name flat; a name the table lacks plays nothing. A
// keyed cue with a fallback plays its own group where there is one, the
// fallback's else (a second gun without a sound of its own).
TEST_F(SoundManagerTest, TheMatchsCuesPlayByKeyOrByName) {
    LookingCamera look;
    manager->camera = &look.camera;
    AddSound("air_explosion_1.wav");
    AddSound("con_set_mine.wav", 400);
    AddSound("RussianT34_fire_1.wav", 500);
    AddSound("RussianT34_fire2_1.wav", 600);
    AddSound("RussianIvan_fire_1.wav", 700);
    manager->SortGroups();
    const int t34 = BLAllUnits::GetTypeId("RussianT34");
    const int ivan = BLAllUnits::GetTypeId("RussianIvan");
    ASSERT_TRUE(t34 >= 0 && t34 < 54 && ivan >= 0 && ivan < 54);
    const D3DXVECTOR3 near(0, 0, 500);
    BLSoundCue byKey;
    byKey.At = near;
    byKey.ObjectClass = 54;
    byKey.EffectKind = 9;
    byKey.Effect = 1;
    byKey.Event = 7;
    BLSoundCue named;
    named.At = near;
    named.Name = "con_set_mine.wav";
    BLSoundCue flat = named;
    flat.At = D3DXVECTOR3(0, 0, -50000); // far behind: heard all the same
    flat.Flat = true;
    BLSoundCue missing = named;
    missing.Name = "con_missing.wav";
    BLSoundCue secondGun;
    secondGun.At = near;
    secondGun.ObjectClass = t34;
    secondGun.EffectKind = BLSoundCue::NoEffect;
    secondGun.Event = 4;
    secondGun.FallbackEvent = 3;
    BLSoundCue firstGunInstead = secondGun;
    firstGunInstead.ObjectClass = ivan;
    BLSoundCue noFallback = firstGunInstead;
    noFallback.FallbackEvent = -1;
    const auto file = [&](const char* name) {
        return manager->FindSoundFile(name)->m_pFileRef->m_pFile;
    };
    const struct {
        const char* what;
        const BLSoundCue& cue;
        const char* plays; // the file heard, or null
    } cases[] = {{"by key", byKey, "air_explosion_1.wav"},
                 {"named", named, "con_set_mine.wav"},
                 {"flat", flat, "con_set_mine.wav"},
                 {"missing", missing, nullptr},
                 {"second gun", secondGun, "RussianT34_fire2_1.wav"},
                 {"first gun instead", firstGunInstead, "RussianIvan_fire_1.wav"},
                 {"no fallback", noFallback, nullptr}};
    for (const auto& c : cases) {
        Zelkor::ZKSound* sound = manager->PlayCue(c.cue);
        ASSERT_EQ(sound != nullptr, c.plays != nullptr) << c.what;
        if (!sound)
            continue;
        EXPECT_EQ(sound->SoundFile, file(c.plays)) << c.what;
        sound->Stop();
    }
}

TEST_F(SoundManagerTest, VoiceLineDucksTheMusicAndAPausedGameHoldsTheFade) {
    TempFolder::Write(folder.Path + "/Media/Music/line.wav", SoundTest::ToneWav(0.2));
    g_GameSettings.RootDir = folder.Path + "/";
    Zelkor::ZKSound* line = manager->RunOneTimeSound("line.wav");
    ASSERT_TRUE(line);
    EXPECT_TRUE(manager->IsPlaying());
    manager->frameSeconds = 0.0f; // paused game
    for (int i = 0; i < 3; ++i)
        manager->UpdateMusic();
    EXPECT_FLOAT_EQ(manager->m_fFadeLevel, 1.0f);
    manager->frameSeconds = 0.5f;
    const float expected[] = {0.825f, 0.65f, 0.475f, 0.3f};
    for (float level : expected) {
        manager->UpdateMusic();
        EXPECT_NEAR(manager->m_fFadeLevel, level, 1e-4);
    }
    EXPECT_NEAR(Zelkor::ZK.Media.MP3.Volume, 0.3f, 1e-4);
    line->Stop(); // the line ends
    EXPECT_FALSE(manager->IsPlaying());
    manager->Update();
    EXPECT_TRUE(manager->m_OneTimeSounds.empty());
    for (int i = 0; i < 4; ++i)
        manager->UpdateMusic();
    EXPECT_NEAR(manager->m_fFadeLevel, 1.0f, 1e-4);
    EXPECT_EQ(manager->m_nFadeFlags, 0u);
}

// A mission's second cue starts after its first has ended: starting it runs
// the engine's update, which deletes the ended sound. No line may still hold
// a sound the engine has let go of, nor write into it when lines are removed.
TEST_F(SoundManagerTest, ACueThatEndedIsNoLongerHeldWhenTheNextOneStarts) {
    TempFolder::Write(folder.Path + "/Media/Music/first.wav", SoundTest::ToneWav(0.2));
    TempFolder::Write(folder.Path + "/Media/Music/second.wav", SoundTest::ToneWav(0.2));
    g_GameSettings.RootDir = folder.Path + "/";
    const auto& sounds = Zelkor::ZK.Media.SoundEngine.Sounds;
    auto heldByEngine = [&](Zelkor::ZKSound* sound) {
        return std::find(sounds.begin(), sounds.end(), sound) != sounds.end();
    };
    for (bool removedBetween : {false, true}) {
        SCOPED_TRACE(removedBetween ? "lines removed between the cues" : "back to back");
        Zelkor::ZKSound* first = manager->RunOneTimeSound("first.wav");
        ASSERT_TRUE(first);
        first->Stop(); // the cue ends
        if (removedBetween)
            manager->Update();
        ASSERT_TRUE(manager->RunOneTimeSound("second.wav"));
        for (const BLOneTimeSound* line : manager->m_OneTimeSounds)
            EXPECT_TRUE(!line->m_pSound || heldByEngine(line->m_pSound));
        manager->Update();
        ASSERT_EQ(manager->m_OneTimeSounds.size(), 1u);
        EXPECT_TRUE(manager->IsPlaying());
        manager->StopAll();
        EXPECT_TRUE(manager->m_OneTimeSounds.empty());
        Zelkor::ZK.Media.SoundEngine.Update();
    }
}

// A voice line holds the mission's story for its length in game time, not in
// the sound card's: a test that runs the game clock faster than the sound
// plays, or a slow machine whose clock runs slower, meets the story at the
// same game times. Stopping lines ends the hold.
TEST_F(SoundManagerTest, AVoiceLineHoldsTheStoryForItsLengthInGameTime) {
    TempFolder::Write(folder.Path + "/Media/Music/line.wav", SoundTest::ToneWav(2.0));
    TempFolder::Write(folder.Path + "/Media/Music/m01_briefing.wav", SoundTest::ToneWav(2.0));
    g_GameSettings.RootDir = folder.Path + "/";
    BLTimer timer;
    timer.m_fGameTime = 100.0f;
    for (const char* stop : {"sound ended", "all stopped", "briefing stopped"}) {
        SCOPED_TRACE(stop);
        const std::string name =
            std::string(stop) == "briefing stopped" ? "m01_briefing.wav" : "line.wav";
        Zelkor::ZKSound* sound = manager->RunOneTimeSound(name.c_str());
        ASSERT_TRUE(sound);
        EXPECT_TRUE(manager->IsPlaying());
        if (std::string(stop) == "sound ended") {
            sound->Stop(); // the sound card got through it before the game clock did
            manager->Update();
            timer.m_fGameTime += 1.9f;
            EXPECT_TRUE(manager->IsPlaying()) << "the line's two seconds have not passed";
            manager->Update();
            EXPECT_EQ(manager->m_OneTimeSounds.size(), 1u);
            timer.m_fGameTime += 0.2f;
            EXPECT_FALSE(manager->IsPlaying());
        } else {
            timer.m_fGameTime += 0.5f;
            if (std::string(stop) == "all stopped")
                manager->StopAll();
            else
                manager->StopBriefing();
            EXPECT_FALSE(manager->IsPlaying());
        }
        manager->Update();
        EXPECT_TRUE(manager->m_OneTimeSounds.empty());
        Zelkor::ZK.Media.SoundEngine.Update();
    }
}

// Whether the player hears the line is his matter: with sound off the line
// still holds the story for its two seconds of game time, silently, so the
// mission plays as with sound on.
TEST_F(SoundManagerTest, AVoiceLineHoldsTheStoryForItsLengthWithSoundOnOrOff) {
    TempFolder::Write(folder.Path + "/Media/Music/line.wav", SoundTest::ToneWav(2.0));
    g_GameSettings.RootDir = folder.Path + "/";
    BLTimer timer;
    timer.m_fGameTime = 100.0f;
    const int enabled = g_GameSettings.s_SoundEnable;
    struct Case {
        const char* Name;
        bool Setting, Manager, Heard;
    };
    const Case cases[] = {{"sound on", true, true, true},
                          {"sound off in the settings", false, true, false},
                          {"no sound engine", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        g_GameSettings.s_SoundEnable = c.Setting ? 1 : 0;
        manager->m_bSoundOn = c.Manager ? 1 : 0;
        EXPECT_EQ(manager->RunOneTimeSound("line.wav") != nullptr, c.Heard);
        EXPECT_TRUE(manager->IsPlaying());
        timer.m_fGameTime += 1.9f;
        manager->Update();
        EXPECT_TRUE(manager->IsPlaying()) << "the line's two seconds have not passed";
        timer.m_fGameTime += 0.2f;
        EXPECT_FALSE(manager->IsPlaying());
        manager->StopAll();
        manager->Update();
        EXPECT_TRUE(manager->m_OneTimeSounds.empty());
        Zelkor::ZK.Media.SoundEngine.Update();
    }
    g_GameSettings.s_SoundEnable = enabled;
    manager->m_bSoundOn = 1;
    // A line that is not there holds nothing.
    g_GameSettings.s_SoundEnable = 0;
    EXPECT_EQ(manager->RunOneTimeSound("missing.wav"), nullptr);
    EXPECT_FALSE(manager->IsPlaying());
    g_GameSettings.s_SoundEnable = enabled;
}

TEST_F(SoundManagerTest, VolumesAreClampedAndAnInactiveWindowSilencesEverything) {
    TempFolder::Write(folder.Path + "/Media/Music/line.wav", SoundTest::ToneWav(1.0));
    g_GameSettings.RootDir = folder.Path + "/";
    g_GameSettings.s_SoundVolume = 1.5f;
    g_GameSettings.s_MusicVolume = -0.5f;
    manager->Update();
    manager->UpdateMusic();
    EXPECT_FLOAT_EQ(g_GameSettings.s_SoundVolume, 1.0f);
    EXPECT_FLOAT_EQ(g_GameSettings.s_MusicVolume, 0.0f);
    g_GameSettings.s_MusicVolume = 0.8f;
    manager->UpdateMusic();
    EXPECT_NEAR(Zelkor::ZK.Media.MP3.Volume, 0.8f, 1e-5);

    Zelkor::ZKSound* line = manager->RunOneTimeSound("line.wav");
    ASSERT_TRUE(line);
    manager->SetActive(false);
    manager->Update();
    manager->UpdateMusic();
    EXPECT_EQ(Engine().BufferGetVolume(line->Buffer), DSBVOLUME_MIN);
    EXPECT_FLOAT_EQ(Zelkor::ZK.Media.MP3.Volume, 0.0f);
    manager->SetActive(true);
    manager->Update();
    manager->UpdateMusic();
    EXPECT_EQ(Engine().BufferGetVolume(line->Buffer), 0);
    EXPECT_GT(Zelkor::ZK.Media.MP3.Volume, 0.0f);
}

TEST_F(SoundManagerTest, SceneAmbientsWeighTheSoundsTheyNameAndSilenceTheRest) {
    AddSound("ambient_born_1.wav", 300);
    AddSound("ambient_born_2.wav", 400);
    AddSound("ambient_born_3.wav", 500);
    manager->SortGroups();
    ASSERT_EQ(g_pBLSoundManager, manager.get());
    TempFolder::Write(folder.Path + "/Scene.xml",
                      std::string("<Scene><Ambients pause_time=\"5\" pause_disp=\"1\">"
                                  "<Sound file=\"AMBIENT_BORN_2.wav\" weight=\"3.5\"/>"
                                  "<Sound file=\"ambient_born_3.wav\"/>"
                                  "<Sound file=\"ambient_gone_1.wav\" weight=\"2\"/>"
                                  "</Ambients></Scene>"));
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(folder.Path + "/Scene.xml"));
    ASSERT_TRUE(doc);
    BLSceneLoader loader;
    loader.m_pRoot = doc->GetRoot("Scene");
    loader.AmbientsLoad();
    loader.m_pRoot = nullptr;
    EXPECT_EQ(manager->FindSoundFile("ambient_born_1.wav")->m_fWeight, 0.0f); // not named
    EXPECT_EQ(manager->FindSoundFile("ambient_born_2.wav")->m_fWeight, 3.5f);
    EXPECT_EQ(manager->FindSoundFile("ambient_born_3.wav")->m_fWeight, 1.0f);
    ASSERT_EQ(loader.m_Ambients.size(), 3u); // the missing one is kept for the file
    EXPECT_EQ(loader.m_Ambients[2], std::make_pair(std::string("ambient_gone_1.wav"), 2.0f));
}

// The generated briefing music on the loopback output: it sounds, a voice
// line (silent here, so only the music is measured) lowers it, and it comes
// back once the line has ended.
TEST_F(SoundManagerTest, TheBriefingMusicIsHeardAndAVoiceLineLowersItOnTheOutput) {
    const std::string music = std::string(ORVANE_BINARY_DIR) + "/Media/Music/music_briefing.wav";
    ASSERT_TRUE(std::filesystem::is_regular_file(music));
    std::filesystem::create_directories(folder.Path + "/Media/Music");
    std::filesystem::copy_file(music, folder.Path + "/Media/Music/music_briefing.wav");
    TempFolder::Write(
        folder.Path + "/Media/Music/silent.wav",
        SoundTest::Riff({SoundTest::Fmt(1, 1, 22050, 16),
                         SoundTest::Chunk("data", SoundTest::Tone(3.0, 22050, 440, 0.0))}));
    g_GameSettings.RootDir = folder.Path + "/";
    auto level = [](const std::vector<float>& out) {
        return (SoundTest::LoopbackSound::Rms(out, 0) + SoundTest::LoopbackSound::Rms(out, 1)) / 2;
    };
    ASSERT_TRUE(SUCCEEDED(Zelkor::ZK.Media.MP3.Initialize()));
    struct Shutdown {
        ~Shutdown() { Zelkor::ZK.Media.MP3.Shutdown(); }
    } shutdown;
    manager->PlayMusic("Media/Music/music_briefing.wav", 1.0f, false);
    Render(2048);
    const double full = level(Render(4096));
    EXPECT_GT(full, 0.02);

    Zelkor::ZKSound* line = manager->RunOneTimeSound("silent.wav");
    ASSERT_TRUE(line);
    for (int i = 0; i < 4; ++i) // 2 s of game time
        manager->UpdateMusic();
    EXPECT_NEAR(manager->m_fFadeLevel, 0.3f, 1e-4);
    Render(2048); // the mixer ramps a gain change over one update
    const double ducked = level(Render(4096));
    EXPECT_LT(ducked, full * 0.6);
    EXPECT_GT(ducked, full * 0.05);

    line->Stop();
    manager->Update();
    for (int i = 0; i < 4; ++i)
        manager->UpdateMusic();
    Render(2048);
    EXPECT_NEAR(level(Render(4096)), full, full * 0.15);
}

TEST_F(SoundManagerTest, AResumedGameStartsTheScenesMusicTheme) {
    std::filesystem::create_directories(folder.Path + "/Media/Music");
    std::filesystem::copy_file(std::string(ORVANE_BINARY_DIR) + "/Media/Music/music_briefing.wav",
                               folder.Path + "/Media/Music/theme.wav");
    g_GameSettings.RootDir = folder.Path + "/";
    ASSERT_TRUE(SUCCEEDED(Zelkor::ZK.Media.MP3.Initialize()));
    struct Shutdown {
        ~Shutdown() { Zelkor::ZK.Media.MP3.Shutdown(); }
    } shutdown;
    BLGameApplication app;
    BLSceneLoader loader;
    app.m_bMissionLoaded = true;
    app.OnGameResumed(); // a scene without a theme: nothing starts
    EXPECT_FALSE(Zelkor::ZK.Media.MP3.IsPlaying());
    loader.m_strMusicFile = "Media/Music/theme.wav";
    app.OnGameResumed();
    EXPECT_TRUE(Zelkor::ZK.Media.MP3.IsPlaying());
    EXPECT_EQ(Zelkor::ZK.Media.MP3.FileName, folder.Path + "/Media/Music/theme.wav");
    EXPECT_FLOAT_EQ(manager->m_fFadeLevel, 0.0f); // fading in
}

} // namespace SoundManagerTestFile
