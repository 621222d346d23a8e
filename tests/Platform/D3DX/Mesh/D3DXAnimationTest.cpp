// Keyframed animation sets and the animation controller without a device:
// periods and playback wrapping, key interpolation, the engine's 0.15-second
// cross-fade keyed as track events, weighted mixing, priority blending,
// position and eased events, event limits, callbacks, reset and cloning, and
// outputs that find their animations again as sets and outputs grow.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "D3DX/Mesh/D3DX9Anim.h"

namespace {

// A set that moves "Node" along x from `from` to `to` over 100 ticks at 100
// ticks per second.
ID3DXKeyframedAnimationSet* Slide(const char* name, float from, float to,
                                  D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP,
                                  std::vector<D3DXKEY_CALLBACK> callbacks = {}) {
    ID3DXKeyframedAnimationSet* set = nullptr;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet(name, 100, playback, 1, UINT(callbacks.size()),
                                              callbacks.data(), &set),
              D3D_OK);
    const D3DXKEY_VECTOR3 keys[] = {{0, D3DXVECTOR3(from, 0, 0)}, {100, D3DXVECTOR3(to, 0, 0)}};
    EXPECT_EQ(set->RegisterAnimationSRTKeys("Node", 0, 0, 2, nullptr, nullptr, keys, nullptr),
              D3D_OK);
    return set;
}

