// Triggers, spawn points, build places and check points: their elements,
// the rectangle tests and the build places' 30-second rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "World/Objects/BL_Object.h"

namespace PointsTestFile {

namespace {

// Lets the tests write elements as plain text. Parse() loads such text through a temporary file,
// Written() gives back as text what an object saves, and PointFatals() lists the reports that
// loading caused. A typical test parses an element, loads an object from it and then compares
// fields, reports or the text saved again.
class PointsTest : public CombatWorld::Fixture {
protected:
    ~PointsTest() override {
        delete g_pBLCheckPointManager;
        // The markers' scene objects (no model loads here) and the entities they list.
        for (BLObject* object : App.m_SceneObjects)
            delete object;
        // The objects were deleted just above, so the list must not go on holding pointers to
        // them.
        App.m_SceneObjects.clear();
    }

    // The root element of a document read from text.
    TXMLNode* Parse(const std::string& text, const char* root) {
        // The process id in the name keeps test processes that run at the same time from
        // overwriting each other's file.
        const std::string path =
            ::testing::TempDir() + "points_fixture_" + std::to_string(getpid()) + ".xml";
        FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), file);
        std::fclose(file);
        // Doc owns the tree that the returned node belongs to. The next Parse() replaces it, so a
        // node has to be used up before the next call.
        Doc.reset(TXMLDoc::CreateFromFile(path));
        std::remove(path.c_str());
        // The result is null when the text could not be loaded as a document.
        return Doc ? Doc->GetRoot(root) : nullptr;
    }
    // The text of a document holding what save writes under a root.
    template <class F> std::string Written(F save) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* root = doc->CreateNode("Root");
        // The root is in the document before save runs, and save hangs its elements below it. The
        // text therefore has them between <Root> and </Root>.
        doc->SetRoot(root);
        save(root);
        const std::string path =
            ::testing::TempDir() + "points_written_" + std::to_string(getpid()) + ".xml";
        doc->Save(path);
        const std::string text = UnitWorld::ReadFile(path);
        std::remove(path.c_str());
        return text;
    }
    // The fatal reports other than the entity marker's (no device loads it here).
    // As "text | caption", readable when a check fails.
    std::vector<std::string> PointFatals() const {
        std::vector<std::string> fatals;
        // The first two texts must match exactly. rfind with position 0 tests for a beginning, so
        // "Can't create Entity" is left out whatever follows it.
        for (const auto& fatal : UnitWorld::Fatals())
            if (fatal.Text != "Entity creation failed!!!" && fatal.Text != "!iFileName.empty()" &&
                fatal.Text.rfind("Can't create Entity", 0) != 0)
                fatals.push_back(fatal.Text + " | " + fatal.Caption);
        return fatals;
    }

    // Keeps the last parsed document alive for as long as a test works with its nodes.
    std::unique_ptr<TXMLDoc> Doc;
};

// Shared by the elements below. Later checks rely on its numbers: the position 5, 0, 7 and the
// turn of 1.25 about y. The other two angles are not zero, so that their loss on saving can be
// noticed.
const char* const Entity = "<Entity Name=\"m\" ObjectName=\"\"><Position x=\"5\" y=\"0\" z=\"7\"/>"
                           "<Rotation x=\"0.5\" y=\"1.25\" z=\"0.25\"/></Entity>";

