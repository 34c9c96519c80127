#pragma once
// The quadrant pane's computation as a front-end job: the signed-in user's favourites from the client
// proxy, each candidate's day bars brought up to date in the K-line cache (the download merged into
// the cached bars and written back), and the rotation items. The job answers only by posting message
// 2586 with a new RrgResult to the pane's window; the pane takes it over and frees it, and one the
// window never received is freed by the releaser registerRrgResultReleaser installs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kline_bar_series.h"
#include "formula/quadrant/rotation_points.h"
#include "platform/ui/types.h"

namespace tillerbay {

inline constexpr unsigned kRrgResultMessage = 0x0A1A;  // 2586
inline constexpr std::int64_t kRrgLookbackSeconds = 94'608'000;

// The day bars of a futures code: downloaded from the cache file's last record time (three years
// back without one), merged into the cached bars and written back. None when the download failed.
std::optional<KlineBarSeries> refreshRrgDayBars(const std::string& code);

// The job's work without the post. No client proxy or a failed query gives kRrgQueryFailedText.
std::unique_ptr<RrgResult> computeRrgResult(const std::string& userId);

// The job body: computes and posts the result to the pane window (freed when the post fails).
void runRrgJob(platform::ui::HWND paneWindow, const std::string& userId);

void registerRrgResultReleaser();

}  // namespace tillerbay
