// The script host: files into the default module, runs and their reports,
// string execution, the common math functions and value types, the refused
// creation, and the adapter's logged registrations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Services/Script/ZK_ScriptWatch.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Services/Script/ZK_Script.h"
#include "Services/Script/ZK_ScriptAdapter.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"

using namespace AngelScript;
using Zelkor::ZK;
using Zelkor::ZKScript;
namespace Adapter = Zelkor::ZKScriptAdapter;
using LogLines = std::vector<std::string>;

namespace {

class ScriptHostTest : public ScriptFixture::ScriptTest {
protected:
    // Writes the file into the test's folder and runs it.
    int RunText(const std::string& name, const std::string& text) {
        TempFolder::Write(name, text);
        return ZK.Script.Run(name.c_str());
    }
    TempFolder Folder;
};

TEST_F(ScriptHostTest, AMissingOrEmptyFileFailsAndKeepsTheLastModule) {
    ASSERT_EQ(RunText("first.txt", "void main() { Record(1); }\nvoid other() { Record(2); }"), 0);
    TempFolder::Write("empty.txt", "");
    for (const char* file : {"missing.txt", "empty.txt"}) {
        SCOPED_TRACE(file);
        Take();
        EXPECT_EQ(ZK.Script.Run(file), -1);
        EXPECT_EQ(Take(), LogLines{"Failed to open the script file"});
    }
    EXPECT_EQ(ZK.Script.Execute("other"), 0);
    EXPECT_EQ(Recorded, (std::vector<float>{1, 2}));
}

TEST_F(ScriptHostTest, WithoutMainRunFailsButTheModuleIsBuilt) {
    EXPECT_EQ(RunText("nomain.txt", "int calls = 0;\nvoid other() { Record(++calls); }"), -1);
    EXPECT_EQ(Take(), LogLines{"Failed to prepare context (Execute)\n"});
    EXPECT_EQ(ZK.Script.Execute("other"), 0);
    ZK.Script.DoCommand("other();");
    EXPECT_EQ(Recorded, (std::vector<float>{1, 2}));
    EXPECT_TRUE(ZK.Script.FunctionExists("other"));
    EXPECT_FALSE(ZK.Script.FunctionExists("main"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScriptHostTest, AnOverloadedNameCannotBeRunOrFound) {
    EXPECT_EQ(RunText("two.txt", "void main() {}\nvoid main(int a) {}\nvoid one() {}"), -1);
    EXPECT_EQ(Take(), LogLines{"Failed to prepare context (Execute)\n"});
    EXPECT_FALSE(ZK.Script.FunctionExists("main"));
    EXPECT_TRUE(ZK.Script.FunctionExists("one"));
    EXPECT_FALSE(ZK.Script.FunctionExists("none"));
    EXPECT_EQ(ZK.Script.Execute("none"), -1);
}

TEST_F(ScriptHostTest, AnExceptionInMainIsReportedAndRunFails) {
    const std::string text = "class A { int v; }\n"
                             "void main() {\n"
                             "  A@ a;\n"
                             "  a.v = 1;\n"
                             "  Record(1);\n"
                             "}\n";
    // A menu whose main throws must not count as run.
    EXPECT_EQ(RunText("throws.txt", text), -1);
    EXPECT_EQ(Take(), (LogLines{"An exception occured during execution", "func: main", "line : 4",
                                "desc : Null pointer access"}));
    EXPECT_TRUE(Recorded.empty());
}

// A run the application suspends or aborts is told in the log; a suspended
// run answers 0, an aborted one -1.
void SuspendRun() {
    asGetActiveContext()->Suspend();
}
void AbortRun() {
    asGetActiveContext()->Abort();
}

TEST_F(ScriptHostTest, SuspendedAndAbortedRunsAreReported) {
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void Suspend()", asFUNCTION(SuspendRun),
                                    asCALL_CDECL);
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void Abort()", asFUNCTION(AbortRun),
                                    asCALL_CDECL);
    EXPECT_EQ(RunText("pause.txt", "void main() {\n\n  Suspend();\n  Record(1);\n}\n"
                                   "void stop() { Abort(); Record(2); }"),
              0);
    // Execution stands on the statement after the call that suspended it.
    EXPECT_EQ(Take(), (LogLines{"Execution was suspended.", "func: main", "line : 4"}));
    EXPECT_EQ(ZK.Script.Execute("stop"), -1);
    EXPECT_EQ(Take(), LogLines{"Execution was aborted."});
    EXPECT_TRUE(Recorded.empty());
}

void ThrowLong() {
    asGetActiveContext()->SetException(std::string(300, 'd').c_str());
}

// Runs that never end, or recurse without end, are stopped with a script
// exception wherever they were started, and the host runs the next one.
TEST_F(ScriptHostTest, RunawayRunsEndInAnExceptionAndTheHostGoesOn) {
    const std::string helpers = "int depth = 0;\n"
                                "int down() { depth++; return down() + 1; }\n"
                                "void spin() { int n = 0; while (true) { n++; } }\n"
                                "void ok() { Record(7); }\n";
    ASSERT_EQ(RunText("runaway.txt", helpers + "void main() {}\n"), 0);
    TempFolder::Write("spin.txt", helpers + "void main() { for (;;) {} }\n");
    // Through the variable, as the console or a settings file sets it.
    ZK.Vars.Set("script_time_limit", "0.2");
    ASSERT_EQ(Zelkor::ScriptWatch::TimeLimit(), 0.2f);
    // The recursion runs without the time limit, so that only the depth ends
    // it however slowly the machine runs it.
    const struct {
        const char* Name;
        std::function<int()> Start;
        const char* Description;
        const char* TimeLimit;
    } cases[] = {
        {"endless loop in a file's main", [] { return ZK.Script.Run("spin.txt"); },
         Zelkor::ScriptWatch::TimeLimitText, "0.2"},
        {"empty endless loop in a console line",
         [] {
             ZK.Script.DoCommand("while (true) {}");
             return -1;
         },
         Zelkor::ScriptWatch::TimeLimitText, "0.2"},
        {"endless loop in a function", [] { return ZK.Script.Execute("spin"); },
         Zelkor::ScriptWatch::TimeLimitText, "0.2"},
        {"endless recursion", [] { return ZK.Script.Execute("down"); }, "Stack overflow", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZK.Vars.Set("script_time_limit", c.TimeLimit);
        Take();
        EXPECT_EQ(c.Start(), -1);
        const LogLines lines = Take();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "An exception occured during execution");
        EXPECT_EQ(lines[3], std::string("desc : ") + c.Description);
        Recorded.clear();
        ZK.Script.DoCommand("ok();");
        EXPECT_EQ(Recorded, std::vector<float>{7});
    }
    // The recursion went as deep as the limit lets it (the first call is not
    // counted), no further.
    Recorded.clear();
    ZK.Script.DoCommand("Record(depth);");
    ASSERT_EQ(Recorded.size(), 1u);
    EXPECT_GE(Recorded[0], Zelkor::ScriptWatch::MaxCallDepth - 2);
    EXPECT_LE(Recorded[0], Zelkor::ScriptWatch::MaxCallDepth + 1);
    // A limit of 0 lets a long run finish.
    ZK.Vars.Set("script_time_limit", "0");
    Recorded.clear();
    ZK.Script.DoCommand("int n = 0; while (n < 3000000) n++; Record(n);");
    EXPECT_EQ(Recorded, std::vector<float>{3000000});
}

// Stands in for an engine call that waits (a file read, a device): the
// thread sleeps, using no processor time.
void Wait(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The limit is the run's processor time: a run whose calls wait far longer
// than the limit, doing little work of its own, runs to its end, where a
// run that works as long is stopped.
TEST_F(ScriptHostTest, TheTimeLimitCountsTheRunsWorkNotTheTimeItWaits) {
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void Wait(int)", asFUNCTION(Wait),
                                    asCALL_CDECL);
    ZK.Vars.Set("script_time_limit", "0.2");
    ASSERT_EQ(RunText("waits.txt", "void main() {\n"
                                   "  int n = 0;\n"
                                   "  for (int i = 0; i < 3; i++) { Wait(150); n++; }\n"
                                   "  while (n < 2000) n++;\n"
                                   "  Record(n);\n"
                                   "}\n"),
              0);
    EXPECT_EQ(Recorded, std::vector<float>{2000});
    Take();
    EXPECT_EQ(RunText("works.txt", "void main() { int n = 0; while (true) { n++; } }"), -1);
    const LogLines lines = Take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], std::string("desc : ") + Zelkor::ScriptWatch::TimeLimitText);
}

