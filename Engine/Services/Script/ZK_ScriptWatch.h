// Limits on every script run of the host (a file's main, a function, a
// console line): a run that uses more processor time than its limit is
// aborted and reported as a script exception, one that calls deeper than a
// call depth ends in one, a request to end the program aborts it, and the
// fatal box's Abort for an error raised by the engine inside it ends it in an
// exception, so that no script can stop the frames or end the program. ZKScript::Execute and
// ZKScript::Run then answer -1, as for any run that ends aborted or in a
// script exception.
#pragma once

namespace AngelScript {
class asIScriptEngine;
class asIScriptContext;
} // namespace AngelScript

namespace Zelkor::ScriptWatch {

// Seconds of processor time (the running thread's, so that neither a loaded
// machine nor a call that waits counts) a run may use; the engine variable
// "script_time_limit" holds it, 0 or less turns the limit off.
constexpr float DefaultTimeLimit = 5.0f;
// Deepest chain of script calls; deeper recursion is the library's "Stack
// overflow" exception instead of memory growing without end.
constexpr int MaxCallDepth = 10000;
// The exception text of a run ended by the time limit.
constexpr const char* TimeLimitText = "Script ran past its time limit";

// The limit in seconds that runs are held to now.
float& TimeLimit();
// Sets the call depth on a new script engine.
void Prepare(AngelScript::asIScriptEngine* engine);
// A context on the engine whose runs are held to the limits; null when none
// can be made.
AngelScript::asIScriptContext* CreateContext(AngelScript::asIScriptEngine* engine);
// Whether the time limit ended the context's last run (it ends in
// asEXECUTION_ABORTED and is reported as an exception with TimeLimitText).
bool TimedOut(AngelScript::asIScriptContext* context);
// Starts the time limit's clock for the context's next run.
void StartClock(AngelScript::asIScriptContext* context);

// Asks every script run, now and later, to stop at its next statements (it
// ends aborted, whatever the time limit): the program is ending. Safe to call
// from a signal handler. A new engine object starts without the request.
void RequestStop();
bool StopRequested();
void ClearStopRequest();

// While one lives, a fatal error raised by the engine inside a script's call
// shows the fatal box as ever, but its Abort (the answer where there is no
// display) ends that script in an exception (the error's text, then the
// caption in brackets) instead of ending the program; the engine call
// returns its failure as it does after any fatal report that returns. A
// handler installed before, and errors outside a script run, are answered as
// if no script ran. Runs may nest.
class ScriptFatalErrors {
public:
    ScriptFatalErrors();
    ~ScriptFatalErrors();
    ScriptFatalErrors(const ScriptFatalErrors&) = delete;
    ScriptFatalErrors& operator=(const ScriptFatalErrors&) = delete;

    using Handler = void (*)(const char* text, const char* caption);

private:
    Handler SavedHandler;
    Handler SavedOuter;
};

} // namespace Zelkor::ScriptWatch
