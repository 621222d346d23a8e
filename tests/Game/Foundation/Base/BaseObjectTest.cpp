/*
 * Checks how a base object loads and saves its animation speed and flags, advances its animation,
 * copies values and is deleted, and how a timer clears its global pointer. The load and update
 * tests run tables of cases, each with a fresh object. Loading is compared through a flat copy of
 * the five values, and updates through a subclass that counts the start and finish calls. The
 * timer test needs the global pointer to be null beforehand, so no timer may be alive when it
 * begins.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Timer.h"

namespace BaseObjectTestFile {

namespace {

struct Probe : BLBaseObject {
    void OnAnimationStart() override { ++Starts; }
    void OnAnimationFinish(float) override { ++Finishes; }
    int Starts = 0;
    int Finishes = 0;
};

// Filled by position, both in Read and in the case tables, so the order of the members must match
// in all three places.
struct Flags {
    float Speed;
    bool AutoKill, Mirror, Caster, Receiver;
};

Flags Read(const BLBaseObject& o) {
    return {o.m_fAnimationSpeed, o.m_bAnimAutoKill, o.m_bNeedWaterMirror, o.m_bShadowCaster,
            o.m_bShadowReceiver};
}

TEST(BaseObjectTest, LoadsTheBaseObjectBlock) {
    // Without a block the object keeps what it had. With a block, a missing child does not keep
    // the old value but sets a fixed one: the second case turns the three true flags false and the
    // mirror flag true.
    const struct {
        const char* Name;
        const char* Block; // children of BaseObject, or null for no block
        Flags Expected;
    } cases[] = {
        {"no block", nullptr, {0.25f, true, false, true, true}},
        {"speed only", "AnimationSpeed", {0.5f, false, true, false, false}},
        {"everything", "all", {0.5f, true, false, true, true}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* element = doc->CreateNode("Object");
        doc->SetRoot(element);
        if (c.Block) {
            TXMLNode* block = element->AddChild("BaseObject");
            block->AddChildFloat("AnimationSpeed", 0.5f);
            if (std::string(c.Block) == "all") {
                block->AddChildBool("AnimAutoKill", true);
                block->AddChildBool("NeedWaterMirror", false);
                block->AddChildBool("ShadowCaster", true);
                block->AddChildBool("ShadowReceiver", true);
            }
        }
        BLBaseObject object;
        // These values differ from what an incomplete block gives, so kept and replaced values can
        // be told apart. The mirror flag is left as constructed, which is false.
        object.m_fAnimationSpeed = 0.25f;
        object.m_bAnimAutoKill = object.m_bShadowCaster = object.m_bShadowReceiver = true;
        object.Load(element);
        const Flags got = Read(object);
        EXPECT_EQ(got.Speed, c.Expected.Speed) << c.Name;
        EXPECT_EQ(got.AutoKill, c.Expected.AutoKill) << c.Name;
        EXPECT_EQ(got.Mirror, c.Expected.Mirror) << c.Name;
        EXPECT_EQ(got.Caster, c.Expected.Caster) << c.Name;
        EXPECT_EQ(got.Receiver, c.Expected.Receiver) << c.Name;
    }
}

TEST(BaseObjectTest, SaveWritesOneBlockThatLoadsBack) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* element = doc->CreateNode("Object");
    doc->SetRoot(element);
    BLBaseObject saved;
    // 0.125 is exact in binary, so the saved text and the value read back can be compared for
    // equality.
    saved.m_fAnimationSpeed = 0.125f;
    saved.m_bShadowCaster = true;
    TXMLNode* block = saved.SaveState(element);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetName(), "BaseObject");
    EXPECT_EQ(block->FindChild("AnimationSpeed")->GetAttribute("x", ""), "0.125");
    EXPECT_EQ(block->FindChild("NeedWaterMirror")->GetAttribute("x", ""), "0");
    BLBaseObject loaded;
    // Takes the parent element, as SaveState did, and finds the block inside it.
    loaded.LoadState(element);
    EXPECT_EQ(loaded.m_fAnimationSpeed, 0.125f);
    EXPECT_TRUE(loaded.m_bShadowCaster);
    EXPECT_FALSE(loaded.m_bNeedWaterMirror);
}

TEST(BaseObjectTest, UpdateRunsUntilProgressPassesOne) {
    const struct {
        float Speed, Dt;
        bool Results[3];
        int Starts, Finishes;
        float Progress;
    } cases[] = {
        {0.5f, 1.0f, {true, true, false}, 1, 1, 1.0f},
        {0.01f, 0.0f, {true, true, true}, 3, 0, 0.0f}, // paused: starts again every update
        {2.0f, 1.0f, {false, false, false}, 1, 3, 1.0f},
    };
    for (const auto& c : cases) {
        Probe probe;
        probe.m_fAnimationSpeed = c.Speed;
        for (bool expected : c.Results)
            EXPECT_EQ(probe.Update(c.Dt), expected);
        EXPECT_EQ(probe.Starts, c.Starts);
        EXPECT_EQ(probe.Finishes, c.Finishes);
        EXPECT_EQ(probe.m_fProgress, c.Progress);
    }
}

TEST(BaseObjectTest, KillIsSafeOnNullAndCopyTakesThreeValues) {
    BLBaseObject::Kill(nullptr);
    // Must come from the heap, because Kill deletes it at the end of the test.
    auto* object = new BLBaseObject;
    BLBaseObject other;
    other.m_fAnimationSpeed = 3.0f;
    other.m_bShadowReceiver = true;
    other.m_bAnimAutoKill = true;
    EXPECT_EQ(object->CopyFrom(&other), object);
    EXPECT_EQ(object->m_fAnimationSpeed, 3.0f);
    EXPECT_TRUE(object->m_bShadowReceiver);
    // The auto-kill flag is set in the source but is not among the copied values.
    EXPECT_FALSE(object->m_bAnimAutoKill);
    BLBaseObject::Kill(object); // deleted: the sanitizer build would see a leak otherwise
}

TEST(BaseObjectTest, SingletonDestructorClearsItsGlobal) {
    ASSERT_EQ(g_pBLTimer, nullptr);
    {
        // The inner block ends the timer's life before the last check.
        BLTimer timer;
        EXPECT_EQ(g_pBLTimer, &timer);
    }
    EXPECT_EQ(g_pBLTimer, nullptr);
}

} // namespace

} // namespace BaseObjectTestFile
