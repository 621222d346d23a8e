/*
 * Drives the animator with probe objects that write the calls they receive into an event log. A
 * test adds probes, steps the animator by a chosen frame time, draws its two lists and compares
 * the log with the expected order of calls, so both a missing call and an extra one show. Error
 * texts raised by the engine go to a second log through a handler set for the fixture's tests.
 * Both logs are shared by the whole file, so the fixture clears them before a test starts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Effects/BL_Animator.h"

namespace AnimatorTestFile {

namespace {

std::vector<std::string> g_events;
std::vector<std::string> g_fatal;

// A game object that records what the animator does with it and can act on
// the animator from inside its own update.
class Probe : public BLBaseObject {
public:
    // Speed times frame time is the progress gained: at 0.5 a step of 1.5 s gives 0.75. By default
    // a probe goes on draw list 1 and is not deleted when it finishes.
    explicit Probe(std::string name, float speed = 0.5f, int drawList = 1, bool autoKill = false)
        : Name(std::move(name)) {
        m_fAnimationSpeed = speed;
        m_nDrawList = drawList;
        m_bAnimAutoKill = autoKill;
    }
    ~Probe() override { g_events.push_back("delete " + Name); }
    bool Update(float frameTime) override {
        g_events.push_back("update " + Name);
        // The hook runs before the base update, so whatever it does to the animator happens while
        // the animator is still walking its running list.
        if (OnUpdate)
            OnUpdate();
        return BLBaseObject::Update(frameTime);
    }
    void Render() override { g_events.push_back("render " + Name); }
    void OnAnimationStop() override { g_events.push_back("stop " + Name); }

    std::string Name;
    std::function<void()> OnUpdate;
};

class AnimatorTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_fatal.clear();
        // The lambda captures nothing and writes to the file-wide log; a null text is stored as an
        // empty string, as a std::string cannot be built from null.
        Zelkor::ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
    }
    void TearDown() override { Zelkor::ZK.RegisterErrorHandler(nullptr); }
    // Swapping empties the log, so each call returns only the events since the last one.
    std::vector<std::string> Take() {
        std::vector<std::string> events;
        events.swap(g_events);
        return events;
    }
    BLAnimator Animator;
};

using Events = std::vector<std::string>;

TEST_F(AnimatorTest, ProgressDrawsThenFinishesAndKillsOnlyAutoKill) {
    auto* kept = new Probe("kept");
    auto* killed = new Probe("killed", 0.5f, 2, true);
    Animator.AddObject(kept);
    Animator.AddObject(killed);
    Animator.Update(1.5f);
    EXPECT_FLOAT_EQ(kept->m_fProgress, 0.75f);
    Animator.RenderFirstList();
    Animator.RenderSecondList();
    EXPECT_EQ(Take(), (Events{"update kept", "update killed", "render kept", "render killed"}));

    // Progress goes from 0.75 to 1.25 and passes the end at 1: both probes leave the running list
    // undrawn, but only the auto-kill one is deleted. The other remains the test's to free.
    Animator.Update(1.0f);
    Animator.RenderFirstList();
    Animator.RenderSecondList();
    EXPECT_EQ(Take(), (Events{"update kept", "update killed", "delete killed"}));
    EXPECT_TRUE(Animator.m_Running.empty());
    Animator.Update(1.0f); // finished objects are not updated again
    EXPECT_TRUE(Take().empty());
    delete kept;
}

TEST_F(AnimatorTest, AddingTwiceKeepsOneEntryAtProgressZero) {
    Probe probe("p");
    Animator.AddObject(&probe);
    Animator.Update(1.0f);
    // The probe stands at 0.5 here; adding it again restarts it at 0 instead of making a second
    // entry.
    Animator.AddObject(&probe);
    EXPECT_EQ(Animator.m_Running.size(), 1u);
    EXPECT_EQ(probe.m_fProgress, 0.0f);
    Animator.ClearDrawLists();
    Animator.RemoveObject(&probe);
}

TEST_F(AnimatorTest, DrawListZeroIsUpdatedButNeverDrawn) {
    Probe probe("p", 0.1f, 0);
    Animator.AddObject(&probe);
    Animator.Update(1.0f);
    EXPECT_TRUE(Animator.m_FirstDrawList.empty());
    EXPECT_TRUE(Animator.m_SecondDrawList.empty());
    EXPECT_FLOAT_EQ(probe.m_fProgress, 0.1f);
    Animator.RemoveObject(&probe);
}

TEST_F(AnimatorTest, ClearKillsAutoKillKeepsOthersAndLeavesItEmpty) {
    auto* kept = new Probe("kept");
    Animator.AddObject(kept);
    Animator.AddObject(new Probe("killed", 0.1f, 1, true));
    Animator.Update(1.0f);
    Take();
    Animator.Clear();
    EXPECT_EQ(Take(), (Events{"delete killed"}));
    EXPECT_TRUE(Animator.CheckEmpty());
    EXPECT_TRUE(g_fatal.empty());
    delete kept;
}

TEST_F(AnimatorTest, CheckEmptyReportsWhatIsLeft) {
    Probe probe("p");
    Animator.AddObject(&probe);
    EXPECT_FALSE(Animator.CheckEmpty());
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0],
              "BLAnimator::CheckEmpty fault: one of the lists aren't empty on moment of load");
    Animator.RemoveObject(&probe);
}

TEST_F(AnimatorTest, RemoveStopsAndTakesItOffEitherDrawList) {
    for (int list : {0, 1, 2}) {
        SCOPED_TRACE(list);
        // For case 0 the probe is queued on list 2 and only then claims list 0, so going by
        // m_nDrawList alone would miss the queue that still holds it.
        Probe probe("p", 0.1f, list == 0 ? 2 : list);
        Animator.AddObject(&probe);
        Animator.Update(1.0f);
        probe.m_nDrawList = list; // queued before its list changed
        Take();
        Animator.RemoveObject(&probe);
        Animator.RenderFirstList();
        Animator.RenderSecondList();
        EXPECT_EQ(Take(), (Events{"stop p"}));
        EXPECT_TRUE(Animator.CheckEmpty());
    }
}

TEST_F(AnimatorTest, DeletedObjectLeavesEveryList) {
    auto* probe = new Probe("p", 0.1f, 1);
    Animator.AddObject(probe);
    Animator.Update(1.0f);
    delete probe; // still queued for drawing
    Animator.RenderFirstList();
    Animator.Update(1.0f);
    EXPECT_EQ(Take(), (Events{"update p", "delete p"}));
    EXPECT_TRUE(Animator.CheckEmpty());
}

TEST_F(AnimatorTest, UpdateSurvivesChangesDuringItsWalk) {
    auto* first = new Probe("first", 0.1f);
    auto* victim = new Probe("victim", 0.1f);
    auto* removed = new Probe("removed", 0.1f);
    auto* added = new Probe("added", 0.1f);
    // Running order is first, victim, removed. While the walk stands on the first, the next two
    // entries go and two are appended, so a walk that kept a plain iterator to the next entry
    // would step onto a freed one.
    first->OnUpdate = [&] {
        delete victim;
        Animator.RemoveObject(removed);
        Animator.AddObject(added);
        Animator.AddObject(first); // re-added: goes to the back, not drawn now
    };
    for (Probe* probe : {first, victim, removed})
        Animator.AddObject(probe);
    Animator.Update(1.0f);
    EXPECT_EQ(Take(), (Events{"update first", "delete victim", "stop removed"}));
    EXPECT_TRUE(Animator.m_FirstDrawList.empty());
    EXPECT_EQ(Animator.m_Running, (std::list<BLBaseObject*>{added, first}));
    // The hook must go before the next update, since it would delete the victim a second time.
    first->OnUpdate = nullptr;
    Animator.Update(1.0f);
    EXPECT_EQ(Take(), (Events{"update added", "update first"}));
    Animator.ClearDrawLists();
    Animator.RemoveObject(added);
    Animator.RemoveObject(first);
    delete first;
    delete added;
    delete removed;
}

TEST_F(AnimatorTest, KillingOneFinishedObjectThatDeletesAnother) {
    auto* child = new Probe("child", 2.0f, 1, true);
    struct Parent : Probe {
        using Probe::Probe;
        // A derived destructor's body runs before the base's, so the child's delete is logged
        // ahead of the parent's.
        ~Parent() override { delete Child; }
        Probe* Child = nullptr;
    };
    // Both finish in the same step, 2.0 x 1.0 being past 1. Killing the parent frees the child,
    // which is itself due to be killed, and it must not be deleted twice.
    auto* parent = new Parent("parent", 2.0f, 1, true);
    parent->Child = child;
    Animator.AddObject(parent);
    Animator.AddObject(child);
    Animator.Update(1.0f);
    EXPECT_EQ(Take(), (Events{"update parent", "update child", "delete child", "delete parent"}));
    EXPECT_TRUE(Animator.CheckEmpty());
}

// Does without the fixture because the animator has to be destroyed inside the test, where its
// global pointer and the destroy hook can be checked afterwards.
TEST(AnimatorLifetimeTest, DestructionKillsEverythingRunningAndUnhooks) {
    g_events.clear();
    {
        BLAnimator animator;
        animator.AddObject(new Probe("a"));
        animator.AddObject(new Probe("b"));
        EXPECT_EQ(g_pBLAnimator, &animator);
    }
    EXPECT_EQ(g_events, (Events{"delete a", "delete b"}));
    EXPECT_EQ(g_pBLAnimator, nullptr);
    EXPECT_EQ(BLBaseObject::s_pOnDestroy, nullptr);
    g_events.clear();
}

} // namespace

} // namespace AnimatorTestFile
