#pragma once

// TracePrint for lines written in UTF-8 in the source: the formatted line is converted to the system
// code page before it reaches TracePrint. Arguments should be codes and numbers (a GBK argument would
// not survive the conversion).

void TracePrintUtf8(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));