// Stands in for the program's stop signal arriving while a script runs.
void AskToStop() {
    Zelkor::ScriptWatch::RequestStop();
}

// A request to end the program stops a run that no time limit would, and
// every run after it, until the request is taken back.
TEST_F(ScriptHostTest, AStopRequestAbortsRunsWhateverTheLimit) {
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void AskToStop()", asFUNCTION(AskToStop),
                                    asCALL_CDECL);
    ZK.Vars.Set("script_time_limit", "0");
    ASSERT_EQ(RunText("stop.txt", "void main() { AskToStop(); while (true) {} }\n"
                                  "void more() { Record(1); while (true) {} }"),
              -1);
    EXPECT_EQ(Take(), LogLines{"Execution was aborted."});
    EXPECT_TRUE(Zelkor::ScriptWatch::StopRequested());
    EXPECT_EQ(ZK.Script.Execute("more"), -1);
    ZK.Script.DoCommand("while (true) {}");
    EXPECT_EQ(Take(), (LogLines{"Execution was aborted.", "Execution was aborted."}));
    Zelkor::ScriptWatch::ClearStopRequest();
    ZK.Script.DoCommand("Record(2);");
    EXPECT_EQ(Recorded, (std::vector<float>{1, 2}));
}

// A fatal error the engine raises inside a script's call shows the fatal box;
// its Abort (the answer without a display) ends that script in an exception
// with the error's text, not the program, and Ignore lets the script go on.
// Outside a run, and with a handler installed, the error goes where it
// always went.
void RaiseFatal() {
    ZK.FatalError("Impossible request", "Test");
}

