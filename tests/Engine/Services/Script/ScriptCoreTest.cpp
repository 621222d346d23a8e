// The engine object and the core services from a script through "ZK": its
// properties, a camera switch, textures whose script handles come and go,
// points and matrices passed by value, and the confined forms: no memory from
// "malloc", no file written outside the data folders, no buffer read past the
// one value a script gave.
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Scene/ZK_Camera.h"
#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/Script/ZK_ScriptString.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;
using ScriptFixture::ScriptCase;

// Scripts run against an engine with a device, and their recorded values, their log lines and the
// engine's state afterwards are compared with what is expected. The first test prepares cameras,
// an image and two settings, then runs a table whose cases share that state. Their order therefore
// counts: one case sets the integer to 7 and a later one expects to read "7". The second test
// swaps the message box hook to follow a fatal error. Values come back through Record and
// RecordFloat into Recorded.
class ScriptCoreTest : public ScriptFixture::ScriptFamilyTest {};

// "int IsCamera(ZKCamera@, const string &in)": the handle names that camera.
int IsCamera(ZKCamera* camera, const ZKScriptString& name) {
    // A null camera compares as different. The name is read before DecRef below, while the
    // script's reference is still held.
    const bool same = camera && camera->Name == name.Text();
    if (camera)
        camera->DecRef(); // the handle the script passed
    return same ? 1 : 0;
}

void WriteImage(const std::string& name, int width, int height) {
    // Four bytes a pixel, so a 4 by 4 image takes 64 bytes; casting the width first makes the
    // whole product a size_t.
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 0x80);
    // A failed ASSERT leaves only this helper; the calling test would carry on.
    ASSERT_NE(ZK.Image.SaveTGA(name.c_str(), false, pixels.data(), width, height), 0);
}

