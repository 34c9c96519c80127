#pragma once

// Writes a new UUID as 32 lower-case hexadecimal digits (no dashes) and a terminator into `out`
// (at least 33 bytes); the empty text when the system gives none.
void newGuidHex(char* out);