TEST_F(ScriptHostTest, FatalErrorsInsideARunEndItNotTheProgram) {
    static std::vector<std::string> boxes;
    static UINT answer = IDABORT;
    boxes.clear();
    const Platform::MessageBoxHook previous =
        Platform::SetMessageBoxHook([](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return static_cast<int>(answer);
        });
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void RaiseFatal()", asFUNCTION(RaiseFatal),
                                    asCALL_CDECL);
    ASSERT_EQ(RunText("fatal.txt", "void main() { RaiseFatal(); Record(1); }"), -1);
    LogLines lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "desc : Impossible request (Test)");
    ZK.Script.DoCommand("RaiseFatal(); Record(2);");
    lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "desc : Impossible request (Test)");
    EXPECT_TRUE(Recorded.empty());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Impossible request", "Impossible request"}));

    answer = IDIGNORE;
    EXPECT_EQ(ZK.Script.Execute("main"), 0);
    EXPECT_EQ(Recorded, std::vector<float>{1});
    EXPECT_EQ(boxes.size(), 3u);

    static std::vector<std::string> handled;
    handled.clear();
    ZK.RegisterErrorHandler([](const char* text, const char*) { handled.push_back(text); });
    EXPECT_EQ(ZK.Script.Execute("main"), 0);
    RaiseFatal();
    EXPECT_EQ(handled, (std::vector<std::string>{"Impossible request", "Impossible request"}));
    EXPECT_EQ(boxes.size(), 3u);
    ZK.RegisterErrorHandler(nullptr);
    Platform::SetMessageBoxHook(previous);
    answer = IDABORT;
}

