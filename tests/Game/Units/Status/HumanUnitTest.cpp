// The infantry base and the train: the hit effect's message to the peer, the
// blood stains of hits and deaths on the terrain (their textures, fading,
// rotations and the limit on how many lie at once), the death sound key, and
// the train's identity and graph.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/States/IE_StateMachine.h"
#include "Net/BL_NetPacketPools.h"
#include "Support/DDSFile.h"
#include "System/Win32.h"
#include "Terrain/ZK_Terrain.h"
#include "Units/Types/BL_HumanUnit.h"
#include "Units/Types/BL_Train.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Sound/BL_SoundManager.h"

namespace {

class HumanUnitNetTest : public UnitWorld::Fixture {};

// ---- The death sound ----

// The simulation records the cue and plays nothing itself: a program without
// sound (no sound manager here) records the same cues, in order, for
// presentation to take after the logic step.
TEST_F(HumanUnitNetTest, TheDeathSoundIsAMatchEventRecordedWithoutASoundManager) {
    ASSERT_EQ(g_pBLSoundManager, nullptr);
    BLMatchEvents::Clear();
    BLHumanUnit soldier;
    soldier.m_vPosition = D3DXVECTOR3(100.0f, 5.0f, 200.0f);
    soldier.PlayDeathSound();
    soldier.m_vPosition.x = 300.0f;
    soldier.PlayDeathSound();
    const std::vector<BLSoundCue> cues = BLMatchEvents::TakeCues();
    ASSERT_EQ(cues.size(), 2u);
    for (const BLSoundCue& cue : cues) {
        EXPECT_EQ(cue.ObjectClass, 0); // infantry's death group
        EXPECT_EQ(cue.EffectKind, BLSoundCue::NoEffect);
        EXPECT_EQ(cue.Effect, 0);
        EXPECT_EQ(cue.Event, 2);
        EXPECT_EQ(cue.Factor, 1.0f);
    }
    EXPECT_EQ(cues[0].At, D3DXVECTOR3(100.0f, 5.0f, 200.0f));
    EXPECT_EQ(cues[1].At.x, 300.0f);
    EXPECT_TRUE(BLMatchEvents::TakeCues().empty()) << "taken once";
}

// ---- The message to the peer ----

TEST_F(HumanUnitNetTest, AnOffScreenHitLeavesNoStainButTheHostTellsThePeer) {
    BLHumanUnit soldier;
    soldier.SetPlayer(0);
    ASSERT_EQ(soldier.GetNetId(), 0x08000000u);
    const std::size_t stains = BLHumanUnit::s_Stains.size();
    struct Case {
        int NetMode;
        bool Peer;
        std::size_t Sent;
    };
    const Case cases[] = {{1, true, 1}, {1, false, 0}, {2, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.NetMode);
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
        if (c.NetMode)
            ConnectPeer(c.NetMode);
        if (!c.Peer && g_pBLNetServer)
            g_pBLNetServer->m_iRemotePeerId = -1;
        soldier.PlayHitEffect();
        const BLNetPacketPools& pools =
            c.NetMode == 2 ? BLNetPacketPools::Client() : BLNetPacketPools::Host();
        // Reliable, and the immediate packet goes out at once.
        const auto sent = pools.Messages(BLNetPacketPools::ReliableFrame);
        ASSERT_EQ(sent.size(), c.Sent);
        EXPECT_EQ(pools.m_nFlushes, int(c.Sent));
        if (c.Sent) {
            EXPECT_EQ(UnitWorld::Hex(sent.front()), "73 00 00 00 08");
        }
        EXPECT_EQ(BLHumanUnit::s_Stains.size(), stains);
        delete g_pBLNetServer;
        delete g_pBLNetClient;
        App.BLNetMode = 0;
    }
}

TEST_F(HumanUnitNetTest, FootSoldiersMayEnterStasisAndTheTrainIsAPlainUnit) {
    BLHumanUnit soldier;
    EXPECT_EQ(soldier.m_iUnitKind, BLUnitKind::Infantry);
    EXPECT_EQ(soldier.m_fGrenadeDamageFactor, 1.0f);
    soldier.enCombatSide = 1;
    EXPECT_TRUE(soldier.CanEnterStasis());
    soldier.enCombatSide = 0;
    EXPECT_FALSE(soldier.CanEnterStasis());

    BLTrain train("Train");
    EXPECT_EQ(train.m_iUnitType, 52);
    EXPECT_EQ(train.GetFootprintRadius(), 2);
    EXPECT_EQ(train.m_iUnitKind, BLUnitKind::Other);
    EXPECT_EQ(train.m_iSpeciesState, 5);
    EXPECT_EQ(train.m_sName, "Train");
    EXPECT_FALSE(train.CanEnterStasis());
    ASSERT_NE(train.m_pStateMachine, nullptr);
    // The default graph: the same states as a plain unit's.
    BLUnit plain;
    plain.CreateStateMachine();
    ASSERT_NE(plain.m_pStateMachine, nullptr);
    EXPECT_EQ(train.m_pStateMachine->m_States.size(), plain.m_pStateMachine->m_States.size());
}

// ---- Blood on the ground ----

class HumanUnitBloodTest : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        StartDevice();
        const std::string folder = Folder.Path + "/Media/Textures/Decals/";
        std::filesystem::create_directories(folder);
        for (const char* name : {"Blow_blood.dds", "Blow_blood2.dds"})
            TempFolder::Write(folder + name, DDSFile::Write(DDSFile::ARGB(4, 4, 1),
                                                            std::vector<std::uint8_t>(64, 0x80)));
        Make(32, 100);
        BLHumanUnit::s_Stains.clear();
        Platform::WinSRand(7);
        Soldier.SetPosition(D3DXVECTOR3(1600, 0, 1600));
        Soldier.m_bDrawn = true;
    }
    void TearDown() override {
        BLHumanUnit::s_Stains.clear();
        Fixture::TearDown();
    }
    std::vector<BLStaticTerrainDecal*> Stains() const {
        return {Terrain->m_DynamicDecals.begin(), Terrain->m_DynamicDecals.end()};
    }
    BLHumanUnit Soldier;
};

