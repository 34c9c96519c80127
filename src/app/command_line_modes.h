#pragma once
// The two command-line modes of the program, which run without a window and without the back end:
// the self-update agent ("--update <parent pid> <target path>") and the formula self-test
// ("--formula-selftest[=<log path>]", matched as a prefix of 18 characters).

#include <optional>
#include <string>
#include <vector>

// The self-update switch at position 1 or later, whether or not its arguments parse (parseUpdateSwitch
// of the agent reads them).
bool hasSelfUpdateSwitch(const std::vector<std::string>& args);

// The self-test's log path when the switch is present: the text after "=" when one follows, else the
// default (KESTRUNE_FORMULA_SELFTEST_LOG, else "formula_selftest.log" in the working directory).
// nullopt without the switch. args[0] is the program and is not looked at.
std::optional<std::string> formulaSelfTestLogPath(const std::vector<std::string>& args);

// Runs the self-test and writes its log; returns the number of failed checks (a check whose runner is
// not in this build fails). A log that cannot be opened is reported on standard error, the checks run
// without it, and the answer is -1.
int runFormulaSelfTest(const std::string& logPath);
