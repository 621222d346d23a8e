// The engine interface as scripts see it: the totals of the registration in
// the installed library's terms, the string type, engine classes only by
// reference, assignment refused, reference counting that never frees an
// engine object, and the GUI and console reached through "ZK" from a menu
// script up to a click that runs the script's own handler.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Light.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIList.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"
#include "Window/Window.h"
#include "Window/WindowTest.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;

bool IsBehaviourMethod(const std::string& name) {
    return name == "opAssign" || name == "opAddAssign" || name == "opSubAssign" ||
           name == "opMulAssign" || name == "opDivAssign";
}

// What the library holds after the registration, counted the way the
// registration was written.
struct Totals {
    int Types = 0;
    int Behaviours = 0;  // the library's behaviours and the assignment methods
    int Properties = 0;  // properties and read accessors
    int Comparisons = 0; // opEquals and opCmp methods
    int Methods = 0;     // every other method
    std::map<std::string, int> MethodsOf;
};

Totals Count(asIScriptEngine* engine) {
    Totals totals;
    totals.Types = static_cast<int>(engine->GetObjectTypeCount());
    for (asUINT i = 0; i < engine->GetObjectTypeCount(); ++i) {
        asITypeInfo* type = engine->GetObjectTypeByIndex(i);
        totals.Behaviours += static_cast<int>(type->GetBehaviourCount());
        totals.Properties += static_cast<int>(type->GetPropertyCount());
        for (asUINT m = 0; m < type->GetMethodCount(); ++m) {
            const std::string name = type->GetMethodByIndex(m)->GetName();
            if (IsBehaviourMethod(name))
                ++totals.Behaviours;
            else if (name == "opEquals" || name == "opCmp")
                ++totals.Comparisons;
            else if (name.rfind("get_", 0) == 0)
                ++totals.Properties;
            else {
                ++totals.Methods;
                ++totals.MethodsOf[type->GetName()];
            }
        }
    }
    return totals;
}

