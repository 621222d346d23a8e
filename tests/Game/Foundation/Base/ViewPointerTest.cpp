// The views the floors below reach (the terrain's heights, the game
// interface's) follow their implementer's own pointer: set by
// its construction, cleared by its end, never left pointing at a dead object.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_TerrainHeights.h"
#include "Game/Foundation/UserFolders.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Environment/BL_Terrain.h"

namespace {

template <typename T, typename View> void ExpectViewFollowsInstance(T*& instance, View*& view) {
    ASSERT_EQ(view, nullptr);
    auto first = std::make_unique<T>();
    EXPECT_EQ(instance, first.get());
    EXPECT_EQ(view, static_cast<View*>(first.get()));
    auto second = std::make_unique<T>();
    EXPECT_EQ(view, static_cast<View*>(second.get()));
    // The older instance's end leaves the newer one's pointers as they are.
    first.reset();
    EXPECT_EQ(instance, second.get());
    EXPECT_EQ(view, static_cast<View*>(second.get()));
    second.reset();
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(view, nullptr);
}

TEST(ViewPointerTest, TheTerrainsHeightsFollowTheTerrain) {
    ExpectViewFollowsInstance(g_pBLTerrain, g_pTerrainHeights);
}

TEST(ViewPointerTest, TheInterfacesViewFollowsTheGameInterface) {
    UserFolders folders;
    ExpectViewFollowsInstance(g_pBLGameUI, g_pMatchUI);
}

} // namespace
