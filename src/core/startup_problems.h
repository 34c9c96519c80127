#pragma once
// Problems the program finds in its own files while it starts or loads them (a setting it cannot use,
// a data file missing or holding lines it skipped), each with what was used instead. Every problem is
// a warning line in the back end's total log at once and reaches the user as a notice: those reported
// before the program can show notices are held (at most kHeldStartupProblems, the rest counted) and
// handed to the sink as one notice per file when the program installs it; those reported later are
// handed over as they come, one notice each.
//
// Any layer may report: reportStartupProblem("<the file>", "<what is wrong>, <what was used instead>").

#include <functional>
#include <string>
#include <vector>

inline constexpr int kHeldStartupProblems = 64;

// file: the file's path as the user finds it; text: the problem and what was used instead (UTF-8).
// Null or empty texts are ignored. Any thread; never blocks on anything but this list.
void reportStartupProblem(const char* file, const char* text);

// Receives one notice text (UTF-8) that names a file and its problems. Called on the thread that
// installs the sink or reports the problem, with no lock of this list held.
using StartupProblemSink = std::function<void(const std::string& notice)>;

// Installs the sink and hands it the held problems, one notice per file in the order the files were
// first reported. An empty sink makes later problems held again (the program's exit).
void installStartupProblemSink(StartupProblemSink sink);

// The notice of a file's problems: "文件问题 <file>: <text>; <text>…".
std::string startupProblemNotice(const std::string& file, const std::vector<std::string>& texts);

// The notices the held problems would give, in order (what a sink installed now receives).
std::vector<std::string> heldStartupProblemNotices();

// Forgets the held problems and the sink; tests use it between cases.
void resetStartupProblemsForTest();
