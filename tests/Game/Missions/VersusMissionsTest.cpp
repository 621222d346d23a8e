// The versus, skirmish and network missions against the recording doubles:
// their set-up calls in order, which dead group wins or loses for which local
// side, the skirmish's donations on a driven clock (also after a load), the
// network mission's look at the local player's buildings and the host's
// camera message 138.
#include <gtest/gtest.h>

#include <memory>

#include "AI/BL_Brain.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Missions/MissionWorld.h"
#include "Missions/BL_Mission60.h"
#include "Missions/BL_Mission61.h"
#include "Missions/BL_Mission62.h"
#include "Missions/BL_Mission63.h"
#include "Missions/BL_Mission99.h"
#include "Missions/BL_SkirmishMission.h"
#include "Net/BL_NetPacketPools.h"

namespace VersusMissionsTestFile {

namespace {

using MissionWorld::List;
using UnitWorld::Hex;

// A unit of the kind and player the network mission looks for.
class Building : public BLUnit {
public:
    Building(int player, int kind) {
        BLUnit::CreateStateMachine();
        m_iPlayer = player;
        m_iUnitKind = static_cast<BLUnitKind>(kind);
        SetActiveState(1);
    }
};

class VersusMissionsTest : public MissionWorld::Fixture {
protected:
    VersusMissionsTest() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        Groups({"Main_Russian", "Main_Chinese"});
    }
    ~VersusMissionsTest() override {
        App.m_Units.clear(); // the tests own their buildings
    }
    void LocalSide(int side) {
        App.m_SkirmishChoice.Skirmish = true;
        App.m_SkirmishChoice.Side = side;
    }
};

TEST_F(VersusMissionsTest, VersusSetUpInOrder) {
    struct SwitchBrain : BLBrain {
        void SetEnable(bool restoring) override {
            m_bEnable = true;
            Restoring = restoring;
        }
        bool Restoring = true;
    };
    Process.GetPlayer(1)->m_pBrain = std::make_unique<SwitchBrain>();
    const List tail = {"SetMainGroup(Main_Russian,0)", "SetMainGroup(Main_Chinese,1)",
                       "ActivateDeadGroup(DG_chi_base)", "ActivateDeadGroup(DG_rus_base)"};
    BLMission62 level62;
    level62.Init();
    List expected = {"ChangeMinerals(3000,0)", "ChangeMinerals(2500,1)",
                     "GetGroup(Main_Russian,0,1)", "GetGroup(Main_Chinese,1,1)"};
    MissionWorld::Append(expected, tail);
    EXPECT_EQ(MissionDoubles::Take(), expected);
    EXPECT_TRUE(Process.GetPlayer(1)->m_pBrain->m_bEnable);
    EXPECT_FALSE(static_cast<SwitchBrain*>(Process.GetPlayer(1)->m_pBrain.get())->Restoring);

    // The other maps give 3000 each; the demons' side at this machine takes
    // the Chinese group.
    LocalSide(0);
    BLMission60 level60;
    level60.Init();
    expected = {"ChangeMinerals(3000,0)", "ChangeMinerals(3000,1)", "GetGroup(Main_Russian,1,1)",
                "GetGroup(Main_Chinese,0,1)"};
    MissionWorld::Append(expected, tail);
    EXPECT_EQ(MissionDoubles::Take(), expected);

    // The versus maps leave the brain's ability preset as a new brain has it;
    // a skirmish gives it the second preset.
    auto props = [&] { return Process.GetPlayer(1)->m_pBrain->m_spec_ability_props; };
    EXPECT_EQ(props().fForceTimeToApply, BLBrain::SpecAbilityPresets[0].fForceTimeToApply);
    BLSkirmishMission withBrain;
    withBrain.Init();
    MissionDoubles::Take();
    EXPECT_EQ(props().nSpecAbilityGroupSize, 2u);
    EXPECT_EQ(props().fForceTimeToApply, 45.0f);
    EXPECT_EQ(props().gs_to_time_1.next_time, 25.0f);
    EXPECT_EQ(props().gs_to_time_2.next_time, 45.0f);

    // A skirmish without a brain for player 1 sets the rest up all the same.
    Process.GetPlayer(1)->m_pBrain.reset();
    BLSkirmishMission skirmish;
    skirmish.Init();
    EXPECT_EQ(MissionDoubles::Take(), expected);
}

TEST_F(VersusMissionsTest, WhichBaseWinsOrLosesForWhichSide) {
    const struct {
        const char* Class;
        int Side, Function;
        const char* Result; // "" nothing
    } cases[] = {
        {"60", 1, 1, "GameOver(0)"},
        {"60", 1, 2, "GameOver(1)"},
        {"61", 0, 1, "GameOver(0)"},
        {"62", 1, 3, ""},
        {"63", 1, 2, "GameOver(1)"},
        {"skirmish", 1, 1, "GameOver(0)"},
        {"skirmish", 1, 2, "GameOver(1)"},
        {"skirmish", 0, 1, "GameOver(1)"},
        {"skirmish", 0, 2, "GameOver(0)"},
        {"skirmish", 0, 5, ""},
        {"99", 1, 1, ""},
        {"99", 0, 2, ""},
    };
    for (const auto& c : cases) {
        LocalSide(c.Side);
        std::unique_ptr<BLMission> mission;
        const std::string name = c.Class;
        if (name == "60")
            mission = std::make_unique<BLMission60>();
        else if (name == "61")
            mission = std::make_unique<BLMission61>();
        else if (name == "62")
            mission = std::make_unique<BLMission62>();
        else if (name == "63")
            mission = std::make_unique<BLMission63>();
        else if (name == "99")
            mission = std::make_unique<BLMission99>();
        else
            mission = std::make_unique<BLSkirmishMission>();
        mission->OnDeadGroup(c.Function);
        const List expected = *c.Result ? List{c.Result} : List{};
        EXPECT_EQ(MissionDoubles::Take(), expected)
            << c.Class << " " << c.Side << " " << c.Function;
    }
}

TEST_F(VersusMissionsTest, SkirmishDonatesOnItsOwnClockAndGoesOnAfterALoad) {
    Timer.m_fScaledFrameSeconds = 0.05f;
    BLSkirmishMission mission;
    // The first update of a new game donates at once.
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), List{"ChangeMinerals(1500,1)"});
    EXPECT_FLOAT_EQ(mission.m_fBrainDonationTimeRemain, 59.95f);
    // 1199 more updates of 0.05 s bring it to 0: the next donation.
    for (int i = 0; i < 1198; ++i)
        mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.Update();
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), List{"ChangeMinerals(1500,1)"});

    // A loaded game goes on from the saved remaining time.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.m_fBrainDonationTimeRemain = 0.1f;
    mission.SaveState(doc->GetRoot("Mission"));
    BLSkirmishMission loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    EXPECT_FLOAT_EQ(loaded.m_fBrainDonationTimeRemain, 0.1f);
    loaded.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    loaded.Update();
    EXPECT_EQ(MissionDoubles::Take(), List{"ChangeMinerals(1500,1)"});
}

