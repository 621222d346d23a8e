// Large zeroed blocks: aligned to huge pages, zero throughout, writable to the
// last byte, and refused for sizes no mapping can have.
#include "System/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace LargeBlocksTestFile {

TEST(LargeBlocksTest, BlocksAreAlignedZeroedAndWritableToTheirEnd) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    for (const std::size_t bytes : {std::size_t(1), std::size_t(4096), kHugePage - 1, kHugePage,
                                    kHugePage + 1, std::size_t(9) << 20}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(Platform::AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < bytes; i += 997)
            nonZero += block[i] != 0;
        EXPECT_EQ(nonZero + block[bytes - 1], 0u);
        std::memset(block, 0xAB, bytes);
        EXPECT_EQ(block[bytes - 1], 0xAB);
        Platform::FreeLargeBlock(block, bytes);
    }
}

TEST(LargeBlocksTest, NothingAndImpossibleSizesGiveNull) {
    EXPECT_EQ(Platform::AllocateLargeBlock(0), nullptr);
    EXPECT_EQ(Platform::AllocateLargeBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(Platform::AllocateLargeBlock(SIZE_MAX / 2 + 1), nullptr);
    Platform::FreeLargeBlock(nullptr, 100); // nothing to give back
}

} // namespace LargeBlocksTestFile