// A console line ends in an exception the way a file's function does: the
// four report lines.
TEST_F(ScriptHostTest, ExceptionsInCommandsAreReported) {
    ASSERT_EQ(RunText("handles.txt", "class A { int v; }\nA@ none;\nvoid main() {}"), 0);
    const struct {
        const char* Line;
        const char* Description;
    } cases[] = {
        {"int zero = 0; int x = 1 / zero;", "desc : Divide by zero"},
        {"none.v = 1;", "desc : Null pointer access"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        Take();
        ZK.Script.DoCommand(c.Line);
        const LogLines lines = Take();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "An exception occured during execution");
        EXPECT_EQ(lines[1], "func: ExecuteString");
        EXPECT_EQ(lines[2], "line : 1");
        EXPECT_EQ(lines[3], c.Description);
    }
    // A line that finishes says nothing.
    ZK.Script.DoCommand("int y = 2;");
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScriptHostTest, ReportTextsAreCutAt255Characters) {
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void ThrowLong()", asFUNCTION(ThrowLong),
                                    asCALL_CDECL);
    const std::string name = "f" + std::string(299, 'x');
    ASSERT_EQ(RunText("long.txt",
                      "void " + name + "() {\n  ThrowLong();\n}\nvoid main() { " + name + "(); }"),
              -1);
    const LogLines lines = Take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "func: " + name.substr(0, 255));
    EXPECT_EQ(lines[2], "line : 2");
    EXPECT_EQ(lines[3], "desc : " + std::string(255, 'd'));
}

// What a menu script does when it opens another menu: the running module is
// replaced from inside one of its own functions.
void RunOther() {
    ZK.Script.Run("other.txt");
}

TEST_F(ScriptHostTest, ARunningScriptCanRunAnotherFile) {
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void RunOther()", asFUNCTION(RunOther),
                                    asCALL_CDECL);
    TempFolder::Write("other.txt", "void main() { Record(2); }\nvoid later() { Record(3); }");
    EXPECT_EQ(RunText("first.txt", "int n = 1;\nvoid main() { RunOther(); Record(n); }"), 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(ZK.Script.Execute("later"), 0);
    EXPECT_FALSE(ZK.Script.FunctionExists("n"));
    EXPECT_EQ(Recorded, (std::vector<float>{2, 1, 3}));
}

TEST_F(ScriptHostTest, ACommandThatRunsABrokenFileLogsItsMessagesThenStopsListening) {
    Adapter::RegisterGlobalFunction(ZK.Script.Engine, "void RunOther()", asFUNCTION(RunOther),
                                    asCALL_CDECL);
    TempFolder::Write("other.txt", "void main() { int x = ; }");
    ZK.Script.DoCommand("RunOther();");
    const LogLines lines = Take();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().rfind("other.txt (1, ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back(), "Failed to compile script");
    Adapter::AddScriptSection(ZK.Script.Engine, "quiet", "void q( {", 9, 0);
    EXPECT_LT(Adapter::Build(ZK.Script.Engine), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScriptHostTest, CompilerMessagesReachTheLogOnlyWhileCompiling) {
    EXPECT_EQ(RunText("broken.txt", "void main() {\n  int x = ;\n}\n"), -1);
    const LogLines lines = Take();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "Failed to compile script");
    bool named = false;
    for (const std::string& line : lines)
        named = named || line.rfind("broken.txt (2, ", 0) == 0;
    EXPECT_TRUE(named) << lines.front();

    // Outside a compilation the library's messages go nowhere.
    Adapter::AddScriptSection(ZK.Script.Engine, "quiet", "void q( {", 9, 0);
    EXPECT_LT(Adapter::Build(ZK.Script.Engine), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScriptHostTest, ASyntaxErrorInACommandIsLoggedAndTheModuleStays) {
    ASSERT_EQ(RunText("keep.txt", "int value = 4;\nvoid main() {}\nvoid show() { Record(value); }"),
              0);
    ZK.Script.DoCommand("int x = ;");
    const LogLines lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(": Error :"), std::string::npos) << lines.front();
    ZK.Script.DoCommand("value += 3; show();");
    EXPECT_TRUE(ZK.Script.FunctionExists("show"));
    EXPECT_EQ(Recorded, std::vector<float>{7});
}

TEST_F(ScriptHostTest, PointOperatorsAndMathFunctions) {
    ZK.Script.InitializeCommonClasses();
    ZK.Script.DoCommand("ZKPoint3 a; a.x = 5; a.y = 7; a.z = 9;"
                        "ZKPoint3 b; b.x = 1; b.y = 2; b.z = 3;"
                        "a -= b; RecordFloat(a.x); RecordFloat(a.y); RecordFloat(a.z);"
                        "a += b; RecordFloat(a.x);"
                        "a *= 2; RecordFloat(a.y);"
                        "a /= 4; RecordFloat(a.z);"
                        "b = a; RecordFloat(b.x);"
                        "a /= 0; RecordFloat(a.x);"
                        "ZKPoint3 zero; zero.x = 0; zero /= 0; RecordFloat(zero.x);"
                        "RecordFloat(sqrt(16)); RecordFloat(sin(1)); RecordFloat(atan(2));");
    EXPECT_TRUE(Take().empty());
    ASSERT_EQ(Recorded.size(), 12u);
    const std::vector<float> expected{4, 5, 6, 5, 14, 4.5f, 2.5f};
    EXPECT_EQ(std::vector<float>(Recorded.begin(), Recorded.begin() + 7), expected);
    EXPECT_EQ(Recorded[7], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Recorded[8]));
    EXPECT_EQ(Recorded[9], 4.0f);
    EXPECT_EQ(Recorded[10], static_cast<float>(std::sin(1.0)));
    EXPECT_EQ(Recorded[11], static_cast<float>(std::atan(2.0)));
}

