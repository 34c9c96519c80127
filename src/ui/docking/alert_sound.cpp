#include "ui/docking/alert_sound.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/trace_print.h"
#include "platform/gfx/resources.h"
#include "platform/ui/sound.h"
#include "alert_sounds_resources.h"

namespace ui::docking {

namespace {

constexpr int32_t kIdle = 0;

// Never destroyed: the thread waits on it for the life of the process.
struct SoundState {
    std::atomic<int32_t> request{kIdle};
    std::mutex mutex;
    std::condition_variable wake;
    std::once_flag started;
};

SoundState& state() {
    static SoundState* s = new SoundState;
    return *s;
}

void soundThreadMain() {
    SoundState& s = state();
    for (;;) {
        int32_t kind = kIdle;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.wake.wait(lock, [&] { return s.request.load(std::memory_order_acquire) != kIdle; });
            kind = s.request.exchange(kIdle, std::memory_order_acq_rel);
        }
        const int id = soundResourceId(kind);
        if (id == 0) continue;
        const std::string name = "wave/" + std::to_string(id);
        platform::ui::PlayWaveSound(id, platform::gfx::ResourceNamed(name));
    }
}

}  // namespace

int soundResourceId(int32_t kind) {
    switch (kind) {
        case 1: return 323;
        case 2: return 324;
        case 3: return 365;
        case 4: return 325;
        default: return 0;
    }
}

int32_t mergeSoundRequest(int32_t waiting, int32_t kind) { return kind == 1 && waiting != kIdle ? waiting : kind; }

void playNotifySound(int32_t kind) {
    if (soundResourceId(kind) == 0) return;
    SoundState& s = state();
    try {
        // A thread that cannot be started throws out of call_once, so the next request tries again.
        std::call_once(s.started, [] {
            register_alert_sounds_resources();
            std::thread(soundThreadMain).detach();
        });
    } catch (const std::exception& e) {
        TracePrint("alert sound thread could not be started: %s\n", e.what());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        int32_t waiting = s.request.load(std::memory_order_acquire);
        while (!s.request.compare_exchange_weak(waiting, mergeSoundRequest(waiting, kind), std::memory_order_acq_rel)) {
        }
    }
    s.wake.notify_one();
}

}  // namespace ui::docking
