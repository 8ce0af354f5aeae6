// The exit statuses of every gaugehost command, and of the panel run that
// `run` and `demo` hand theirs to: one set, whichever command answers.
#pragma once

namespace k729::plan {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFoundProblems = 1; // done, but the output lists problems
inline constexpr int kExitBadUsage = 2;      // bad argument, file or module: nothing written

} // namespace k729::plan
