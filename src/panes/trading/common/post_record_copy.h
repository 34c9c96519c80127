#pragma once
// What a pane's stream listener does with a pushed record: a heap copy posted to the pane's window
// (the handler owns and frees it); nothing once the window is gone, and the copy freed when posting
// fails. Any thread.

#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

namespace panes::trading {

template <class Record>
void postRecordCopy(platform::ui::HWND window, platform::ui::UINT message, const Record& record) {
  if (!platform::ui::IsWindow(window)) return;
  auto* copy = new Record(record);
  if (!platform::ui::PostMessage(window, message, 0, reinterpret_cast<platform::ui::LPARAM>(copy))) delete copy;
}

}  // namespace panes::trading
