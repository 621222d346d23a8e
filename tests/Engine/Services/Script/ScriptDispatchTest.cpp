// Virtual operations called from a script reach the object's own override:
// an entity class that overrides the render element's and the resource's
// operations records each call a script makes through "ZKEntity", with the
// arguments the script gave.
#include <string>
#include <vector>

#include "Core/Scene/ZK_Entity.h"
#include "Engine/Services/Script/ScriptFamilyFixture.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;

// Each script call goes through a reference to the base class and must land in the derived class.
// RecordingEntity overrides seven operations so that they append a line of text to Calls. The test
// points gEntity at a local object, TheEntity hands it to the script, and each case compares Calls
// with the one line expected. Because gEntity holds the address of a stack object, it is cleared
// at the end of the test.
class RecordingEntity : public ZKEntity {
public:
    void Render() override { Calls.push_back("Render"); }
    void Transform() override { Calls.push_back("Transform"); }
    void Animate(float frame) override { Calls.push_back("Animate " + std::to_string(frame)); }
    void SetPosition(D3DXVECTOR3 p) override {
        Calls.push_back("SetPosition " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                        std::to_string(p.z));
    }
    // Only z, the last component of the point, is recorded; for -7 the line reads "Move
    // -7.000000".
    void Move(D3DXVECTOR3 d) override { Calls.push_back("Move " + std::to_string(d.z)); }
    void OnLostDevice() override { Calls.push_back("OnLostDevice"); }
    void OnResetDevice() override { Calls.push_back("OnResetDevice"); }
    std::vector<std::string> Calls;
};

RecordingEntity* gEntity = nullptr;
// Returns the base type, so a script can reach the overrides only through virtual dispatch.
ZKEntity* TheEntity() {
    return gEntity;
}

class ScriptDispatchTest : public ScriptFixture::ScriptFamilyTest {
protected:
    ScriptDispatchTest() : ScriptFamilyTest(false) {}
};

TEST_F(ScriptDispatchTest, RenderElementOperationsReachTheOverride) {
    RecordingEntity entity;
    gEntity = &entity;
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKEntity &TheEntity()",
                                            asFUNCTION(TheEntity), asCALL_CDECL);
    struct Case {
        const char* Call;
        std::string Recorded;
    };
    // The expected texts use std::to_string just as the overrides do, so 2.5f becomes "2.500000"
    // on both sides.
    const Case cases[] = {
        {"TheEntity().Render();", "Render"},
        {"TheEntity().Transform();", "Transform"},
        {"TheEntity().Animate(2.5f);", "Animate " + std::to_string(2.5f)},
        {"ZKPoint3 p; p.x = 1; p.y = -2; p.z = 3.5f; TheEntity().SetPosition(p);",
         "SetPosition " + std::to_string(1.0f) + " " + std::to_string(-2.0f) + " " +
             std::to_string(3.5f)},
        {"ZKPoint3 p; p.x = 0; p.y = 0; p.z = -7; TheEntity().Move(p);",
         "Move " + std::to_string(-7.0f)},
        {"TheEntity().OnLostDevice();", "OnLostDevice"},
        {"TheEntity().OnResetDevice();", "OnResetDevice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Call);
        // Starting from an empty list, a missing call and a doubled call both fail the comparison
        // with one line.
        entity.Calls.clear();
        ASSERT_EQ(Run(c.Call), 0);
        EXPECT_EQ(entity.Calls, std::vector<std::string>{c.Recorded});
    }
    gEntity = nullptr;
}

} // namespace
