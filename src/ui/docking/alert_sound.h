#pragma once
// Alert sounds: 1 a command or action succeeded, 2 one failed or an input was refused, 3 a buy fill,
// 4 a sell fill. Callers only post a request (one atomic store) and never wait: one background
// thread, started by the first request, plays the newest request. A success sound never replaces a
// waiting one; any other kind replaces what waits. Whether sounds are wanted (the user setting) is
// the callers' decision. Any thread.

#include <cstdint>

namespace ui::docking {

void playNotifySound(int32_t kind);

// The request that waits after asking for `kind` while `waiting` waits (0: none).
int32_t mergeSoundRequest(int32_t waiting, int32_t kind);

// The embedded WAVE resource of a kind (323, 324, 365, 325), 0 for another kind.
int soundResourceId(int32_t kind);

}  // namespace ui::docking
