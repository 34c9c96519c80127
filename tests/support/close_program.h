// The end of a program a test started: the main frame's close, then the message loop until the quit
// the frame posts as it goes. A program stopped before its main frame came (a login still under way
// on a busy machine) posts no quit, and a close held by a question is a failure of its own: neither
// may leave the suite waiting for ever.

#pragma once

#include <gtest/gtest.h>

#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace test_support {

inline void closeMainFrame(platform::ui::HWND main) {
  namespace pui = platform::ui;
  if (main == nullptr || !pui::IsWindow(main)) {
    // A frame that went earlier posted its quit: the loop takes it. Without one there is nothing to run.
    if (pui::IsQuitRequested()) pui::RunMessageLoop();
    return;
  }
  pui::SendMessage(main, pui::WM_CLOSE, 0, 0);
  if (pui::IsWindow(main) && !pui::testing::PumpUntil([&] { return !pui::IsWindow(main); }, 30000)) {
    ADD_FAILURE() << "the main frame did not close (a question left open?)";
    pui::DestroyWindow(main);
  }
  pui::RunMessageLoop();
}

}  // namespace test_support
