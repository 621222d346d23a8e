// The medics and technicians: whom a pulse heals, the pulse's timing on the
// game clock, the deploy cycle through the medic graph, the deploy switch's
// message 137, and that a saved game starts undeployed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/Factions/FactionWorld.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Factions/BL_ChineseMedic.h"
#include "Units/Factions/BL_RussianMedic.h"
#include "Units/Factions/SE_ChineseTech.h"
#include "Units/Factions/SE_RussianTech.h"

namespace {

using Spy = CombatWorld::Spy;

// Sets healers beside wounded units, advances the game clock in frames of chosen length and
// compares health before and after a pulse. Healer skips the deploy animation by setting the siege
// flag directly, whereas the deploy tests go through SetSpecialMode and step the state machine by
// hand. Frames moves the clock and then renders the healer, and the pulse comes from that render
// once the heal timer has run out. With a pulse of 100 and a start of 500, a healed unit stands at
// 600 and an untouched one at 500. The network tests read the deploy switch from the reliable
// queue and check that a switch received from the peer is not sent back.
constexpr float Pulse = 100.0f;   // health a pulse gives
constexpr float Reach = 500.0f;   // the healer's SplashRadius
constexpr float Wounded = 500.0f; // of 1000

class MedicsTest : public FactionWorld::Fixture {
protected:
    // A deployed healer of the class for player 0 at the origin.
    template <class T> T* Healer() {
        auto* healer = Make<T>(0, 0.0f, 0.0f);
        // Make gives the class's bare values, so damage and radius are set here: the damage is
        // what a pulse restores and the splash radius how far it reaches.
        healer->m_fDamage = Pulse;
        healer->m_fSplashRadius = Reach;
        healer->m_bSiegeMode = true;
        return healer;
    }
    // A wounded unit of the player at distance z from the origin.
    Spy* Wound(int player, float z, int species) {
        Spy* unit = Place(player, 0.0f, z, species);
        // Make and Place leave different units behind, but the maximum matters for both: health
        // must start below it, or a pulse would have nothing to add.
        unit->m_fHealth = Wounded;
        return unit;
    }
    // Frames of the given ticks each on the game clock.
    void Frames(BLUnit* healer, int count, float ticks) {
        for (int i = 0; i < count; ++i) {
            // The clock has to move before the render, because the pulse is timed on it. Sixty
            // ticks are one second, so a frame of 15 ticks adds a quarter of a second.
            Clock(ticks, Timer.m_fGameTime + ticks / 60.0f);
            healer->Render(0, ticks);
        }
    }
};

TEST_F(MedicsTest, APulseHealsOnlyWhomTheClassHeals) {
    struct Case {
        const char* Name;
        int Player;
        int Species;
        float Distance;
        std::function<void(Spy&)> Setup;
        bool Medic;      // healed by a medic
        bool Technician; // repaired by a technician
    };
    const auto none = [](Spy&) {};
    // Species 0 and 1 belong to the medics, 2 and 3 to the technicians and 4 to neither. Unit
    // types 2 and 4 are the exception: at species 2 both kinds of healer take them. Distance
    // counts to the target's edge: at 600 with a collision radius of 120 the edge is at 480 and
    // inside the 500, with 90 it is at 510 and outside.
    const std::vector<Case> cases = {
        {"civilian", 0, 0, 300.0f, none, true, false},
        {"infantry", 0, 1, 300.0f, none, true, false},
        {"light vehicle", 0, 2, 300.0f, none, false, true},
        {"tank", 0, 3, 300.0f, none, false, true},
        {"aircraft", 0, 4, 300.0f, none, false, false},
        {"Angel", 0, 2, 300.0f, [](Spy& u) { u.m_iUnitType = 2; }, true, true},
        {"Ivan", 0, 2, 300.0f, [](Spy& u) { u.m_iUnitType = 4; }, true, true},
        {"general (armour 1)", 0, 1, 300.0f, [](Spy& u) { u.m_iUnitType = 38; }, true, false},
        {"dead", 0, 1, 300.0f, [](Spy& u) { u.m_bAlive = false; }, false, false},
        {"dead vehicle", 0, 3, 300.0f, [](Spy& u) { u.m_iDeadState = 1; }, false, false},
        {"hidden", 0, 1, 300.0f, [](Spy& u) { u.m_bHidden = true; }, false, false},
        {"in stasis", 0, 3, 300.0f, [](Spy& u) { u.m_iStasisState = BLUnit::StasisHeld; }, false,
         false},
        {"neutral", 2, 1, 300.0f, none, false, false},
        {"not allied", 1, 3, 300.0f, none, false, false},
        {"beyond the radius", 0, 3, 501.0f, none, false, false},
        {"on the radius", 0, 3, 500.0f, none, false, true},
        {"edge inside the radius", 0, 1, 600.0f, [](Spy& u) { u.m_fCollisionRadius = 120.0f; },
         true, false},
        {"edge outside the radius", 0, 1, 600.0f, [](Spy& u) { u.m_fCollisionRadius = 90.0f; },
         false, false},
    };
    // Kinds 0 and 1 are the two medics, 2 and 3 the two technicians, and both of a pair must
    // answer alike.
    for (int kind = 0; kind < 4; ++kind) {
        const bool technician = kind >= 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " " + c.Name);
            // The casts to BLUnit* are needed because the branches of a conditional expression
            // must agree on one type.
            BLUnit* healer = kind == 0   ? static_cast<BLUnit*>(Healer<BLRussianMedic>())
                             : kind == 1 ? static_cast<BLUnit*>(Healer<BLChineseMedic>())
                             : kind == 2 ? static_cast<BLUnit*>(Healer<SERussianTech>())
                                         : static_cast<BLUnit*>(Healer<SEChineseTech>());
            Spy* target = Wound(c.Player, c.Distance, c.Species);
            // The setup runs after Wound, so a case can override what Wound and Place have set.
            c.Setup(*target);
            // One frame of 60 ticks uses up the timer's starting second and gives exactly one
            // pulse. Healers left over from earlier cases are not rendered, so they add nothing.
            Frames(healer, 1, 60.0f);
            const bool healed = technician ? c.Technician : c.Medic;
            EXPECT_FLOAT_EQ(target->m_fHealth, healed ? Wounded + Pulse : Wounded);
        }
    }
}

