// Shared by the script tests of the method families: the engine brought up on
// the recording back end (when the family needs a device), a temporary
// current folder that is also the start folder, the whole script interface
// registered, every log line captured, and a table runner that builds each
// case as the default module and compares what the script recorded and logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Services/Script/ZK_ScriptAdapter.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"

namespace ScriptFixture {

struct ScriptCase {
    const char* What;
    std::string Body;            // the statements of main
    std::vector<float> Recorded; // what the script hands back, in order
    std::string Logged = {};     // a line that must be logged, if any
};

class ScriptFamilyTest : public testing::Test {
protected:
    explicit ScriptFamilyTest(bool device = true) : Device(device) {}

    void SetUp() override {
        using namespace Zelkor;
        if (Device) {
            Window = RecordingEngine::Start(320, 240);
            ASSERT_NE(Window, nullptr);
        }
        gLines = &Lines;
        gRecorded = &Recorded;
        ZK.Log.SetCallback([](const std::string& line) { gLines->push_back(line); });
        using namespace AngelScript;
        ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "void Record(int)",
                                                asFUNCTION(RecordInt), asCALL_CDECL);
        ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "void RecordFloat(float)",
                                                asFUNCTION(RecordFloat), asCALL_CDECL);
        ZK.Script.InitializeCommonClasses();
        ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath,
                       Folder.Path.c_str());
        Previous =
            Platform::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
    }
    void TearDown() override {
        using namespace Zelkor;
        Platform::SetMessageBoxHook(Previous);
        ZK.Log.SetCallback(nullptr);
        gLines = nullptr;
        gRecorded = nullptr;
        if (Window)
            RecordingEngine::Stop(Window);
    }

    // Builds "void main() { body }" as the default module and runs it.
    int Run(const std::string& body) {
        TempFolder::Write("case.txt", "void main() {\n" + body + "\n}\n");
        return Zelkor::ZK.Script.Run("case.txt");
    }
    bool Logged(const std::string& line) const {
        for (const std::string& logged : Lines)
            if (logged == line)
                return true;
        return false;
    }
    void RunTable(const std::vector<ScriptCase>& cases) {
        for (const ScriptCase& c : cases) {
            SCOPED_TRACE(c.What);
            Lines.clear();
            Recorded.clear();
            // A run that ends in a script exception answers -1.
            const int result = Run(c.Body);
            EXPECT_EQ(result, Logged("An exception occured during execution") ? -1 : 0);
            EXPECT_FALSE(Logged("Failed to compile script")) << c.Body;
            EXPECT_EQ(Recorded, c.Recorded);
            if (!c.Logged.empty()) {
                EXPECT_TRUE(Logged(c.Logged)) << "missing log line: " << c.Logged;
            }
        }
    }

    TempFolder Folder;
    std::vector<std::string> Lines;
    std::vector<float> Recorded;
    bool Device;
    HWND Window = nullptr;
    Platform::MessageBoxHook Previous = nullptr;
};

} // namespace ScriptFixture
