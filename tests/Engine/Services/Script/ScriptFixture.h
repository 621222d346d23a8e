// Shared by the script and console tests: every log line captured whole (the
// log's own table keeps 79 characters), and native functions that scripts
// call to hand values back to the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Services/Script/ZK_ScriptAdapter.h"

namespace ScriptFixture {

inline std::vector<std::string>* gLines = nullptr;
inline std::vector<float>* gRecorded = nullptr;

inline void RecordFloat(float value) {
    if (gRecorded)
        gRecorded->push_back(value);
}
inline void RecordInt(int value) {
    RecordFloat(static_cast<float>(value));
}

// Captures the log from construction on and registers "void Record(int)" and
// "void RecordFloat(float)" on the host's script engine.
class ScriptTest : public testing::Test {
protected:
    ScriptTest() {
        gLines = &Lines;
        gRecorded = &Recorded;
        Zelkor::ZK.Log.SetCallback([](const std::string& line) { gLines->push_back(line); });
        using namespace AngelScript;
        Zelkor::ZKScriptAdapter::RegisterGlobalFunction(
            Zelkor::ZK.Script.Engine, "void Record(int)", asFUNCTION(RecordInt), asCALL_CDECL);
        Zelkor::ZKScriptAdapter::RegisterGlobalFunction(Zelkor::ZK.Script.Engine,
                                                        "void RecordFloat(float)",
                                                        asFUNCTION(RecordFloat), asCALL_CDECL);
    }
    ~ScriptTest() override {
        Zelkor::ZK.Log.SetCallback(nullptr);
        gLines = nullptr;
        gRecorded = nullptr;
    }
    // The lines logged since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> taken(Lines.begin() + static_cast<long>(Taken), Lines.end());
        Taken = Lines.size();
        return taken;
    }
    std::vector<std::string> Lines;
    std::vector<float> Recorded;
    std::size_t Taken = 0;
};

} // namespace ScriptFixture
