#pragma once
// Diagnostic lines of the replay and the profile table. The format is UTF-8 (as the source files);
// the finished line is turned into the system code page and printed through TracePrint.

namespace paperCTP {

void paperTrace(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace paperCTP
