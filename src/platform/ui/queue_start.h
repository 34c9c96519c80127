#pragma once
#include <functional>
// Start-up of the posted-message queue (internal to platform/ui).

namespace platform::ui::detail {

void startQueue();          // makes the dispatcher on the calling (UI) thread
void* dispatcherObject();   // the dispatcher, for the layer's own queued calls
// Runs `fn` on the UI thread: at once when called there, else queued behind earlier posts.
void runOnUiThread(std::function<void()> fn);
// Queues `fn` to run on the UI thread behind earlier posts, from any thread; false while there is no
// queue yet.
bool queueOnUiThread(std::function<void()> fn);

}  // namespace platform::ui::detail
