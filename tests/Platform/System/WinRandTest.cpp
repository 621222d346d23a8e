// The Windows runtime's rand sequence: pinned first values, reseeding and the
// default seed of a new thread.
#include "System/Win32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(WinRand, MatchesTheWindowsSequence) {
    Platform::WinSRand(1);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(Platform::WinRand());
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

    Platform::WinSRand(1);
    EXPECT_EQ(Platform::WinRand(), 41);
}

TEST(WinRand, NewThreadStartsFromSeedOneAndStaysInRange) {
    int first = -1;
    bool inRange = true;
    std::thread([&] {
        first = Platform::WinRand();
        for (int i = 0; i < 10000; ++i) {
            const int v = Platform::WinRand();
            inRange = inRange && v >= 0 && v <= Platform::WIN_RAND_MAX;
        }
    }).join();
    EXPECT_EQ(first, 41);
    EXPECT_TRUE(inRange);
}

} // namespace
