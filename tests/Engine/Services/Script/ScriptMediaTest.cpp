// The input system from a script through "ZK": a key injected into the
// window is seen by "IsKeyPressed", the keyboard is the first device of its
// kind, and asking for a kind no device has gives a null reference whose call
// is a script exception.
#include <string>
#include <vector>

#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Input/DInputControl.h"
#include "Services/Input/ZK_Input.h"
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

} // namespace

} // namespace ScriptMediaTestFile