TEST(ScriptInterfaceTest, TheTotalsInTheLibrarysTerms) {
    ZKScript script;
    std::vector<std::string> refused;
    static std::vector<std::string>* gRefused = nullptr;
    gRefused = &refused;
    ZK.Log.SetCallback([](const std::string& line) { gRefused->push_back(line); });
    script.InitializeCommonClasses();
    ZK.Log.SetCallback(nullptr);
    EXPECT_TRUE(refused.empty()) << refused.front();
    const Totals totals = Count(script.Engine);

    // 189 types: 5 value types, the string, 183 engine names.
    int engineTypes = 0;
    ZKScriptInterface::EngineTypes(&engineTypes);
    EXPECT_EQ(engineTypes, 183);
    EXPECT_EQ(totals.Types, 189);
    // 116 behaviours: the point's five (=, +=, -=, *=, /=, all operator
    // methods now); the string's four (two constructors and the destructor as
    // behaviours, assignment as opAssign); 107 of the 36 counted classes
    // (add-reference and release as behaviours, 72, and 35 assignments as
    // opAssign: the movie has none).
    EXPECT_EQ(totals.Behaviours, 116);
    // 55 properties: x, y, z and x, y of the points, the manager's "Desktop",
    // and the engine's 49 (those past the library's 16-bit offset, and the two
    // it holds by pointer, as read accessors get_...).
    EXPECT_EQ(totals.Properties, 55);
    // 7 global functions, the math ones.
    EXPECT_EQ(script.Engine->GetGlobalFunctionCount(), 7u);
    // 6 global comparisons: opEquals (==, !=) and opCmp (<, >, <=, >=) of the string.
    EXPECT_EQ(totals.Comparisons, 2);
    asITypeInfo* string = script.Engine->GetTypeInfoByName("string");
    ASSERT_NE(string, nullptr);
    EXPECT_NE(string->GetMethodByDecl("bool opEquals(const string &in) const"), nullptr);
    EXPECT_NE(string->GetMethodByDecl("int opCmp(const string &in) const"), nullptr);
    // 1 string factory.
    EXPECT_EQ(script.Engine->GetStringFactoryReturnTypeId(), string->GetTypeId());
    // 1 global property.
    EXPECT_EQ(script.Engine->GetGlobalPropertyCount(), 1u);
    // 775 methods when every family is bound: 148 of the engine object and
    // core services, 218 of rendering and scene, 194 of the GUI and console,
    // 96 of sound, music, video and input, 119 of particles, characters,
    // collision, terrain and shadows. The classes bound so far, each with its
    // full count unless noted.
    constexpr int AllMethods = 148 + 218 + 194 + 96 + 119;
    static_assert(AllMethods == 775);
    const std::map<std::string, int> expected = {
        // The GUI and console family: 194.
        {"ZKGUIElement", 14},
        {"ZKGUILine", 14},
        {"ZKGUIBox", 14},
        {"ZKGUIBitmap", 16},
        {"ZKGUIText", 20},
        {"ZKGUICheckbox", 15},
        {"ZKGUICombo", 18},
        {"ZKGUIList", 27},
        {"ZKGUISlider", 19},
        {"ZKGUIWindow", 12},
        {"ZKGUIDesktop", 6},
        {"ZKGUI", 15},
        {"ZKConsole", 4},
        // The engine object and core services: 148.
        {"ZKEngine", 55},
        {"ZKEngineVariable", 7},
        {"ZKVars", 5},
        {"ZKResourceList", 6},
        {"ZKLog", 3},
        {"ZKTimer", 4},
        {"ZKCapabilities", 1},
        {"ZKBoundingBox", 2},
        {"ZKFileSystem", 14},
        {"ZKImage", 6},
        {"ZKMath", 16},
        {"ZKQuaternion", 3},
        {"ZKKeyframeList", 4},
        {"ZKCameraKeyframeList", 5},
        {"ZKScaleKeyframeList", 6},
        {"ZKRotationKeyframeList", 5},
        {"ZKPositionKeyframeList", 6},
        // Rendering and scene: 218.
        {"ZKSurface", 7},
        {"ZKTexture", 3},
        {"ZKRenderTarget", 3},
        {"ZKMaterial", 10},
        {"ZKMaterialEffect", 6},
        {"ZKPixelShader", 9},
        {"ZKVertexShader", 7},
        {"ZKRenderStyle", 3},
        {"ZKFog", 3},
        {"ZKDepthBuffer", 3},
        {"ZKStencilBuffer", 13},
        {"ZKViewport", 5},
        {"ZKCamera", 19},
        {"ZKLight", 10},
        {"ZKLightList", 7},
        {"ZKObject", 17},
        {"ZKSegment", 2},
        {"ZKEntity", 23},
        {"ZKLensFlare", 11},
        {"ZKLineList", 3},
        {"ZKPointSpriteList", 13},
        {"ZKFont", 3},
        {"ZKFontEngine", 9},
        {"ZKGraphics", 20},
        {"ZKSelectionTest", 9},
        // Sound, music, video and input: 96.
        {"ZKSoundEngine", 19},
        {"ZKSound", 8},
        {"ZKSoundFile", 6},
        {"ZKCDMusic", 6},
        {"ZKAudioMixer", 5},
        {"ZKDirectMusic", 7},
        {"ZKMP3", 6},
        {"ZKMovie", 10},
        {"ZKInput", 19},
        {"ZKInputDevice", 10},
        // Particles, characters, collision, terrain and shadows: 119.
        {"ZKParticleEngine", 11},
        {"ZKEmitter", 12},
        {"ZKParticle", 10},
        {"ZKParticleSystem", 2},
        {"ZKCharacter", 2},
        {"ZKCharacterEntity", 16},
        {"ZKCollision", 10},
        {"ZKRay", 9},
        {"ZKBoxExtent", 2},
        {"ZKCylinder", 1},
        {"ZKPolytope", 2},
        {"ZKPlane", 1},
        {"ZKOctTree", 2},
        {"ZKTerrain", 16},
        {"ZKShadowMap", 12},
        {"ZKShadowEngine", 7},
        {"ZKShadowVolume", 4}};
    int bound = 0;
    for (const auto& [type, count] : expected) {
        EXPECT_EQ(totals.MethodsOf.count(type) ? totals.MethodsOf.at(type) : 0, count) << type;
        bound += count;
    }
    EXPECT_EQ(bound, 194 + 148 + 218 + 96 + 119);
    EXPECT_EQ(totals.Methods, bound) << "of " << AllMethods << " when every family is bound";
    // Counted engine classes are reference types with the two behaviours.
    asITypeInfo* gui_ = script.Engine->GetTypeInfoByName("ZKGUI");
    EXPECT_EQ(gui_->GetFlags() & (asOBJ_REF | asOBJ_NOCOUNT), asDWORD(asOBJ_REF));
    EXPECT_EQ(script.Engine->GetTypeInfoByName("ZKLog")->GetFlags() & asOBJ_NOCOUNT,
              asDWORD(asOBJ_NOCOUNT));
}

