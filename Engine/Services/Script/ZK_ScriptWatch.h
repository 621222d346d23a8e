// Limits on every script run of the host (a file's main, a function, a
// console line): a run that goes on past a time limit, or calls deeper than a
// call depth, ends in a script exception, so that no script can stop the
// frames. ZKScript::Execute and ZKScript::Run then answer -1, as for any run
// that ends aborted or in a script exception.
#pragma once

namespace AngelScript {
class asIScriptEngine;
class asIScriptContext;
} // namespace AngelScript

namespace Zelkor::ScriptWatch {

// Seconds a run may take; the engine variable "script_time_limit" holds it,
// 0 or less turns the limit off.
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
// Starts the time limit's clock for the context's next run.
void StartClock(AngelScript::asIScriptContext* context);

} // namespace Zelkor::ScriptWatch