TEST_F(ScriptCoreTest, TheEngineAndItsServicesAnswerThroughZK) {
    auto* first = static_cast<ZKCamera*>(ZK.CreateResource("First", ZK_RESOURCE_CAMERA));
    auto* second = static_cast<ZKCamera*>(ZK.CreateResource("Second", ZK_RESOURCE_CAMERA));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine,
                                            "int IsCamera(ZKCamera@, const string &in)",
                                            asFUNCTION(IsCamera), asCALL_CDECL);
    WriteImage("t.tga", 4, 4);
    // The cases that save Media/out.tga and make Media/made write below this folder.
    std::filesystem::create_directory("Media");
    int setting = 0;
    char text[256] = "old";
    // Register takes the addresses of locals, so both variables must be unregistered before this
    // test returns. The scripts look them up in lower case, which also shows that the lookup
    // ignores case.
    ZK.Vars.Register("ScriptSetting", ZK_VAR_INTEGER, &setting, "a setting for scripts");
    ZK.Vars.Register("ScriptText", ZK_VAR_STRING, text, "a text for scripts");
    // The table's camera case expects "First" to be current.
    first->SetActive();
    // A case gives its name, the body of main, the values expected in order and, if wanted, a line
    // that must be logged. In the refusal cases a trailing Record(1) tells two outcomes apart:
    // with malloc nothing is recorded because an exception ends the script first, while with Morph
    // the 1 arrives because the call is refused and the script goes on. For the point passed by
    // value, (0, 0, 0) and (3, 4, 0) lie 5 apart, the root of 9 + 16.
    const std::vector<ScriptCase> cases = {
        {"properties",
         "RecordFloat(ZK.Version); Record(ZK.NumMonitors);",
         {ZK.Version, float(ZK.NumMonitors)}},
        {"the current camera", "Record(IsCamera(ZK.CurrentCamera, \"First\"));", {1}},
        {"a point by value",
         "ZKPoint3 a, b; a.x = 0; a.y = 0; a.z = 0; b.x = 3; b.y = 4; b.z = 0;\n"
         "RecordFloat(ZK.Math.Distance3D(a, b));",
         {5}},
        {"a matrix built from a point by value",
         "ZKMatrix m; ZK.MatrixIdentity(m); ZKPoint3 v; v.x = 1; v.y = 2; v.z = 3;\n"
         "ZK.MatrixTranslate(m, v); ZKPoint3 o, p; p.x = 0; p.y = 0; p.z = 0;\n"
         "ZK.Math.Transform(o, p, m); RecordFloat(o.x); RecordFloat(o.y); RecordFloat(o.z);",
         {1, 2, 3}},
        {"a texture loads without its flag",
         "ZKTexture@ t = ZK.LoadTexture(\"t.tga\"); ZKTexture@ u = ZK.LoadTexture(\"t.tga\");\n"
         "Record(ZK.Textures.GetNumResources()); @t = null; @u = null;",
         {1}},
        {"settings variables",
         "ZK.Vars.Find(\"scriptsetting\").SetInteger(7);\n"
         "Record(ZK.Vars.Find(\"scriptsetting\").GetInteger());\n"
         "ZK.Vars.Find(\"scripttext\").SetString(\"new\");\n"
         "Record(ZK.Vars.Find(\"scripttext\").GetString() == \"new\" ? 1 : 0);",
         {7, 1}},
        {"a number's variable keeps its size",
         "ZK.Vars.Find(\"scriptsetting\").SetString(\"a text longer than any number\");\n"
         "Record(ZK.Vars.Find(\"scriptsetting\").GetString() == \"7\" ? 1 : 0);",
         {1}},
        {"a missing variable is a script exception",
         "ZK.Vars.Find(\"NoSuchSetting\").SetInteger(1); Record(1);",
         {},
         "An exception occured during execution"},
        {"the log's lines come back as strings",
         "ZK.Log.Clear(); ZK.Log.AddString(\"hello\"); Record(ZK.Log.GetString(0) == \"hello\" ? 1 "
         ": 0);",
         {1}},
        {"malloc allocates nothing",
         "ZK.malloc(16); Record(1);",
         {},
         "desc : Scripts cannot allocate memory"},
        {"free frees nothing",
         "int x = 0; ZK.free(x); Record(1);",
         {},
         "desc : Scripts cannot free memory"},
        {"a shader constant count past the script's value",
         "float f = 1; ZK.SetPixelShaderConstant(0, f, 2); Record(1);",
         {1},
         "SetShaderConstant: refused count 2"},
        {"a vertex count past the script's value",
         "ZK_VERTEX a, b, c; ZK.Math.Morph(a, b, c, 2, 0.5f); Record(1);",
         {1},
         "Morph: refused count 2"},
        {"an image saved inside the data folders",
         "int w = 0, h = 0; ZK.Image.LoadTGA(\"t.tga\", w, h); Record(w); Record(h);\n"
         "Record(ZK.Image.SaveTGA(\"Media/out.tga\", false, ZK.Image.LoadTGA(\"t.tga\", w, h), w, "
         "h) "
         "!= 0 ? 1 : 0);",
         {4, 4, 1}},
        {"an image saved above the data folders",
         "int w = 0, h = 0; Record(ZK.Image.SaveTGA(\"..\\\\..\\\\x.tga\", false, "
         "ZK.Image.LoadTGA(\"t.tga\", w, h), 4, 4));",
         {0},
         "SaveTGA: refused path '..\\..\\x.tga'"},
        {"an image saved to an absolute path",
         "int w = 0, h = 0; Record(ZK.Image.SaveTGA(\"/tmp/orvane-script-x.tga\", false, "
         "ZK.Image.LoadTGA(\"t.tga\", w, h), 4, 4));",
         {0},
         "SaveTGA: refused path '/tmp/orvane-script-x.tga'"},
        {"an image larger than the script's one value",
         "uint8 b = 0; Record(ZK.Image.SaveTGA(\"Media/one.tga\", false, b, 1, 1));",
         {0},
         "SaveTGA: refused count 1"},
        {"a folder outside",
         "ZK.FileSystem.MakeDir(\"../outside\");",
         {},
         "MakeDir: refused path '../outside'"},
        {"a folder inside", "ZK.FileSystem.MakeDir(\"Media/made\");", {}},
        {"settings saved outside",
         "ZK.Vars.Save(\"../../v.cfg\");",
         {},
         "Vars.Save: refused path '../../v.cfg'"},
    };
    RunTable(cases);

    // Still 7 although a later case gave this variable a long text, so that text did not overwrite
    // the integer.
    EXPECT_EQ(setting, 7);
    EXPECT_STREQ(text, "new");
    // Removes the entries while the locals they were registered with still exist.
    ZK.Vars.UnRegister("scriptsetting");
    ZK.Vars.UnRegister("scripttext");

    // Every script handle is gone, the texture is still the engine's.
    EXPECT_NE(ZK.FindResource("t.tga", ZK_RESOURCE_TEXTURE), nullptr);
    // The disk is checked as well, since a logged refusal alone would not prove that nothing was
    // written.
    EXPECT_TRUE(std::filesystem::exists("Media/out.tga"));
    // This path does not depend on the current folder, so a file left there by something else
    // would fail the check too.
    EXPECT_FALSE(std::filesystem::exists("/tmp/orvane-script-x.tga"));
    EXPECT_FALSE(std::filesystem::exists("Media/one.tga"));
    EXPECT_FALSE(std::filesystem::exists("../outside"));
    EXPECT_TRUE(std::filesystem::is_directory("Media/made"));

    // The property follows the engine to the camera it switched to.
    second->SetActive();
    // Run does not clear Recorded; only RunTable does that, before each case.
    Recorded.clear();
    EXPECT_EQ(Run("Record(IsCamera(ZK.CurrentCamera, \"Second\"));"), 0);
    EXPECT_EQ(Recorded, std::vector<float>{1});
}

} // namespace

namespace {

// The hook is a lambda without captures, so its count has to live outside the test.
int gBoxes = 0;

// A script that asks for a texture the device cannot make meets the fatal
// box; its Abort (the answer without a display) ends the script in an
// exception with the engine's error text, not the program, which goes on.
TEST_F(ScriptCoreTest, AnImpossibleCubeMapEndsTheScriptNotTheProgram) {
    gBoxes = 0;
    // Takes the place of the fixture's hook, which answers IDOK. TearDown puts back the hook from
    // before SetUp, so nothing needs restoring here.
    Platform::SetMessageBoxHook([](HWND, const char*, const char*, UINT) {
        ++gBoxes;
        return IDABORT;
    });
    EXPECT_EQ(Run("ZK.CreateCubeMapTexture(100000, 100000, \"cube\");\nRecord(1);"), -1);
    EXPECT_EQ(gBoxes, 1);
    EXPECT_TRUE(Recorded.empty());
    EXPECT_TRUE(Logged("desc : CreateSurface for render texture failed")) << Lines.back();
    // The failed creation leaves no resource behind under its name.
    EXPECT_EQ(ZK.FindResource("cube", ZK_RESOURCE_TEXTURE), nullptr);
    Recorded.clear();
    // A second script on the same engine runs to its end, so the exception left nothing that
    // blocks later runs.
    EXPECT_EQ(Run("Record(2);"), 0);
    EXPECT_EQ(Recorded, std::vector<float>{2});
}

} // namespace