TEST_F(MedicsTest, AHealerNeverHealsItselfButAlliesCount) {
    auto* technician = Healer<SERussianTech>();
    // The healer is at distance 0, wounded and of a species it repairs, so nothing but the rule
    // against healing itself keeps it at 500.
    technician->m_fHealth = Wounded; // armour 2, a kind it repairs
    Spy* ally = Wound(1, 300.0f, 3);
    // The alliance is entered in player 0's list alone, and that is enough: the healer's own
    // player decides who counts as an ally.
    Process.GetPlayer(0)->m_Allies.push_back(1);
    Frames(technician, 1, 60.0f);
    EXPECT_FLOAT_EQ(technician->m_fHealth, Wounded);
    EXPECT_FLOAT_EQ(ally->m_fHealth, Wounded + Pulse);
    Process.GetPlayer(0)->m_Allies.clear();
}

TEST_F(MedicsTest, ANetworkGameHealsOnlyUnitsControlledHere) {
    // From here on player 1's units belong to the peer's machine, although they exist in this
    // world too.
    ConnectPeer(1);
    Process.GetPlayer(0)->m_Allies.push_back(1);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        BLUnit* healer = kind == 0 ? static_cast<BLUnit*>(Healer<BLRussianMedic>())
                                   : static_cast<BLUnit*>(Healer<SERussianTech>());
        const int species = kind == 0 ? 1 : 3;
        Spy* ours = Wound(0, 300.0f, species);
        // It differs from ours in nothing but its player, and the alliance would allow the pulse.
        // What leaves it at 500 is that it is controlled elsewhere.
        Spy* theirs = Wound(1, 300.0f, species); // the peer's, allied
        Frames(healer, 1, 60.0f);
        EXPECT_FLOAT_EQ(ours->m_fHealth, Wounded + Pulse);
        // The peer heals its own and tells us: a technician too.
        EXPECT_FLOAT_EQ(theirs->m_fHealth, Wounded);
    }
    Process.GetPlayer(0)->m_Allies.clear();
}

