// The rendering and scene classes from a script through "ZK": points given by
// value arrive intact at operations that take constant references, a matrix
// given by value reaches a line list, the current camera moves, and the 2D
// drawing of a script changes the same pixels as the C++ calls on the OpenGL
// back end.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/Scene/ZK_LineList.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9BackendRegistry.h"
#include "Direct3D/GL/GLContext.h"
#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/GoldenImage.h"
#include "Support/RequireOpenGL.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;
using ScriptFixture::ScriptCase;

// Adds only a suite name to the family fixture. Its test hands native objects to scripts through
// registered functions, runs a table of scripts, then reads from C++ what they left in the engine,
// since most of the calls under test return nothing a script could record.
class ScriptSceneTest : public ScriptFixture::ScriptFamilyTest {};

// Registered functions take no argument that could carry the test's objects, so these borrowed
// pointers do. They must be set before a script calls the accessors.
ZKObject* gObject = nullptr;
ZKLineList* gLines = nullptr;
// Declared to scripts as returning a reference. At the native boundary a reference travels as an
// address, so returning the pointer fits the declaration.
ZKObject* TheObject() {
    return gObject;
}
ZKLineList* TheLines() {
    return gLines;
}

// Compares exactly, without a tolerance: the values used here, such as 3.5 and -2, have exact
// float forms and are only stored, not computed.
bool Equal(const D3DXVECTOR3& v, float x, float y, float z) {
    return v.x == x && v.y == y && v.z == z;
}

TEST_F(ScriptSceneTest, PointsAndMatricesByValueArriveIntact) {
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource("flat", ZK_RESOURCE_MATERIAL));
    ASSERT_NE(material, nullptr);
    gObject = ZK.AllocSprite(material);
    ASSERT_NE(gObject, nullptr);
    ASSERT_GT(gObject->GetNumSegments(), 0);
    ZKSegment* segment = gObject->Segments.front();
    ASSERT_GT(segment->NumVertices, 0);
    // A copy, not a reference, because the mesh case moves the vertices in place and the checks
    // need the old position.
    const ZK_VERTEX before = segment->Vertices[0];
    // Owned by this test; gLines only borrows it and is cleared before the list is destroyed.
    auto lines = std::make_unique<ZKLineList>(2, true);
    gLines = lines.get();
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKObject &TheObject()",
                                            asFUNCTION(TheObject), asCALL_CDECL);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKLineList &TheLines()",
                                            asFUNCTION(TheLines), asCALL_CDECL);
    auto* camera = static_cast<ZKCamera*>(ZK.CreateResource("Eye", ZK_RESOURCE_CAMERA));
    camera->SetActive();

    // All six components differ, so a swapped, dropped or shifted one shows up in the checks.
    const std::string points = "ZKPoint3 p; p.x = 1; p.y = -2; p.z = 3.5f;\n"
                               "ZKPoint3 q; q.x = 4; q.y = 5; q.z = -6;\n";
    // The cases share one engine, so their order matters: the first adds the only light, which
    // leaves index 7 missing in the last. The camera goes to q and is then moved by p, so x is 4 +
    // 1 = 5 and z is -6 + 3.5 = -2.5. Cases with an empty list are checked after the table has
    // run.
    const std::vector<ScriptCase> cases = {
        {"a light",
         points + "ZKLight@ l = ZK.SceneLights.AddLight(); l.SetType(2);\n"
                  "l.SetPosition(p); l.SetDirection(q); l.SetTarget(p);\n"
                  "Record(ZK.SceneLights.GetCount());",
         {1}},
        {"a mesh", points + "TheObject().TranslateVertices(p);", {}},
        {"a line list",
         points + "ZKMatrix m; ZK.MatrixIdentity(m); ZK.MatrixTranslate(m, q);\n"
                  "TheLines().SetMatrix(m);",
         {}},
        {"the selection test", points + "ZK.Selection.SetRegion(p, q);", {}},
        {"the camera",
         points + "ZK.CurrentCamera.SetPosition(q); ZK.CurrentCamera.MoveSource(p);\n"
                  "RecordFloat(ZK.CurrentCamera.GetPosition().x);\n"
                  "RecordFloat(ZK.CurrentCamera.GetPosition().z);",
         {5, -2.5f}},
        {"a missing light is a script exception",
         "ZK.SceneLights.GetLight(7).SetType(1); Record(1);",
         {},
         "An exception occured during execution"},
    };
    RunTable(cases);

    ZKLight* light = ZK.SceneLights.GetLight(0);
    ASSERT_NE(light, nullptr);
    // The script passes p twice, first as position and last as target; equal results show that the
    // calls between did not disturb it.
    EXPECT_TRUE(Equal(light->Position, 1, -2, 3.5f));
    EXPECT_TRUE(Equal(light->Direction, 4, 5, -6));
    EXPECT_TRUE(Equal(light->Target, 1, -2, 3.5f));
    EXPECT_EQ(segment->Vertices[0].x, before.x + 1);
    EXPECT_EQ(segment->Vertices[0].y, before.y - 2);
    EXPECT_EQ(segment->Vertices[0].z, before.z + 3.5f);
    // Direct3D matrices keep the translation in the fourth row, so q appears in _41 to _43. The 1
    // in _11 comes from the identity and shows that the rest of the matrix came across too.
    EXPECT_EQ(gLines->Matrix._41, 4);
    EXPECT_EQ(gLines->Matrix._42, 5);
    EXPECT_EQ(gLines->Matrix._43, -6);
    EXPECT_EQ(gLines->Matrix._11, 1);
    EXPECT_EQ(ZK.Selection.PointX, 1);
    // The corners are kept as given, not sorted: the minimum z is p's 3.5 and the maximum is q's
    // -6.
    EXPECT_EQ(ZK.Selection.RegionMinZ, 3.5f);
    EXPECT_EQ(ZK.Selection.RegionMaxX, 4);
    EXPECT_EQ(ZK.Selection.RegionMaxZ, -6);
    gObject = nullptr;
    gLines = nullptr;
}

