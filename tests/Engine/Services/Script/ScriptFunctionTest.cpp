// Script function handles: the lookup, runs from the top every time, the
// reports, and the context let go on a second initialisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Services/Script/ZK_ScriptFunction.h"
#include "Support/EngineReset.h"
#include "Support/TempFolder.h"

using Zelkor::ZK;
using Zelkor::ZKScriptFunction;
using LogLines = std::vector<std::string>;

namespace {

// A ZKScriptFunction is followed through its life: run before Initialize, given a name that cannot
// be resolved, run again after an exception, initialised twice, and kept while the module or the
// whole engine is rebuilt. Build compiles a module through the host and discards the log lines up
// to then. Initialize looks a name up and Execute runs it, leaving its results in Recorded and its
// reports in the log. Take returns just the lines since its previous call, so each check covers
// only the steps before it.
class ScriptFunctionTest : public ScriptFixture::ScriptTest {
protected:
    void Build(const std::string& text) {
        TempFolder::Write("module.txt", text);
        ASSERT_EQ(ZK.Script.Load("module.txt"), 0);
        ASSERT_EQ(ZK.Script.Compile(), 0);
        Take();
    }
    // The library's engine counts one reference for every context on it.
    int EngineReferences() {
        // AddRef returns the count with the new reference included, so one is taken off: with 5
        // held it returns 6, and the result is 5.
        const int count = ZK.Script.Engine->AddRef();
        ZK.Script.Engine->Release();
        return count - 1;
    }
    TempFolder Folder;
};

TEST_F(ScriptFunctionTest, ExecuteBeforeInitializeDoesNothing) {
    ZKScriptFunction function;
    function.Execute();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(function.Context, nullptr);
}

TEST_F(ScriptFunctionTest, AnUnknownNameIsLoggedAndEveryRunFailsToPrepare) {
    // Two overloads share the name "twice", so a lookup by name alone cannot choose one and
    // reports it like a missing name.
    Build("void known() {}\nvoid twice() {}\nvoid twice(int a) {}");
    for (const char* name : {"unknown", "twice"}) {
        SCOPED_TRACE(name);
        ZKScriptFunction function;
        function.Initialize(name);
        EXPECT_EQ(Take(), (LogLines{"Script Function not found:\n", name}));
        EXPECT_LT(function.FunctionID, 0);
        function.Execute();
        function.Execute();
        EXPECT_EQ(Take(), (LogLines{"Failed to prepare context\n", "Failed to prepare context\n"}));
    }
}

TEST_F(ScriptFunctionTest, RunsAgainFromTheTopAfterAnException) {
    Build("class A { void f() {} }\n"
          "int calls = 0;\n"
          "void step() {\n"
          "  int local = 10;\n"
          "  Record(local + ++calls);\n"
          "  local = 50;\n"
          "  if (calls == 1) { A@ a; a.f(); }\n"
          "  Record(local);\n"
          "}\n");
    ZKScriptFunction function;
    function.Initialize("step");
    EXPECT_TRUE(Take().empty());
    function.Execute();
    EXPECT_EQ(Take(), (LogLines{"An exception occured during execution", "func: step", "line : 7",
                                "desc : Null pointer access"}));
    function.Execute();
    function.Execute();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Recorded, (std::vector<float>{11, 12, 50, 13, 50}));
}

TEST_F(ScriptFunctionTest, ASecondInitializeLetsGoOfTheFirstContext) {
    Build("void a() { Record(1); }\nvoid b() { Record(2); }");
    // Read after Build, so references the build itself may add are already in the baseline.
    const int before = EngineReferences();
    {
        ZKScriptFunction function;
        function.Initialize("a");
        EXPECT_EQ(EngineReferences(), before + 1);
        function.Initialize("b");
        // Still one above the baseline, not two: the first context was released when the second
        // was made.
        EXPECT_EQ(EngineReferences(), before + 1);
        function.Execute();
    }
    EXPECT_EQ(EngineReferences(), before);
    EXPECT_EQ(Recorded, std::vector<float>{2});
}

TEST_F(ScriptFunctionTest, KeepsItsFunctionWhenTheHostBuildsAgain) {
    Build("void a() { Record(1); }");
    ZKScriptFunction function;
    function.Initialize("a");
    // The new module has no function "a", yet the handle still runs the one it found earlier and
    // records 1.
    Build("void c() { Record(3); }\nvoid d() {}");
    function.Execute();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Recorded, std::vector<float>{1});
}

TEST_F(ScriptFunctionTest, AFunctionOutlivingItsHostIsReleasedSafely) {
    // Allocated on the heap so that it can outlive the rebuild and be deleted at a chosen point
    // after it.
    auto* function = new ZKScriptFunction;
    Build("void a() { Record(4); }");
    function->Initialize("a");
    // The engine object, and with it the host, is rebuilt while the handle
    // lives on: it runs nothing more and lets go of the old engine cleanly.
    EngineReset::Rebuild();
    function->Execute();
    delete function;
    EXPECT_TRUE(Recorded.empty());
}

} // namespace
