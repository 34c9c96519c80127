/*
 * Keeps one process-wide table from image address to the callback that ends its painter, guarded
 * by one mutex.
 */
#include "platform/gfx/held_painters.h"

#include <mutex>
#include <unordered_map>

namespace platform::gfx {

namespace {

std::mutex& heldMutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<const void*, std::function<void()>>& held() {
    static std::unordered_map<const void*, std::function<void()>> map;
    return map;
}

}  // namespace

// A second note for the same image replaces the first without calling it.
void NoteHeldPainter(const void* image, std::function<void()> end) {
    std::lock_guard<std::mutex> lock(heldMutex());
    held()[image] = std::move(end);
}

void ForgetHeldPainter(const void* image) {
    std::lock_guard<std::mutex> lock(heldMutex());
    held().erase(image);
}

void ReleaseHeldPainter(const void* image) {
    std::function<void()> end;
    {
        std::lock_guard<std::mutex> lock(heldMutex());
        auto it = held().find(image);
        if (it == held().end()) return;
        end = std::move(it->second);
        held().erase(it);
    }
    // Called after unlocking, since the callback may itself call ForgetHeldPainter, which takes
    // the same non-recursive mutex.
    end();
}

}  // namespace platform::gfx
