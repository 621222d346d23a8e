// Characters from a script: the engine's character members load a type and
// place an entity; "InitiateMotion" and "Render" run the entity's own
// playback and drawing; a matrix given by value to "SetUserMatrix" and
// points to "SetPosition" and "AttachEntityToBone" arrive intact.
#include <string>
#include <vector>

#include "Core/Scene/ZK_Entity.h"
#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/CharacterFixture.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;
using ScriptFixture::ScriptCase;

// One test drives a character entity from scripts and then checks the C++ object they changed. The
// first table loads the type and creates the walker. Host code then looks the walker up, makes a
// sword and puts a counting spy in the walker's first layer, and the second table works on these
// through TheWalker and TheSword. Both functions hand out file-level pointers, so the pointers
// must be set before the second table runs, and they are cleared at the end.
class ScriptCharactersTest : public ScriptFixture::ScriptFamilyTest {
protected:
    ScriptCharactersTest() : ScriptFamilyTest(false) {}
};

ZKCharacterEntity* gWalker = nullptr;
ZKEntity* gSword = nullptr;
ZKCharacterEntity* TheWalker() {
    return gWalker;
}
ZKEntity* TheSword() {
    return gSword;
}

// Counts the draws the character entity hands its layer.
struct SpyEntity : ZKEntity {
    // Draws nothing, which suits a fixture started without a device.
    void Render() override { ++Draws; }
    int Draws = 0;
};

TEST_F(ScriptCharactersTest, CharacterEntitiesAnswerAsInCpp) {
    ZK.RegisterErrorHandler([](const char*, const char*) {});
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKCharacterEntity &TheWalker()",
                                            asFUNCTION(TheWalker), asCALL_CDECL);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKEntity &TheSword()",
                                            asFUNCTION(TheSword), asCALL_CDECL);
    RunTable({{"the engine's members load a type and place an entity",
               "ZK.LoadCharacterType(\"Tube\");\n"
               "ZK.CreateCharacterEntity(\"Walker\", \"Tube\").EnableUserMatrices(true);",
               {}}});
    // The type's archive stays the current library: scripts come from disk again.
    ZK.FileSystem.CloseLibrary();
    // The walker can be looked up only now, as the script above created it; the cast relies on the
    // resource type passed to the lookup.
    gWalker =
        static_cast<ZKCharacterEntity*>(ZK.FindResource("Walker", ZK_RESOURCE_CHARACTERENTITY));
    ASSERT_NE(gWalker, nullptr);
    EXPECT_EQ(gWalker->UseUserMatrices, 1);
    gSword = ZK.CreateEntity(CharacterFixture::MakeTube("sword", 0.2f), "sword");
    auto* spy = new SpyEntity;
    spy->Type = ZK_RESOURCE_ENTITY;
    ZK.Entities.Add(spy);
    // The old layer entity has to be deleted before its slot is overwritten, because the delete
    // finds it through that slot.
    ZK.DeleteResource(gWalker->LayerEntities[0]);
    gWalker->LayerEntities[0] = spy;

    RunTable({
        {"a motion started now, one queued",
         "TheWalker().InitiateMotion(1, 0, false, 1.0f);\n"
         "TheWalker().InitiateMotion(7, 1, true, 2.5f);",
         {}},
        {"a matrix by value",
         "ZKMatrix m; ZK.MatrixIdentity(m); ZKPoint3 v; v.x = 1; v.y = 2; v.z = 3;\n"
         "ZK.MatrixTranslate(m, v);\n"
         "TheWalker().SetUserMatrix(1, m);",
         {}},
        {"drawing through the entity's own Render", "TheWalker().Render();", {}},
        {"points by value and back",
         "ZKPoint3 p; p.x = 4; p.y = 5; p.z = 6; TheWalker().SetPosition(p);\n"
         "ZKPoint3 q; TheWalker().GetPosition(q); RecordFloat(q.x); RecordFloat(q.z);\n"
         "ZKPoint3 o; o.x = 0; o.y = 0.5f; o.z = 0; ZKPoint3 r; r.x = 0; r.y = 90; r.z = 0;\n"
         "TheWalker().AttachEntityToBone(TheSword(), \"Tip\", o, r);",
         {4, 6}},
    });
    EXPECT_EQ(gWalker->CurrentMotion, 1);
    EXPECT_EQ(gWalker->Loop, 0);
    ASSERT_EQ(gWalker->MotionQueue.size(), 1u);
    EXPECT_EQ(gWalker->MotionQueue.front().Motion, 0); // beyond the list
    // The script queued the motion with speed 2.5f and the queue entry holds 2, so the fraction is
    // dropped on the way in.
    EXPECT_EQ(gWalker->MotionQueue.front().Speed, 2);
    EXPECT_EQ(gWalker->MotionQueue.front().Loop, 1);
    // The translation (1, 2, 3) lands in the fourth row while _11 keeps the identity's 1, so both
    // ends of the matrix are seen to arrive.
    EXPECT_EQ(gWalker->UserMatrices[1]._41, 1.0f);
    EXPECT_EQ(gWalker->UserMatrices[1]._42, 2.0f);
    EXPECT_EQ(gWalker->UserMatrices[1]._43, 3.0f);
    EXPECT_EQ(gWalker->UserMatrices[1]._11, 1.0f);
    ASSERT_EQ(gWalker->Attachments.size(), 1u);
    EXPECT_EQ(gWalker->Attachments.front()->Entity, gSword);
    // Offset and rotation are two points in a row, both given by value; 0.5 and 90 differ, so
    // swapped arguments would show.
    EXPECT_EQ(gWalker->Attachments.front()->Offset, D3DXVECTOR3(0, 0.5f, 0));
    EXPECT_EQ(gWalker->Attachments.front()->Rotation, D3DXVECTOR3(0, 90, 0));
    EXPECT_EQ(spy->Draws, 1);
    gWalker->RemoveAttachedEntity(gSword);
    ZK.FileSystem.CloseLibrary();
    gWalker = nullptr;
    gSword = nullptr;
}

} // namespace