TEST_F(VersusMissionsTest, TheNetworkMissionLosesWhenItsOwnPlayerHasNoBuildingLeft) {
    App.BLNetMode = 2;
    BLMission99 mission;
    Building own(0, 3), capturable(0, 4), foreign(1, 3);
    App.m_Units = {&own, &capturable, &foreign};
    AI->m_iFrameCounter = 22;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Dead, then inactive: neither counts; only every 11th logic frame looks.
    own.m_bAlive = false;
    AI->m_iFrameCounter = 23;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    AI->m_iFrameCounter = 33;
    mission.Update();
    // Player 0 is this machine's: it loses, and player 1 wins.
    EXPECT_EQ(MissionDoubles::Take(), List{"GameOver(1)"});
    own.m_bAlive = true;
    own.SetActiveState(0);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), List{"GameOver(1)"});
    App.BLNetMode = 0;
}

TEST_F(VersusMissionsTest, TheNetworkSetUpAndTheHostsCameraMessage) {
    App.BLNetMode = 1;
    BLNetPacketPools::Host().Clear();
    // Two command centres on each side, the later one of each in the list
    // the one sent.
    Building humans(0, 3), humansLater(0, 3), demons(1, 3), demonsLater(1, 3);
    humans.m_iUnitType = 18;
    humansLater.m_iUnitType = 18;
    demons.m_iUnitType = 43;
    demonsLater.m_iUnitType = 43;
    humans.enCombatSide = humansLater.enCombatSide = 1;
    demons.enCombatSide = demonsLater.enCombatSide = 0;
    humans.SetPosition({100.0f, 0.0f, 200.0f});
    humansLater.SetPosition({1.0f, 2.0f, 3.0f});
    demons.SetPosition({300.0f, 0.0f, 400.0f});
    demonsLater.SetPosition({4.0f, 5.0f, 6.0f});
    App.m_Units = {&humans, &demons, &humansLater, &demonsLater};
    // The joining player plays the side the host does not, and its camera
    // starts over its own base.
    const struct {
        int HostSide;
        const char* Sent;
    } cases[] = {
        {1, "8a 00 00 80 40 00 00 a0 40 00 00 c0 40"}, // (4, 5, 6): the demons' centre
        {0, "8a 00 00 80 3f 00 00 00 40 00 00 40 40"}, // (1, 2, 3): the humans' centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.HostSide);
        Process.m_pLocalPlayer->m_iCombatSide = c.HostSide;
        BLMission99 mission;
        mission.Init();
        EXPECT_EQ(MissionDoubles::Take(),
                  (List{"SetMainGroup(Main_Russian,0)", "SetMainGroup(Main_Chinese,1)",
                        "GetGroup(Main_Chinese,1,1)", "GetGroup(Main_Russian,0,1)",
                        "ChangeMinerals(5000,0)", "ActivateDeadGroup(DG_chi_base)",
                        "ActivateDeadGroup(DG_rus_base)"}));
        const auto sent = BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Hex(sent[0]), c.Sent);
        BLNetPacketPools::Host().Clear();
    }
    App.BLNetMode = 0;
}

} // namespace

} // namespace VersusMissionsTestFile
