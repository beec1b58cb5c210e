#pragma once

// How the shared-memory listener ends the process when the server tells the
// client to close and its window does not. Tests replace it.

#include <functional>

namespace bitsync {

inline constexpr int kServerCloseExitCode = 100;

using ProcessEndHook = std::function<void(int exitCode)>;

// An empty hook restores the default, which ends the process at once.
void SetProcessEndHook(ProcessEndHook hook);
void EndProcess(int exitCode);

}  // namespace bitsync
