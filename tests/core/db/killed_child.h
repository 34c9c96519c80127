#pragma once
// Crash tests: runs a scenario in a forked child process that is killed (SIGKILL) right after the
// scenario, before any clean shut-down or save can run. The parent must hold no open database
// connection while it forks.

#include <functional>

// Kills the calling process at once (SIGKILL): nothing after it runs, no lock is released.
[[noreturn]] void killThisProcess();

// True when the child ran the body and died by SIGKILL (the body may call killThisProcess itself).
bool runInChildKilledAfter(const std::function<void()>& body);
