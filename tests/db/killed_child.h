#pragma once
// Crash tests: runs a scenario in a child process, this test program started again on the calling
// test alone, which is killed (SIGKILL) right after the scenario, before any clean shut-down or save
// can run. The child's test folder is the parent's, so the parent inspects what the child left.

#include <filesystem>
#include <functional>
#include <optional>

// Kills the calling process at once (SIGKILL): nothing after it runs, no lock is released.
[[noreturn]] void killThisProcess();

// In the test program: starts the calling test again as a child working in `folder` (the test's
// scratch folder, DbTestFolder::root()) and returns true
// when the child ran the body and died by SIGKILL (the body may call killThisProcess itself).
// In that child (the calling test run again): runs the body and kills itself; it never returns.
bool runInChildKilledAfter(const std::filesystem::path& folder, const std::function<void()>& body);

// The parent's test folder when this process is the crash child of the running test, else nothing.
std::optional<std::filesystem::path> crashChildFolder();