// ---- 2D drawing on the OpenGL back end ------------------------------------------------------

class ScriptGraphicsGLTest : public ScriptFixture::ScriptFamilyTest {
protected:
    ScriptGraphicsGLTest() : ScriptFamilyTest(false) {}
    void SetUp() override {
        REQUIRE_OPENGL();
        Window = RecordingEngine::StartOpenGL(32, 32);
        // A fatal assertion returns from SetUp here, so the base set-up never runs without a
        // window.
        ASSERT_NE(Window, nullptr);
        ScriptFamilyTest::SetUp();
    }
    // Fatal assertions cannot be used in a function that returns a value, so an empty read is
    // recorded as a failure and padded with zeros to 1024 pixels.
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> pixels = GoldenImage::BackBufferPixels(32, 32);
        EXPECT_FALSE(pixels.empty());
        pixels.resize(32 * 32);
        return pixels;
    }
    // No rectangles means the whole target. Clearing to 0 gives both drawings the same start and
    // lets any non-zero colour count as drawn.
    void Clear() { ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }
};

TEST_F(ScriptGraphicsGLTest, BarAndLineChangeTheSamePixelsAsTheCppCalls) {
    Clear();
    ASSERT_EQ(Run("ZK.Graphics.SetColor(ZK.Graphics.MakeColor(255, 0, 0));\n"
                  "ZK.Graphics.Bar(5, 5, 10, 12);\n"
                  "ZK.Graphics.SetColor(ZK.Graphics.MakeColor(0, 255, 0));\n"
                  "ZK.Graphics.Line(0, 31, 25, 2);"),
              0);
    // Must be read before the next Clear wipes the script's drawing.
    const std::vector<std::uint32_t> scripted = Pixels();
    Clear();
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(255, 0, 0));
    ZK.Graphics.Bar(5, 5, 10, 12);
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(0, 255, 0));
    ZK.Graphics.Line(0, 31, 25, 2);
    const std::vector<std::uint32_t> native = Pixels();
    EXPECT_EQ(scripted, native);
    // Two blank images would compare equal, so this proves that something was drawn. The mask
    // drops the top byte, alpha. Columns 5 to 10 by rows 5 to 12, both ends included, make 6 * 8 =
    // 48 pixels, so the count must exceed a bar of that size.
    int changed = 0;
    for (std::uint32_t pixel : native)
        changed += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(changed, 48) << "the bar and the line were drawn";
}

} // namespace
