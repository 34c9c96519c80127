#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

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