TEST_F(PointsTest, CornersAreSwappedIntoOrderAndALoadedTriggerIsActive) {
    struct Case {
        const char* Corners;
    };
    // In the first case both x and z are the wrong way round, in the second z alone, and in the
    // third neither. Each must end as -100, -200 and 100, 200, which shows that the axes are
    // ordered separately.
    const Case cases[] = {
        {"<Corner1 x=\"100\" y=\"3\" z=\"200\"/><Corner2 x=\"-100\" y=\"4\" z=\"-200\"/>"},
        {"<Corner1 x=\"-100\" y=\"3\" z=\"200\"/><Corner2 x=\"100\" y=\"4\" z=\"-200\"/>"},
        {"<Corner1 x=\"-100\" y=\"3\" z=\"-200\"/><Corner2 x=\"100\" y=\"4\" z=\"200\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Corners);
        TXMLNode* node = Parse(std::string("<Trigger Name=\"T\"><Active x=\"0\"/>") + c.Corners +
                                   Entity + "</Trigger>",
                               "Trigger");
        ASSERT_NE(node, nullptr);
        BLTrigger trigger;
        trigger.Load(node);
        EXPECT_EQ(trigger.GetName(), "T");
        // The element says Active 0, yet Load leaves the trigger active.
        EXPECT_TRUE(trigger.m_bActive);
        EXPECT_EQ(trigger.m_vCorner1.x, -100.0f);
        EXPECT_EQ(trigger.m_vCorner1.z, -200.0f);
        EXPECT_EQ(trigger.m_vCorner2.x, 100.0f);
        EXPECT_EQ(trigger.m_vCorner2.z, 200.0f);
        EXPECT_EQ(trigger.m_vCorner1.y, 3.0f); // y stays as read
        EXPECT_EQ(trigger.m_vCorner2.y, 4.0f);
    }
    EXPECT_TRUE(PointFatals().empty());
}

TEST_F(PointsTest, ATriggerWithoutEntityOrWithBadCornersIsReported) {
    // Corner1 is missing as well, but the missing Entity is the one thing reported, and the
    // trigger stays inactive.
    TXMLNode* node =
        Parse("<Trigger Name=\"T\"><Corner2 x=\"1\" y=\"0\" z=\"1\"/></Trigger>", "Trigger");
    BLTrigger bare;
    bare.Load(node);
    EXPECT_FALSE(bare.m_bActive);
    EXPECT_EQ(PointFatals(), (std::vector<std::string>{"Trigger hasn't Entity! | error"}));

    // The reports pile up in one list, so the first half's are removed before the second half is
    // checked.
    UnitWorld::Fatals().clear();
    node = Parse(std::string("<Trigger Name=\"T\"><Corner1 x=\"nan\" y=\"0\" z=\"1\"/>") + Entity +
                     "</Trigger>",
                 "Trigger");
    BLTrigger hostile;
    hostile.Load(node);
    EXPECT_EQ(PointFatals(),
              (std::vector<std::string>{"BLTrigger::Load, error in parameter Corner1! | Error"}));
    // The text "nan" reads as a number but is refused: it is reported, and the corner keeps a
    // finite value.
    EXPECT_TRUE(std::isfinite(hostile.m_vCorner1.x));
}

TEST_F(PointsTest, GroupsAreContainedOnTheEdgeAndCarriedMembersCountOnlyForContaining) {
    BLTrigger trigger;
    trigger.m_vCorner1 = {0.0f, 0.0f, 0.0f};
    trigger.m_vCorner2 = {100.0f, 0.0f, 50.0f};
    BLGroup group;
    BLUnit* outside = Place(1, 150.0f, 20.0f);
    group.m_Units.push_back(outside);
    // An inactive trigger answers false to both questions, so one answer cannot be taken as the
    // opposite of the other.
    EXPECT_FALSE(trigger.ContainsGroup(&group)); // inactive
    EXPECT_FALSE(trigger.ExcludesGroup(&group));
    trigger.m_bActive = true;
    EXPECT_FALSE(trigger.ContainsGroup(&group));
    EXPECT_TRUE(trigger.ExcludesGroup(&group));

    // Each edge and corner counts as inside.
    for (const D3DXVECTOR3 p :
         {D3DXVECTOR3(0, 0, 25), D3DXVECTOR3(100, 0, 25), D3DXVECTOR3(50, 0, 0),
          D3DXVECTOR3(50, 0, 50), D3DXVECTOR3(100, 0, 50)}) {
        outside->SetPosition(p);
        EXPECT_TRUE(trigger.ContainsGroup(&group)) << p.x << "," << p.z;
        EXPECT_FALSE(trigger.ExcludesGroup(&group));
    }
    // Just past the edge at x 100, which itself still counted as inside.
    outside->SetPosition({100.01f, 0.0f, 25.0f});
    EXPECT_FALSE(trigger.ContainsGroup(&group));

    // Only carried members, inside: contained and excluded at once.
    BLGroup carried;
    BLUnit* passenger = Place(1, 50.0f, 25.0f);
    passenger->m_bInTransport = true;
    carried.m_SecondUnits.push_back(passenger);
    // m_Units is empty here. ContainsGroup also looks at carried units in m_SecondUnits and finds
    // the passenger at 50, 25; ExcludesGroup goes by m_Units and meets nobody inside.
    EXPECT_TRUE(trigger.ContainsGroup(&carried));
    EXPECT_TRUE(trigger.ExcludesGroup(&carried));
    // A further member not in a transport does not count.
    passenger->m_bInTransport = false;
    // The unit still stands inside, but no member counts any more, and a group without one is not
    // contained.
    EXPECT_FALSE(trigger.ContainsGroup(&carried));
    EXPECT_FALSE(trigger.ContainsGroup(nullptr));
}

TEST_F(PointsTest, BuildPlacesRestThirtySecondsAfterTheStartAndAfterBeingFreed) {
    BLBuildPlacePoint place;
    struct Step {
        float Time;
        bool Available;
    };
    Clock(1.0f, 0.0f);
    EXPECT_FALSE(place.IsAvailable());
    // A new place rests as if it had been freed at time 0. The rest must be exceeded: at 30.0 it
    // is still closed, at 30.5 it is open.
    for (const Step step : {Step{29.0f, false}, Step{30.0f, false}, Step{30.5f, true}}) {
        Clock(1.0f, step.Time);
        EXPECT_EQ(place.IsAvailable(), step.Available) << step.Time;
    }
    place.SetFree(false);
    EXPECT_FALSE(place.IsAvailable());
    // Time alone does not free a place that is taken: almost 70 seconds have passed and it is
    // still unavailable.
    Clock(1.0f, 100.0f);
    EXPECT_FALSE(place.IsAvailable());
    // Freeing stamps the current time, 100, and the rest starts over from there. 130 - 100 is
    // exactly 30 and not enough; 130.25 is.
    place.SetFree(true);
    EXPECT_EQ(place.m_fFreedAt, 100.0f);
    Clock(1.0f, 130.0f);
    EXPECT_FALSE(place.IsAvailable());
    Clock(1.0f, 130.25f);
    EXPECT_TRUE(place.IsAvailable());
    Clock(1.0f, 0.0f);
}

TEST_F(PointsTest, ASpawnPointWithoutEntityIsReportedAndAnswersZero) {
    BLSpawnPoint point;
    point.Load(Parse("<SpawnPoint Name=\"S\"><CanRise x=\"1\"/></SpawnPoint>", "SpawnPoint"));
    // Load goes on after reporting the missing entity, so CanRise is still read.
    EXPECT_TRUE(point.m_bCanRise);
    EXPECT_EQ(point.GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(point.GetRotation(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // The first report comes from Load and the others from the two getters, which report the
    // missing entity and answer zero.
    EXPECT_EQ(PointFatals(), (std::vector<std::string>{
                                 "SpawnPoint hasn't Entity! | Error",
                                 "Using SpawntPoint::GetPosition() without Entity! | Error",
                                 "Using SpawntPoint::GetRotation() without Entity! | Error"}));
}

TEST_F(PointsTest, AnUnknownBuildingClassIsReportedKeptAsNoTypeAndWrittenBack) {
    BLBuildPlacePoint place;
    place.Load(Parse(std::string("<SpawnPoint Name=\"B\">") + Entity +
                         "<BuildPlacePoint><BuildingClass Class=\"NoSuchBuilding\"/><Other/>"
                         "<GroupName id=\"north\"/></BuildPlacePoint></SpawnPoint>",
                     "SpawnPoint"));
    // NumTypes stands for a class that was not found. The entry stays in the list, so it keeps its
    // place among the classes.
    EXPECT_EQ(place.m_BuildingClasses, std::vector<int>{BLAllUnits::NumTypes});
    EXPECT_EQ(place.GetGroupName(), "north");
    EXPECT_FALSE(place.HasBuildingClass(0));
    EXPECT_EQ(PointFatals(),
              (std::vector<std::string>{"BLBuildPlacePoint::Load, UnitClass not exist! | Error"}));
    EXPECT_EQ(place.GetPosition(), D3DXVECTOR3(5.0f, 0.0f, 7.0f));
    const std::string text = Written([&](TXMLNode* root) { place.Save(root); });
    // The type number could not give this name back, so the name as read must have been kept with
    // it. The unknown Other element is dropped on saving.
    EXPECT_NE(text.find("<BuildingClass Class=\"NoSuchBuilding\""), std::string::npos) << text;
    EXPECT_NE(text.find("<GroupName id=\"north\""), std::string::npos) << text;
    EXPECT_EQ(text.find("<Other"), std::string::npos) << text;
}

TEST_F(PointsTest, CancelLeadsTheCheckPointsAndIsNeverWritten) {
    auto* manager = new BLCheckPointManager();
    BLSpawnPoint* north = new BLSpawnPoint();
    north->m_sName = "North";
    // Has to be in the AI's list before the check point is loaded, because Load looks for a spawn
    // point of the same name there.
    AI->m_SpawnPoints.push_back(north);
    auto* point = new BLCheckPoint();
    point->Load(Parse("<CheckPoint Name=\"North\"/>", "CheckPoint"));
    manager->Add(point);
    auto* lost = new BLCheckPoint();
    lost->Load(Parse("<CheckPoint Name=\"South\"/>", "CheckPoint"));
    manager->Add(lost);

    // Two were added; the third is Cancel, which the manager puts at index 0 by itself. South
    // counts too, although it has no spawn point.
    ASSERT_EQ(manager->GetCount(), 3);
    EXPECT_EQ(manager->GetByIndex(0)->GetName(), "Cancel");
    EXPECT_TRUE(manager->GetByIndex(0)->m_bIsCancel);
    EXPECT_EQ(manager->GetByIndex(1), point);
    EXPECT_EQ(point->m_pSpawnPoint, north);
    EXPECT_EQ(lost->m_pSpawnPoint, nullptr);
    EXPECT_EQ(manager->GetByIndex(3), nullptr);
    EXPECT_EQ(manager->GetByIndex(-1), nullptr);
    EXPECT_EQ(manager->FindByName("South"), lost);
    // Names are compared with regard to upper and lower case.
    EXPECT_EQ(manager->FindByName("south"), nullptr);
    EXPECT_EQ(PointFatals(),
              (std::vector<std::string>{"BLCheckPoint::Load, SpawnPoint not exist!!! | Error"}));

    const std::string text = Written([&](TXMLNode* root) {
        // Save is called on Cancel as well, so it is the entry itself that writes nothing.
        for (const auto& each : manager->m_CheckPoints)
            each->Save(root);
    });
    EXPECT_EQ(text.find("Cancel"), std::string::npos) << text;
    EXPECT_NE(text.find("<CheckPoint Name=\"North\""), std::string::npos) << text;
}

TEST_F(PointsTest, ElementsRoundTripUnchanged) {
    const std::string trigger =
        std::string("<Trigger Name=\"T\"><Active x=\"0\"/><Defroster x=\"1\"/>"
                    "<Corner1 x=\"1\" y=\"0\" z=\"2\"/>"
                    "<Corner2 x=\"3\" y=\"0\" z=\"4\"/>") +
        Entity + "</Trigger>";
    const std::string spawn =
        std::string("<SpawnPoint Name=\"S\">") + Entity + "<CanRise x=\"1\"/></SpawnPoint>";
    const std::string place = std::string("<SpawnPoint Name=\"B\">") + Entity +
                              "<BuildPlacePoint><BuildingClass Class=\"RussianBarrack\"/>"
                              "<BuildingClass Class=\"RussianFactory\"/></BuildPlacePoint>"
                              "</SpawnPoint>";
    // Loads an object from text and returns what it then saves. Parsing, loading and saving are
    // over before it returns, so the calls joined below can each replace Doc without harm.
    auto once = [&](BLBaseObject& object, const std::string& text, const char* root) {
        object.Load(Parse(text, root));
        return Written([&](TXMLNode* parent) { object.Save(parent); });
    };
    BLTrigger t1, t2;
    BLSpawnPoint s1, s2;
    BLBuildPlacePoint b1, b2;
    const std::string first = once(t1, trigger, "Trigger") + once(s1, spawn, "SpawnPoint") +
                              once(b1, place, "SpawnPoint");
    // Written again from what the first save wrote.
    auto again = [&](BLBaseObject& object, BLBaseObject& from, const char* root) {
        const std::string text = Written([&](TXMLNode* parent) { from.Save(parent); });
        // Cuts the element out of the saved document, from its opening tag up to the closing Root
        // tag, because Parse() expects the element itself as the root.
        const size_t start = text.find(std::string("<") + root);
        const size_t end = text.rfind("</Root>");
        return once(object, text.substr(start, end - start), root);
    };
    const std::string second =
        again(t2, t1, "Trigger") + again(s2, s1, "SpawnPoint") + again(b2, b1, "SpawnPoint");
    // The two saved texts are compared, not the saved text with the source. The first save may
    // change things, as with the spawn point's x and z turns, but after that nothing may change.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(t2.m_bDefroster);
    EXPECT_NE(first.find("<Defroster x=\"1\""), std::string::npos) << first;
    // Only the turn about the vertical is written for a spawn point.
    EXPECT_EQ(s2.GetRotation(), D3DXVECTOR3(0.0f, 1.25f, 0.0f));
    EXPECT_TRUE(s2.m_bCanRise);
    EXPECT_EQ(b2.m_BuildingClasses.size(), 2u);
}

} // namespace

} // namespace PointsTestFile