TEST_F(MedicsTest, ThePulseRunsOnTheGameClockWhileDeployed) {
    auto* medic = Healer<BLRussianMedic>();
    Spy* target = Wound(0, 300.0f, 1);

    // Undeployed: no pulse, and the timer keeps its value.
    medic->m_bSiegeMode = false;
    // Ten seconds pass, enough for ten pulses if the timer ran while undeployed.
    Frames(medic, 10, 60.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded);
    EXPECT_FLOAT_EQ(medic->m_fHealTimer, 1.0f);

    // The first pulse one second of game time after deploying.
    medic->m_bSiegeMode = true;
    // Three quarters of a second have gone after these frames; the fourth, below, completes the
    // second and brings the pulse.
    Frames(medic, 3, 15.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded);
    Frames(medic, 1, 15.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded + Pulse);

    // Paused: the clock stands, so does the pulse.
    Frames(medic, 200, 0.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded + Pulse);

    // A three-second frame gives one pulse, and the next comes a second later.
    Frames(medic, 1, 180.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded + 2 * Pulse);
    // The timer starts again from a full second instead of carrying the two seconds left over, so
    // a long frame can't build up a run of pulses.
    EXPECT_FLOAT_EQ(medic->m_fHealTimer, 1.0f);
    Frames(medic, 1, 30.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded + 2 * Pulse);

    // Only the ordinary pass pulses.
    Clock(60.0f, Timer.m_fGameTime + 1.0f);
    // Half a second was left on the timer and a whole one has now passed, so a pulse would be due
    // if pass 1 counted. Rendering the scene in several passes therefore doesn't heal more.
    medic->Render(1, 60.0f);
    EXPECT_FLOAT_EQ(target->m_fHealth, Wounded + 2 * Pulse);
}

TEST_F(MedicsTest, HealthStopsAtTheMaximum) {
    auto* medic = Healer<BLChineseMedic>();
    Spy* nearlyWell = Wound(0, 300.0f, 1);
    // A full pulse would take it to 1050; the result has to be cut to the maximum of 1000.
    nearlyWell->m_fHealth = 950.0f;
    Spy* well = Wound(0, 200.0f, 1);
    well->m_fHealth = well->m_fMaxHealth;
    Frames(medic, 1, 60.0f);
    EXPECT_FLOAT_EQ(nearlyWell->m_fHealth, 1000.0f);
    EXPECT_FLOAT_EQ(well->m_fHealth, 1000.0f);
}