// Values crossing into and out of native code by value arrive whole.
D3DXVECTOR2 MakePoint2(float x, float y) {
    return D3DXVECTOR2(x, y);
}
float SumPoint3(D3DXVECTOR3 point) {
    return point.x + 10 * point.y + 100 * point.z;
}
// The library cannot hand a 64-byte record to native code by value on this
// platform: matrices go in by reference.
float MatrixCorners(const D3DXMATRIX& matrix) {
    return matrix._11 + matrix._44;
}
D3DXMATRIX MakeMatrix(float corner) {
    D3DXMATRIX matrix;
    D3DXMatrixIdentity(&matrix);
    matrix._44 = corner;
    return matrix;
}

TEST_F(ScriptHostTest, PointsAndMatricesPassByValueIntact) {
    ZK.Script.InitializeCommonClasses();
    asIScriptEngine* engine = ZK.Script.Engine;
    Adapter::RegisterGlobalFunction(engine, "ZKPoint2 MakePoint2(float, float)",
                                    asFUNCTION(MakePoint2), asCALL_CDECL);
    Adapter::RegisterGlobalFunction(engine, "float SumPoint3(ZKPoint3)", asFUNCTION(SumPoint3),
                                    asCALL_CDECL);
    Adapter::RegisterGlobalFunction(engine, "ZKMatrix MakeMatrix(float)", asFUNCTION(MakeMatrix),
                                    asCALL_CDECL);
    Adapter::RegisterGlobalFunction(engine, "float MatrixCorners(const ZKMatrix &in)",
                                    asFUNCTION(MatrixCorners), asCALL_CDECL);
    ZK.Script.DoCommand("ZKPoint2 p = MakePoint2(1.5f, -2.25f); RecordFloat(p.x); RecordFloat(p.y);"
                        "ZKPoint3 q; q.x = 1; q.y = 2; q.z = 3; RecordFloat(SumPoint3(q));"
                        "RecordFloat(MatrixCorners(MakeMatrix(6)));");
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Recorded, (std::vector<float>{1.5f, -2.25f, 321, 7}));
}

TEST_F(ScriptHostTest, CommonClassesRegisterOnceAndEveryRefusalIsLoggedByName) {
    ZK.Script.InitializeCommonClasses();
    ZK.Script.InitializeCommonClasses();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(RunText("fine.txt", "void main() { ZKPoint3 p; p.x = 1; }"), 0);

    // One refusal, and every later build fails.
    EXPECT_LT(Adapter::RegisterObjectMethod(ZK.Script.Engine, "ZKPoint3", "void Nope(Unknown)",
                                            asFUNCTION(ScriptFixture::RecordInt),
                                            asCALL_CDECL_OBJFIRST),
              0);
    const LogLines lines = Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].rfind("Failed to register script method: ZKPoint3 'void Nope(Unknown)' (", 0), 0u)
        << lines[0];
    EXPECT_EQ(RunText("fine.txt", "void main() {}"), -1);
    EXPECT_EQ(Take().back(), "Failed to compile script");
}

