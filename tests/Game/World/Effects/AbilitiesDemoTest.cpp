// The abilities round plays its whole schedule without a level's content and
// leaves every effect with the animator or the application's lists.
#include "App/Effects/BL_AbilitiesDemo.h"
#include "EffectWorld.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/SE_FireShot.h"

namespace {

using EffectWorld::Fixture;

class AbilitiesDemoTest : public Fixture {
protected:
    void TearDown() override {
        for (BLSpaceWarpFX* warp : App.m_SpaceWarps) {
            Animator.RemoveObject(warp);
            delete warp;
        }
        App.m_SpaceWarps.clear();
        Fixture::TearDown();
        SEFireShot::DeleteAll();
    }
    template <class T> int CountRunning() const {
        int count = 0;
        for (BLBaseObject* object : Animator.m_Running)
            count += dynamic_cast<T*>(object) != nullptr;
        return count;
    }
};

TEST_F(AbilitiesDemoTest, RoundStartsEachAbility) {
    BLAbilitiesDemo::Play(App, D3DXVECTOR3(0, 0, 0), 0.0f, 5.0f);
    EXPECT_EQ(CountRunning<BLProtectionShield>(), 1);
    EXPECT_EQ(CountRunning<BLTimeGhost>(), 6);
    EXPECT_EQ(CountRunning<SEFireShot>(), 5);
    EXPECT_EQ(App.m_SpaceWarps.size(), 1u);
    BLAbilitiesDemo::Play(App, D3DXVECTOR3(0, 0, 0), 5.0f, BLAbilitiesDemo::Length);
    // The wave closed the portals on the ground around the centre (not the
    // kamikaze portal high behind its target) and added its warp.
    EXPECT_EQ(App.m_SpaceWarps.size(), 2u);
    int closing = 0;
    for (BLBaseObject* object : Animator.m_Running)
        if (auto* portal = dynamic_cast<BLTimeGhost*>(object))
            closing += portal->IsClosing() ? 1 : 0;
    EXPECT_EQ(closing, 5);
}

} // namespace
