#pragma once
// The update log: logs/self_update.log in the folder of the program being updated, one line per event
// ("YYYY-MM-DD HH:MM:SS.mmm [pid] message\r\n"), appended and closed at once so that the main program
// and the self-update agent (running from elsewhere) write into the same file. Main-program lines start
// with "main:", the agent's with "agent:", "manifest:", "download:" or "file:". Never holds a secret.

#include <string>

// The program whose folder holds the log: the agent sets the target it updates; without a call the
// running program's own folder is used.
void setSelfUpdateLogProgram(const std::string& programPath);
// The log file's path.
std::string selfUpdateLogPath();

void selfUpdateLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text before the last '/' or '\', or "." when there is none.
std::string directoryOf(const std::string& path);
