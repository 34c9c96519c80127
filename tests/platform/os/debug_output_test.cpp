#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace platform::os;

TEST(DebugOutput, CaptureSeesTextsAndRestoresThePreviousSink) {
    DebugCapture outer;
    debugOutput("first\n");
    {
        DebugCapture inner;
        debugOutput("second");
        debugOutput(static_cast<const char*>(nullptr));
        EXPECT_EQ(inner.texts(), std::vector<std::string>{"second"});
    }
    debugOutput(std::string_view("third"));
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"first\n", "third"}));
    EXPECT_TRUE(outer.contains("thi"));
    EXPECT_EQ(outer.joined(), "first\nthird");
    outer.clear();
    EXPECT_TRUE(outer.texts().empty());
}

TEST(DebugOutput, TextsKeepTheirSystemCodePageBytes) {
    DebugCapture capture;
    debugOutput("\xD6\xD0\xCE\xC4");  // GBK as given; the default sink converts it for standard error
    EXPECT_EQ(capture.joined(), "\xD6\xD0\xCE\xC4");
}

TEST(DebugOutput, SinkCanBeReplacedWhileOtherThreadsPrint) {
    struct Discard final : DebugSink {
        void write(std::string_view) noexcept override {}
    } discard;
    DebugSink* previous = installDebugSink(&discard);
    std::atomic<bool> stop{false};
    std::vector<std::thread> printers;
    for (int t = 0; t < 3; ++t)
        printers.emplace_back([&] {
            while (!stop.load()) debugOutput("x");
        });
    for (int round = 0; round < 200; ++round) {
        DebugCapture capture;  // destroyed while the printers run: no write may reach it afterwards
    }
    stop = true;
    for (auto& p : printers) p.join();
    installDebugSink(previous);
}

// A write that began after the sink was exchanged never holds the exchange up: here it cannot even
// finish before the installer has returned, while the write that began before is let go only once
// the later one has started.
TEST(DebugOutput, AnExchangeWaitsOnlyForTheWritesThatBeganBeforeIt) {
    struct Gated final : DebugSink {
        std::mutex mutex;
        std::condition_variable cv;
        bool entered = false;
        bool open = false;
        void write(std::string_view) noexcept override {
            std::unique_lock lock(mutex);
            if (entered) return;
            entered = true;
            cv.notify_all();
            // Bounded only so that a fault fails the test instead of hanging it.
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
        }
        void waitEntered() {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return entered; });
        }
        void release() {
            std::lock_guard lock(mutex);
            open = true;
            cv.notify_all();
        }
    } before, after;
    DebugSink* previous = installDebugSink(&before);
    std::thread early([] { debugOutput("early"); });
    before.waitEntered();
    std::atomic<bool> installed{false};
    std::thread installer([&] {
        installDebugSink(&after);
        installed = true;
        after.release();
    });
    std::thread late([&] {
        while (!installed.load()) {
            debugOutput("late");
            std::lock_guard lock(after.mutex);
            if (after.entered) break;
        }
    });
    after.waitEntered();
    before.release();
    installer.join();
    late.join();
    early.join();
    EXPECT_TRUE(installed.load());
    {
        std::lock_guard lock(after.mutex);
        EXPECT_TRUE(after.open) << "the late write was let go by the installer's return, not by its bound";
    }
    installDebugSink(previous);
}

TEST(DebugOutput, StandardErrorFollowsTheEnvironmentSwitch) {
    EXPECT_EQ(debugOutputToStderr(), std::getenv("KESTRUNE_DEBUG_OUTPUT") != nullptr);
}
