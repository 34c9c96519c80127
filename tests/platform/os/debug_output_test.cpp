#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(DebugOutput, StandardErrorFollowsTheEnvironmentSwitch) {
    EXPECT_EQ(debugOutputToStderr(), std::getenv("KESTRUNE_DEBUG_OUTPUT") != nullptr);
}