TEST_F(MedicsTest, TheDeployCycleRunsThroughTheSiegeState) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        BLUnit* healer = kind == 0 ? static_cast<BLUnit*>(Make<BLRussianMedic>(0, 0.0f, 0.0f))
                                   : static_cast<BLUnit*>(Make<SEChineseTech>(0, 0.0f, 0.0f));
        // The technician has no graph of its own here: SEChineseTech runs on the one named
        // BLChineseMedic, so changes to that graph affect both.
        EXPECT_EQ(healer->m_pStateMachine->m_sName,
                  kind == 0 ? "BLRussianMedic" : "BLChineseMedic");
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_EQ(healer->GetCurrentStateName(), "Idle");

        // This raises a request and no more. The state machine picks it up at its next update, and
        // the siege flag changes when the animation has ended.
        healer->SetSpecialMode(true);
        EXPECT_TRUE(healer->IsSpecialMode());
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_EQ(healer->GetCurrentStateName(), "Siege");
        // The first update changed the state, this one carries out its start: it plays the
        // animation, uses up the request and pins the model in place.
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_EQ(healer->m_iUnitState, BLUnitState::Siege);
        EXPECT_EQ(healer->m_iCurrentSlot, 32); // A_Siege_On
        EXPECT_FALSE(healer->IsSpecialMode());
        EXPECT_FALSE(healer->m_pModel->m_bMovable);

        // A request while the animation runs is dropped.
        healer->m_pModel->m_fAnimTime = 0.0f;
        // At time 0 of a length of 1 the animation is certainly still running, which is the
        // condition for dropping the request.
        healer->m_pModel->m_fAnimLength = 1.0f;
        healer->SetSpecialMode(true);
        EXPECT_FALSE(healer->IsSpecialMode());

        healer->m_pModel->m_fAnimTime = healer->m_pModel->m_fAnimLength;
        // The end of the animation is what flips the siege flag; the return to Idle takes one more
        // update.
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_TRUE(healer->IsSiegeMode());
        EXPECT_FALSE(healer->CanEnterStasis());
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_EQ(healer->GetCurrentStateName(), "Idle");

        // Deployed, it stays where it is when sent away.
        AI->SendUnits(0, {healer}, D3DXVECTOR3(3000.0f, 0.0f, 3000.0f),
                      D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        // The order leaves no trace at all: no sent flag, no path request and no stored
        // destination that Idle could act on later.
        EXPECT_FALSE(healer->m_bSent);
        EXPECT_FALSE(healer->IsPathRequested());
        EXPECT_TRUE(healer->m_PendingDestinations.empty());

        // A second request undeploys it the same way.
        healer->SetSpecialMode(true);
        IEOwner::Update(healer->m_pStateMachine);
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_EQ(healer->m_iCurrentSlot, 33); // A_Siege_Off
        healer->m_pModel->m_fAnimTime = healer->m_pModel->m_fAnimLength;
        IEOwner::Update(healer->m_pStateMachine);
        EXPECT_FALSE(healer->IsSiegeMode());
        // The model may move again once undeployed; a flag left false would hold the unit to the
        // spot.
        EXPECT_TRUE(healer->m_pModel->m_bMovable);
    }
}

// Asked to deploy on its way, a medic stops there and stays deployed: the
// rest of its way is forgotten, else the idle state would send it off again.
TEST_F(MedicsTest, ADeployOnTheWayForgetsTheWay) {
    BLUnit* healer = Make<BLRussianMedic>(0, 0.0f, 0.0f);
    IEOwner::Update(healer->m_pStateMachine);
    // Two stops remain, so dropping just the next one would not be enough.
    healer->m_PendingDestinations = {D3DXVECTOR3(0.0f, 0.0f, 1000.0f),
                                     D3DXVECTOR3(0.0f, 0.0f, 2000.0f)};
    healer->SetSpecialMode(true);
    // The way is cleared at the request itself, before any update has run.
    EXPECT_TRUE(healer->m_PendingDestinations.empty());
    IEOwner::Update(healer->m_pStateMachine);
    IEOwner::Update(healer->m_pStateMachine);
    healer->m_pModel->m_fAnimTime = healer->m_pModel->m_fAnimLength;
    IEOwner::Update(healer->m_pStateMachine);
    ASSERT_TRUE(healer->IsSiegeMode());
    // One update leads back to Idle and the next lets Idle do its work, which is where leftover
    // destinations would send the healer off.
    IEOwner::Update(healer->m_pStateMachine);
    IEOwner::Update(healer->m_pStateMachine);
    EXPECT_EQ(healer->GetCurrentStateName(), "Idle");
}

