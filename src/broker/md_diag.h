#pragma once
// Diagnostic output of the market-data layer. The texts are written in UTF-8 here and converted to
// the system code page on their way to the debug print and the debugger output.

// One UTF-8 text to the debugger output (as OutputDebugStringA would get it).
void mdDebugOutput(const char* utf8Text);
// printf-style to the debugger output.
void mdDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