TEST(D3DXAnimationSet, PlaybackWrapsThePosition) {
    struct Case {
        D3DXPLAYBACK_TYPE playback;
        double position;
        double periodic;
    };
    const Case cases[] = {
        {D3DXPLAY_LOOP, 0.25, 0.25},     {D3DXPLAY_LOOP, 1.25, 0.25},
        {D3DXPLAY_LOOP, -0.25, 0.75},    {D3DXPLAY_ONCE, 1.25, 1.0},
        {D3DXPLAY_ONCE, -1.0, 0.0},      {D3DXPLAY_PINGPONG, 1.25, 0.75},
        {D3DXPLAY_PINGPONG, 2.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ID3DXKeyframedAnimationSet* set = Slide("S", 0, 10, c.playback);
        EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
        EXPECT_NEAR(set->GetPeriodicPosition(c.position), c.periodic, 1e-12);
        set->Release();
    }
}

TEST(D3DXAnimationSet, KeysInterpolateAndClampAtTheEnds) {
    ID3DXKeyframedAnimationSet* set = nullptr;
    ASSERT_EQ(D3DXCreateKeyframedAnimationSet("Turn", 10, D3DXPLAY_LOOP, 2, 0, nullptr, &set),
              D3D_OK);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION quarter;
    D3DXQuaternionRotationAxis(&quarter, &up, D3DX_PI / 2);
    const D3DXKEY_QUATERNION rotation[] = {{0, D3DXQUATERNION(0, 0, 0, 1)}, {10, quarter}};
    const D3DXKEY_VECTOR3 scale[] = {{5, D3DXVECTOR3(2, 2, 2)}};
    DWORD index = 9;
    ASSERT_EQ(set->RegisterAnimationSRTKeys("Arm", 1, 2, 0, scale, rotation, nullptr, &index),
              D3D_OK);
    EXPECT_EQ(index, 0u);
    // A second animation of the same name, or keys out of order, are refused.
    EXPECT_EQ(set->RegisterAnimationSRTKeys("Arm", 1, 0, 0, scale, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    const D3DXKEY_VECTOR3 backwards[] = {{5, D3DXVECTOR3(0, 0, 0)}, {1, D3DXVECTOR3(0, 0, 0)}};
    EXPECT_EQ(set->RegisterAnimationSRTKeys("Leg", 0, 0, 2, nullptr, nullptr, backwards, nullptr),
              D3DERR_INVALIDCALL);

    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    ASSERT_EQ(set->GetSRT(0.5, 0, &s, &r, &t), D3D_OK);
    D3DXQUATERNION eighth;
    D3DXQuaternionRotationAxis(&eighth, &up, D3DX_PI / 4);
    EXPECT_NEAR(r.y, eighth.y, 1e-6f);
    EXPECT_NEAR(r.w, eighth.w, 1e-6f);
    EXPECT_EQ(s, D3DXVECTOR3(2, 2, 2)); // one key holds everywhere
    EXPECT_EQ(t, D3DXVECTOR3(0, 0, 0)); // no keys: no translation
    UINT found = 5;
    EXPECT_EQ(set->GetAnimationIndexByName("Leg", &found), D3DERR_NOTFOUND);
    set->Release();
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(D3DXCreateAnimationController(4, 4, 2, 16, &controller), D3D_OK);
        D3DXMatrixIdentity(&node);
        ASSERT_EQ(controller->RegisterAnimationOutput("Node", &node, nullptr, nullptr, nullptr),
                  D3D_OK);
        a = Slide("A", 0, 0);
        b = Slide("B", 10, 10);
        controller->RegisterAnimationSet(a);
        controller->RegisterAnimationSet(b);
    }
    void TearDown() override {
        a->Release();
        b->Release();
        EXPECT_EQ(controller->Release(), 0u);
    }
    D3DXTRACK_DESC Track(UINT t) {
        D3DXTRACK_DESC d{};
        controller->GetTrackDesc(t, &d);
        return d;
    }

    ID3DXAnimationController* controller = nullptr;
    ID3DXKeyframedAnimationSet* a = nullptr;
    ID3DXKeyframedAnimationSet* b = nullptr;
    D3DXMATRIX node;
};

TEST_F(ControllerTest, CrossFadeKeyedAsTrackEvents) {
    // Set A plays on track 0; at time 0 a cross-fade to B on track 1 is keyed
    // the way the engine starts a motion.
    controller->SetTrackAnimationSet(0, a);
    controller->SetTrackEnable(0, TRUE);
    controller->SetTrackAnimationSet(1, b);
    controller->SetTrackWeight(1, 0);
    controller->SetTrackSpeed(1, 0);
    const double t = controller->GetTime();
    EXPECT_NE(controller->KeyTrackEnable(0, FALSE, t + 0.15), D3DX_NO_EVENT);
    controller->KeyTrackSpeed(0, 0, t, 0.15, D3DXTRANSITION_LINEAR);
    controller->KeyTrackWeight(0, 0, t, 0.15, D3DXTRANSITION_LINEAR);
    controller->SetTrackEnable(1, TRUE);
    controller->KeyTrackSpeed(1, 1, t, 0.15, D3DXTRANSITION_LINEAR);
    controller->KeyTrackWeight(1, 1, t, 0.15, D3DXTRANSITION_LINEAR);
    controller->SetTrackPosition(1, 0);

    struct Step {
        double advance;
        float weight0, weight1, x;
        BOOL enable0;
        bool weightEventRunning;
    };
    const Step steps[] = {
        {0.05, 2.0f / 3, 1.0f / 3, 10.0f / 3, TRUE, true},
        {0.05, 1.0f / 3, 2.0f / 3, 20.0f / 3, TRUE, true},
        {0.05, 0.0f, 1.0f, 10.0f, FALSE, false},
        {0.50, 0.0f, 1.0f, 10.0f, FALSE, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(controller->GetTime());
        ASSERT_EQ(controller->AdvanceTime(s.advance, nullptr), D3D_OK);
        EXPECT_NEAR(Track(0).Weight, s.weight0, 1e-5f);
        EXPECT_NEAR(Track(1).Weight, s.weight1, 1e-5f);
        EXPECT_NEAR(Track(1).Speed, s.weight1, 1e-5f); // speed fades with the weight
        EXPECT_EQ(Track(0).Enable, s.enable0);
        EXPECT_NEAR(node._41, s.x, 1e-4f);
        EXPECT_EQ(controller->GetCurrentTrackEvent(1, D3DXEVENT_TRACKWEIGHT) != D3DX_NO_EVENT,
                  s.weightEventRunning);
    }
    EXPECT_NEAR(controller->GetTime(), 0.65, 1e-12);
}

TEST_F(ControllerTest, TracksMixByWeightAndPriority) {
    controller->SetTrackAnimationSet(0, a);
    controller->SetTrackAnimationSet(1, b);
    controller->SetTrackEnable(0, TRUE);
    controller->SetTrackEnable(1, TRUE);
    struct Case {
        float w0, w1;
        D3DXPRIORITY_TYPE p1;
        float blend, x;
    };
    const Case cases[] = {
        {0.25f, 0.75f, D3DXPRIORITY_LOW, 0.0f, 7.5f}, {1.0f, 1.0f, D3DXPRIORITY_LOW, 0.0f, 5.0f},
        {1.0f, 1.0f, D3DXPRIORITY_HIGH, 0.0f, 0.0f},  {1.0f, 1.0f, D3DXPRIORITY_HIGH, 0.5f, 5.0f},
        {0.0f, 1.0f, D3DXPRIORITY_HIGH, 0.0f, 10.0f}, // high alone
    };
    for (const Case& c : cases) {
        controller->SetTrackWeight(0, c.w0);
        controller->SetTrackWeight(1, c.w1);
        controller->SetTrackPriority(1, c.p1);
        controller->SetPriorityBlend(c.blend);
        controller->AdvanceTime(0.1, nullptr);
        EXPECT_NEAR(node._41, c.x, 1e-5f) << c.w0 << " " << c.w1 << " " << c.blend;
    }
    // With every track off the output keeps its last value.
    controller->SetTrackEnable(0, FALSE);
    controller->SetTrackEnable(1, FALSE);
    node._41 = 42;
    controller->AdvanceTime(0.1, nullptr);
    EXPECT_EQ(node._41, 42.0f);
}

TEST_F(ControllerTest, PositionAndEasedEvents) {
    controller->SetTrackAnimationSet(0, a);
    controller->SetTrackEnable(0, TRUE);
    controller->KeyTrackPosition(0, 5.0, 1.0);
    controller->KeyTrackWeight(0, 0.0f, 1.0, 1.0, D3DXTRANSITION_EASEINEASEOUT);
    controller->AdvanceTime(1.25, nullptr);
    EXPECT_NEAR(Track(0).Position, 5.25, 1e-9); // set at 1.0, then running
    EXPECT_NEAR(Track(0).Weight, 1.0f - 0.15625f, 1e-6f);
    controller->AdvanceTime(0.25, nullptr);
    EXPECT_NEAR(Track(0).Weight, 0.5f, 1e-6f);
}

// A model whose motion has ended advances by zero every frame: the events
// still keyed hold what they set, also over a change made between advances,
// and an event keyed for a time already passed still applies.
TEST_F(ControllerTest, ZeroAdvancesKeepWhatTheEventsSet) {
    controller->SetTrackAnimationSet(0, a);
    controller->SetTrackEnable(0, TRUE);
    controller->KeyTrackWeight(0, 0.0f, 0.0, 1.0, D3DXTRANSITION_LINEAR);
    struct Step {
        const char* what;
        int change; // 0 none, 1 set the weight, 2 key the speed for a time passed
        double advance;
        float weight, speed;
    };
    const Step steps[] = {
        {"half way through the fade", 0, 0.5, 0.5f, 1.0f},
        {"no time passes", 0, 0.0, 0.5f, 1.0f},
        {"a weight set meanwhile gives way to the fade", 1, 0.0, 0.5f, 1.0f},
        {"a speed keyed for a time passed", 2, 0.0, 0.5f, 3.0f},
        {"on to the fade's end", 0, 0.5, 0.0f, 3.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change == 1)
            controller->SetTrackWeight(0, 0.9f);
        if (step.change == 2)
            controller->KeyTrackSpeed(0, 3.0f, 0.25, 0.0, D3DXTRANSITION_LINEAR);
        ASSERT_EQ(controller->AdvanceTime(step.advance, nullptr), D3D_OK);
        EXPECT_NEAR(Track(0).Weight, step.weight, 1e-6f);
        EXPECT_NEAR(Track(0).Speed, step.speed, 1e-6f);
    }
}

TEST_F(ControllerTest, EventLimitsUnkeyingAndReset) {
    ID3DXAnimationController* small = nullptr;
    ASSERT_EQ(D3DXCreateAnimationController(1, 1, 2, 2, &small), D3D_OK);
    const D3DXEVENTHANDLE first = small->KeyTrackEnable(0, FALSE, 1.0);
    const D3DXEVENTHANDLE second = small->KeyTrackSpeed(1, 2, 2.0, 0, D3DXTRANSITION_LINEAR);
    EXPECT_NE(first, D3DX_NO_EVENT);
    EXPECT_NE(second, first);
    EXPECT_EQ(small->KeyTrackEnable(0, TRUE, 3.0), D3DX_NO_EVENT); // full
    EXPECT_EQ(small->KeyTrackEnable(5, TRUE, 3.0), D3DX_NO_EVENT); // no such track
    EXPECT_EQ(small->GetUpcomingTrackEvent(0, D3DX_NO_EVENT), first);
    D3DXEVENT_DESC desc{};
    ASSERT_EQ(small->GetEventDesc(second, &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DXEVENT_TRACKSPEED);
    EXPECT_EQ(desc.Track, 1u);
    EXPECT_FLOAT_EQ(desc.Speed, 2.0f);

    small->AdvanceTime(0.5, nullptr);
    small->ResetTime(); // events move with the clock
    ASSERT_EQ(small->GetEventDesc(first, &desc), D3D_OK);
    EXPECT_DOUBLE_EQ(desc.StartTime, 0.5);

    EXPECT_EQ(small->UnkeyAllTrackEvents(0), D3D_OK);
    EXPECT_EQ(small->ValidateEvent(first), D3DERR_INVALIDCALL);
    EXPECT_EQ(small->ValidateEvent(second), D3D_OK);
    EXPECT_EQ(small->UnkeyEvent(second), D3D_OK);
    EXPECT_NE(small->KeyTrackEnable(0, TRUE, 3.0), D3DX_NO_EVENT);
    small->Release();
}

struct Counter : ID3DXAnimationCallbackHandler {
    std::vector<LPVOID> seen;
    HRESULT HandleCallback(UINT, LPVOID data) override {
        seen.push_back(data);
        return S_OK;
    }
};

// Each output finds its animation in a track's set by name; what it found
// must follow the set and the outputs as they change between advances.
TEST_F(ControllerTest, OutputsFollowAddedAnimationsOutputsAndSwappedSets) {
    D3DXMATRIX arm;
    D3DXMatrixIdentity(&arm);
    const D3DXKEY_VECTOR3 armKeys[] = {{0, D3DXVECTOR3(0, 7, 0)}};
    struct Step {
        const char* what;
        int change; // 0 none, 1 add "Arm" to A, 2 register the "Arm" output, 3 put B on the track
        float nodeX, armY;
    };
    const Step steps[] = {
        {"Wide alone", 0, 0.0f, 0.0f},
        {"an output no set animates yet", 2, 0.0f, 0.0f},
        {"Wide gains the output's animation", 1, 0.0f, 7.0f},
        {"B on the track: Node moves, Arm keeps its last value", 3, 10.0f, 7.0f},
    };
    // Like A ("Node" stays at 0) with room for a second animation.
    ID3DXKeyframedAnimationSet* wide = nullptr;
    ASSERT_EQ(D3DXCreateKeyframedAnimationSet("Wide", 100, D3DXPLAY_LOOP, 2, 0, nullptr, &wide),
              D3D_OK);
    const D3DXKEY_VECTOR3 nodeKeys[] = {{0, D3DXVECTOR3(0, 0, 0)}};
    ASSERT_EQ(wide->RegisterAnimationSRTKeys("Node", 0, 0, 1, nullptr, nullptr, nodeKeys, nullptr),
              D3D_OK);
    controller->SetTrackAnimationSet(0, wide);
    controller->SetTrackEnable(0, TRUE);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change == 1) {
            ASSERT_EQ(
                wide->RegisterAnimationSRTKeys("Arm", 0, 0, 1, nullptr, nullptr, armKeys, nullptr),
                D3D_OK);
        }
        if (step.change == 2) {
            ASSERT_EQ(controller->RegisterAnimationOutput("Arm", &arm, nullptr, nullptr, nullptr),
                      D3D_OK);
        }
        if (step.change == 3)
            controller->SetTrackAnimationSet(0, b);
        ASSERT_EQ(controller->AdvanceTime(0.1, nullptr), D3D_OK);
        EXPECT_NEAR(node._41, step.nodeX, 1e-5f);
        EXPECT_NEAR(arm._42, step.armY, 1e-5f);
    }
    wide->Release();
}

TEST_F(ControllerTest, CallbackKeysFireWhenPassed) {
    int marks[2];
    ID3DXKeyframedAnimationSet* stepping =
        Slide("Steps", 0, 1, D3DXPLAY_LOOP, {{20, &marks[0]}, {60, &marks[1]}});
    controller->RegisterAnimationSet(stepping);
    controller->SetTrackAnimationSet(0, stepping);
    controller->SetTrackEnable(0, TRUE);
    Counter counter;
    controller->AdvanceTime(0.1, &counter);
    EXPECT_TRUE(counter.seen.empty());
    controller->AdvanceTime(0.6, &counter);
    EXPECT_EQ(counter.seen, (std::vector<LPVOID>{&marks[0], &marks[1]}));
    controller->AdvanceTime(0.6, &counter); // wraps: 0.7 -> 1.3 passes the 0.2 mark again
    EXPECT_EQ(counter.seen.size(), 3u);
    stepping->Release();
}

TEST_F(ControllerTest, CloneCopiesSetsAndTracksButRunsAlone) {
    controller->SetTrackAnimationSet(0, b);
    controller->SetTrackEnable(0, TRUE);
    controller->AdvanceTime(0.3, nullptr);
    controller->KeyTrackEnable(0, FALSE, 5.0);
    ID3DXAnimationController* clone = nullptr;
    EXPECT_EQ(controller->CloneAnimationController(0, 4, 2, 16, &clone), D3DERR_INVALIDCALL);
    ASSERT_EQ(controller->CloneAnimationController(
                  controller->GetMaxNumAnimationOutputs(), controller->GetMaxNumAnimationSets(),
                  controller->GetMaxNumTracks(), controller->GetMaxNumEvents(), &clone),
              D3D_OK);
    EXPECT_EQ(clone->GetNumAnimationSets(), 2u);
    EXPECT_EQ(clone->GetMaxNumTracks(), 2u);
    EXPECT_EQ(clone->GetTime(), 0.0);
    EXPECT_EQ(clone->GetUpcomingTrackEvent(0, D3DX_NO_EVENT), D3DX_NO_EVENT);
    ID3DXAnimationSet* onTrack = nullptr;
    clone->GetTrackAnimationSet(0, &onTrack);
    EXPECT_EQ(onTrack, b);
    onTrack->Release();
    clone->AdvanceTime(1.0, nullptr);
    EXPECT_NEAR(controller->GetTime(), 0.3, 1e-12);
    ID3DXAnimationSet* byName = nullptr;
    ASSERT_EQ(clone->GetAnimationSetByName("A", &byName), D3D_OK);
    EXPECT_EQ(byName, a);
    byName->Release();
    clone->Release();
}

// A controller keeps few tracks inside itself and more elsewhere: each count
// keeps every track's own settings and mixes all of them.
TEST_F(ControllerTest, EveryTrackCountKeepsAndMixesItsTracks) {
    for (UINT tracks : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(tracks);
        ID3DXAnimationController* clone = nullptr;
        ASSERT_EQ(controller->CloneAnimationController(4, 4, tracks, 16, &clone), D3D_OK);
        EXPECT_EQ(clone->GetMaxNumTracks(), tracks);
        // Odd tracks play B (x 10), even ones A (x 0), all of weight 1; the
        // clone writes the fixture's output.
        for (UINT t = 0; t < tracks; ++t) {
            clone->SetTrackAnimationSet(t, t % 2 ? b : a);
            clone->SetTrackEnable(t, TRUE);
            clone->SetTrackWeight(t, 1.0f);
            clone->SetTrackSpeed(t, float(t + 1));
        }
        ASSERT_EQ(clone->AdvanceTime(0.5, nullptr), D3D_OK);
        for (UINT t = 0; t < tracks; ++t) {
            D3DXTRACK_DESC desc{};
            ASSERT_EQ(clone->GetTrackDesc(t, &desc), D3D_OK);
            EXPECT_EQ(desc.Speed, float(t + 1)) << t;
            EXPECT_NEAR(desc.Position, 0.5 * (t + 1), 1e-12) << t;
        }
        D3DXTRACK_DESC beyond{};
        EXPECT_EQ(clone->GetTrackDesc(tracks, &beyond), D3DERR_INVALIDCALL);
        EXPECT_NEAR(node._41, 10.0f * float(tracks / 2) / float(tracks), 1e-5f);
        clone->Release();
    }
}

// The clones of one controller (every entity of a model) write the same
// outputs: each finds its tracks' animations for them, a set that gains an
// animation is looked up again by every clone, and an output one clone adds
// is written by that clone alone.
TEST_F(ControllerTest, ClonesWriteTheSameOutputsUntilOneAddsItsOwn) {
    D3DXMATRIX arm;
    D3DXMatrixIdentity(&arm);
    ID3DXKeyframedAnimationSet* wide = nullptr;
    ASSERT_EQ(D3DXCreateKeyframedAnimationSet("Wide", 100, D3DXPLAY_LOOP, 2, 0, nullptr, &wide),
              D3D_OK);
    const D3DXKEY_VECTOR3 nodeKeys[] = {{0, D3DXVECTOR3(3, 0, 0)}};
    ASSERT_EQ(wide->RegisterAnimationSRTKeys("Node", 0, 0, 1, nullptr, nullptr, nodeKeys, nullptr),
              D3D_OK);
    ID3DXAnimationController* clones[2] = {};
    for (ID3DXAnimationController*& clone : clones)
        ASSERT_EQ(controller->CloneAnimationController(8, 4, 2, 16, &clone), D3D_OK);
    struct Run {
        const char* what;
        int change; // 0 none, 1 clone 1 adds the "Arm" output, 2 Wide gains "Arm"
        int runs;   // -1 the controller, 0 or 1 a clone
        int set;    // 0 A, 1 B, 2 Wide on the runner's track 0
        float nodeX, armY;
    };
    const Run runs[] = {
        {"clone 0 plays B", 0, 0, 1, 10.0f, 0.0f},
        {"clone 1 plays A over the same output", 0, 1, 0, 0.0f, 0.0f},
        {"the controller plays Wide", 0, -1, 2, 3.0f, 0.0f},
        {"clone 0 plays Wide, indexed for one animation", 0, 0, 2, 3.0f, 0.0f},
        {"clone 1 adds Arm: Wide has no animation for it yet", 1, 1, 2, 3.0f, 0.0f},
        {"Wide gains Arm: clone 1 writes it", 2, 1, 2, 3.0f, 7.0f},
        {"the others have no such output", 0, 0, 2, 3.0f, 0.0f},
        {"nor the controller", 0, -1, 2, 3.0f, 0.0f},
    };
    const D3DXKEY_VECTOR3 armKeys[] = {{0, D3DXVECTOR3(0, 7, 0)}};
    ID3DXKeyframedAnimationSet* const sets[] = {a, b, wide};
    // A set stays on its track between runs: what a track found for it
    // must follow the set as it grows.
    int playing[3] = {-1, -1, -1}; // the controller's, each clone's
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        if (run.change == 1) {
            ASSERT_EQ(clones[1]->RegisterAnimationOutput("Arm", &arm, nullptr, nullptr, nullptr),
                      D3D_OK);
        }
        if (run.change == 2) {
            ASSERT_EQ(
                wide->RegisterAnimationSRTKeys("Arm", 0, 0, 1, nullptr, nullptr, armKeys, nullptr),
                D3D_OK);
        }
        ID3DXAnimationController* runner = run.runs < 0 ? controller : clones[run.runs];
        if (int& on = playing[run.runs + 1]; on != run.set) {
            runner->SetTrackAnimationSet(0, sets[run.set]);
            runner->SetTrackEnable(0, TRUE);
            on = run.set;
        }
        node._41 = -1;
        arm._42 = 0;
        ASSERT_EQ(runner->AdvanceTime(0.1, nullptr), D3D_OK);
        EXPECT_NEAR(node._41, run.nodeX, 1e-5f);
        EXPECT_NEAR(arm._42, run.armY, 1e-5f);
    }
    for (ID3DXAnimationController* clone : clones)
        EXPECT_EQ(clone->Release(), 0u);
    wide->Release();
}

} // namespace