TEST_F(ScriptHostTest, ARefusedCreationIsFatalAndTheHostStaysHarmless) {
    static std::vector<std::string> errors;
    errors.clear();
    ZK.RegisterErrorHandler([](const char* text, const char* caption) {
        errors.push_back(text);
        errors.push_back(caption);
    });
    {
        // The library accepts only its own series: the older interface version
        // is refused.
        ZKScript script(ZKScript::InterfaceVersion);
        EXPECT_EQ(errors,
                  (std::vector<std::string>{"Failed to create script engine", "Engine failure"}));
        EXPECT_EQ(script.Engine, nullptr);
        EXPECT_EQ(script.DefaultExtension, ".TXT");
        TempFolder::Write("ok.txt", "void main() {}");
        EXPECT_EQ(script.Run("ok.txt"), -1);
        EXPECT_EQ(script.Execute("main"), -1);
        EXPECT_FALSE(script.FunctionExists("main"));
        script.DoCommand("int a = 1;");
        script.InitializeCommonClasses();
    }
    ZK.RegisterErrorHandler(nullptr);
}

TEST_F(ScriptHostTest, SettersAndDefaults) {
    EXPECT_EQ(ZK.Script.DefaultExtension, ".TXT");
    EXPECT_TRUE(ZK.Script.Path.empty());
    ZK.Script.SetExtension(".cfg");
    ZK.Script.SetPath("Media\\Scripts");
    EXPECT_EQ(ZK.Script.DefaultExtension, ".cfg");
    EXPECT_EQ(ZK.Script.Path, "Media\\Scripts");
}

TEST(ScriptAdapterTest, OlderFlagsAndBehavioursInTheLibrarysTerms) {
    struct Case {
        int Flags;
        int Size;
        asDWORD Expected;
    };
    const Case cases[] = {
        {Zelkor::ZK_asOBJ_PLAIN, 12, asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS},
        {Zelkor::ZK_asOBJ_CLASS_CDA, 32, asOBJ_VALUE | asOBJ_APP_CLASS_CDAK},
        {Zelkor::ZK_asOBJ_CLASS_CDA, 0, asOBJ_REF},
        {Zelkor::ZK_asOBJ_PLAIN, 0, asOBJ_REF | asOBJ_NOCOUNT},
        {Zelkor::ZK_asOBJ_PRIMITIVE, 4, asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE},
        {Zelkor::ZK_asOBJ_FLOAT, 4, asOBJ_VALUE | asOBJ_POD | asOBJ_APP_FLOAT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adapter::TypeFlags(c.Flags, c.Size, 0), c.Expected) << c.Flags << "/" << c.Size;

    using Zelkor::ZKScriptBehaviour;
    EXPECT_STREQ(Adapter::BehaviourForm(ZKScriptBehaviour::SubAssign).MethodName, "opSubAssign");
    EXPECT_STREQ(Adapter::BehaviourForm(ZKScriptBehaviour::NotEqual).MethodName, "opEquals");
    EXPECT_STREQ(Adapter::BehaviourForm(ZKScriptBehaviour::GreaterOrEqual).MethodName, "opCmp");
    EXPECT_EQ(Adapter::BehaviourForm(ZKScriptBehaviour::Release).Behaviour, asBEHAVE_RELEASE);
}

TEST(ScriptEngineLifeTest, HostsComeAndGoWithTheirEngines) {
    // Engines built and shut down over and over, one module each, as the
    // engine object is rebuilt between tests.
    for (int i = 0; i < 3; ++i) {
        ZKScript script;
        ASSERT_NE(script.Engine, nullptr);
        script.InitializeCommonClasses();
        Adapter::AddScriptSection(script.Engine, "s", "void main() {}", 14, 0);
        EXPECT_EQ(script.Compile(), 0);
        EXPECT_EQ(script.Execute("main"), 0);
    }
}

} // namespace