class ScriptInterfaceRunTest : public ScriptFixture::ScriptTest {
protected:
    void SetUp() override {
        ZK.Script.InitializeCommonClasses();
        // Missing fonts and images are answered quietly.
        Previous =
            Platform::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
    }
    void TearDown() override {
        ZK.GUI.Desktop.Close();
        Platform::SetMessageBoxHook(Previous);
    }
    // Builds the text as the default module and runs its main.
    int Run(const std::string& text) {
        TempFolder::Write("s.txt", text);
        return ZK.Script.Run("s.txt");
    }
    bool Logged(const std::string& line) {
        for (const std::string& logged : Lines)
            if (logged == line)
                return true;
        return false;
    }
    TempFolder Folder;
    Platform::MessageBoxHook Previous = nullptr;
};

TEST_F(ScriptInterfaceRunTest, StringsCompareBytewiseAndCopyWhole) {
    ASSERT_EQ(Run("void main() {\n"
                  "  string a = \"abc\"; string b = \"abd\"; string c = \"ab\";\n"
                  "  Record(a < b ? 1 : 0); Record(c < a ? 1 : 0); Record(b > a ? 1 : 0);\n"
                  "  string d = a; Record(d == a ? 1 : 0); Record(d < a || d > a ? 1 : 0);\n"
                  "  Record(d <= a && d >= a ? 1 : 0); Record(d != b ? 1 : 0);\n"
                  "  d = \"xyz\"; Record(a == \"abc\" ? 1 : 0); Record(d == \"xyz\" ? 1 : 0);\n"
                  "  string e(a); e = c; Record(a == \"abc\" ? 1 : 0);\n"
                  "}"),
              0);
    EXPECT_EQ(Recorded, (std::vector<float>{1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

// Value-type locals sit on 4-byte boundaries of the script's stack: strings
// after any number of ints, passed to the engine and to script functions by
// reference and by value and returned from both, keep their text.
TEST_F(ScriptInterfaceRunTest, StringsAtAnyStackOffsetKeepTheirTextThroughTheEngine) {
    ASSERT_EQ(Run("string Echo(string s) { int pad = 3; string t = s; return t; }\n"
                  "void main() {\n"
                  "  int a = 1; string s1 = \"first\";\n"
                  "  int b = 2; int c = 3;\n"
                  "  string s2 = \"a text longer than any in-place buffer of a string\";\n"
                  "  ZK.Log.Clear(); ZK.Log.AddString(s1); ZK.Log.AddString(Echo(s2));\n"
                  "  int d = 4; string s3 = ZK.Log.GetString(1);\n"
                  "  Record(s3 == s2 ? 1 : 0); Record(ZK.Log.GetString(0) == s1 ? 1 : 0);\n"
                  "  string s4; s4 = Echo(s1); Record(s4 == \"first\" ? 1 : 0);\n"
                  "  Record(a + b + c + d);\n"
                  "}"),
              0);
    EXPECT_EQ(Recorded, (std::vector<float>{1, 1, 1, 10}));
}

TEST_F(ScriptInterfaceRunTest, EngineClassesAreReachedOnlyByReference) {
    EXPECT_EQ(Run("void main() { ZKGUI g; }"), -1);
    EXPECT_TRUE(Logged("Failed to compile script"));
    Lines.clear();
    EXPECT_EQ(Run("void main() { ZKGUIWindow@ w = ZK.GUI.WindowCreate(\"Main\");\n"
                  "  Record(ZK.GUI.WindowExists(\"MAIN\")); Record(ZK.Version > 0 ? 1 : 0); }"),
              0);
    EXPECT_EQ(Recorded, (std::vector<float>{1, 1}));
    EXPECT_EQ(ZK.GUI.Desktop.FindWindowA("main")->RefCount, 0) << "the handle was released";
}

TEST_F(ScriptInterfaceRunTest, AssigningAnEngineObjectIsAScriptException) {
    ZK.GUI.WindowCreate("a");
    ZK.GUI.WindowCreate("b");
    EXPECT_EQ(Run("void main() { ZK.GUI.Desktop.FindWindow(\"a\") = "
                  "ZK.GUI.Desktop.FindWindow(\"b\"); Record(1); }"),
              -1);
    EXPECT_TRUE(Logged("An exception occured during execution"));
    EXPECT_TRUE(Logged("desc : Engine objects cannot be assigned"));
    EXPECT_TRUE(Recorded.empty());
    EXPECT_EQ(ZK.GUI.Desktop.FindWindowA("a")->Name, "a");
}

int LiveElements() {
    return ZKGUIElement::VBRefCounter;
}

TEST_F(ScriptInterfaceRunTest, RemovedElementsAndWindowsGoWithTheScriptsLastHandle) {
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "int LiveElements()",
                                            asFUNCTION(LiveElements), asCALL_CDECL);
    ZKGUIWindow* a = ZK.GUI.WindowCreate("a");
    ZKGUIWindow* b = ZK.GUI.WindowCreate("b");
    ASSERT_EQ(Run("ZKGUIBitmap@ pic;\n"
                  "int before;\n"
                  "void main() {\n"
                  "  ZK.GUI.SetCurrentWindow(\"a\");\n"
                  "  @pic = ZK.GUI.BitmapCreate(\"pic\", \"\", 0, 0, 1, 1, 10, 0, 0);\n"
                  "  ZK.GUI.BitmapCreate(\"q\", \"\", 0, 0, 1, 1, 10, 0, 0);\n"
                  "  before = LiveElements();\n"
                  "}\n"
                  "void use() { pic.SetPosition(5, 6); Record(LiveElements() - before); }\n"
                  "void drop() { @pic = null; Record(LiveElements() - before); }\n"
                  // A removed window goes, with its elements, when let go.
                  "void window() {\n"
                  "  ZKGUIWindow@ c = ZK.GUI.WindowCreate(\"c\");\n"
                  "  ZK.GUI.SetCurrentWindow(\"c\");\n"
                  "  ZK.GUI.BitmapCreate(\"r\", \"\", 0, 0, 1, 1, 10, 0, 0);\n"
                  "  Record(LiveElements() - before);\n"
                  "  ZK.GUI.Desktop.RemoveWindow(c);\n"
                  "  Record(ZK.GUI.WindowExists(\"c\"));\n"
                  "  @c = null;\n"
                  "  Record(LiveElements() - before);\n"
                  "}\n"),
              0);
    // The program removes an element the script still holds: it stays valid
    // until the script lets it go.
    ZKGUIElement* pic = a->FindElement("pic");
    ASSERT_NE(pic, nullptr);
    a->RemoveElement(pic);
    EXPECT_EQ(a->FindElement("pic"), nullptr);
    EXPECT_EQ(ZK.Script.Execute("use"), 0);
    EXPECT_EQ(ZK.Script.Execute("drop"), 0);
    // An element removed through another window leaves its own list too.
    b->RemoveElement(a->FindElement("q"));
    EXPECT_TRUE(a->Elements.empty());
    EXPECT_EQ(ZK.Script.Execute("window"), 0);
    EXPECT_EQ(Recorded, (std::vector<float>{0, -1, -1, 0, -2}));
    EXPECT_EQ(a->RefCount, 0);
}

TEST_F(ScriptInterfaceRunTest, AMissingObjectIsANullPointerException) {
    EXPECT_EQ(Run("void main() { ZK.GUI.SetCurrentWindow(\"none\");\n"
                  "  ZK.GUI.BitmapCreate(\"b\", \"\", 0, 0, 1, 1, 10, 0, 0).SetOnClick(\"x\");\n"
                  "  Record(1); }"),
              -1);
    EXPECT_TRUE(Logged("An exception occured during execution"));
    EXPECT_TRUE(Recorded.empty());
}

ZKLight* gLight = nullptr;

ZKLight* HeldLight() {
    gLight->AddRef(); // the script's handle
    return gLight;
}

TEST_F(ScriptInterfaceRunTest, AScriptsReleaseNeverFreesALight) {
    ZKLightList list;
    gLight = list.AddLight();
    ASSERT_NE(gLight, nullptr);
    const int count = gLight->RefCount;
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKLight@ HeldLight()",
                                            asFUNCTION(HeldLight), asCALL_CDECL);
    EXPECT_EQ(Run("void main() { ZKLight@ a = HeldLight(); ZKLight@ b = HeldLight(); }"), 0);
    EXPECT_EQ(gLight->RefCount, count);
    gLight = nullptr;
}

TEST_F(ScriptInterfaceRunTest, TheConsoleIsReachedThroughTheEngine) {
    EXPECT_EQ(Run("void main() { ZK.Console.InterpretCommand(\"zzz\"); }"), 0);
    EXPECT_TRUE(Logged("Unknown command 'zzz'"));
    EXPECT_EQ(Run("void main() { ZKGUIText@ t; ZK.GUI.WindowCreate(\"w\");\n"
                  "  @t = ZK.GUI.TextCreate(\"t\", \"hi\", \"none.pft\", 0, 0, 1.0);\n"
                  "  t.Change(\"there\"); ZK.GUI.TextChange(\"T\", \"again\");\n"
                  "  t.SetPosition(-5, 7); }"),
              0);
    auto* text = dynamic_cast<ZKGUIText*>(ZK.GUI.CurrentWindow->FindElement("t"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, "again");
    EXPECT_EQ(text->x, -5) << "a negative int reaches the operation intact";
    EXPECT_EQ(text->y, 7);
}

TEST_F(ScriptInterfaceRunTest, ATextsPaintIsItsOwnAndAListsColourSetterIsOne) {
    EXPECT_EQ(Run("void main() { ZK.GUI.WindowCreate(\"w\");\n"
                  "  ZKGUIText@ t = ZK.GUI.TextCreate(\"t\", \"hi\", \"none.pft\", 5, 6, 1.0);\n"
                  "  t.SetWidth(3); t.Paint(10, 20);\n"
                  "  ZKGUIList@ l = ZK.GUI.ListCreate(\"l\", \"\", \"\", \"\", \"\", \"\", "
                  "\"\", \"\", 0, 0, 50, 50, 5, 5, 10, 10, 0);\n"
                  "  l.SetUnselectedColor(1, 2, 3); l.SetSelectedColor(4, 5, 6); }"),
              0);
    ZKGUIWindow* window = ZK.GUI.CurrentWindow;
    ASSERT_NE(window, nullptr);
    const ZKGUIElement* text = window->FindElement("t");
    ASSERT_NE(text, nullptr);
    // The text's own Paint lays its rectangle out at the origin given.
    EXPECT_EQ(text->x0, 15);
    EXPECT_EQ(text->y0, 26);
    const auto* list = dynamic_cast<const ZKGUIList*>(window->FindElement("l"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->RowUnselectedColor[2], 3.0f);
    EXPECT_EQ(list->RowSelectedColor[0], 4.0f);
    EXPECT_EQ(list->UnselectedColor[0], 0.0f) << "the element's own colours are not the rows'";
}

// ---- A menu end to end --------------------------------------------------------------------

LRESULT CALLBACK MouseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ZK.Input.Mouse.HandleMessages(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ScriptInterfaceRunTest, AMenuScriptsButtonRunsItsHandlerWhenClicked) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = MouseProc;
    windowClass.lpszClassName = "ScriptInterfaceMenu";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("ScriptInterfaceMenu", "menu", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    pump();
    ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath, Folder.Path.c_str());
    ZK.Script.SetPath("Media\\Scripts");
    TempFolder::Write("Media/Scripts/title.TXT",
                      "void main() {\n"
                      "  ZK.GUI.WindowCreate(\"Title\");\n"
                      "  ZKGUIBitmap@ play = ZK.GUI.BitmapCreate(\"Play\", \"play.jpg\", 10, 10, "
                      "100, 40, 10, 0, 0);\n"
                      "  play.SetSelectable(1);\n"
                      "  play.SetOnClick(\"OnPlay\");\n"
                      "  play.ComputeRectangle(0, 0);\n"
                      "}\n"
                      "void OnPlay() { Record(7); }\n");
    ZK.GUI.LoadMenuA("title");
    ZK.GUI.Render(1.0f);
    ASSERT_NE(ZK.GUI.CurrentWindow, nullptr);
    ASSERT_NE(ZK.GUI.CurrentWindow->FindElement("play"), nullptr);
    ZKGUIMouse mouse;
    for (bool down : {true, false}) {
        Platform::WindowTest::InjectMouseMove(window, 50, 30);
        Platform::WindowTest::InjectMouseButton(window, 1, down, 50, 30);
        pump();
        mouse.Update();
    }
    EXPECT_TRUE(Recorded.empty()) << "the click is delivered by the paint";
    ZK.GUI.Render(1.0f);
    EXPECT_EQ(Recorded, std::vector<float>{7});
    DestroyWindow(window);
}

} // namespace
