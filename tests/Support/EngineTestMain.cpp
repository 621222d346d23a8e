// The main of every engine and game test program: before each test the engine
// object is rebuilt from scratch and the platform's Direct3D stand-in is put
// back to its default adapter, so no test sees what another one left.
#include <gtest/gtest.h>

#include "Direct3D/D3D9Control.h"
#include "Support/EngineReset.h"

namespace {

class ResetBeforeEachTest final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        Platform::D3D9::ResetConfiguration();
        EngineReset::Rebuild();
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return RUN_ALL_TESTS();
}
