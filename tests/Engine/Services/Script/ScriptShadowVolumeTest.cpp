// The stencil shadow engine and shadow volumes from a script: "ZK.Shadows"
// keeps the light mode and the overlay colour the script sets, and a volume
// built from a script holds what the same C++ calls build, for a mesh entity
// and for a character entity.
#include <string>
#include <vector>

#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Engine/Terrain/ShadowVolumeMesh.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/CharacterFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Terrain/Shadows/ZK_Shadow.h"

namespace ScriptShadowVolumeTestFile {

namespace {

using namespace Zelkor;
using namespace AngelScript;
using ScriptFixture::ScriptCase;

// Gives scripts access to a volume, an entity and a character through static accessors, because a
// function registered as a plain C call has no fixture object to work on. Each test builds one
// volume by script and a second by C++ from the same source object, then compares what the two
// wrote.
class ScriptShadowVolumeTest : public ScriptFixture::ScriptFamilyTest {
protected:
    // Runs even when an assertion ended the test early, so global state is put back here rather
    // than in the tests. The volumes were locals of the test body and are already gone, which is
    // why the pointer is dropped first.
    void TearDown() override {
        gVolume = nullptr;
        gEntity = nullptr;
        gCharacter = nullptr;
        ZK.FileSystem.CloseLibrary();
        ZK.RegisterErrorHandler(nullptr);
        ZK.Shadows.LightMode = 0;
        ScriptFamilyTest::TearDown();
    }
    // Borrowed: each test points it at a local volume before running its scripts.
    static inline ZKShadowVolume* gVolume = nullptr;
    static inline ZKEntity* gEntity = nullptr;
    static ZKShadowVolume* TheVolume() { return gVolume; }
    static ZKEntity* TheEntity() { return gEntity; }
    static inline ZKCharacterEntity* gCharacter = nullptr;
    static ZKCharacterEntity* TheCharacter() { return gCharacter; }
};

TEST_F(ScriptShadowVolumeTest, EngineAndVolumeAnswerAsInCpp) {
    ZK.Settings.UseMeshObjects = 0;
    ZKShadowVolume fromScript, fromCpp;
    gVolume = &fromScript;
    gEntity = ShadowVolumeMesh::MakeEntity(ShadowVolumeMesh::Cube(), "cube");
    // The accessors must be registered before the table runs, as the scripts name them and would
    // not compile otherwise.
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKShadowVolume &TheVolume()",
                                            asFUNCTION(TheVolume), asCALL_CDECL);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKEntity &TheEntity()",
                                            asFUNCTION(TheEntity), asCALL_CDECL);
    // Order matters: the first case leaves the mode at 1, so the 0 in the second shows that
    // Initialize reset it. The colour is set after Initialize and is checked from C++ below. The
    // 16 in the volume case is the value of BACK_CAP.
    const std::vector<ScriptCase> cases = {
        {"the light mode", "ZK.Shadows.SetLightMode(1); Record(ZK.Shadows.GetLightMode());", {1}},
        {"initialising resets the mode",
         "ZK.Shadows.Initialize(); ZK.Shadows.SetShadowColor(10, 20, 30, 200);\n"
         "Record(ZK.Shadows.GetLightMode());",
         {0}},
        {"a stencil buffer is possible",
         "Record(ZK.Shadows.ValidateStencilBuffer() ? 1 : 0);",
         {1}},
        {"a volume built from a point light",
         "TheVolume().InitializeEntityVolume(TheEntity(), 16, 2.0f);\n"
         "ZKPoint3 light; light.x = 10; light.y = 1; light.z = 0.5f;\n"
         "TheVolume().BuildVolume(light); TheVolume().Render();",
         {}},
    };
    RunTable(cases);
    ASSERT_NE(ZK.Shadows.OverlayMaterial, nullptr);
    // The material keeps the channels on the script's 0 to 255 scale: SetShadowColor(10, 20, 30,
    // 200) gives green 20 and alpha 200, not fractions of 1.
    EXPECT_FLOAT_EQ(ZK.Shadows.OverlayMaterial->Color.g, 20.0f);
    EXPECT_FLOAT_EQ(ZK.Shadows.OverlayMaterial->Color.a, 200.0f);

    // Entity, flags, number and light must match the script's exactly, or the comparison means
    // nothing.
    fromCpp.InitializeEntityVolume(gEntity, ZKShadowVolume::BACK_CAP, 2.0f);
    fromCpp.BuildVolume({10, 1, 0.5f});
    const auto a = ShadowVolumeMesh::Written(fromScript), b = ShadowVolumeMesh::Written(fromCpp);
    // Two volumes that wrote nothing would also be equal, so an empty result fails. The sizes are
    // asserted before the loop because it indexes b by the length of a.
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i] == b[i]) << i;
    ZK.Shadows.Close();
}

TEST_F(ScriptShadowVolumeTest, ACharacterVolumeFromAScriptIsTheCppOne) {
    ZK.Settings.UseMeshObjects = 0;
    // Discards error texts. With a handler installed a fatal error shows no message box, so the
    // assertions below decide the outcome.
    ZK.RegisterErrorHandler([](const char*, const char*) {});
    // Each step feeds the next: the archive supplies the type, and the type the entity. Fatal
    // assertions stop the test before a missing one is used.
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ASSERT_NE(ZK.LoadCharacterType("Tube"), nullptr);
    gCharacter = ZK.CreateCharacterEntity("walker", "Tube");
    ASSERT_NE(gCharacter, nullptr);
    // The pose is set once, before either volume is built. Animating again between the script's
    // build and the C++ one could make them differ for reasons unrelated to the script.
    gCharacter->Animate(0);
    gCharacter->LayerEntities[0]->Transform();
    ZKShadowVolume fromScript, fromCpp;
    gVolume = &fromScript;
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKShadowVolume &TheVolume()",
                                            asFUNCTION(TheVolume), asCALL_CDECL);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKCharacterEntity &TheCharacter()",
                                            asFUNCTION(TheCharacter), asCALL_CDECL);
    ZK.FileSystem.CloseLibrary(); // scripts come from disk
    // Nothing is recorded by this script; its result is the volume itself, examined below.
    RunTable({{"a character's volume",
               "TheVolume().InitializeCharacterVolume(TheCharacter(), 16, 2.0f);\n"
               "ZKPoint3 light; light.x = 10; light.y = 1; light.z = 0.5f;\n"
               "TheVolume().BuildVolume(light);",
               {}}});
    // A character's volume is tied to the entity of its first layer, the one transformed above,
    // and the script's plain 16 must arrive as BACK_CAP.
    EXPECT_EQ(fromScript.Entity, gCharacter->LayerEntities[0]);
    EXPECT_EQ(fromScript.Flags, ZKShadowVolume::BACK_CAP);
    fromCpp.InitializeCharacterVolume(gCharacter, ZKShadowVolume::BACK_CAP, 2.0f);
    fromCpp.BuildVolume({10, 1, 0.5f});
    const auto a = ShadowVolumeMesh::Written(fromScript), b = ShadowVolumeMesh::Written(fromCpp);
    // As for the mesh: something must have been written, and in equal amounts, before the elements
    // are compared one by one.
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i] == b[i]) << i;
}

} // namespace

} // namespace ScriptShadowVolumeTestFile
