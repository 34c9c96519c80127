#pragma once
// Short alert sounds (PlaySound with a WAVE resource, asynchronous, no default sound, no waiting for
// a busy device): the WAVE bytes are played on the UI thread's audio output, a new sound replacing
// the one playing. Without an audio output device nothing is heard. Every request is recorded, so
// tests see what was asked to play. Any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace platform::ui {

// `wave` must stay valid for the rest of the process (an embedded resource). False for empty bytes.
bool PlayWaveSound(int soundId, std::span<const uint8_t> wave);

namespace testing {
std::vector<int> PlayedSounds();
void ClearPlayedSounds();
}  // namespace testing

}  // namespace platform::ui
