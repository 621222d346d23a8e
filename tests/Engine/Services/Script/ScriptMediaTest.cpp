// The input system from a script through "ZK": a key injected into the
// window is seen by "IsKeyPressed", the keyboard is the first device of its
// kind, and asking for a kind no device has gives a null reference whose call
// is a script exception; the input models turn the script's input entity.
#include <string>
#include <vector>

#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Core/Scene/ZK_Entity.h"
#include "Input/DInputControl.h"
#include "Services/Input/ZK_Input.h"
#include "Support/CharacterFixture.h"
#include "Window/WindowInject.h"

namespace ScriptMediaTestFile {

namespace {

using namespace Zelkor;
using ScriptFixture::ScriptCase;

LRESULT CALLBACK QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScriptMediaTest : public ScriptFixture::ScriptFamilyTest {
protected:
    ScriptMediaTest() : ScriptFamilyTest(false) {}
    void SetUp() override {
        ScriptFamilyTest::SetUp();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = QuietProc;
        windowClass.lpszClassName = "ScriptMediaTest";
        RegisterClassA(&windowClass);
        KeyWindow = CreateWindowA("ScriptMediaTest", "input", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(KeyWindow, nullptr);
        ZK.WindowHandle = KeyWindow;
        ZK.Config.Windowed = 1;
        ZK.Active = 1;
        Pump();
    }
    void TearDown() override {
        ZK.Input.FreeDevices();
        ZK.WindowHandle = nullptr;
        if (KeyWindow)
            DestroyWindow(KeyWindow);
        ScriptFamilyTest::TearDown();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    HWND KeyWindow = nullptr;
};

TEST_F(ScriptMediaTest, KeysAndDevicesAnswerThroughZK) {
    RunTable({{"devices",
               "ZK.Input.InitializeDevices(); Record(ZK.Input.GetNumDevices());\n"
               "Record(ZK.Input.IsKeyPressed(17) ? 1 : 0);",
               {1, 0}}});
    Platform::WindowTest::InjectScancode(KeyWindow, 26, true); // W
    Pump();
    const std::vector<ScriptCase> cases = {
        {"an injected key",
         "ZK.Input.ReadDevices(); Record(ZK.Input.IsKeyPressed(17) ? 1 : 0);\n"
         "Record(ZK.Input.IsKeyPressed(30) ? 1 : 0);",
         {1, 0}},
        {"the keyboard is a device",
         "ZK.Input.FindFirstDevice(0).StopAllEffects(); Record(1);",
         {1}},
        {"no mouse device",
         "ZK.Input.FindFirstDevice(1).SetMousePosition(1, 1); Record(1);",
         {},
         "desc : Null pointer access"},
        {"smoothing a script's value",
         "float v = 0; ZK.Input.SmoothMove(v, 1, 0.5f, 0.1f);\n"
         "RecordFloat(v);",
         {0.5f}},
    };
    RunTable(cases);
    // The release is read here, so it never reaches a later test's keyboard.
    Platform::WindowTest::InjectScancode(KeyWindow, 26, false);
    ZK.Input.ReadDevices();
}

ZKEntity* gTurned = nullptr;
ZKEntity* TheTurned() {
    return gTurned;
}

// The models turn the whole entity for segment -1 or 0 and a later segment
// alone; a segment beyond the object's is stored as -1.
TEST_F(ScriptMediaTest, TheInputModelsTurnTheInputEntityOrItsSegment) {
    gTurned = ZK.CreateEntity(CharacterFixture::MakeBones("bones"), "turned");
    ASSERT_NE(gTurned, nullptr);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKEntity &TheTurned()",
                                            asFUNCTION(TheTurned), asCALL_CDECL);
    RunTable({{"a segment beyond the object's",
               "ZK.Input.SetInputModel(0); ZK.Input.SetInputEntity(TheTurned(), 7);",
               {}}});
    EXPECT_EQ(ZK.Input.EntitySegment, -1);
    // Walking on the keyboard keeps the yaw speed it has.
    ZK.Input.YawSpeed = 5;
    RunTable({{"the whole entity", "ZK.Input.ReadInput();", {}},
              {"segment 0 is the whole entity",
               "ZK.Input.SetInputEntity(TheTurned(), 0); ZK.Input.ReadInput();",
               {}},
              {"segment 1 alone",
               "ZK.Input.SetInputEntity(TheTurned(), 1); ZK.Input.ReadInput();",
               {}}});
    EXPECT_EQ(ZK.Input.EntitySegment, 1);
    EXPECT_FLOAT_EQ(gTurned->Transformation.Rotation.y, 10);
    EXPECT_FLOAT_EQ(gTurned->SegmentTransformations[0].Rotation.y, 0);
    EXPECT_FLOAT_EQ(gTurned->SegmentTransformations[1].Rotation.y, 5);
    ZK.Input.InputEntity = nullptr;
    ZK.Input.EntitySegment = -1;
    ZK.Input.YawSpeed = 0;
    gTurned = nullptr;
}

} // namespace

} // namespace ScriptMediaTestFile