TEST_F(HumanUnitBloodTest, EachHitAndTheDeathLeaveTheirOwnStain) {
    for (int hit = 0; hit < 3; ++hit)
        Soldier.TakeDamage(nullptr, 1.0f, 2);
    ASSERT_TRUE(Soldier.IsTargetable());
    Soldier.OnKilled();
    const std::vector<BLStaticTerrainDecal*> stains = Stains();
    ASSERT_EQ(stains.size(), 4u);
    std::set<float> rotations;
    for (const BLStaticTerrainDecal* stain : stains) {
        EXPECT_EQ(stain->m_vPosition, D3DXVECTOR3(1600, 0, 1600));
        EXPECT_EQ(stain->m_fWidth, 200.0f);
        EXPECT_EQ(stain->m_fHeight, 200.0f);
        ASSERT_NE(stain->m_pDecal, nullptr);
        EXPECT_EQ(stain->m_pDecal->Alpha, 255.0f);
        EXPECT_FLOAT_EQ(stain->m_fFadeSpeed, -1.0f / 60.0f);
        EXPECT_GE(stain->m_fRotation, 0.0f);
        EXPECT_LT(stain->m_fRotation, 360.0f);
        EXPECT_EQ(stain->m_fRotation, float(int(stain->m_fRotation)));
        rotations.insert(stain->m_fRotation);
    }
    EXPECT_GT(rotations.size(), 1u);
    // A minute of game time (3600 ticks) takes 60 of the 255 alpha.
    Terrain->RenderDecals(3600.0f, false, true, false);
    ASSERT_EQ(Stains().size(), 4u);
    EXPECT_NEAR(Stains().front()->m_pDecal->Alpha, 195.0f, 0.01f);
}

TEST_F(HumanUnitBloodTest, BothTexturesOccurAndOldStainsMakeWayPastTheLimit) {
    // The stains show only where the player looks: they take nothing from
    // the game's random draws, or the camera would change how a match goes.
    const std::int32_t gameDraws = Zelkor::ZK.Math.GetRandPosition();
    const int platformDraw = [] {
        Platform::WinSRand(7);
        return Platform::WinRand();
    }();
    Platform::WinSRand(7);
    std::set<std::string> textures;
    for (int hit = 0; hit < 100; ++hit)
        Soldier.PlayHitEffect();
    EXPECT_EQ(Zelkor::ZK.Math.GetRandPosition(), gameDraws);
    EXPECT_EQ(Platform::WinRand(), platformDraw);
    for (const BLStaticTerrainDecal* stain : Stains())
        textures.insert(stain->m_strTextureFile);
    EXPECT_EQ(textures, (std::set<std::string>{"Blow_blood.dds", "Blow_blood2.dds"}));
    // An off-screen soldier leaves nothing.
    Soldier.m_bDrawn = false;
    Soldier.PlayHitEffect();
    EXPECT_EQ(Stains().size(), 100u);
    Soldier.m_bDrawn = true;
    for (std::size_t hit = 100; hit < BLHumanUnit::MaxBloodStains + 10; ++hit)
        Soldier.PlayHitEffect();
    std::size_t fading = 0, going = 0;
    for (const BLStaticTerrainDecal* stain : Stains())
        (stain->m_fFadeSpeed < -1.0f ? going : fading) += 1;
    EXPECT_EQ(fading, BLHumanUnit::MaxBloodStains);
    EXPECT_EQ(going, 10u);
    // The oldest go at the next draw; the rest stay.
    Terrain->RenderDecals(1.0f, false, true, false);
    EXPECT_EQ(Stains().size(), BLHumanUnit::MaxBloodStains);
}

} // namespace
