#pragma once
// Hands a back end's answer, copied on a proxy thread, to a pane's window: the record goes with the
// posted message (the pane's handler, or the message releaser of a window that died, frees it); when
// the window is gone or posting fails, the record is freed here. Any thread.

#include <memory>

#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

namespace panes::settings {

template <class Record>
void postAnswer(platform::ui::HWND window, platform::ui::UINT message, std::unique_ptr<Record> record) {
  if (window != nullptr && platform::ui::IsWindow(window) &&
      platform::ui::PostMessage(window, message, 0, reinterpret_cast<platform::ui::LPARAM>(record.get())))
    record.release();
}

}  // namespace panes::settings