TEST_F(MedicsTest, TheTablesAndTheClassValues) {
    struct Case {
        int Type;
        std::vector<int> Entries; // slots 0, 1, 2, 3, 5, 32, 33
    };
    const std::vector<Case> cases = {{12, {9, 8, 11, 3, 7, 4, 2}},
                                     {36, {9, 8, 11, 3, 7, 4, 2}},
                                     {13, {10, 9, 8, 3, 7, 4, 2}},
                                     {37, {10, 9, 8, 3, 7, 4, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const std::unique_ptr<BLUnit> unit(BLAllUnits::NewUnit("", c.Type));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->m_iUnitType, c.Type);
        const int slots[] = {0, 1, 2, 3, 5, 32, 33};
        // Slots and entries are matched by position, so the two lists must keep the same order and
        // length.
        for (std::size_t i = 0; i < c.Entries.size(); ++i)
            EXPECT_EQ(unit->GetAnimationIndex(slots[i]), c.Entries[i]) << slots[i];
        EXPECT_FALSE(unit->HasAnimation(10));
        // Types 12 and 36 return index 11 for slot 2 although they have no animation there. An
        // index alone doesn't tell whether a slot is filled; HasAnimation does.
        EXPECT_EQ(unit->HasAnimation(2), c.Type == 13 || c.Type == 37);
        EXPECT_FALSE(unit->CanAttack());
        EXPECT_EQ(unit->GetSpeciesLevel(), 7);
        // It starts at 2 so that the -1 below must have been written by ChooseAttack, which sets
        // the mode even when it refuses and copes with a null target.
        int mode = 2;
        EXPECT_FALSE(unit->ChooseAttack(nullptr, &mode));
        EXPECT_EQ(mode, -1);
        EXPECT_FALSE(unit->UpdateAutoAttack());
    }
}

TEST_F(MedicsTest, TheSwitchTellsThePeerAndOnlyMedicsHeedIt) {
    ConnectPeer(1);
    auto* medic = Make<BLRussianMedic>(0, 0.0f, 0.0f);
    BLNetPacketPools::Host().Clear();
    // SetSiegeMode is the local switch and queues a message at every change, so the order of these
    // two calls is the order expected below.
    medic->SetSiegeMode(true);
    medic->SetSiegeMode(false);
    std::vector<std::string> switches;
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame))
        if (!bytes.empty() && bytes[0] == BLFactionMedic::MessageSiege)
            switches.push_back(UnitWorld::Hex(bytes));
    // The net id goes out with its lowest byte first. Before it stands 89, which is 137 in hex,
    // and after it the single bit sits at the top of its byte: 80 for on, 00 for off.
    const std::string id = UnitWorld::Hex(
        {std::uint8_t(medic->GetNetId()), std::uint8_t(medic->GetNetId() >> 8),
         std::uint8_t(medic->GetNetId() >> 16), std::uint8_t(medic->GetNetId() >> 24)});
    // 137, the net id, then one bit: deployed, undeployed.
    EXPECT_EQ(switches, (std::vector<std::string>{"89 " + id + " 80", "89 " + id + " 00"}));

    // The peer's switch: a medic follows it without answering; any other
    // unit ignores it.
    auto* theirs = Make<BLChineseMedic>(1, 500.0f, 0.0f);
    BLNetPacketPools::Host().Clear();
    // A switch from the peer arrives through SetAbilityActive. It must not queue a message of its
    // own, or the two machines would answer each other.
    theirs->SetAbilityActive(true);
    EXPECT_TRUE(theirs->IsSiegeMode());
    EXPECT_TRUE(BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame).empty());
    Spy* other = Place(1, 0.0f, 500.0f, 1);
    other->SetAbilityActive(true);
    EXPECT_FALSE(other->IsSiegeMode());
}

TEST_F(MedicsTest, ASavedGameStartsUndeployed) {
    auto* medic = Healer<SERussianTech>();
    // A value other than the starting 1.0, so that a timer restored from the file would be
    // noticed.
    medic->m_fHealTimer = 0.4f;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root); // the document owns the element
    // The element belongs to the document, so doc has to live until LoadState has read it.
    TXMLNode* element = medic->SaveState(root);
    ASSERT_NE(element, nullptr);
    auto* loaded = Make<SERussianTech>(0, 0.0f, 0.0f);
    loaded->LoadState(element);
    EXPECT_FALSE(loaded->IsSiegeMode());
    EXPECT_FALSE(loaded->IsSpecialMode());
    EXPECT_FLOAT_EQ(loaded->m_fHealTimer, 1.0f);
}

} // namespace
