#pragma once
// The trace line writer of the worker base: one printf-style line to the program's trace output.

#if defined(__GNUC__)
#define KS_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define KS_PRINTF_LIKE(f, a)
#endif

void workerTrace(const char* format, ...) KS_PRINTF_LIKE(1, 2);
