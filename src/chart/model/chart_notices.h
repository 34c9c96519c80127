#pragma once
// How the chart model tells the user about its strategy commands: a notice to the main window, the
// trade sound (as configured), and the refusal of a change to a trade-locked strategy. UI thread.

#include <cstdint>
#include <string>

namespace chart::model {

inline constexpr const char* kTradeLockedNotice = "策略已锁定交易, 已拦下本笔";

// The sound of the alert kind (1 success, 2 failure), when trade sounds are on.
void playTradeAlert(int32_t alert);
// A notice of the text (system code page) to the main window, when one is there.
void postMainNotice(const std::string& gbkText);
// The trade-lock notice with the failure sound.
void noticeTradeLocked();

}  // namespace chart::model
