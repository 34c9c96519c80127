#pragma once
// Diagnostics of the pane paints: the "[JITTER]" time stamp and the rate-limited log of failed
// EndDraw calls (one line per 64 repeats of the same code; another code restarts the count). UI thread.

#include <cstdint>

namespace ui::docking {

// "HH:MM:SS.mmm" local time, in a buffer valid until the next call.
const char* jitterTimestamp();
void logEndDrawFailure(const char* className, const char* path, int32_t hr);
// Forget the last failure (tests).
void resetEndDrawFailureLog();

}  // namespace ui::docking
