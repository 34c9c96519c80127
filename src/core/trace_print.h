#pragma once
// TracePrint: the program-wide printf-style debug print.
//
// This is the diagnostic log: every call goes to the debugger output (platform::os::debugOutput,
// standard error under KESTRUNE_DEBUG_OUTPUT). While `traceFileEnabled` is on and the trace file has
// been started, the same line also goes, as UTF-8, to logs/trace.log through an AsyncLogFile. The
// start-up body sets the flag from the "diagnostic_log" setting or KESTRUNE_DEBUG_OUTPUT before it
// starts the trace file, so in a normal run the trace file stays closed. Lines a trader reads go to
// the account's log instead (the worker's operation log). Texts are in the system code page (GBK): convert UTF-8
// literals with utf8ToAcp before printing them. Safe from every thread; never blocks on the file.

#include <atomic>
#include <cstddef>

class AsyncLogFile;

// On at process start; the start-up body sets it once from the setting and the environment.
extern std::atomic<bool> traceFileEnabled;

inline constexpr std::size_t kTracePrintBufferBytes = 16192;
inline constexpr std::size_t kTraceLineMaxBytes = 767;

void TracePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line given in the system code page to the trace file: trailing line ends removed,
// converted to UTF-8, cut at a character boundary with "…[截断]" when 768 bytes or longer. Nothing
// while the flag is off, the file is closed or the text is null.
void writeTraceLine(const char* text);

// Opens <directory>/trace.log once per process (only while the flag is on).
void startTracePrintFile(const char* directory);

// The process-wide trace log (created on first use).
AsyncLogFile& traceLogFile();

// The closing step at application exit: when the trace log is open, writes the closing banner with
// the dropped-line count and closes the file.
void closeTracePrintFile();
