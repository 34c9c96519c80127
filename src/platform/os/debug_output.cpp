#include "platform/os/debug_output.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/os/code_page.h"

namespace platform::os {
namespace {

std::atomic<DebugSink*> g_sink{nullptr};
// A sink being replaced is released only after the writes that may still see it have finished. Each
// write counts itself under the epoch it began in; an installation moves the epoch on and waits only
// for the writes counted under the one before, so writes that begin later never hold it up.
std::atomic<uint64_t> g_sinkEpoch{0};
std::atomic<int> g_sinkWritesInFlight[2] = {0, 0};
// Installations one at a time: each waits on the counter of the epoch it closed.
std::mutex g_installMutex;

bool readStderrSwitch() noexcept {
    const char* value = std::getenv("KESTRUNE_DEBUG_OUTPUT");
    return value != nullptr;
}

void writeDefault(std::string_view gbkText) noexcept {
    if (!debugOutputToStderr() || gbkText.empty()) return;
    try {
        // Each text is a line of its own on the terminal, also one whose format left out the line feed.
        std::string utf8 = gbkToUtf8(gbkText);
        if (!utf8.empty() && utf8.back() != '\n') utf8.push_back('\n');
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    } catch (...) {
        // Out of memory while printing a diagnostic: the text is dropped.
    }
}

}  // namespace

bool debugOutputToStderr() noexcept {
    static const bool enabled = readStderrSwitch();
    return enabled;
}

void debugOutput(std::string_view gbkText) noexcept {
    if (g_sink.load(std::memory_order_acquire) != nullptr) {
        std::atomic<int>* counted = nullptr;
        for (;;) {
            const uint64_t epoch = g_sinkEpoch.load();
            counted = &g_sinkWritesInFlight[epoch & 1];
            counted->fetch_add(1);
            if (g_sinkEpoch.load() == epoch) break;
            counted->fetch_sub(1);  // an installation closed that epoch meanwhile: count in the new one
        }
        DebugSink* sink = g_sink.load();  // read again now that a replacement must wait for us
        if (sink != nullptr) sink->write(gbkText);
        counted->fetch_sub(1);
        if (sink != nullptr) return;
    }
    writeDefault(gbkText);
}

void debugOutput(const char* gbkText) noexcept {
    if (gbkText == nullptr) return;
    debugOutput(std::string_view(gbkText, std::strlen(gbkText)));
}

DebugSink* installDebugSink(DebugSink* sink) noexcept {
    std::lock_guard lock(g_installMutex);
    DebugSink* previous = g_sink.exchange(sink);
    const uint64_t closed = g_sinkEpoch.fetch_add(1);
    while (g_sinkWritesInFlight[closed & 1].load() != 0) std::this_thread::yield();
    return previous;
}

DebugCapture::DebugCapture() { previous_ = installDebugSink(this); }

DebugCapture::~DebugCapture() { installDebugSink(previous_); }

void DebugCapture::write(std::string_view gbkText) noexcept {
    try {
        std::lock_guard lock(mutex_);
        texts_.emplace_back(gbkText);
    } catch (...) {
    }
}

std::vector<std::string> DebugCapture::texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
}

std::string DebugCapture::joined() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& text : texts_) all += text;
    return all;
}

bool DebugCapture::contains(std::string_view gbkPart) const {
    std::lock_guard lock(mutex_);
    for (const auto& text : texts_)
        if (text.find(gbkPart) != std::string::npos) return true;
    return false;
}

void DebugCapture::clear() {
    std::lock_guard lock(mutex_);
    texts_.clear();
}

}  // namespace platform::os
